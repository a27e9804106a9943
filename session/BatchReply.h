#pragma once

#include "session/AbstractReply.h"

#include <QList>

namespace haverlund::brokerconnect {

// The replies to the children of a batch; finished() after every child has been answered.
class BatchReply : public AbstractReply
{
    Q_OBJECT

public:
    explicit BatchReply(const QList<QByteArray> &childIds);

    QList<QByteArray> childIds() const { return m_childIds; }
    int answerCount() const { return m_answers; }

private slots:
    void onRequestCompleted(QByteArray requestId, BCPtr<IBCResponse> response) override;
    void onRequestFailed(QByteArray requestId, QByteArray error) override;

private:
    bool takeAnswer(const QByteArray &requestId);
    void finishWhenComplete();

    QList<QByteArray> m_childIds;
    QList<QByteArray> m_unanswered;
    int m_answers = 0;
};

} // namespace haverlund::brokerconnect

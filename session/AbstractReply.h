#pragma once

#include "session/SdkMetaTypes.h"

#include <QByteArray>
#include <QObject>

namespace haverlund::brokerconnect {

// The answer(s) to one sent request. The caller connects to it right after sendRequest and
// never deletes it: it deletes itself after finished().
class AbstractReply : public QObject
{
    Q_OBJECT

public:
    AbstractReply();

signals:
    void completed(QByteArray requestId, BCPtr<IBCResponse> response);
    void failed(QByteArray requestId, QByteArray error);
    void finished();

private slots:
    virtual void onRequestCompleted(QByteArray requestId, BCPtr<IBCResponse> response) = 0;
    virtual void onRequestFailed(QByteArray requestId, QByteArray error) = 0;

    friend class ResponseManager;
};

} // namespace haverlund::brokerconnect

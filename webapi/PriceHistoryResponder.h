#pragma once

#include "webapi/BaseResponder.h"

#include "marketdata/TACandles.h"

#include <QBasicTimer>
#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

namespace hvdata {
class IPriceHistoryMediator;
}

namespace hvapi {
namespace web {

// Follows the pages of one history request and writes every sample as one chunk, newest
// first within a page. Pages are written in the order they come, a few hundred rows per pass
// of the event loop and no faster than the client reads. Cancels the request when it goes
// before the last page.
class PriceHistoryResponder : public BaseResponder
{
    Q_OBJECT

public:
    PriceHistoryResponder(QHttpResponse *response, const QString &requestId);
    ~PriceHistoryResponder() override;

    void setPriceHistoryMediator(hvdata::IPriceHistoryMediator *mediator);
    QString requestId() const { return m_requestId; }
    bool headersSent() const { return m_headersSent; }

public slots:
    void onRequestFinished(QString requestId, QSharedPointer<TACandles> samples, QString nextRequestId,
                           double lastBarTime, double lastBarVolume);
    void onRequestFailed(QString requestId, QString error);

protected:
    void timerEvent(QTimerEvent *event) override;
    // Appends the JSON object of row i; the page's newest row carries the last-bar members.
    virtual void appendRow(QByteArray &out, const TACandles &samples, int i, bool newestOfPage,
                           double lastBarTime, double lastBarVolume) const = 0;

private:
    struct Page
    {
        QSharedPointer<TACandles> samples;
        int rows = 0;
        int next = -1; // the row written next, counting down to 0
        double lastBarTime = 0.0;
        double lastBarVolume = 0.0;
        bool last = false;
    };
    void writePending();

    QPointer<hvdata::IPriceHistoryMediator> m_mediator;
    QList<Page> m_pages;
    QBasicTimer m_writeTimer;
    QString m_requestId;
    bool m_headersSent = false;
    QByteArray m_row;
    QByteArray m_slice;
};

// A sample time as whole milliseconds; a value no integer can hold reads as 0.
qint64 sampleTime(double msecs);

} // namespace web
} // namespace hvapi

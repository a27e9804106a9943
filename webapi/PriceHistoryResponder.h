#pragma once

#include "webapi/BaseResponder.h"
#include "webapi/HistoryTextCache.h"

#include "marketdata/TACandles.h"

#include <QFutureWatcher>
#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include <memory>

namespace hvdata {
class IPriceHistoryMediator;
}

namespace hvapi {
namespace web {

// Follows the pages of one history request and writes every sample as one chunk, newest
// first within a page. Pages are written in the order they come; a large page is formatted on
// the thread pool, rows already written for an earlier answer are copied from the kept text.
// A page's text is handed to the connection whole, once the page before has gone to the
// network, so a slow client holds one page's text, no more.
// Cancels the request when it goes before the last page.
class PriceHistoryResponder : public BaseResponder
{
    Q_OBJECT

public:
    PriceHistoryResponder(QHttpResponse *response, const QString &requestId);
    ~PriceHistoryResponder() override;

    void setPriceHistoryMediator(hvdata::IPriceHistoryMediator *mediator);
    // The text kept from earlier answers, shared by a server's responders; without it every
    // page is formatted afresh.
    void setTextCache(std::shared_ptr<HistoryTextCache> cache);
    QString requestId() const { return m_requestId; }
    bool headersSent() const { return m_headersSent; }

    // Pages of at least this many rows are formatted on the thread pool.
    static constexpr int poolRows = 256;

public slots:
    void onRequestFinished(QString requestId, QSharedPointer<TACandles> samples, QString nextRequestId,
                           double lastBarTime, double lastBarVolume);
    void onRequestFailed(QString requestId, QString error);

protected:
    virtual HistoryTextCache::Kind kind() const = 0;

private:
    struct Page
    {
        TACandles samples; // the page's columns, shared, never changed here
        int rows = 0;
        double lastBarTime = 0.0;
        double lastBarVolume = 0.0;
        bool last = false;
    };
    static QByteArray pageText(const std::shared_ptr<HistoryTextCache> &cache, HistoryTextCache::Kind kind,
                               int format, const Page &page);
    void formatNext();
    void onPageFormatted();
    void writeReady();
    void hold(const QByteArray &text, bool last);

    QPointer<hvdata::IPriceHistoryMediator> m_mediator;
    std::shared_ptr<HistoryTextCache> m_cache;
    QList<Page> m_pages;          // waiting to be formatted
    QFutureWatcher<QByteArray> m_formatter;
    bool m_formatting = false;
    bool m_formattingLast = false;
    QByteArray m_ready;           // formatted, waiting for the last page to go out
    bool m_readyLast = false;
    bool m_hasReady = false;
    bool m_drainConnected = false;
    QString m_requestId;
    bool m_headersSent = false;
};

// A sample time as whole milliseconds; a value no integer can hold reads as 0.
qint64 sampleTime(double msecs);

} // namespace web
} // namespace hvapi

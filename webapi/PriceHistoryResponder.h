#pragma once

#include "webapi/BaseResponder.h"
#include "webapi/HistoryRequestHandler.h"
#include "webapi/HistoryTextCache.h"

#include "marketdata/QuotationSide.h"
#include "marketdata/TACandles.h"

#include <QDateTime>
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
// network. The feed asks for its next page as soon as one arrives, whatever the client takes:
// when more rows wait here than a client takes at once, the responder cancels that page and
// asks for the rest itself once what it holds has gone to the network (from the oldest row
// written, which the feed leaves out), so a slow client holds a few pages, never the history.
// Cancels the request when it goes before the last page.
class PriceHistoryResponder : public BaseResponder
{
    Q_OBJECT

public:
    // What was asked of the feed: the rest of the answer is asked for in the same terms.
    struct Query
    {
        QString instrument;
        QString interval;
        QDateTime from;
        QDateTime to;
        int count = 0;
        bool includeWeekends = false;
        QuotationSide side = BidSide;
    };

    // Asks the mediator's default feed for a query's history, `deliveredAtTo` samples at its end
    // held already; the id of the first page, or empty.
    static QString request(hvdata::IPriceHistoryMediator *mediator, const Query &query, int deliveredAtTo = 0);

    PriceHistoryResponder(QHttpResponse *response, const QString &requestId);
    ~PriceHistoryResponder() override;

    void setPriceHistoryMediator(hvdata::IPriceHistoryMediator *mediator);
    // The text kept from earlier answers, shared by a server's responders; without it every
    // page is formatted afresh.
    void setTextCache(std::shared_ptr<HistoryTextCache> cache);
    // Without a query the feed's paging is followed whatever the client takes.
    void setQuery(const Query &query);
    QString requestId() const { return m_requestId; }
    bool headersSent() const { return m_headersSent; }
    // Whether the feed's paging is stopped until the client has taken what is held.
    bool isPaused() const { return m_paused; }
    // Rows received and not yet handed to the connection.
    int heldRows() const;

    // Pages of at least this many rows are formatted on the thread pool.
    static constexpr int poolRows = 256;
    // Held rows (of two pages or more) beyond which the feed's next page is cancelled: a whole
    // answer of the largest count goes through without a pause.
    static constexpr int maxHeldRows = HistoryRequestHandler::maxCount;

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
    void onDrained();
    // More than a few kilobytes still unsent: true, and onDrained() follows once they have gone.
    bool waitsForDrain(QHttpResponse *out);
    void writeReady();
    void hold(const QByteArray &text, int rows, bool last);
    void noteOldest(const Page &page);
    void pause();
    void resume();
    void endAnswer();

    QPointer<hvdata::IPriceHistoryMediator> m_mediator;
    std::shared_ptr<HistoryTextCache> m_cache;
    QList<Page> m_pages;          // waiting to be formatted
    QFutureWatcher<QByteArray> m_formatter;
    bool m_formatting = false;
    bool m_formattingLast = false;
    int m_formattingRows = 0;
    QByteArray m_ready;           // formatted, waiting for the last page to go out
    int m_readyRows = 0;
    bool m_readyLast = false;
    bool m_hasReady = false;
    bool m_drainConnected = false;
    QString m_requestId;
    bool m_headersSent = false;

    Query m_query;               // no instrument: none given
    bool m_paused = false;
    qint64 m_acceptedRows = 0;   // rows taken into the answer
    qint64 m_oldestTime = 0;     // the time of the oldest row taken, and how many rows have it
    int m_oldestCount = 0;
};

// A sample time as whole milliseconds; a value no integer can hold reads as 0.
qint64 sampleTime(double msecs);

} // namespace web
} // namespace hvapi

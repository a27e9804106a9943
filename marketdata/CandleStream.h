/*
 * Declares a QObject that holds one chart's bars in a shared TACandles and exposes the keys that
 * select them as Qt properties, each with a notify signal. History answers and live ticks have
 * private slots of their own, with page requests known by string ids, among them one for loading
 * older bars and one for filling gaps. The last bar's time, open, high and low are also kept in
 * plain fields beside the series.
 */
#pragma once

#include "marketdata/BarVolumeTracker.h"
#include "marketdata/ChartSessionState.h"
#include "marketdata/ChartSymbol.h"
#include "marketdata/DataFeed.h"
#include "marketdata/DataIntervalType.h"
#include "marketdata/PriceUpdate.h"
#include "marketdata/PriceUpdateReason.h"
#include "marketdata/QuotationSide.h"
#include "marketdata/TACandles.h"

#include <QObject>
#include <QSharedPointer>
#include <QStringList>

#include <functional>
#include <memory>

namespace hvdata {
class IPriceHistoryMediator;
}
class PeriodCursor;

// The data source of one chart: the bar series of one feed, symbol, interval and price
// side, loaded page by page from the data-feed mediator, extended to the left on demand,
// reloaded when a key changes or the feed becomes ready, and kept live by the feed's ticks.
// GUI thread only.
class CandleStream : public QObject
{
    Q_OBJECT
    Q_PROPERTY(fx::DataFeed dataFeed READ dataFeed WRITE setDataFeed NOTIFY dataFeedChanged)
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol NOTIFY symbolChanged)
    Q_PROPERTY(QString symbolName READ symbolName WRITE setSymbolName NOTIFY symbolNameChanged)
    Q_PROPERTY(QString interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(int displayDigits READ displayDigits WRITE setDisplayDigits NOTIFY displayDigitsChanged)
    Q_PROPERTY(double pointSize READ pointSize WRITE setPointSize NOTIFY pointSizeChanged)
    Q_PROPERTY(QuotationSide bidAskSide READ bidAskSide WRITE setBidAskSide NOTIFY bidAskSideChanged)
    Q_PROPERTY(bool showWeekendData READ showWeekendData WRITE setShowWeekendData NOTIFY showWeekendDataChanged)

public:
    // The number of bars to load per interval unit (the settings' quotes count).
    using BarsToLoad = std::function<int(hvdata::marketdata::DataIntervalType)>;

    // On the data-feed mediator; loads 300 bars per page without a BarsToLoad.
    explicit CandleStream(hvdata::IPriceHistoryMediator *mediator, QObject *parent = nullptr);
    // Passing nullptr as the second argument selects the constructor above, since the conversion
    // to a QObject pointer ranks before the one to std::function.
    CandleStream(hvdata::IPriceHistoryMediator *mediator, BarsToLoad barsToLoad, QObject *parent = nullptr);
    // Defined out of line because m_periods is a unique_ptr to PeriodCursor, which is only
    // forward-declared here; deleting it needs the complete type.
    ~CandleStream() override;

    static constexpr int DefaultMaxBarCount = 15000;

    fx::DataFeed dataFeed() const { return m_dataFeed; }
    QString symbol() const { return m_symbol; }
    QString symbolName() const { return m_symbolName; }
    QString interval() const { return m_interval; }
    int displayDigits() const { return m_displayDigits; }
    double pointSize() const { return m_pointSize; }
    QuotationSide bidAskSide() const { return m_bidAskSide; }
    bool showWeekendData() const { return m_showWeekendData; }

    // Hands out the pointer, not a copy: the receiver shares the same TACandles object, sees edits
    // made in place and keeps it alive even if the stream moves on to another.
    QSharedPointer<TACandles> samples() const { return m_samples; }
    fx::ChartSymbol chartSymbol() const { return fx::ChartSymbol(m_symbol, m_dataFeed); }
    hvdata::marketdata::DataIntervalType intervalType() const { return m_intervalType; }
    double lastPrice() const { return m_lastPrice; }
    bool isSymbolKnown() const { return m_symbolKnown; }
    int maxBarCount() const { return m_maxBarCount; }
    // A copy of the list, so a caller can walk it while requests come and go.
    QStringList pendingRequestIds() const { return m_pendingRequestIds; }

    void fetchMore(int count);
    void cancelFetchMore();
    // The stored id doubles as the busy flag, so whatever ends the request has to empty
    // m_fetchMoreRequestId, or the stream would go on reporting a fetch.
    bool isFetchingMore() const { return !m_fetchMoreRequestId.isEmpty(); }
    // Not under a slots section: it serves as the property's WRITE function and can be connected
    // by member pointer, but not by a SLOT() string.
    void setBidAskSide(QuotationSide side);

signals:
    void samplesChanged(hvdata::marketdata::PriceUpdateReason reason);
    void samplesReset();
    void samplesLoaded();
    // The history of a stream without samples was refused, for the reason given (the broker's
    // words); nothing more comes until the stream is reloaded.
    void loadFailed(QString error);
    void dataFeedChanged(fx::DataFeed arg);
    void symbolChanged(QString arg);
    void chartSymbolChanged(fx::ChartSymbol arg);
    void intervalChanged(QString arg);
    void displayDigitsChanged(int arg);
    void pointSizeChanged(double arg);
    void timeFrameUnitChanged(hvdata::marketdata::DataIntervalType);
    void symbolNameChanged(QString arg);
    void bidAskSideChanged(QuotationSide side);
    void showWeekendDataChanged(bool arg);

public slots:
    void setDataFeed(fx::DataFeed arg);
    void setSymbol(QString arg);
    void setChartSymbol(fx::ChartSymbol arg);
    void setSymbolName(QString arg);
    void setInterval(QString arg);
    void setDisplayDigits(int arg);
    void reloadData();
    void setPointSize(double arg);
    void setShowWeekendData(bool arg);
    void clearSamples();

private slots:
    void addSamples(QSharedPointer<TACandles> samples, double lastBarTime, double lastBarVolume);
    // HistoricalOffer emits requestFinished with this same argument list. There an empty series
    // with 0 for time and volume is still a valid page: the rows were non-trading time, and the
    // history goes on under nextRequestId.
    void onRequestFinished(QString requestId, QSharedPointer<TACandles> samples, QString nextRequestId,
                           double lastBarTime, double lastBarVolume);
    void onRequestFailed(QString requestId, QString error);
    void onPriceUpdated(fx::DataFeed dataFeed, hvdata::marketdata::PriceUpdate priceUpdate);
    void changed(double bid, double ask, double volume, double timestamp);
    void updateLastBar(double bid, double ask, double volume, double timestamp);
    // All five arguments are doubles, so the compiler accepts a wrong order. The time comes third
    // here, while updateLastBar() takes the volume third and the time fourth.
    void appendNewBar(double bid, double ask, double ts, double lastBarTime, double lastBarVolume);
    void slotQueueRequest();
    void slotCancelRequest();
    void updateOfferID();
    void onChartSessionStateChanged(fx::DataFeed dataFeed, hvdata::session::ChartSessionState status);
    void loadData();

private:
    void init();
    double tickPrice(double bid, double ask) const;
    int barsToLoad() const;
    bool periodOf(qint64 t, qint64 &start, qint64 &end);
    void forgetGapRequest(const QString &requestId);

    // A plain pointer, which does not keep the mediator alive.
    hvdata::IPriceHistoryMediator *m_mediator = nullptr;
    // May be empty; calling an empty std::function throws, so it has to be tested before use.
    BarsToLoad m_barsToLoad;
    QuotationSide m_bidAskSide = BidSide;
    bool m_showWeekendData = false;
    // Null until a series is stored, and samples() passes that null on to its callers.
    QSharedPointer<TACandles> m_samples;
    double m_lastBarTime = 0;
    double m_lastBarOpen = 0;
    double m_lastBarHigh = 0;
    double m_lastBarLow = 0;
    double m_lastPrice = 0;
    BarVolumeTracker m_volumeTracker;
    QStringList m_pendingRequestIds;
    QString m_fetchMoreRequestId;
    fx::DataFeed m_dataFeed;
    bool m_newBarOpensAtPreviousClose = false;
    QString m_symbol;
    QString m_symbolName;
    QString m_interval;
    bool m_symbolKnown = false;
    int m_displayDigits = 0;
    double m_pointSize = 1.0;
    // -1 lies outside the enumerators, which run from 0 to 8, and so cannot be mistaken for Tick,
    // which is 0.
    hvdata::marketdata::DataIntervalType m_intervalType = hvdata::marketdata::DataIntervalType(-1);
    int m_maxBarCount = DefaultMaxBarCount;
    // Gap filling: at most one request scheduled or outstanding at a time.
    bool m_gapRequestScheduled = false;
    QString m_gapRequestId;
    std::unique_ptr<PeriodCursor> m_periods;
};

/*
 * Maintains the bar series of one feed, symbol, interval and price side, loading it through the
 * mediator and keeping it current from live ticks. The setters emit change signals that init
 * connects to loadData or reloadData; these empty the series and request history, and
 * onRequestFinished merges the answers through addSamples. Ticks enter at onPriceUpdated, and
 * changed then updates the newest bar, appends one or asks for the missing bars.
 * m_pendingRequestIds decides which answers are accepted, while separate ids mark the request for
 * older bars and the one filling a gap.
 */
#include "marketdata/CandleStream.h"

#include "marketdata/CandlePeriods.h"
#include "marketdata/IPriceHistoryMediator.h"
#include "marketdata/MarketDataTypes.h"
#include "marketdata/PeriodCursor.h"
#include "marketdata/SymbolPrecision.h"

#include <QTimer>

#include <cmath>

using namespace hvdata;
using namespace hvdata::marketdata;

namespace {

// The interval code as unit letter and count ("m5"; a bare "D", "W", "M" or "Y" counts 1).
bool intervalUnitOf(const QString &code, DataIntervalType &unit)
{
    // unit is written only when the code is recognised. The count must be a number, but its value
    // is not used here.
    if (code.isEmpty())
        return false;
    const QChar letter = code.at(0);
    if (code.size() == 1) {
        if (letter != QLatin1Char('D') && letter != QLatin1Char('W') && letter != QLatin1Char('M')
            && letter != QLatin1Char('Y'))
            return false;
    } else {
        bool ok = false;
        code.midRef(1).toInt(&ok, 10);
        if (!ok)
            return false;
    }
    // Case matters: "m1" is a minute and "M1" a month.
    switch (letter.unicode()) {
    case 't': unit = Tick; return true;
    case 's': unit = Second; return true;
    case 'm': unit = Minute; return true;
    case 'H': unit = Hour; return true;
    case 'D': unit = Day; return true;
    case 'W': unit = Week; return true;
    case 'M': unit = Month; return true;
    case 'Q': unit = Quarter; return true;
    case 'Y': unit = Year; return true;
    default: return false;
    }
}

constexpr int kTradingDayOffset = -7;

} // namespace

// An empty BarsToLoad function makes barsToLoad() fall back to its fixed count.
CandleStream::CandleStream(IPriceHistoryMediator *mediator, QObject *parent)
    : CandleStream(mediator, BarsToLoad(), parent)
{
}

CandleStream::CandleStream(IPriceHistoryMediator *mediator, BarsToLoad barsToLoad, QObject *parent)
    : QObject(parent)
    , m_mediator(mediator)
    , m_barsToLoad(std::move(barsToLoad))
    , m_samples(QSharedPointer<TACandles>::create())
{
    init();
}

void CandleStream::init()
{
    // The types used in the signals must be known to Qt's meta-type system before a queued
    // connection can carry them.
    registerMarketDataMetaTypes();
    // A cursor for an empty code stands in until setInterval replaces it.
    m_periods.reset(new PeriodCursor(QString()));
    if (m_mediator)
        connect(m_mediator, &IPriceHistoryMediator::chartSessionStateChanged, this,
                &CandleStream::onChartSessionStateChanged);
    // Connected during construction, so with direct connections the reload runs before slots that
    // others connect to the same signals later. Symbol and feed changes go through loadData
    // because the precision has to be looked up again; the other three leave it as it is.
    connect(this, &CandleStream::intervalChanged, this, &CandleStream::reloadData);
    connect(this, &CandleStream::symbolChanged, this, &CandleStream::loadData);
    connect(this, &CandleStream::dataFeedChanged, this, &CandleStream::loadData);
    connect(this, &CandleStream::bidAskSideChanged, this, &CandleStream::reloadData);
    connect(this, &CandleStream::showWeekendDataChanged, this, &CandleStream::reloadData);
    if (m_mediator) {
        connect(m_mediator, &IPriceHistoryMediator::requestFinished, this, &CandleStream::onRequestFinished);
        connect(m_mediator, &IPriceHistoryMediator::requestFailed, this, &CandleStream::onRequestFailed);
        connect(m_mediator, &IPriceHistoryMediator::priceUpdated, this, &CandleStream::onPriceUpdated);
    }
}

CandleStream::~CandleStream()
{
    if (!m_mediator)
        return;
    if (!m_pendingRequestIds.isEmpty())
        m_mediator->cancelRequest(m_pendingRequestIds.first());
    if (!m_symbol.isEmpty())
        m_mediator->unsubscribeSymbol(m_dataFeed, m_symbol);
}

int CandleStream::barsToLoad() const
{
    if (m_barsToLoad)
        return m_barsToLoad(m_intervalType);
    return 300;
}

// ---- keys ------------------------------------------------------------------------------

void CandleStream::setDataFeed(fx::DataFeed arg)
{
    if (arg == m_dataFeed)
        return;
    // The subscription moves while m_dataFeed still names the old feed, which is needed to
    // unsubscribe from it. Whether new bars open at the previous close depends on the feed, so it
    // is read again here for appendNewBar.
    if (m_mediator) {
        if (!m_symbol.isEmpty()) {
            m_mediator->unsubscribeSymbol(m_dataFeed, m_symbol);
            m_mediator->subscribeSymbol(arg, m_symbol);
        }
        m_newBarOpensAtPreviousClose = m_mediator->newBarOpensAtPreviousClose(arg);
    }
    m_dataFeed = arg;
    emit dataFeedChanged(arg);
    emit chartSymbolChanged(chartSymbol());
}

void CandleStream::setSymbol(QString arg)
{
    if (arg == m_symbol)
        return;
    if (m_mediator) {
        if (!m_pendingRequestIds.isEmpty())
            m_mediator->cancelRequest(m_pendingRequestIds.first());
        if (!m_symbol.isEmpty())
            m_mediator->unsubscribeSymbol(m_dataFeed, m_symbol);
        if (!arg.isEmpty())
            m_mediator->subscribeSymbol(m_dataFeed, arg);
    }
    m_symbol = arg;
    // The old name is cleared before symbolChanged is emitted, so its slots do not find the new
    // symbol paired with the previous name.
    setSymbolName(QString(""));
    emit symbolChanged(arg);
    emit chartSymbolChanged(chartSymbol());
}

void CandleStream::setChartSymbol(fx::ChartSymbol arg)
{
    // When both parts change, loadData runs twice. The request for the old symbol on the new feed,
    // if one was made, is then the first pending one, and setSymbol cancels it.
    setDataFeed(arg.dataFeed);
    setSymbol(arg.symbol);
}

void CandleStream::setSymbolName(QString arg)
{
    if (arg == m_symbolName)
        return;
    m_symbolName = arg;
    emit symbolNameChanged(arg);
}

void CandleStream::setInterval(QString arg)
{
    if (arg == m_interval)
        return;
    if (m_mediator && !m_pendingRequestIds.isEmpty())
        m_mediator->cancelRequest(m_pendingRequestIds.first());
    m_interval = arg;
    DataIntervalType unit = Tick;
    // The unit, volume tracker and period cursor must all be updated before intervalChanged, since
    // that signal starts the reload and barsToLoad() depends on the unit. A code that is not
    // recognised keeps the previous unit.
    if (intervalUnitOf(arg, unit) && unit != m_intervalType) {
        m_intervalType = unit;
        emit timeFrameUnitChanged(unit);
    }
    m_lastBarTime = 0;
    m_volumeTracker.setInterval(arg);
    m_periods.reset(new PeriodCursor(arg));
    emit intervalChanged(arg);
}

void CandleStream::setDisplayDigits(int arg)
{
    if (arg == m_displayDigits)
        return;
    m_displayDigits = arg;
    emit displayDigitsChanged(arg);
}

void CandleStream::setPointSize(double arg)
{
    if (arg == m_pointSize) // a NaN never compares equal, so it always counts as a change
        return;
    m_pointSize = arg;
    emit pointSizeChanged(arg);
}

void CandleStream::setBidAskSide(QuotationSide side)
{
    if (side == m_bidAskSide)
        return;
    m_bidAskSide = side;
    emit bidAskSideChanged(side);
}

void CandleStream::setShowWeekendData(bool arg)
{
    if (arg == m_showWeekendData)
        return;
    m_showWeekendData = arg;
    emit showWeekendDataChanged(arg);
}

// ---- loading ---------------------------------------------------------------------------

void CandleStream::loadData()
{
    // The lookup comes first because reloadData requests nothing while m_symbolKnown is false.
    updateOfferID();
    reloadData();
}

// Looks up the symbol's precision and signals only the values that changed. An unknown symbol
// keeps the previous point size and digits but blocks requests. A point size of 0.01 gives 2
// digits, and one of 0 or less gives -1.
void CandleStream::updateOfferID()
{
    if (!m_mediator) {
        m_symbolKnown = false;
        return;
    }
    SymbolPrecision out;
    m_symbolKnown = m_mediator->symbolInfo(m_dataFeed, m_symbol, out);
    if (!m_symbolKnown)
        return;
    if (out.pointSize != m_pointSize) {
        m_pointSize = out.pointSize;
        emit pointSizeChanged(m_pointSize);
    }
    // The decimals follow the point size; the small guard keeps 1e-4 at 4 whatever the
    // rounding of log10.
    const int digits = out.pointSize > 0 ? int(std::fabs(std::log10(out.pointSize)) + 1e-9) : -1;
    if (digits != m_displayDigits) {
        m_displayDigits = digits;
        emit displayDigitsChanged(digits);
    }
}

void CandleStream::onChartSessionStateChanged(fx::DataFeed dataFeed, session::ChartSessionState status)
{
    // The precision is looked up again on connection, so a symbol that was unknown before can now
    // be loaded. Bars already held are cleared and requested afresh.
    if (dataFeed == m_dataFeed && status == session::ChartConnected) {
        updateOfferID();
        reloadData();
    }
}

void CandleStream::reloadData()
{
    m_lastBarTime = 0;
    clearSamples();
    // Forgetting the ids is what abandons earlier requests: an answer that still arrives is no
    // longer in the list and onRequestFinished ignores it. The gap id has to go as well, or it
    // would hold back later gap requests.
    m_pendingRequestIds.clear();
    m_gapRequestId.clear();
    if (m_dataFeed.isEmpty() || m_interval.isEmpty() || m_symbol.isEmpty() || !m_symbolKnown || !m_mediator)
        return;
    const QString id = m_mediator->requestHistory(m_dataFeed, m_symbol, m_interval, QDateTime(), QDateTime(),
                                                  barsToLoad(), m_showWeekendData, m_bidAskSide);
    if (!id.isNull())
        m_pendingRequestIds.append(id);
}

void CandleStream::clearSamples()
{
    // No signal is sent when there was nothing to clear.
    if (m_samples->isEmpty())
        return;
    m_samples->clear();
    emit samplesReset();
}

void CandleStream::fetchMore(int count)
{
    // Only one request for older bars runs at a time, and none is made without a bar to count back
    // from or once the limit is reached.
    if (!m_fetchMoreRequestId.isEmpty() || m_samples->isEmpty() || m_samples->size() >= m_maxBarCount)
        return;
    if (!m_mediator || m_mediator->chartSessionState(m_dataFeed) != session::ChartConnected || !m_symbolKnown)
        return;
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(qint64(m_samples->timestamp.constFirst()), Qt::UTC);
    const QString id = m_mediator->requestHistory(m_dataFeed, m_symbol, m_interval, QDateTime(), to, count,
                                                  m_showWeekendData, m_bidAskSide);
    if (id.isEmpty())
        return;
    // Put at the front so that code cancelling the first pending request, such as
    // slotCancelRequest or setInterval, reaches this one before an older load.
    m_pendingRequestIds.prepend(id);
    m_fetchMoreRequestId = id;
}

void CandleStream::cancelFetchMore()
{
    // The id also stays set after the end of history was found, so this call makes fetchMore
    // possible again in that case too.
    if (m_fetchMoreRequestId.isEmpty())
        return;
    if (m_mediator)
        m_mediator->cancelRequest(m_fetchMoreRequestId);
    m_pendingRequestIds.removeOne(m_fetchMoreRequestId);
    m_fetchMoreRequestId.clear();
}

void CandleStream::slotCancelRequest()
{
    if (m_mediator && !m_pendingRequestIds.isEmpty())
        m_mediator->cancelRequest(m_pendingRequestIds.first());
}

void CandleStream::forgetGapRequest(const QString &requestId)
{
    if (!m_gapRequestId.isEmpty() && requestId == m_gapRequestId)
        m_gapRequestId.clear();
}

void CandleStream::onRequestFinished(QString requestId, QSharedPointer<TACandles> samples, QString nextRequestId,
                                     double lastBarTime, double lastBarVolume)
{
    if (!m_pendingRequestIds.removeOne(requestId))
        return; // another consumer's answer, or one abandoned by a reload
    if (!samples) {
        forgetGapRequest(requestId);
        return;
    }
    // An answer may come in pages, each naming the next. The new id must be pending before that
    // page arrives or the page would be ignored; the gap and fetch-more ids move along the same
    // chain and become empty with the last page.
    if (!nextRequestId.isEmpty())
        m_pendingRequestIds.append(nextRequestId);
    if (requestId == m_gapRequestId)
        m_gapRequestId = nextRequestId; // the gap is filled once its last page is in
    if (requestId == m_fetchMoreRequestId) {
        // The request ended at the oldest bar held. Getting back just that bar, with no further
        // page, means nothing older exists.
        if (nextRequestId.isEmpty() && samples->size() == 1 && !m_samples->isEmpty()
            && samples->timestamp.constFirst() == m_samples->timestamp.constFirst())
            return; // the end of history: isFetchingMore() stays true
        m_fetchMoreRequestId = nextRequestId;
    }
    addSamples(samples, lastBarTime, lastBarVolume);
}

void CandleStream::onRequestFailed(QString requestId, QString error)
{
    // The signal also reports requests of other consumers, so the id must have been pending here
    // before the failure counts as ours.
    const bool ours = m_pendingRequestIds.removeAll(requestId) > 0;
    if (ours && requestId == m_fetchMoreRequestId)
        m_fetchMoreRequestId.clear();
    forgetGapRequest(requestId);
    // The first load refused (a timeframe the broker does not have): no prices will come, and
    // the reason is the user's to see. A range without data is no such failure.
    if (ours && m_samples->isEmpty() && !error.isEmpty() && error != IPriceHistoryMediator::noDataError())
        emit loadFailed(error);
}

void CandleStream::addSamples(QSharedPointer<TACandles> samples, double lastBarTime, double lastBarVolume)
{
    if (!samples || samples->isEmpty())
        return;
    const int oldSize = m_samples->size();
    m_samples->merge(*samples);
    // The oldest bars are dropped, so the series keeps its newest end.
    if (m_samples->size() > m_maxBarCount)
        m_samples->remove(0, m_samples->size() - m_maxBarCount);
    // True when part of the newly merged bars was cut off at the old end. With a limit of 1000,
    // 900 bars held and 300 older ones arriving, 200 are removed and the first bar kept is later
    // than the first received. Only old history was added then, so the state of the newest bar
    // must stay as it is.
    const bool trimmedIntoNewBars =
        oldSize != 0 && m_samples->timestamp.constFirst() > samples->timestamp.constFirst();
    if (!trimmedIntoNewBars) {
        const int last = m_samples->size() - 1;
        // Copies of the newest row, which updateLastBar extends with each tick. The time also lets
        // changed refuse ticks older than that bar.
        m_lastBarTime = m_samples->timestamp.at(last);
        m_lastBarOpen = m_samples->open.at(last);
        m_lastBarHigh = m_samples->high.at(last);
        m_lastBarLow = m_samples->low.at(last);
        m_volumeTracker.reset(lastBarTime, int(lastBarVolume), int(m_samples->volume.at(last)));
    }
    emit samplesChanged(BarsAdded);
    // Sent after samplesChanged, and only when the series was empty before the merge.
    if (oldSize == 0)
        emit samplesLoaded();
}

// ---- live prices -----------------------------------------------------------------------

void CandleStream::onPriceUpdated(fx::DataFeed dataFeed, PriceUpdate priceUpdate)
{
    if (dataFeed == m_dataFeed && priceUpdate.symbol == m_symbol)
        changed(priceUpdate.bid, priceUpdate.ask, priceUpdate.volume, double(priceUpdate.time));
}

double CandleStream::tickPrice(double bid, double ask) const
{
    switch (m_bidAskSide) {
    case BidSide: return bid;
    case AskSide: return ask;
    case MidSide: return (bid + ask) * 0.5;
    default: return 0;
    }
}

bool CandleStream::periodOf(qint64 t, qint64 &start, qint64 &end)
{
    if (!m_periods)
        return false;
    return m_periods->periodAt(t, start, end);
}

void CandleStream::changed(double bid, double ask, double volume, double timestamp)
{
    const qint64 t = qint64(timestamp);
    if (!m_showWeekendData && m_periods && m_periods->isNonTrading(t))
        return;
    // Ticks that arrive before the first load are dropped, since there is no bar yet to compare
    // them with.
    if (m_samples->isEmpty() || timestamp < m_lastBarTime)
        return;
    qint64 tickStart = 0;
    qint64 tickEnd = 0;
    // An interval without periods has no bar to put the tick in: it is dropped.
    if (!periodOf(t, tickStart, tickEnd))
        return;
    const qint64 lastTime = qint64(m_samples->timestamp.constLast());
    // With "m5" and a newest bar at 10:00, a tick at 10:04 updates it, one at 10:05 starts the
    // next bar, and one at 10:11 leaves the 10:05 bar missing and leads to a request. That last
    // tick is not stored.
    if (lastTime == tickStart) {
        updateLastBar(bid, ask, volume, timestamp);
        return;
    }
    qint64 lastStart = 0;
    qint64 lastEnd = 0;
    if (periodOf(lastTime, lastStart, lastEnd) && tickStart == lastEnd) {
        appendNewBar(bid, ask, double(tickStart), timestamp, volume);
        return;
    }
    // Bars are missing between the newest bar and the tick: one request fills them; the
    // ticks that arrive meanwhile do not ask again.
    if (m_gapRequestScheduled || !m_gapRequestId.isEmpty())
        return;
    // The flag covers the time until the timer fires, and the gap id covers the time until the
    // answer is complete. Together they keep a burst of ticks from sending several requests.
    m_gapRequestScheduled = true;
    QTimer::singleShot(0, this, &CandleStream::slotQueueRequest);
}

void CandleStream::updateLastBar(double bid, double ask, double volume, double timestamp)
{
    const double price = tickPrice(bid, ask);
    m_lastPrice = price;
    // An open, high or low of 0 counts as not set and takes the tick's price.
    if (m_lastBarOpen == 0)
        m_lastBarOpen = price;
    if (price < m_lastBarLow || m_lastBarLow == 0)
        m_lastBarLow = price;
    if (price > m_lastBarHigh || m_lastBarHigh == 0)
        m_lastBarHigh = price;
    TACandles &s = *m_samples;
    const int last = s.size() - 1;
    s.open[last] = m_lastBarOpen;
    s.high[last] = m_lastBarHigh;
    s.low[last] = m_lastBarLow;
    // The volume passed in is the figure for the current minute, not an amount to add. The tracker
    // turns it into the volume of the whole bar.
    s.volume[last] = m_volumeTracker.update(timestamp, int(volume));
    s.close[last] = price;
    emit samplesChanged(LastBarUpdated);
}

// ts is the start of the new period, while lastBarTime is the time of the tick itself. The tick's
// figure becomes both the bar's volume and the tracker's share for that minute: a first figure of
// 3 followed by 5 in the same minute gives 3 - 3 + 5 = 5.
void CandleStream::appendNewBar(double bid, double ask, double ts, double lastBarTime, double lastBarVolume)
{
    const double price = tickPrice(bid, ask);
    const double open = m_newBarOpensAtPreviousClose ? m_samples->close.constLast() : price;
    auto bar = QSharedPointer<TACandles>::create();
    // After a close of 1.10, a first price of 1.12 gives open and low 1.10 and high and close
    // 1.12. When the bar opens at the tick, all four are equal.
    bar->append(TACandle(open, std::max(open, price), std::min(open, price), price, lastBarVolume, 0, ts));
    // Going through addSamples applies the size limit, refreshes the newest bar's state and emits
    // BarsAdded.
    addSamples(bar, lastBarTime, lastBarVolume);
}

void CandleStream::slotQueueRequest()
{
    // Cleared before any return, or a refused attempt would block every later gap request. The
    // session and symbol are checked here because they may have changed since the timer was set.
    m_gapRequestScheduled = false;
    if (!m_mediator || m_mediator->chartSessionState(m_dataFeed) != session::ChartConnected || !m_symbolKnown)
        return;
    if (!m_gapRequestId.isEmpty())
        return;
    QDateTime from;
    // Starting at the second newest bar puts the newest one in the requested range as well, since
    // ticks may have been missed before it closed. With two bars or fewer, no start is given and
    // the request relies on the bar count.
    if (m_samples->size() > 2)
        from = QDateTime::fromMSecsSinceEpoch(qint64(m_samples->timestamp.at(m_samples->size() - 2)), Qt::UTC);
    const QString id = m_mediator->requestHistory(m_dataFeed, m_symbol, m_interval, from, QDateTime(),
                                                  barsToLoad(), m_showWeekendData, m_bidAskSide);
    // Without an id nothing is marked as running, so the next tick beyond the gap can schedule
    // another attempt.
    if (id.isEmpty())
        return;
    m_pendingRequestIds.append(id);
    m_gapRequestId = id;
}

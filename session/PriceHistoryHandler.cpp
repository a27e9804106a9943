/*
 * Answers chart requests from one historical offer and the facade that is its parent.
 * setHistoricalOffer() is the entry point: it drops the old connections, takes over the session
 * state and then connects the offer, the facade and the live-price source. Quotes and symbol data
 * are read from the facade's offer records at each call, while history requests go to the offer
 * and its results are forwarded as signals. Session changes and table loading meet in
 * updateChartSessionState(), which reports a new chart state only when it differs from the cached
 * one.
 */
#include "session/PriceHistoryHandler.h"

#include "marketdata/HistoricalOffer.h"
#include "marketdata/MarketDataTypes.h"
#include "marketdata/PriceUpdateObservable.h"

#include "session/BrokerConnectTableModel.h"
#include "session/OfferTableModel.h"
#include "session/QBrokerConnect.h"
#include "session/SessionClient.h"

#include <QtMath>

#include <cmath>

using namespace hvdata;
using namespace hvdata::marketdata;

namespace haverlund {
namespace brokerconnect {

namespace {
// Bar lengths in seconds, up to 30 days (2592000 = 30 * 86400). Only exact matches count, so 60
// and 120 pass but 90 does not; 0 is accepted as well.
const QVector<int> &supportedLengths()
{
    static const QVector<int> lengths = {0,     60,    120,   180,   240,   300,    360,    600,
                                         720,   900,   1200,  1800,  3600,  7200,   10800,  14400,
                                         21600, 28800, 43200, 86400, 604800, 2592000};
    return lengths;
}

// Returns null when a link between facade and offer table is absent. The pointer leads into the
// model's own records, so callers use it at once and do not keep it.
const QVector<Offer> *offersOf(QBrokerConnect *facade)
{
    if (!facade || !facade->tableBridge() || !facade->tableBridge()->offerTableModel())
        return nullptr;
    return &facade->tableBridge()->offerTableModel()->records();
}
} // namespace

PriceHistoryHandler::PriceHistoryHandler(QObject *parent) : IPriceHistoryHandler(parent)
{
    registerMarketDataMetaTypes();
}

PriceHistoryHandler::~PriceHistoryHandler() = default;

QBrokerConnect *PriceHistoryHandler::facade() const
{
    // The facade that owns the offer; none for an offer on a bare SDK session.
    return m_historicalOffer ? qobject_cast<QBrokerConnect *>(m_historicalOffer->parent()) : nullptr;
}

void PriceHistoryHandler::setHistoricalOffer(HistoricalOffer *offer)
{
    if (m_historicalOffer) {
        disconnect(m_historicalOffer, nullptr, this, nullptr);
        // facade() is derived from m_historicalOffer, so the old facade has to be disconnected
        // before that member is replaced below.
        if (QBrokerConnect *f = facade())
            disconnect(f, nullptr, this, nullptr);
    }
    setPriceUpdateObservable(nullptr);
    m_historicalOffer = offer;
    QBrokerConnect *f = facade();
    const int state = f ? int(f->sessionState()) : 0;
    if (state != 3)
        m_tablesLoaded = false;
    m_sessionState = state;
    // This runs before the null check so that dropping the offer, which gives state 0, is still
    // reported as disconnected.
    updateChartSessionState();
    if (!offer)
        return;
    connect(offer, &HistoricalOffer::requestFinished, this, &IPriceHistoryHandler::requestFinished);
    connect(offer, &HistoricalOffer::requestFailed, this, &IPriceHistoryHandler::requestFailed);
    if (f) {
        connect(f, &QBrokerConnect::updateSessionStatusChanged, this, &PriceHistoryHandler::onSessionStateChanged);
        connect(f, &QBrokerConnect::tablesLoaded, this, &PriceHistoryHandler::onTablesLoaded);
    }
    setPriceUpdateObservable(f ? f->sessionClient()->priceUpdateObservable() : nullptr);
}

void PriceHistoryHandler::setPriceUpdateObservable(PriceUpdateObservable *observable)
{
    if (m_observable)
        disconnect(m_observable, nullptr, this, nullptr);
    m_observable = observable;
    // The source lives on the session's worker thread: the slot runs here, queued.
    if (observable)
        connect(observable, &PriceUpdateObservable::priceUpdated, this, &PriceHistoryHandler::onPriceUpdateReceived);
}

bool PriceHistoryHandler::isIntervalTypeSupported(int intervalType) const
{
    return intervalType == 0;
}

bool PriceHistoryHandler::isTimeframeSupported(int seconds) const
{
    return supportedLengths().contains(seconds);
}

qint64 PriceHistoryHandler::epochMs(const QByteArray &instrument, const QDateTime &time) const
{
    if (!time.isValid())
        return 0;
    // The local date and time are read without any zone lookup.
    const qint64 day = time.date().toJulianDay();
    const int ms = time.time().msecsSinceStartOfDay();
    // One conversion is remembered per instrument. A new entry has localMs -1, which no real time
    // of day equals, so the first call always converts. A repeated local time of 10:00 (36000000
    // ms) on the same day returns the stored value. Times in another time spec are converted on
    // each call, since equal clock readings there can mean a different moment.
    EpochTime &known = m_epochTimes[instrument];
    if (known.localDay != day || known.localMs != ms || time.timeSpec() != Qt::LocalTime)
        known = EpochTime{day, ms, time.toMSecsSinceEpoch()};
    return known.epochMs;
}

QList<QuoteSnapshot> PriceHistoryHandler::quotes(const QStringList &symbols, qint64 since) const
{
    QList<QuoteSnapshot> out;
    const QVector<Offer> *offers = offersOf(facade());
    if (!offers)
        return out;
    for (const Offer &o : *offers) {
        const qint64 time = epochMs(o.instrument, o.time);
        // A since of 0 turns the time filter off; otherwise only strictly newer quotes pass: with
        // 1000, a quote at 1000 is skipped and one at 1001 is kept.
        if (since != 0 && since >= time)
            continue;
        const QString instrument = QString::fromLatin1(o.instrument);
        if (!symbols.isEmpty() && !symbols.contains(instrument))
            continue;
        QuoteSnapshot q;
        q.symbol = instrument;
        q.time = time;
        q.bid = o.bid;
        q.ask = o.ask;
        q.high = o.high;
        q.low = o.low;
        q.volume = o.volume;
        out.append(q);
    }
    return out;
}

QList<SymbolInfo> PriceHistoryHandler::symbolInfos(const QStringList &symbols) const
{
    QList<SymbolInfo> out;
    const QVector<Offer> *offers = offersOf(facade());
    if (!offers)
        return out;
    for (const Offer &o : *offers) {
        const QString instrument = QString::fromLatin1(o.instrument);
        if (!symbols.isEmpty() && !symbols.contains(instrument))
            continue;
        SymbolInfo s;
        s.symbol = instrument;
        s.name = instrument;
        s.pointSize = o.pointSize;
        // The tick is one unit of the last decimal place: 5 digits give 0.00001.
        s.tickSize = std::pow(10.0, -o.digits);
        out.append(s);
    }
    return out;
}

// Compares in Latin-1 to avoid converting each offer's name. When the result is false, out is left
// untouched.
bool PriceHistoryHandler::symbolInfo(const QString &symbol, SymbolPrecision &out) const
{
    const QVector<Offer> *offers = offersOf(facade());
    if (!offers)
        return false;
    const QByteArray key = symbol.toLatin1();
    for (const Offer &o : *offers) {
        if (o.instrument == key) {
            out.pointSize = o.pointSize;
            out.tickSize = std::pow(10.0, -o.digits);
            return true;
        }
    }
    return false;
}

bool PriceHistoryHandler::newBarOpensAtPreviousClose() const
{
    return true;
}

// An empty id means that nothing was requested, because the side is not one of the three known
// ones or no offer is set.
QString PriceHistoryHandler::requestHistory(const QString &symbol, const QString &interval, const QDateTime &from,
                                            const QDateTime &to, int count, bool includeWeekends,
                                            QuotationSide side, int deliveredAtTo)
{
    if (side != BidSide && side != AskSide && side != MidSide)
        return QString();
    if (!m_historicalOffer)
        return QString();
    // Taken up again where an earlier answer stopped: a continuation past what it holds.
    const int delivered = to.isValid() ? qMax(deliveredAtTo, 0) : 0;
    // With a valid end time, a deliveredAtTo of 3 asks for a continuation past 3; a negative
    // count, or an invalid end time, becomes 0 and makes a plain request.
    return m_historicalOffer->requestHistory(symbol, interval, from, to, count, includeWeekends,
                                             HistoricalOffer::Price(int(side)), delivered > 0, delivered);
}

void PriceHistoryHandler::cancelRequest(const QString &requestId)
{
    if (m_historicalOffer)
        m_historicalOffer->cancelRequest(requestId);
}

session::ChartSessionState PriceHistoryHandler::chartSessionState() const
{
    return m_cachedChartSessionState;
}

void PriceHistoryHandler::subscribeSymbol(const QString &symbol)
{
    if (m_observable)
        m_observable->addSymbol(symbol);
}

void PriceHistoryHandler::unsubscribeSymbol(const QString &symbol)
{
    if (m_observable)
        m_observable->removeSymbol(symbol);
}

// State 3 counts as connected only once the tables are loaded; until then the previous chart state
// stays. Going from 1 to 3 therefore still shows connecting until onTablesLoaded() calls this
// again. States without a case also leave the chart state as it was.
void PriceHistoryHandler::updateChartSessionState()
{
    session::ChartSessionState result;
    switch (m_sessionState) {
    case 0: result = session::ChartDisconnected; break;
    case 1: result = session::ChartConnecting; break;
    case 3:
        if (!m_tablesLoaded)
            return;
        result = session::ChartConnected;
        break;
    case 4:
    case 7: result = session::ChartReconnecting; break;
    case 5: result = session::ChartDisconnecting; break;
    case 6: result = session::ChartSessionLost; break;
    default: return;
    }
    if (result == m_cachedChartSessionState)
        return;
    // Stored before the signal, so a listener that calls chartSessionState() already gets the new
    // value.
    m_cachedChartSessionState = result;
    emit chartSessionStateChanged(this, result);
}

// Leaving state 3 forgets the loaded tables, so a reconnected session must load them again before
// it shows as connected.
void PriceHistoryHandler::onSessionStateChanged(hvdata::session::SessionState state)
{
    if (int(state) != 3)
        m_tablesLoaded = false;
    m_sessionState = int(state);
    updateChartSessionState();
}

// The flag is kept if this comes just before state 3, so either order of the two signals ends in
// connected.
void PriceHistoryHandler::onTablesLoaded()
{
    m_tablesLoaded = true;
    updateChartSessionState();
}

void PriceHistoryHandler::onPriceUpdateReceived(hvdata::marketdata::PriceUpdate priceUpdate)
{
    emit priceUpdated(this, priceUpdate);
}

} // namespace brokerconnect
} // namespace haverlund

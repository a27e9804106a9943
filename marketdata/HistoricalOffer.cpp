/*
 * Turns requests for price history into broker queries and returns the answers as samples, page by
 * page from the newest to the oldest. requestHistory() uses the price history manager where it can
 * and otherwise a snapshot sent through the session. Both kinds of answer meet in m_activeRequests
 * and parseCandles(), whose task reports back to parseCandledRequestFinished(). There advance()
 * moves the record's end back, and the next page is requested before the finished one is emitted,
 * so the caller gets its id together with the data. Daily opens use the snapshot way too, but
 * leave it in onRequestCompleted().
 */
#include "marketdata/HistoricalOffer.h"

#include "marketdata/CandlePeriods.h"
#include "marketdata/HistoricalOfferRequest.h"
#include "marketdata/IPriceHistoryMediator.h"
#include "marketdata/ListenerTarget.h"
#include "marketdata/MarketDataTypes.h"
#include "marketdata/PrepareCandlesTask.h"
#include "marketdata/PriceHistoryManager.h"

#include "platform/brokerconnect/IBCResponseReaders.h"
#include "platform/brokerconnect/IBCSession.h"
#include "platform/brokerconnect/IBCTimeConverter.h"
#include "platform/brokerconnect/BCMetaTypes.h"
#include "platform/brokerconnect/PriceHistoryMgr.h"

#include <QDebug>
#include <QUuid>

#include <algorithm>

using haverlund::brokerconnect::PrepareCandlesTask;
using namespace pricehistorymgr;

namespace {

// OLE dates count days, so an hour is a fraction of one.
constexpr double kOneHour = 1.0 / 24.0;

// 0 stands for an open bound in the request records and becomes an invalid QDateTime here;
// utcToOle() turns that back into 0, so an open bound survives the round trip from page to page.
QDateTime oleToUtc(double ole)
{
    if (ole == 0)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(oleDateToMs(ole), Qt::UTC);
}

double utcToOle(const QDateTime &dt)
{
    return dt.isValid() ? msToOleDate(dt.toMSecsSinceEpoch()) : 0;
}

// Accepts null, which gives an empty string.
QString latin1(const char *text)
{
    return QString::fromLatin1(text ? text : "");
}

// How many rows the broker answered and from when, before preparation drops or merges any.
void noteAnswer(HistoricalOfferRequest &record, IBCMarketDataSnapshotResponseReader *reader)
{
    // A missing reader counts as an answer of 0 rows. advance() tells this from a negative value,
    // for which it uses the number of samples instead.
    record.answerRows = reader ? std::max(reader->size(), 0) : 0;
    record.answerFirstMs = record.answerRows > 0 ? oleDateToMs(reader->getDate(0)) : 0;
}

} // namespace

// Without a session facade (tools and tests on a bare SDK session) snapshot answers come
// straight from the session: this listener re-posts them to the offer's slots. The session
// may call it from a snapshot of its listeners after the offer has gone, so it posts through
// a target the offer clears first.
class HistoricalOffer::DirectResponseListener : public brokerconnect::TThreadSafeAddRefImpl<IBCResponseListener>
{
public:
    explicit DirectResponseListener(HistoricalOffer *offer) : m_target(offer) {}

    void onRequestCompleted(const char *requestId, IBCResponse *response) override
    {
        // The lambda runs after this call has returned, so it carries a copy of the id and its own
        // reference to the response instead of the session's pointers.
        const QByteArray id(requestId);
        const BCPtr<IBCResponse> held = BCPtr<IBCResponse>::retain(response);
        m_target.queue([id, held](HistoricalOffer *offer) { offer->onRequestCompleted(id, held); });
    }
    void onRequestFailed(const char *requestId, const char *error) override
    {
        const QByteArray id(requestId), text(error);
        m_target.queue([id, text](HistoricalOffer *offer) { offer->onRequestFailed(id, text); });
    }
    void onTablesUpdates(IBCResponse *) override {}

    void detach() { m_target.clear(); }

private:
    haverlund::brokerconnect::ListenerTarget<HistoricalOffer> m_target;
};

const QStringList &HistoricalOffer::canonicalTimeframes()
{
    static const QStringList codes = {
        QStringLiteral("t1"),  QStringLiteral("s1"),  QStringLiteral("s2"),  QStringLiteral("s3"),
        QStringLiteral("s4"),  QStringLiteral("s5"),  QStringLiteral("s6"),  QStringLiteral("s10"),
        QStringLiteral("s12"), QStringLiteral("s15"), QStringLiteral("s20"), QStringLiteral("s30"),
        QStringLiteral("m1"),  QStringLiteral("m2"),  QStringLiteral("m3"),  QStringLiteral("m4"),
        QStringLiteral("m5"),  QStringLiteral("m6"),  QStringLiteral("m10"), QStringLiteral("m12"),
        QStringLiteral("m15"), QStringLiteral("m20"), QStringLiteral("m30"), QStringLiteral("H1"),
        QStringLiteral("H2"),  QStringLiteral("H3"),  QStringLiteral("H4"),  QStringLiteral("H6"),
        QStringLiteral("H8"),  QStringLiteral("H12"), QStringLiteral("D1"),  QStringLiteral("W1"),
        QStringLiteral("M1")};
    return codes;
}

// For each interval, the finer one fetched in its place and how many of its rows to ask for per
// bar: m10 is made of two m5 bars. For seconds the factor is only an allowance, as a bar can hold
// any number of ticks: ten s5 bars ask for 10000. Intervals not listed are requested as they are.
const QMap<QString, HistoricalOffer::TimeframePlan> &HistoricalOffer::snapshotPlan()
{
    static const QMap<QString, TimeframePlan> plan = [] {
        QMap<QString, TimeframePlan> p;
        for (const char *s : {"s1", "s2", "s3", "s4", "s5", "s6", "s10", "s12", "s15", "s20", "s30"})
            p.insert(QString::fromLatin1(s), {QStringLiteral("t1"), 1000});
        p.insert(QStringLiteral("m2"), {QStringLiteral("m1"), 2});
        p.insert(QStringLiteral("m3"), {QStringLiteral("m1"), 3});
        p.insert(QStringLiteral("m4"), {QStringLiteral("m1"), 4});
        p.insert(QStringLiteral("m6"), {QStringLiteral("m1"), 6});
        p.insert(QStringLiteral("m10"), {QStringLiteral("m5"), 2});
        p.insert(QStringLiteral("m12"), {QStringLiteral("m1"), 12});
        p.insert(QStringLiteral("m20"), {QStringLiteral("m5"), 4});
        p.insert(QStringLiteral("H12"), {QStringLiteral("H6"), 2});
        return p;
    }();
    return plan;
}

// Read by requestHistory() when weekends are left out. m1 to H1 map to themselves with factor 1,
// which changes no count but still sets the resample flag. Longer intervals are all built from H1,
// for instance W1 from 7 * 24 = 168 of them. Snapshots do not consult this table: they follow
// snapshotPlan(), where D1 has no entry and is fetched as D1.
const QMap<QString, HistoricalOffer::TimeframePlan> &HistoricalOffer::noWeekendPlan()
{
    static const QMap<QString, TimeframePlan> plan = [] {
        QMap<QString, TimeframePlan> p;
        for (const char *s : {"s1", "s2", "s3", "s4", "s5", "s6", "s10", "s12", "s15", "s20", "s30"})
            p.insert(QString::fromLatin1(s), {QStringLiteral("t1"), 1000});
        for (const char *m : {"m1", "m2", "m3", "m4", "m5", "m6", "m10", "m12", "m15", "m20", "m30", "H1"})
            p.insert(QString::fromLatin1(m), {QString::fromLatin1(m), 1});
        p.insert(QStringLiteral("H2"), {QStringLiteral("H1"), 2});
        p.insert(QStringLiteral("H3"), {QStringLiteral("H1"), 3});
        p.insert(QStringLiteral("H4"), {QStringLiteral("H1"), 4});
        p.insert(QStringLiteral("H6"), {QStringLiteral("H1"), 6});
        p.insert(QStringLiteral("H8"), {QStringLiteral("H1"), 8});
        p.insert(QStringLiteral("H12"), {QStringLiteral("H1"), 12});
        p.insert(QStringLiteral("D1"), {QStringLiteral("H1"), 24});
        p.insert(QStringLiteral("W1"), {QStringLiteral("H1"), 168});
        // A trading month counts up to 731 hours.
        p.insert(QStringLiteral("M1"), {QStringLiteral("H1"), 731});
        return p;
    }();
    return plan;
}

HistoricalOffer::HistoricalOffer(IBCSession *session, QObject *parent) : HistoricalOffer(session, nullptr, parent) {}

HistoricalOffer::HistoricalOffer(IBCSession *session, IMarketDataSession *broker, QObject *parent)
    : DailyOpenSource(parent)
    , m_broker(broker)
{
    m_session = BCPtr<IBCSession>::retain(session);
    hvdata::marketdata::registerMarketDataMetaTypes();
    // Registered by name so that these types can be arguments of queued signals and slots.
    qRegisterMetaType<HistoricalOffer::Price>("HistoricalOffer::Price");
    qRegisterMetaType<BCPtr<IBCResponse>>("BCPtr<IBCResponse>");

    if (m_session) {
        BCPtr<IBCTimeConverter> converter = m_session->getTimeConverter();
        if (converter) {
            installPeriodTimeConverter(converter);
            converter->convert(25569.000011574, IBCTimeConverter::UTC, IBCTimeConverter::EST);
        }
    }
    // Called only to build the two static tables now rather than during the first request.
    snapshotPlan();
    noWeekendPlan();
}

HistoricalOffer::~HistoricalOffer()
{
    if (m_directListener) {
        // Detaching comes first, so a callback that arrives while the session is still
        // unsubscribing finds no offer to post to. The release at the end gives up the offer's own
        // reference; the session may still hold another.
        m_directListener->detach();
        if (m_session)
            m_session->unsubscribeResponse(m_directListener);
        m_directListener->release();
    }
}

void HistoricalOffer::setPriceHistoryManager(PriceHistoryManager *manager)
{
    // Cutting the old connections first also keeps a manager that is set twice from delivering
    // each answer twice. With a null manager requestHistory() sends everything as snapshots.
    if (m_priceHistoryManager)
        disconnect(m_priceHistoryManager, nullptr, this, nullptr);
    m_priceHistoryManager = manager;
    if (!manager)
        return;
    connect(manager, &PriceHistoryManager::requestFinished, this, &HistoricalOffer::onRequestFinished);
    // onRequestFailed() has two overloads; the manager's signal needs the one that takes the
    // request object, the other serves snapshots known by id.
    connect(manager, &PriceHistoryManager::requestFailed, this,
            qOverload<BCPtr<IPriceHistoryCommunicatorRequest>, BCPtr<IError>>(&HistoricalOffer::onRequestFailed));
    connect(manager, &PriceHistoryManager::requestCanceled, this, &HistoricalOffer::onRequestCanceled);
}

// ---- timeframes ------------------------------------------------------------------------

void HistoricalOffer::onSessionConnected()
{
    // Assigned afresh, so a reconnect does not add the codes a second time. Ticks are taken off
    // this list only: t1 can still be requested and remains the source of the second bars.
    m_supportedTimeframes = canonicalTimeframes();
    m_supportedTimeframes.removeAll(QStringLiteral("t1"));
}

QStringList HistoricalOffer::supportedTimeframes() const
{
    return m_supportedTimeframes;
}

// The codes the broker itself offers, unlike supportedTimeframes(), which comes from the fixed
// list. Empty without a session.
QStringList HistoricalOffer::timeframeIds() const
{
    QStringList ids;
    if (!m_session)
        return ids;
    BCPtr<IBCRequestFactory> factory = m_session->getRequestFactory();
    if (!factory)
        return ids;
    BCPtr<IBCTimeframeCollection> collection = factory->getTimeFrameCollection();
    if (!collection)
        return ids;
    for (int i = 0; i < collection->size(); ++i) {
        BCPtr<IBCTimeframe> tf = collection->get(i);
        if (tf)
            ids << latin1(tf->getID());
    }
    return ids;
}

// Null without a session, factory or collection. requestHistory() also reads null as a timeframe
// the broker does not have.
BCPtr<IBCTimeframe> HistoricalOffer::timeframe(const QString &code) const
{
    if (!m_session)
        return nullptr;
    BCPtr<IBCRequestFactory> factory = m_session->getRequestFactory();
    if (!factory)
        return nullptr;
    BCPtr<IBCTimeframeCollection> collection = factory->getTimeFrameCollection();
    if (!collection)
        return nullptr;
    return collection->get(code.toLatin1().constData());
}

// H4 gives 240. Ticks have no length and give -1, an unknown timeframe 0. Months and years are
// averages: 365.2425 days of 1440 minutes make about 525949, and a twelfth of that is 43829.1, cut
// to 43829 for M1.
int HistoricalOffer::timeframeMinutes(const QString &code) const
{
    BCPtr<IBCTimeframe> tf = timeframe(code);
    if (!tf)
        return 0;
    const int size = tf->getSize();
    switch (tf->getUnit()) {
    case UnitTick: return -1;
    case UnitMinute: return size;
    case UnitHour: return size * 60;
    case UnitDay: return size * 1440;
    case UnitWeek: return size * 10080;
    case UnitMonth: return int(size * 43829.1);
    case UnitYear: return size * 525949;
    default: return 0;
    }
}

// ---- planning --------------------------------------------------------------------------

QString HistoricalOffer::requestHistory(const QString &symbol, const QString &interval, const QDateTime &from,
                                        const QDateTime &to, int count, bool includeWeekends, Price side,
                                        bool continuation, int edgeRows)
{
    QString source = interval;
    // The repeated rows come on top of the ones wanted.
    const int asked = count != 0 ? count + edgeRows : 0;
    int sourceCount = asked;
    bool resample = false;
    // Example: ten H4 bars with one repeated row ask for (10 + 1) * 4 = 44 H1 rows. A range
    // without a count asks for 4 * 300 = 1200.
    if (!includeWeekends) {
        const auto it = noWeekendPlan().constFind(interval);
        if (it != noWeekendPlan().constEnd()) {
            source = it->source;
            sourceCount = asked != 0 ? asked * it->factor : it->factor * 300;
            resample = true;
        }
    }

    // Catches t1 and, without weekends, the second intervals, whose source has just become t1.
    // With weekends s5 keeps its own code and goes on to the checks below.
    if (source.startsWith(QLatin1Char('t')))
        return requestSnapshot(symbol, interval, from, to, count, includeWeekends, side, continuation, edgeRows);

    // A range that ends within what the local store already holds is served by a snapshot.
    if (to.isValid() && m_priceHistoryManager) {
        // The stored date is in EST and has to be in UTC before it is compared with `to`. It is
        // then extended to the end of its period: with a last m5 quote at 10:02 the store counts
        // as filled up to 10:05, so a `to` of 10:05 still takes the snapshot and 10:06 goes to the
        // manager.
        const double stored = m_priceHistoryManager->latestStoredQuoteDate(symbol, interval);
        BCPtr<IBCTimeConverter> converter = m_session ? m_session->getTimeConverter() : nullptr;
        const double storedUtc =
            converter ? converter->convert(stored, IBCTimeConverter::EST, IBCTimeConverter::UTC) : stored;
        const QDateTime end =
            periodEnd(QDateTime::fromMSecsSinceEpoch(oleDateToMs(storedUtc), Qt::UTC), interval);
        if (!(end < to))
            return requestSnapshot(symbol, interval, from, to, count, includeWeekends, side, continuation,
                                   edgeRows);
    }

    BCPtr<IPriceHistoryCommunicatorRequest> request;
    QString refused;
    if (m_priceHistoryManager) {
        BCPtr<IError> error;
        request = m_priceHistoryManager->sendRequest(symbol, source, from, to, sourceCount, error);
        if (error) {
            // Kept for the fallback below, and announced at once even though the snapshot may
            // still answer the request.
            refused = latin1(error->getMessage());
            emit requestError(refused);
        }
    }
    if (!request) {
        const QString id =
            requestSnapshot(symbol, interval, from, to, count, includeWeekends, side, continuation, edgeRows);
        // The snapshot's result stands if it has an id, if the manager gave no reason, or if the
        // broker does know the source timeframe. In the last two cases the id may be empty, which
        // means that nothing was sent and no answer will follow.
        if (!id.isEmpty() || refused.isEmpty()
            || timeframe(snapshotPlan().value(interval, TimeframePlan{interval, 0}).source))
            return id;
        // A timeframe the broker does not have, which neither way takes: the caller hears why,
        // as of any request that failed, once it holds the id.
        const QString failed = QUuid::createUuid().toString();
        QMetaObject::invokeMethod(
            this, [this, failed, refused] { emit requestFailed(failed, refused); }, Qt::QueuedConnection);
        return failed;
    }

    const QString id = QUuid::createUuid().toString();
    // Two maps for two directions: the manager's signals bring the request object, while
    // cancelRequest() gets the id. The reference in m_communicatorRequests also keeps the request
    // alive, so its address stays unique as a key.
    m_requestIds.insert(request.get(), id);
    m_communicatorRequests.insert(id, request);
    RequestPtr record(new HistoricalOfferRequest, &QObject::deleteLater);
    record->symbol = symbol;
    record->interval = interval;
    record->resample = resample;
    record->from = utcToOle(from);
    record->to = utcToOle(to);
    // Matches the factor * 300 source rows asked for above. Without resampling a range keeps its
    // 0.
    record->count = resample && count == 0 ? 300 : count;
    record->side = side;
    record->includeWeekends = includeWeekends;
    record->continuation = continuation;
    record->edgeRows = edgeRows;
    // The number of rows asked for; advance() takes a shorter answer as the end of the data. With
    // 0 there is no limit to compare with and that test is off.
    record->rowLimit = std::max(sourceCount, 0);
    m_pendingRequests.insert(id, record);
    return id;
}

QString HistoricalOffer::requestSnapshot(const QString &symbol, const QString &interval, const QDateTime &from,
                                         const QDateTime &to, int count, bool includeWeekends, Price side,
                                         bool continuation, int edgeRows)
{
    RequestPtr record(new HistoricalOfferRequest, &QObject::deleteLater);
    record->symbol = symbol;
    record->interval = interval;
    record->resample = snapshotPlan().contains(interval);
    record->from = utcToOle(from);
    record->to = utcToOle(to);
    // A request without a count gets 300 bars here, so the row count sent to the broker is not 0.
    record->count = count != 0 ? count : 300;
    record->includeWeekends = includeWeekends;
    record->continuation = continuation;
    record->side = side;
    record->edgeRows = edgeRows;
    return sendSnapshotRequest(record);
}

// Returns the SDK's own request id, since the answer comes back under it, whereas requests through
// the manager get a generated one. An empty string means that nothing was sent.
QString HistoricalOffer::sendSnapshotRequest(const RequestPtr &record)
{
    if (!m_session)
        return QString();
    BCPtr<IBCRequestFactory> factory = m_session->getRequestFactory();
    if (!factory)
        return QString();
    const TimeframePlan plan = snapshotPlan().value(record->interval, TimeframePlan{record->interval, 0});
    // Example: 300 m10 bars with one repeated row need 2 * 301 = 602 m5 rows. An interval without
    // a plan has factor 0, which counts as 1.
    const int maxBars = (plan.factor != 0 ? plan.factor : 1) * (record->count + record->edgeRows);
    BCPtr<IBCTimeframe> tf = timeframe(plan.source);
    if (!tf)
        return QString();
    BCPtr<IBCRequest> request = factory->createMarketDataSnapshotRequestInstrument(
        record->symbol.toLatin1().constData(), tf, maxBars);
    if (!request) {
        emit requestError(latin1(factory->getLastError()));
        return QString();
    }
    const QByteArray sdkId = request->getRequestID();
    const QString id = QString::fromLatin1(sdkId);
    // Stored before the request goes out, because onRequestCompleted() drops an answer whose id it
    // does not find.
    m_activeRequests.insert(id, record);

    // Only these local copies are widened. The record keeps the bounds the caller asked for, and
    // advance() trims the extra rows by them.
    double start = record->from;
    double end = record->to;
    record->wholePeriods = plan.source != record->interval;
    if (record->wholePeriods) {
        // The finer source must cover whole periods of the requested interval.
        if (start != 0)
            start = utcToOle(periodStart(oleToUtc(start), record->interval));
        // Example for m10: an end of 10:03 becomes 10:09:59.999. An end of exactly 10:10 is
        // already a period start and stays, so only the rows of that instant come along.
        if (end != 0) {
            const QDateTime e = oleToUtc(end);
            const QDateTime periodAfter = periodEnd(e, record->interval);
            // Up to the last millisecond of the period: the end is inclusive, and rows at the
            // next period's start would make a bar after the range and could fill the answer.
            if (periodStart(e, record->interval) != e && periodAfter > e)
                end = utcToOle(periodAfter.addMSecs(-1));
        }
    }
    factory->fillMarketDataSnapshotRequestTime(request, start, end, record->includeWeekends,
                                               static_cast<BCCandleOpenPriceMode>(0));
    record->requestId = sdkId;
    // The depth caps a single answer: with 602 rows wanted and a depth of 300, a full answer has
    // 300. Measured against 602 it would look short, and paging would stop too early.
    record->queryDepth = tf->getQueryDepth();
    record->rowLimit = record->queryDepth > 0 ? std::min(maxBars, record->queryDepth) : maxBars;
    sendToSession(request);
    return id;
}

void HistoricalOffer::sendToSession(IBCRequest *request)
{
    // A false result from the facade means that it did not take the request, which then goes the
    // direct way below.
    if (m_broker
        && m_broker->sendMarketDataRequest(
            request, this,
            [this](QByteArray requestId, BCPtr<IBCResponse> response) { onRequestCompleted(requestId, response); },
            [this](QByteArray requestId, QByteArray error) { onRequestFailed(requestId, error); }))
        return;
    // No facade: listen to the session ourselves.
    if (!m_directListener) {
        // Created once and kept for later requests. It subscribes before the request is sent, so
        // that an early answer is not missed.
        m_directListener = new DirectResponseListener(this);
        m_session->subscribeResponse(m_directListener);
    }
    m_session->sendRequest(request);
}

// Goes through requestHistory() again with the bounds that advance() moved, so each page chooses
// its way anew and gets its own id and record. With 20 bars left it asks for 20; at 0 or below it
// asks for 10080.
QString HistoricalOffer::requestNextPage(const RequestPtr &record)
{
    // A range keeps paging after its count is used up.
    const int count = record->count > 0 ? record->count : 10080;
    return requestHistory(record->symbol, record->interval, oleToUtc(record->from), oleToUtc(record->to), count,
                          record->includeWeekends, Price(record->side), true, record->edgeRows);
}

void HistoricalOffer::cancelRequest(const QString &requestId)
{
    // For a request of the manager the maps are left for onRequestCanceled() to clear. A snapshot
    // is merely forgotten: its answer may still arrive, but onRequestCompleted() finds no record
    // and ignores it.
    const auto it = m_communicatorRequests.constFind(requestId);
    if (it != m_communicatorRequests.constEnd() && m_priceHistoryManager)
        m_priceHistoryManager->cancelRequest(it.value().get());
    m_activeRequests.remove(requestId);
}

// ---- answers ---------------------------------------------------------------------------

void HistoricalOffer::parseCandles(IBCMarketDataSnapshotResponseReader *reader, HistoricalOffer::Price side,
                                   QString reqId, QString timeFrame, bool resample, bool includeWeekends)
{
    // The task has no parent and deletes itself once finished. The connections are made before
    // run(), so no result can be emitted unheard.
    auto *task = new PrepareCandlesTask;
    connect(task, &PrepareCandlesTask::requestFinished, this, &HistoricalOffer::parseCandledRequestFinished);
    connect(task, &PrepareCandlesTask::requestFailed, this, &HistoricalOffer::parseCandlesRequestFailed);
    connect(task, &PrepareCandlesTask::finished, task, &QObject::deleteLater);
    task->run(reader, side, reqId, timeFrame, resample, includeWeekends);
}

void HistoricalOffer::onRequestFinished(BCPtr<IPriceHistoryCommunicatorRequest> request,
                                        BCPtr<IBCMarketDataSnapshotResponseReader> reader)
{
    // An empty id means that the request is not, or no longer, one of ours.
    const QString id = m_requestIds.take(request.get());
    m_communicatorRequests.remove(id);
    if (id.isEmpty())
        return;
    const RequestPtr record = m_pendingRequests.take(id);
    if (!record)
        return;
    // Moves the record from the pending to the active map, because the results of the preparation
    // task are looked up only there.
    m_activeRequests.insert(id, record);
    noteAnswer(*record, reader.get());
    parseCandles(reader, Price(record->side), id, record->interval, record->resample, record->includeWeekends);
}

void HistoricalOffer::onRequestCompleted(QByteArray requestId, BCPtr<IBCResponse> response)
{
    if (!response || response->getType() != MarketDataSnapshot)
        return;
    const QString id = QString::fromLatin1(requestId);
    // Has to come before the lookup in m_activeRequests: a daily request is in both maps and would
    // otherwise be prepared and emitted as ordinary history.
    if (m_dailyRequests.contains(id)) {
        onDailyRequestCompleted(requestId, response);
        return;
    }
    const auto it = m_activeRequests.find(id);
    if (it == m_activeRequests.end())
        return;
    const RequestPtr record = it.value();
    if (!record) {
        m_activeRequests.erase(it);
        return;
    }
    BCPtr<IBCResponseReaderFactory> readers = m_session ? m_session->getResponseReaderFactory() : nullptr;
    BCPtr<IBCMarketDataSnapshotResponseReader> reader =
        readers ? readers->createMarketDataSnapshotReader(response) : nullptr;
    noteAnswer(*record, reader.get());
    parseCandles(reader, Price(record->side), id, record->interval, record->resample, record->includeWeekends);
}

void HistoricalOffer::parseCandledRequestFinished(QString requestId, QSharedPointer<TACandles> samples,
                                                  double lastBarTime, double lastBarVolume)
{
    // The record is gone if the request was cancelled during preparation. The samples are still
    // emitted then, but with an empty next id, so the paging ends.
    const RequestPtr record = m_activeRequests.take(requestId);
    QString next;
    if (record) {
        // advance() has to run first, as it sets the bounds that isComplete() and the next page
        // work from.
        advance(*record, samples.data());
        if (!record->isComplete())
            next = requestNextPage(record);
    }
    emit requestFinished(requestId, samples, next, lastBarTime, lastBarVolume);
}

// Moves the record back to where the next, older page has to end. It relies on samples in
// ascending time order and trims the delivered series in place, so the caller receives only rows
// that are new.
void HistoricalOffer::advance(HistoricalOfferRequest &record, TACandles *samples)
{
    const qint64 toMs = record.to != 0 ? oleDateToMs(record.to) : 0;
    // Rows after `to` were not asked for: the pages before brought them, or they lie past the
    // range. A page taken up from them would end later than the one before.
    if (record.to != 0 && samples) {
        while (!samples->isEmpty() && qint64(samples->timestamp.constLast()) > toMs)
            samples->removeAt(samples->size() - 1);
    }
    // `to` is inclusive: the answer ends with the rows of that instant the pages before
    // delivered. Ticks may share a millisecond, so exactly that many go, and no more.
    if (record.continuation && record.to != 0 && samples) {
        // Example: with edgeRows 2 and three ticks at exactly `to`, the last two are removed and
        // the third is kept as new.
        for (int i = 0; i < record.edgeRows && !samples->isEmpty()
                        && qint64(samples->timestamp.constLast()) == toMs; ++i)
            samples->removeAt(samples->size() - 1);
    }
    const int n = samples ? samples->size() : 0;
    // The broker's rows are counted, not the samples: 600 m5 rows become 300 m10 bars, which would
    // wrongly look like a short answer.
    const int answered = record.answerRows >= 0 ? record.answerRows : n;
    // Fewer rows than the request could hold: the broker has nothing older in the range.
    const bool exhausted = record.rowLimit > 0 && answered < record.rowLimit;

    // Leaves neither a count nor an end to continue from.
    if (record.includeWeekends && record.queryDepth > 0 && exhausted) {
        record.count = 0;
        record.to = 0;
        return;
    }
    if (n > 0) {
        // May fall below 0 when a page brings more than was wanted; requestNextPage() treats that
        // like 0.
        record.count -= n;
        const qint64 firstMs = qint64(samples->timestamp.constFirst());
        // Everything left lies on the end instant itself, so the end cannot move. If two rows were
        // skipped and three more came, the next page skips five.
        if (record.to != 0 && firstMs == toMs) {
            // More rows of the same instant: the next page leaves out these as well.
            record.edgeRows += n;
            return;
        }
        // Counts the samples that share the oldest instant. The next page ends at that instant
        // inclusively and brings them again: three ticks at 10:00:00.000 give edgeRows 3, and the
        // trimming above removes them then.
        int atFirst = 1;
        while (atFirst < n && qint64(samples->timestamp.at(atFirst)) == firstMs)
            ++atFirst;
        record.to = msToOleDate(firstMs);
        record.edgeRows = atFirst;
        return;
    }
    if (answered > 0) {
        // Every row was delivered before.
        if (exhausted) {
            record.count = 0;
            record.to = 0;
        } else {
            // One instant holds more rows than an answer: the rest of it cannot be had.
            record.to = msToOleDate(toMs - 1);
            record.edgeRows = 0;
        }
        return;
    }
    // An empty answer: the range up to `to` holds nothing.
    record.count = 0;
    // Example: an end of 10:00 becomes 09:00. An open end has nothing to step back from and stays
    // 0.
    if (record.to != 0)
        record.to -= kOneHour;
    record.edgeRows = 0;
}

void HistoricalOffer::parseCandlesRequestFailed(QString requestId, int errorCode)
{
    const RequestPtr record = m_activeRequests.take(requestId);
    // Code 1 is the one passed on as noDataError(). Without weekends it need not end the history,
    // as the rows may all have been non-trading time, so paging goes on before them. The count is
    // given up, which makes requestNextPage() ask for 10080.
    if (record && errorCode == 1 && !record->includeWeekends) {
        record->count = 0;
        if (record->to != 0) {
            // Rows that gave no sample (non-trading time) mark only their own stretch as empty;
            // an hour back could pass over samples. Without rows the whole range up to `to` is
            // empty, and an hour back is safe.
            const qint64 toMs = oleDateToMs(record->to);
            if (record->answerRows > 0) {
                // Rows after `to` lie in the rest of its period, which a finer source covers.
                qint64 firstMs = std::min(record->answerFirstMs, toMs);
                // A finer source was asked up to the end of the period that holds `to`. An answer
                // inside that period that does not reach its start holds fewer rows than the
                // period: asked again, the page would be widened to the same end without end.
                // The period cannot be had whole; the history goes on before it.
                if (record->wholePeriods) {
                    // Example for m10 with `to` at 10:05 and a first row at 10:03: stepping to
                    // just before 10:03 would be widened to 10:09:59.999 again and repeat the same
                    // query. The period start 10:00 gives 09:59:59.999 instead, which lies in the
                    // period before.
                    const qint64 periodMs =
                        periodStart(QDateTime::fromMSecsSinceEpoch(toMs, Qt::UTC), record->interval).toMSecsSinceEpoch();
                    firstMs = std::min(firstMs, periodMs);
                }
                // One millisecond earlier because `to` is inclusive; otherwise the same first row
                // would be asked for again.
                record->to = msToOleDate(firstMs - 1);
            } else {
                record->to -= kOneHour;
            }
        }
        record->edgeRows = 0;
        if (!record->isComplete()) {
            const QString next = requestNextPage(record);
            // The caller gets an empty page instead of a failure, and with it the id to wait for
            // next. Only if no further request could be made does the failure below go out.
            if (!next.isEmpty()) {
                emit requestFinished(requestId, QSharedPointer<TACandles>::create(), next, 0, 0);
                return;
            }
        }
    }
    emit requestFailed(requestId, errorCode == 1 ? hvdata::IPriceHistoryMediator::noDataError() : QString());
}

void HistoricalOffer::onRequestFailed(BCPtr<IPriceHistoryCommunicatorRequest> request, BCPtr<IError> error)
{
    const QString id = m_requestIds.take(request.get());
    m_communicatorRequests.remove(id);
    const RequestPtr record = m_pendingRequests.take(id);
    // Without a record, as after a cancellation, the failure is not passed on.
    if (record)
        emit requestFailed(id, error ? latin1(error->getMessage())
                                     : QStringLiteral("The price history answer could not be read."));
}

void HistoricalOffer::onRequestFailed(QByteArray requestId, QByteArray error)
{
    const QString id = QString::fromLatin1(requestId);
    // A failed daily request gives no daily open: a 0 would show as a 100 % change.
    m_dailyRequests.remove(id);
    // The broker's and the session's texts are UTF-8; an old server's may be Latin-1.
    const QString text = QString::fromUtf8(error);
    // Bytes that are not valid UTF-8 decode to the replacement character, which is the sign to
    // read the text as Latin-1, where any byte maps to a character.
    emit requestFailed(id, text.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(error) : text);
    // Removed only after the signal, so a directly connected slot can still find the request
    // through requestRecord().
    m_activeRequests.remove(id);
}

// Only clears the three maps; no signal tells the caller that its request has ended.
void HistoricalOffer::onRequestCanceled(BCPtr<IPriceHistoryCommunicatorRequest> request)
{
    const QString id = m_requestIds.take(request.get());
    m_communicatorRequests.remove(id);
    m_pendingRequests.remove(id);
}

// ---- daily open ------------------------------------------------------------------------

void HistoricalOffer::requestDailyOpen(QString instrument)
{
    // Four bars are enough: the evaluation reaches back to the third from the end at most. Bid
    // prices are the ones read there.
    const QString id = requestSnapshot(instrument, QStringLiteral("D1"), QDateTime(), QDateTime(), 4, false, Bid,
                                       false);
    if (id.isEmpty())
        return; // refused: nothing will answer, so nothing is kept
    // This entry is what leads the answer to onDailyRequestCompleted().
    m_dailyRequests.insert(id, instrument);
}

void HistoricalOffer::onDailyRequestCompleted(QByteArray requestId, IBCResponse *response)
{
    const QString id = QString::fromLatin1(requestId);
    const auto it = m_dailyRequests.find(id);
    if (it != m_dailyRequests.end()) {
        const QString instrument = it.value();
        m_dailyRequests.erase(it);
        BCPtr<IBCResponseReaderFactory> readers = m_session ? m_session->getResponseReaderFactory() : nullptr;
        BCPtr<IBCMarketDataSnapshotResponseReader> reader =
            readers && response ? readers->createMarketDataSnapshotReader(response) : nullptr;
        if (reader && reader->size() > 1 && reader->isBar()) {
            const bool previous = m_broker && m_broker->usePreviousDailyBar(instrument);
            // The index of the bar that supplies the value. With four bars it is 3, the last one,
            // or 2 if the broker wants the previous day's bar for this instrument.
            const int a = reader->size() - (previous ? 2 : 1);
            auto bar = [&](int i) {
                return TACandle(reader->getBidOpen(i), reader->getBidHigh(i), reader->getBidLow(i),
                                reader->getBidClose(i), reader->getVolume(i), 0,
                                double(oleDateToMs(reader->getDate(i))));
            };
            // With two bars and the previous one wanted, a is 0: there is no bar before it, and
            // this slot is not written.
            if (a >= 1)
                m_dailyCandles[1].insert(instrument, bar(a - 1));
            m_dailyCandles[0].insert(instrument, bar(a));
            // The value is the close of the previous day's bar or the open of the last bar,
            // depending on the same choice.
            emit dailyOpenUpdated(instrument, previous ? reader->getBidClose(a) : reader->getBidOpen(a));
        }
    }
    // sendSnapshotRequest() filed a record for this request as well. No preparation task runs for
    // it, so it has to be removed here.
    m_activeRequests.remove(id);
}

// Looks among the requests waiting for the manager first, then among the active ones; null if
// neither has the id. The pointer is borrowed and must not be kept, as the record goes away when
// its request ends.
const HistoricalOfferRequest *HistoricalOffer::requestRecord(const QString &requestId) const
{
    if (const RequestPtr r = m_pendingRequests.value(requestId))
        return r.data();
    return m_activeRequests.value(requestId).data();
}

// The timeframe really sent, which can be finer than the one requested: H4 without weekends gives
// H1. Snapshots are not in this map and give an empty string.
QString HistoricalOffer::communicatorTimeframe(const QString &requestId) const
{
    const BCPtr<IPriceHistoryCommunicatorRequest> request = m_communicatorRequests.value(requestId);
    if (!request)
        return QString();
    BCPtr<IBCTimeframe> tf = request->getTimeframe();
    return tf ? latin1(tf->getID()) : QString();
}

// Index 0 is the bar that supplied the daily open, 1 the bar before it. The key is the instrument
// name as given to requestDailyOpen(); an unknown name or another index gives a default candle.
TACandle HistoricalOffer::lastCandle(const QString &offerId, int index) const
{
    if (index != 0 && index != 1)
        return TACandle();
    return m_dailyCandles[index].value(offerId, TACandle());
}

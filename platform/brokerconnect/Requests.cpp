/*
 * Turns the value maps a caller fills into checked broker requests, and hands out the request and
 * timeframe objects. A map only records what it is given; value types, command and nesting are
 * checked in one pass when createOrderRequest calls toSimRequest. The result is copied into a
 * Request, so later changes to the map do not reach it. Create methods that refuse their input
 * return null and store a text for getLastError, while a bad time range is noted on the request
 * itself.
 */
#include "platform/brokerconnect/Requests.h"

#include "platform/simbroker/SimBroker.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace brokerconnect {

namespace {

enum ValueKind
{
    TextValue,
    IntValue,
    RealValue,
    UnknownKey
};

// Decides which kind of value a key takes. toSimRequest uses the answer to accept, convert or
// refuse a value, so a key added to BCRequestParams is refused as unknown until it is listed here.
ValueKind kindOfKey(int key)
{
    switch (key) {
    case BCRequestParams::Command:
    case BCRequestParams::AccountID:
    case BCRequestParams::OfferID:
    case BCRequestParams::TradeID:
    case BCRequestParams::BuySell:
    case BCRequestParams::TimeInForce:
    case BCRequestParams::OrderID:
    case BCRequestParams::PegTypeStop:
    case BCRequestParams::PegTypeLimit:
    case BCRequestParams::PegType:
    // NetQuantity filled through setBoolean arrives as "Y" or "N", which is why it has to count as
    // a text.
    case BCRequestParams::NetQuantity:
    case BCRequestParams::OrderType:
    case BCRequestParams::SubscriptionStatus:
    case BCRequestParams::Symbol:
    case BCRequestParams::NewPassword:
    case BCRequestParams::ExpireDateTime:
        return TextValue;
    // These keys also take a double, provided it has no fraction; toSimRequest converts it.
    case BCRequestParams::Amount:
    case BCRequestParams::TrailStep:
        return IntValue;
    case BCRequestParams::Rate:
    case BCRequestParams::RateStop:
    case BCRequestParams::RateLimit:
    case BCRequestParams::PegOffsetStop:
    case BCRequestParams::PegOffsetLimit:
    case BCRequestParams::PegOffset:
    case BCRequestParams::RateMin:
    case BCRequestParams::RateMax:
        return RealValue;
    default:
        return UnknownKey;
    }
}

// Matched exactly, case included. Child maps are held to the same list as the top map.
const char *const kCommands[] = {"CreateOrder", "EditOrder", "DeleteOrder", "SetSubscriptionStatus",
                                 "UpdateMarginRequirements", "ChangePassword"};

bool knownCommand(const QByteArray &command)
{
    for (const char *c : kCommands)
        if (command == c)
            return true;
    return false;
}

QString keyName(int key) { return QStringLiteral("parameter %1").arg(key); }

} // namespace

// ---- ValueMap ----

void ValueMap::setString(int key, const char *value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The setters return nothing, so the first misuse is kept here and makes toSimRequest fail
    // later. Further misuses do not overwrite it, and only clear() removes it.
    if (!value && m_defect.isEmpty())
        m_defect = QStringLiteral("The value of %1 is missing").arg(keyName(key));
    // The entry is appended even when the text is null, so size() counts it. Nothing is replaced
    // either: setting the same key twice leaves two entries.
    m_params.append({key, simbroker::SimValue::fromString(value ? QByteArray(value) : QByteArray())});
}

void ValueMap::setInt(int key, int value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_params.append({key, simbroker::SimValue::fromInt(value)});
}

void ValueMap::setDouble(int key, double value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_params.append({key, simbroker::SimValue::fromDouble(value)});
}

// Takes no lock of its own, because setString locks m_mutex and a std::mutex must not be locked
// twice by one thread.
void ValueMap::setBoolean(int key, bool value)
{
    // The broker takes flags as "Y" / "N" texts.
    setString(key, value ? "Y" : "N");
}

// Adds a nested map and holds a reference to it. A child that cannot be used is left out of the
// list and recorded as the map's defect.
void ValueMap::appendChild(IBCValueMap *child)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!child) {
        if (m_defect.isEmpty())
            m_defect = QStringLiteral("A child value map is missing");
        return;
    }
    // toSimRequest casts children to ValueMap without a check, so other implementations have to be
    // stopped here. A map added to itself would hold a reference to itself and never be freed.
    if (child == this || !dynamic_cast<ValueMap *>(child)) {
        if (m_defect.isEmpty())
            m_defect = QStringLiteral("A child value map was not made by this SDK");
        return;
    }
    m_children.append(BCPtr<IBCValueMap>::retain(child));
}

int ValueMap::getChildrenCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_children.size();
}

IBCValueMap *ValueMap::getChild(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || index >= m_children.size())
        return nullptr;
    IBCValueMap *child = m_children.at(index).get();
    // The caller's reference is added while the mutex is still held; otherwise a clear() on
    // another thread could drop the last one before the child is returned.
    child->addRef();
    return child;
}

// Counts the values only, repeated keys included; children are counted by getChildrenCount.
int ValueMap::size()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_params.size();
}

void ValueMap::clear()
{
    // Declared before the lock so that it is destroyed after the mutex is released. The references
    // to the children are thus dropped without m_mutex held.
    QVector<BCPtr<IBCValueMap>> dropped;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_params.clear();
    dropped.swap(m_children);
    m_defect.clear();
}

// Checks the map and builds the broker's request from it, calling itself for each child. Both out
// and error must point to something: error is written on failure and out on success only.
bool ValueMap::toSimRequest(simbroker::SimRequest *out, QString *error, int depth)
{
    QVector<simbroker::SimParam> params;
    QVector<BCPtr<IBCValueMap>> children;
    {
        // Both lists are copied under the lock and the rest works on the copies. No map's mutex is
        // therefore held while a child's is taken, and other threads can go on using the map.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_defect.isEmpty()) {
            *error = m_defect;
            return false;
        }
        params = m_params;
        children = m_children;
    }
    // The caller's map runs at depth 0 and its children at depth 1; a grandchild arrives at 2 and
    // is refused. The limit also ends the recursion when two maps contain each other.
    if (depth > 1) {
        *error = QStringLiteral("Value maps nest one level deep at most");
        return false;
    }
    simbroker::SimRequest request;
    // p is a copy, so the conversions below end up in the request only and the map can be
    // converted again with the same result.
    for (simbroker::SimParam p : params) {
        switch (kindOfKey(p.key)) {
        case UnknownKey:
            *error = QStringLiteral("Unknown request %1").arg(keyName(p.key));
            return false;
        case TextValue:
            if (p.value.type != simbroker::SimValue::String) {
                *error = QStringLiteral("The value of %1 must be a text").arg(keyName(p.key));
                return false;
            }
            break;
        case IntValue:
            if (p.value.type == simbroker::SimValue::String) {
                *error = QStringLiteral("The value of %1 must be a whole number").arg(keyName(p.key));
                return false;
            }
            if (p.value.type == simbroker::SimValue::Double) {
                const double v = p.value.real;
                // A double passes only if it is whole and within int range, as casting anything
                // larger would be undefined. For example 1000.0 becomes 1000, while 1000.5 and
                // 3000000000.0 are refused. The bound is symmetric, so -2147483648.0 is refused
                // too.
                if (!std::isfinite(v) || v != std::trunc(v) || std::fabs(v) > 2147483647.0) {
                    *error = QStringLiteral("The value of %1 must be a whole number").arg(keyName(p.key));
                    return false;
                }
                p.value = simbroker::SimValue::fromInt(static_cast<int>(v));
            }
            break;
        case RealValue:
            if (p.value.type == simbroker::SimValue::String) {
                *error = QStringLiteral("The value of %1 must be a number").arg(keyName(p.key));
                return false;
            }
            // An int is widened first, 2 becoming 2.0, because the finite check below reads the
            // real member.
            if (p.value.type == simbroker::SimValue::Int)
                p.value = simbroker::SimValue::fromDouble(p.value.integer);
            if (!std::isfinite(p.value.real)) {
                *error = QStringLiteral("The value of %1 is not a finite number").arg(keyName(p.key));
                return false;
            }
            break;
        }
        request.params.append(p);
    }
    // The loop above has already refused a Command that is not a text, so its text member can be
    // read directly.
    const simbroker::SimValue *command = request.find(BCRequestParams::Command);
    if (!command || command->text.isEmpty()) {
        *error = QStringLiteral("The request has no command");
        return false;
    }
    if (!knownCommand(command->text)) {
        *error = QStringLiteral("Unknown command \"%1\"").arg(QString::fromLatin1(command->text));
        return false;
    }
    // Each child needs a known command of its own. The first child that fails makes the whole
    // request fail, with that child's text in error.
    for (const auto &child : children) {
        simbroker::SimRequest sub;
        if (!static_cast<ValueMap *>(child.get())->toSimRequest(&sub, error, depth + 1))
            return false;
        request.children.append(sub);
    }
    *out = request;
    // out has only now been written, so a failed call leaves it untouched.
    return true;
}

// ---- Request ----

Request::Request(Kind k) : kind(k), m_id(newRequestId()) {}

QByteArray Request::newRequestId()
{
    // One counter for the whole process. It is incremented before use, so the first id is 100001,
    // and being atomic it never gives two threads the same number.
    static std::atomic<qint64> counter{100000};
    return QByteArray::number(static_cast<qlonglong>(++counter));
}

IBCRequest *Request::getChildRequest(int index)
{
    if (index < 0 || index >= children.size())
        return nullptr;
    IBCRequest *child = children.at(index).get();
    // This reference belongs to the caller; the parent request keeps its own.
    child->addRef();
    return child;
}

// ---- Timeframes ----

TimeframeCollection::TimeframeCollection(const QVector<simbroker::SimTimeframe> &catalogue)
{
    for (const auto &tf : catalogue)
        m_items.append(BCPtr<Timeframe>(new Timeframe(tf)));
}

IBCTimeframe *TimeframeCollection::get(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    m_items.at(index)->addRef();
    return m_items.at(index).get();
}

// Finds a timeframe by its exact id, case included. A null or unknown id gives null, and a match
// carries a reference for the caller.
IBCTimeframe *TimeframeCollection::get(const char *id)
{
    if (!id)
        return nullptr;
    for (const auto &tf : m_items)
        if (std::strcmp(tf->getID(), id) == 0) {
            tf->addRef();
            return tf.get();
        }
    return nullptr;
}

// ---- RequestFactory ----

RequestFactory::RequestFactory(std::shared_ptr<simbroker::SimBroker> broker) : m_broker(std::move(broker)) {}

// Only failures come through here. A successful call does not clear the text, so it tells
// something only right after a method has returned null.
void RequestFactory::setError(const QString &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastError = text.toStdString();
}

const char *RequestFactory::getLastError()
{
    // A per-thread copy: the text stays valid for the caller even if another thread fails next.
    thread_local std::string copy;
    // The copy is one per thread, not one per factory: the pointer given out earlier is no longer
    // reliable once the same thread calls this again, even on another factory.
    std::lock_guard<std::mutex> lock(m_mutex);
    copy = m_lastError;
    return copy.c_str();
}

IBCValueMap *RequestFactory::createValueMap() { return new ValueMap; }

IBCRequest *RequestFactory::createOrderRequest(IBCValueMap *valueMap)
{
    // The cast gives null for a null pointer as well as for a map of another implementation, so
    // both end in the same error.
    ValueMap *map = dynamic_cast<ValueMap *>(valueMap);
    if (!map) {
        setError(QStringLiteral("No value map was given"));
        return nullptr;
    }
    simbroker::SimRequest sim;
    QString error;
    if (!map->toSimRequest(&sim, &error)) {
        setError(error);
        return nullptr;
    }
    auto *request = new Request(Request::OrderKind);
    sim.requestId = request->id();
    // Gives every child a request object with its own id. The id is written both to the child's
    // broker form and to the object at the same index, so answers can be matched either way.
    for (auto &child : sim.children) {
        BCPtr<Request> childRequest(new Request(Request::OrderKind));
        child.requestId = childRequest->id();
        childRequest->sim = child;
        request->children.append(childRequest);
    }
    // Copied only after the loop, since the copy has to include the ids just written into the
    // children.
    request->sim = sim;
    return request;
}

IBCTimeframeCollection *RequestFactory::getTimeFrameCollection()
{
    return new TimeframeCollection(m_broker->timeframeCatalogue());
}

// Checks the arguments in order and reports the first one that fails. The time range is not set
// here; fillMarketDataSnapshotRequestTime adds it to the finished request.
IBCRequest *RequestFactory::createMarketDataSnapshotRequestInstrument(const char *instrument,
                                                                       IBCTimeframe *timeframe, int maxBars)
{
    if (!instrument || !*instrument) {
        setError(QStringLiteral("No instrument was given"));
        return nullptr;
    }
    auto *tf = dynamic_cast<Timeframe *>(timeframe);
    if (!tf) {
        setError(QStringLiteral("No timeframe was given"));
        return nullptr;
    }
    if (!m_broker->config().instrumentByName(QByteArray(instrument))) {
        setError(QStringLiteral("Unknown instrument \"%1\"").arg(QString::fromLatin1(instrument)));
        return nullptr;
    }
    if (maxBars < 0) {
        setError(QStringLiteral("The number of bars must not be negative"));
        return nullptr;
    }
    auto *request = new Request(Request::SnapshotKind);
    request->instrument = QByteArray(instrument);
    request->timeframe = tf->sim();
    // Zero asks for as many bars as the timeframe allows, and larger numbers are cut to that. With
    // a query depth of 300, 0 and 500 both give 300 and 100 stays 100.
    request->maxBars = maxBars == 0 ? tf->sim().queryDepth : qMin(maxBars, tf->sim().queryDepth);
    return request;
}

// Sets the range of a snapshot request and ignores any other kind, null included. As it returns
// nothing, an unusable range is recorded in the request's defect text.
void RequestFactory::fillMarketDataSnapshotRequestTime(IBCRequest *request, DATE timeFrom, DATE timeTo,
                                                       bool includeWeekends, BCCandleOpenPriceMode)
{
    auto *r = dynamic_cast<Request *>(request);
    if (!r || r->kind != Request::SnapshotKind)
        return;
    // A zero at either end skips the order check: 45000 to 0 passes, 45000 to 44000 does not.
    // Equal times pass. A good range clears the defect, so a request can be filled again after a
    // bad one.
    if (!std::isfinite(timeFrom) || !std::isfinite(timeTo) || timeFrom < 0 || timeTo < 0)
        r->defect = QStringLiteral("The time range is not a pair of valid dates");
    else if (timeFrom != 0 && timeTo != 0 && timeFrom > timeTo)
        r->defect = QStringLiteral("The time range ends before it starts");
    else
        r->defect.clear();
    // Stored even when the range was refused, so defect has to be looked at before these are used.
    r->from = timeFrom;
    r->to = timeTo;
    r->includeWeekends = includeWeekends;
}

IBCRequest *RequestFactory::createRefreshTableRequest(BCTable table)
{
    if (table != Offers && table != Accounts) {
        setError(QStringLiteral("Only the offers and accounts tables can be refreshed"));
        return nullptr;
    }
    auto *request = new Request(Request::RefreshKind);
    request->table = table;
    return request;
}

} // namespace brokerconnect

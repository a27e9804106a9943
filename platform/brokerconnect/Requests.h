/*
 * Declares the objects a caller builds requests with. RequestFactory creates the value maps,
 * timeframes and requests; a filled ValueMap is turned into the broker's form and stored in a
 * Request, while snapshot and refresh requests are made straight from arguments. All of them are
 * reference counted. The value map and the factory's error text are guarded by mutexes, but the
 * public fields of Request are not, so a request should be completely filled before other threads
 * see it.
 */
#pragma once

// Value maps, requests, timeframes and the request factory.

#include "platform/brokerconnect/IBCRequest.h"
#include "platform/simbroker/SimHistory.h"
#include "platform/simbroker/SimRequest.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>
#include <mutex>
#include <string>

namespace simbroker {
class SimBroker;
}

namespace brokerconnect {

// A list of keyed values plus nested maps, filled step by step. The setters accept any key and
// value; mistakes come to light in toSimRequest.
class ValueMap : public TThreadSafeAddRefImpl<IBCValueMap>
{
public:
    void setString(int key, const char *value) override;
    void setInt(int key, int value) override;
    void setDouble(int key, double value) override;
    void setBoolean(int key, bool value) override;
    void appendChild(IBCValueMap *child) override;
    int getChildrenCount() override;
    IBCValueMap *getChild(int index) override;
    int size() override;
    void clear() override;

    // The broker's form of the map; false and a text when the map is malformed.
    bool toSimRequest(simbroker::SimRequest *out, QString *error, int depth = 0);

private:
    // Guards the three members below. It is not recursive, so a method holding it must not call
    // another public method of the same map.
    std::mutex m_mutex;
    // Kept in the order set, with repeated keys side by side.
    QVector<simbroker::SimParam> m_params;
    // Holds only objects that are really ValueMap; appendChild sees to that and toSimRequest
    // depends on it.
    QVector<BCPtr<IBCValueMap>> m_children;
    QString m_defect; // first misuse seen while filling (a null text, a foreign child ...)
};

// One class for all three request kinds. kind tells which group of the public fields below is
// meaningful; the others keep their defaults.
class Request : public TThreadSafeAddRefImpl<IBCRequest>
{
public:
    enum Kind
    {
        OrderKind,
        SnapshotKind,
        RefreshKind
    };

    explicit Request(Kind kind);
    // Gives a new id on each call, unique within the running process.
    static QByteArray newRequestId();

    // The pointer leads into m_id, which never changes, so it stays good as long as the request
    // exists.
    const char *getRequestID() override { return m_id.constData(); }
    int getChildrenCount() override { return children.size(); }
    IBCRequest *getChildRequest(int index) override;

    const Kind kind;
    QByteArray id() const { return m_id; }

    // Order requests: the broker's form (with the request ids set) and the child requests.
    simbroker::SimRequest sim;
    // Runs parallel to sim.children: the object at an index has the same request id as the broker
    // form at that index.
    QVector<BCPtr<Request>> children;

    // Snapshot requests.
    QByteArray instrument;
    simbroker::SimTimeframe timeframe;
    // After the factory has made a snapshot request this lies between the caller's wish and the
    // timeframe's query depth, never above the latter.
    int maxBars = 0;
    double from = 0;
    double to = 0;
    bool includeWeekends = true;
    QString defect; // set when the range given was unusable

    // Refresh requests.
    BCTable table = TableUnknown;

private:
    const QByteArray m_id;
};

// Wraps one timeframe of the broker's catalogue. The description is copied and constant, so it can
// be read from several threads without a lock.
class Timeframe : public TThreadSafeAddRefImpl<IBCTimeframe>
{
public:
    explicit Timeframe(const simbroker::SimTimeframe &tf) : m_tf(tf) {}
    // The reference is valid only while this object lives; the factory therefore copies the value
    // into the request.
    const simbroker::SimTimeframe &sim() const { return m_tf; }

    const char *getID() override { return m_tf.id.constData(); }
    // A plain cast, so the broker's unit numbers have to agree with those of BCTimeFrameUnit.
    BCTimeFrameUnit getUnit() override { return static_cast<BCTimeFrameUnit>(m_tf.unit); }
    int getSize() override { return m_tf.size; }
    int getQueryDepth() override { return m_tf.queryDepth; }

private:
    const simbroker::SimTimeframe m_tf;
};

// Filled once in the constructor and not changed afterwards, which is why it has no mutex.
class TimeframeCollection : public TThreadSafeAddRefImpl<IBCTimeframeCollection>
{
public:
    explicit TimeframeCollection(const QVector<simbroker::SimTimeframe> &catalogue);
    int size() override { return m_items.size(); }
    IBCTimeframe *get(int index) override;
    IBCTimeframe *get(const char *id) override;

private:
    QVector<BCPtr<Timeframe>> m_items;
};

class RequestFactory : public TThreadSafeAddRefImpl<IBCRequestFactory>
{
public:
    explicit RequestFactory(std::shared_ptr<simbroker::SimBroker> broker);

    IBCValueMap *createValueMap() override;
    IBCRequest *createOrderRequest(IBCValueMap *valueMap) override;
    const char *getLastError() override;
    IBCTimeframeCollection *getTimeFrameCollection() override;
    IBCRequest *createMarketDataSnapshotRequestInstrument(const char *instrument, IBCTimeframe *timeframe,
                                                           int maxBars) override;
    void fillMarketDataSnapshotRequestTime(IBCRequest *request, DATE timeFrom, DATE timeTo, bool includeWeekends,
                                           BCCandleOpenPriceMode openPriceMode) override;
    IBCRequest *createRefreshTableRequest(BCTable table) override;

private:
    void setError(const QString &text);

    // Shared ownership keeps the broker alive as long as the factory needs its catalogue and
    // configuration.
    std::shared_ptr<simbroker::SimBroker> m_broker;
    // Guards m_lastError only.
    std::mutex m_mutex;
    std::string m_lastError;
};

} // namespace brokerconnect

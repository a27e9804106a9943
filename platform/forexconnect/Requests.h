/*
 * Describes what a client sends to the simulated broker and how it is built. A client fills a
 * ValueMap, RequestFactory turns it into a Request, and the Request carries the broker's own form
 * of the order along with its id. Snapshot requests take a Timeframe from the factory's collection
 * instead, and refresh requests need only a table. The objects are reference counted, and those
 * that hold others do so through O2G2Ptr.
 */
#pragma once

// Value maps, requests, timeframes and the request factory.

#include "platform/forexconnect/IO2GRequest.h"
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

namespace forexconnect {

// The setters return nothing, so a misuse cannot be reported where it happens: it is remembered in
// m_defect, and toSimRequest() is the call that can say the map is malformed.
class ValueMap : public TThreadSafeAddRefImpl<IO2GValueMap>
{
public:
    void setString(int key, const char *value) override;
    void setInt(int key, int value) override;
    void setDouble(int key, double value) override;
    void setBoolean(int key, bool value) override;
    void appendChild(IO2GValueMap *child) override;
    int getChildrenCount() override;
    IO2GValueMap *getChild(int index) override;
    int size() override;
    void clear() override;

    // The broker's form of the map; false and a text when the map is malformed.
    bool toSimRequest(simbroker::SimRequest *out, QString *error, int depth = 0);

private:
    // Guards the parameters, the children and the defect text together, as they describe one map.
    std::mutex m_mutex;
    QVector<simbroker::SimParam> m_params;
    QVector<O2G2Ptr<IO2GValueMap>> m_children;
    QString m_defect; // first misuse seen while filling (a null text, a foreign child ...)
};

// One class serves three kinds of request. The kind is fixed at construction and tells which group
// of fields below has a meaning; the others keep their defaults.
class Request : public TThreadSafeAddRefImpl<IO2GRequest>
{
public:
    enum Kind
    {
        OrderKind,
        SnapshotKind,
        RefreshKind
    };

    explicit Request(Kind kind);
    static QByteArray newRequestId();

    // The text belongs to m_id, which is const, so the pointer stays good for as long as the
    // request is referenced.
    const char *getRequestID() override { return m_id.constData(); }
    int getChildrenCount() override { return children.size(); }
    IO2GRequest *getChildRequest(int index) override;

    const Kind kind;
    QByteArray id() const { return m_id; }

    // Order requests: the broker's form (with the request ids set) and the child requests.
    simbroker::SimRequest sim;
    // Typed as Request rather than the interface, so the broker's form of a child can be read
    // without a cast. Each entry holds a reference.
    QVector<O2G2Ptr<Request>> children;

    // Snapshot requests.
    QByteArray instrument;
    simbroker::SimTimeframe timeframe;
    // The defaults, 0 bars and a range from 0 to 0, stand until the factory fills them in.
    int maxBars = 0;
    double from = 0;
    double to = 0;
    bool includeWeekends = true;
    // Filling in the range returns nothing to the caller, so the request itself has to carry the
    // problem along.
    QString defect; // set when the range given was unusable

    // Refresh requests.
    O2GTable table = TableUnknown;

private:
    const QByteArray m_id;
};

// Wraps its own const copy of a broker timeframe, so the id text and the reference from sim() stay
// valid until the object is released.
class Timeframe : public TThreadSafeAddRefImpl<IO2GTimeframe>
{
public:
    explicit Timeframe(const simbroker::SimTimeframe &tf) : m_tf(tf) {}
    const simbroker::SimTimeframe &sim() const { return m_tf; }

    const char *getID() override { return m_tf.id.constData(); }
    // A plain cast: the broker's unit numbers must stay equal to those of O2GTimeFrameUnit, or
    // clients read the wrong unit.
    O2GTimeFrameUnit getUnit() override { return static_cast<O2GTimeFrameUnit>(m_tf.unit); }
    int getSize() override { return m_tf.size; }
    int getQueryDepth() override { return m_tf.queryDepth; }

private:
    const simbroker::SimTimeframe m_tf;
};

class TimeframeCollection : public TThreadSafeAddRefImpl<IO2GTimeframeCollection>
{
public:
    explicit TimeframeCollection(const QVector<simbroker::SimTimeframe> &catalogue);
    int size() override { return m_items.size(); }
    IO2GTimeframe *get(int index) override;
    IO2GTimeframe *get(const char *id) override;

private:
    // Holds a reference to each timeframe for the life of the collection.
    QVector<O2G2Ptr<Timeframe>> m_items;
};

class RequestFactory : public TThreadSafeAddRefImpl<IO2GRequestFactory>
{
public:
    explicit RequestFactory(std::shared_ptr<simbroker::SimBroker> broker);

    IO2GValueMap *createValueMap() override;
    IO2GRequest *createOrderRequest(IO2GValueMap *valueMap) override;
    const char *getLastError() override;
    IO2GTimeframeCollection *getTimeFrameCollection() override;
    IO2GRequest *createMarketDataSnapshotRequestInstrument(const char *instrument, IO2GTimeframe *timeframe,
                                                           int maxBars) override;
    void fillMarketDataSnapshotRequestTime(IO2GRequest *request, DATE timeFrom, DATE timeTo, bool includeWeekends,
                                           O2GCandleOpenPriceMode openPriceMode) override;
    IO2GRequest *createRefreshTableRequest(O2GTable table) override;

private:
    void setError(const QString &text);

    std::shared_ptr<simbroker::SimBroker> m_broker;
    std::mutex m_mutex;
    // Kept as a member because getLastError() hands out a bare pointer, which needs storage that
    // outlives the call.
    std::string m_lastError;
};

} // namespace forexconnect

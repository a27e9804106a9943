#pragma once

#include "platform/simbroker/SimRows.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace simbroker {

// Value-map keys the engine understands.
enum RequestKey {
    KeyCommand = 1, KeyAccountId = 2, KeyOfferId = 3, KeyTradeId = 4, KeyBuySell = 5, KeyAmount = 6,
    KeyRate = 7, KeyRateStop = 8, KeyRateLimit = 9, KeyTrailStep = 11, KeyTimeInForce = 12,
    KeyOrderId = 14, KeyPegOffsetStop = 15, KeyPegOffsetLimit = 16, KeyPegTypeStop = 17,
    KeyPegTypeLimit = 18, KeyPegOffset = 19, KeyPegType = 20, KeyNetQuantity = 21, KeyOrderType = 22,
    KeyRateMin = 23, KeyRateMax = 24, KeySubscriptionStatus = 26, KeySymbol = 38,
    KeyNewPassword = 39, KeyExpireDateTime = 82
};

// Response types handed back with an answer.
enum ResponseType {
    TablesUpdatesResponse = 0, MarketDataSnapshotResponse = 1, GetOffersResponse = 3,
    CommandResponse = 7, CreateOrderResponse = 8, MarginRequirementsResponse = 13
};

struct SimValue
{
    enum Type { String, Int, Double };
    Type type = String;
    QByteArray text;
    int integer = 0;
    double real = 0;

    static SimValue fromString(const QByteArray &s) { SimValue v; v.type = String; v.text = s; return v; }
    static SimValue fromInt(int i) { SimValue v; v.type = Int; v.integer = i; return v; }
    static SimValue fromDouble(double d) { SimValue v; v.type = Double; v.real = d; return v; }
};

struct SimParam
{
    int key = 0;
    SimValue value;
};

// A request as the program's value map: parameters in the order they were set, and children
// for a batch (each child is answered on its own; the parent is never answered).
struct SimRequest
{
    QByteArray requestId;           // given by the caller; used in the RequestID columns
    QVector<SimParam> params;
    QVector<SimRequest> children;

    SimRequest &setString(int key, const QByteArray &v) { params.append({key, SimValue::fromString(v)}); return *this; }
    SimRequest &setInt(int key, int v) { params.append({key, SimValue::fromInt(v)}); return *this; }
    SimRequest &setDouble(int key, double v) { params.append({key, SimValue::fromDouble(v)}); return *this; }

    // The last value set for `key`, or null.
    const SimValue *find(int key) const
    {
        for (int i = params.size() - 1; i >= 0; --i)
            if (params.at(i).key == key)
                return &params.at(i).value;
        return nullptr;
    }
    QByteArray command() const
    {
        const SimValue *v = find(KeyCommand);
        return v && v->type == SimValue::String ? v->text : QByteArray();
    }
};

// The answer to one request (or to one child of a batch).
struct RequestResult
{
    QByteArray requestId;
    bool ok = false;
    QString error;                  // refusal text when !ok
    QByteArray orderId;             // CreateOrder: the new order's id
    int responseType = CommandResponse;
    // The table changes the request caused, in the order the broker sends them; deliver them
    // after the completion.
    QVector<TableEvent> events;
    // Executed, but the answer (and the events) never reach the client (a fault for tests).
    bool answerLost = false;
};

} // namespace simbroker

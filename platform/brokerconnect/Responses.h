/*
 * Holds what the broker answered and lets callers read it. A single Response class serves all
 * answers: its type tells which of the public fields were filled, and ResponseReaderFactory picks
 * the reader for it. Snapshot data sits in a separate shared block, so a SnapshotReader can
 * outlive the response it came from. Index errors do not raise anything; they give null, zero or
 * an unknown value.
 */
#pragma once

// Responses and their readers. A response is immutable once made; readers hold a reference
// to their response and only read, so any number of threads may use them at once.

#include "platform/brokerconnect/IBCResponseReaders.h"
#include "platform/simbroker/SimHistory.h"

#include <QByteArray>
#include <QPair>
#include <QVector>

#include <memory>

namespace brokerconnect {

// The result of a history request, made of either bars or ticks.
struct SnapshotData
{
    // Chooses the list that counts: SnapshotReader looks only at bars when this is true and only
    // at ticks when it is false.
    bool isBar = true;
    QVector<simbroker::SimBar> bars;
    QVector<simbroker::SimTick> ticks;
    double lastBarTime = 0;
    int lastBarVolume = 0;
};

// One change to one table. The table must name the real type of the row, because the updates
// reader casts the row by it.
struct TableUpdate
{
    BCTable table = TableUnknown;
    BCTableUpdateType kind = UpdateUnknown;
    // Must be set in every update that is handed out; the reader adds a reference to it without
    // testing for null.
    BCPtr<IBCRow> row;
};

// The fields are public so that whoever makes the response can fill them, but there is no lock.
// They must not change once another thread or a reader can see the response.
class Response : public TThreadSafeAddRefImpl<IBCResponse>
{
public:
    Response(BCResponseType type, const QByteArray &requestId) : m_type(type), m_requestId(requestId) {}

    BCResponseType getType() override { return m_type; }
    // The id of the request this answers; the pointer is good as long as the response exists.
    const char *getRequestID() override { return m_requestId.constData(); }

    // Filled once before the response is handed out.
    QByteArray orderId;
    QVector<QPair<QByteArray, QByteArray>> properties;
    QVector<BCPtr<IBCRow>> rows;
    QVector<TableUpdate> updates;
    double serverTime = 0;
    // Empty unless the response carries history; the factory then makes no snapshot reader. The
    // data is const, so several readers can share it.
    std::shared_ptr<const SnapshotData> snapshot;

private:
    const BCResponseType m_type;
    const QByteArray m_requestId;
};

// Offers one set of getters for bars and ticks, so a caller can read either without asking isBar
// first.
class SnapshotReader : public TThreadSafeAddRefImpl<IBCMarketDataSnapshotResponseReader>
{
public:
    // data must not be null; the getters use it unchecked.
    explicit SnapshotReader(std::shared_ptr<const SnapshotData> data) : m_data(std::move(data)) {}

    bool isBar() override { return m_data->isBar; }
    int size() override { return m_data->isBar ? m_data->bars.size() : m_data->ticks.size(); }
    DATE getDate(int i) override
    {
        if (m_data->isBar)
            return inBars(i) ? m_data->bars[i].date : 0.0;
        return inTicks(i) ? m_data->ticks[i].date : 0.0;
    }
    // The price getters try the bar first and then the tick. In tick data with a bid of 1.1, open,
    // high, low and close all give 1.1. An index out of range fails both tests and gives 0.0.
    double getBidOpen(int i) override { return inBars(i) ? m_data->bars[i].bidOpen : tickBid(i); }
    double getBidHigh(int i) override { return inBars(i) ? m_data->bars[i].bidHigh : tickBid(i); }
    double getBidLow(int i) override { return inBars(i) ? m_data->bars[i].bidLow : tickBid(i); }
    double getBidClose(int i) override { return inBars(i) ? m_data->bars[i].bidClose : tickBid(i); }
    double getAskOpen(int i) override { return inBars(i) ? m_data->bars[i].askOpen : tickAsk(i); }
    double getAskHigh(int i) override { return inBars(i) ? m_data->bars[i].askHigh : tickAsk(i); }
    double getAskLow(int i) override { return inBars(i) ? m_data->bars[i].askLow : tickAsk(i); }
    double getAskClose(int i) override { return inBars(i) ? m_data->bars[i].askClose : tickAsk(i); }
    // Ticks have no volume here, so tick data gives 0 just as a bad index does.
    int getVolume(int i) override { return inBars(i) ? m_data->bars[i].volume : 0; }
    // For a bar the single price is its close: a bar that opened at 1.10 and closed at 1.12 gives
    // 1.12.
    double getBid(int i) override { return inBars(i) ? m_data->bars[i].bidClose : tickBid(i); }
    double getAsk(int i) override { return inBars(i) ? m_data->bars[i].askClose : tickAsk(i); }
    DATE getLastBarTime() override { return m_data->lastBarTime; }
    int getLastBarVolume() override { return m_data->lastBarVolume; }

private:
    // inBars and inTicks both include isBar, so at most one of them is true for an index and the
    // fallback never mixes the two lists.
    bool inBars(int i) const { return m_data->isBar && i >= 0 && i < m_data->bars.size(); }
    bool inTicks(int i) const { return !m_data->isBar && i >= 0 && i < m_data->ticks.size(); }
    double tickBid(int i) const { return inTicks(i) ? m_data->ticks[i].bid : 0.0; }
    double tickAsk(int i) const { return inTicks(i) ? m_data->ticks[i].ask : 0.0; }

    // Const on the data also makes the Qt vectors use their const access, which reads without
    // detaching a shared copy.
    const std::shared_ptr<const SnapshotData> m_data;
};

// Has no state; each method depends only on the response it is given.
class ResponseReaderFactory : public TThreadSafeAddRefImpl<IBCResponseReaderFactory>
{
public:
    IBCOrderResponseReader *createOrderResponseReader(IBCResponse *response) override;
    IBCSystemPropertiesReader *createSystemPropertiesReader(IBCResponse *response) override;
    IBCAccountsTableResponseReader *createAccountsTableReader(IBCResponse *response) override;
    IBCOffersTableResponseReader *createOffersTableReader(IBCResponse *response) override;
    IBCTablesUpdatesReader *createTablesUpdatesReader(IBCResponse *response) override;
    IBCMarketDataSnapshotResponseReader *createMarketDataSnapshotReader(IBCResponse *response) override;
    bool processMarginRequirementsResponse(IBCResponse *response) override;
};

} // namespace brokerconnect

/*
 * Gives callers typed access to a generic response. The factory checks that a response is of this
 * library's class and of the type a reader expects, and returns null otherwise. Each reader then
 * answers from the response's fields: most keep a reference to the response, while the snapshot
 * reader shares just the snapshot data. Texts are returned as pointers into the response, and rows
 * with an added reference that the caller has to release.
 */
#include "platform/brokerconnect/Responses.h"

#include <cstring>

namespace brokerconnect {

namespace {

// The response when it is ours and of one of the given types, else nullptr.
Response *responseOf(IBCResponse *response, BCResponseType type)
{
    // The cast turns a null pointer or a foreign response into null, so the factory methods need
    // no check of their own.
    auto *r = dynamic_cast<Response *>(response);
    return r && r->getType() == type ? r : nullptr;
}

class OrderResponseReader : public TThreadSafeAddRefImpl<IBCOrderResponseReader>
{
public:
    // The retained reference keeps the response alive, and with it the text that getOrderID points
    // to, even if the caller releases the response first.
    explicit OrderResponseReader(Response *r) : m_response(BCPtr<Response>::retain(r)) {}
    const char *getOrderID() override { return m_response->orderId.constData(); }

private:
    BCPtr<Response> m_response;
};

class SystemPropertiesReader : public TThreadSafeAddRefImpl<IBCSystemPropertiesReader>
{
public:
    explicit SystemPropertiesReader(Response *r) : m_response(BCPtr<Response>::retain(r)) {}
    int size() override { return m_response->properties.size(); }
    // On an index out of range this returns false and leaves name and value as they were. The
    // pointers it sets are good as long as the response is.
    bool getProperty(int index, const char *&name, const char *&value) override
    {
        if (index < 0 || index >= m_response->properties.size())
            return false;
        name = m_response->properties.at(index).first.constData();
        value = m_response->properties.at(index).second.constData();
        return true;
    }
    const char *findProperty(const char *name) override
    {
        if (!name)
            return nullptr;
        // Names must match exactly, case included; with a repeated name the first entry wins.
        for (const auto &p : m_response->properties)
            if (p.first == name)
                return p.second.constData();
        return nullptr;
    }

private:
    BCPtr<Response> m_response;
};

// Serves every response that is a plain list of rows; the parameters choose the reader interface
// and the row type it returns.
template <class Interface, class RowInterface>
class RowsReader : public TThreadSafeAddRefImpl<Interface>
{
public:
    explicit RowsReader(Response *r) : m_response(BCPtr<Response>::retain(r)) {}
    int size() override { return m_response->rows.size(); }
    RowInterface *getRow(int index) override
    {
        if (index < 0 || index >= m_response->rows.size())
            return nullptr;
        IBCRow *row = m_response->rows.at(index).get();
        row->addRef();
        // This cast is not checked. It relies on the response type: a GetAccounts response must
        // hold account rows only, and a GetOffers response offer rows only.
        return static_cast<RowInterface *>(row);
    }

private:
    BCPtr<Response> m_response;
};

// Reads a batch of table changes by index. A caller asks getUpdateTable which table an entry
// belongs to and then calls the matching row getter; the wrong getter gives null.
class TablesUpdatesReader : public TThreadSafeAddRefImpl<IBCTablesUpdatesReader>
{
public:
    explicit TablesUpdatesReader(Response *r) : m_response(BCPtr<Response>::retain(r)) {}
    int size() override { return m_response->updates.size(); }
    BCTable getUpdateTable(int i) override { return valid(i) ? m_response->updates.at(i).table : TableUnknown; }
    BCTableUpdateType getUpdateType(int i) override
    {
        return valid(i) ? m_response->updates.at(i).kind : UpdateUnknown;
    }
    DATE getServerTime() override { return m_response->serverTime; }
    IBCOfferRow *getOfferRow(int i) override { return rowOf<IBCOfferRow>(i, Offers); }
    IBCAccountRow *getAccountRow(int i) override { return rowOf<IBCAccountRow>(i, Accounts); }
    IBCOrderRow *getOrderRow(int i) override { return rowOf<IBCOrderRow>(i, Orders); }
    IBCTradeRow *getTradeRow(int i) override { return rowOf<IBCTradeRow>(i, Trades); }
    IBCClosedTradeRow *getClosedTradeRow(int i) override { return rowOf<IBCClosedTradeRow>(i, ClosedTrades); }
    IBCMessageRow *getMessageRow(int i) override { return rowOf<IBCMessageRow>(i, Messages); }
    IBCSummaryTableRow *getSummaryRow(int i) override { return rowOf<IBCSummaryTableRow>(i, Summary); }
    // Passes the entry's own table, so the table comparison in rowOf holds for any row. The index
    // has to be tested first, because at() must not be called out of range.
    IBCRow *getGenericRow(int i) override { return valid(i) ? rowOf<IBCRow>(i, m_response->updates.at(i).table) : nullptr; }

private:
    bool valid(int i) const { return i >= 0 && i < m_response->updates.size(); }
    template <class Row>
    Row *rowOf(int i, BCTable table)
    {
        // The comparison is what makes the cast below correct: asking for an order row at an entry
        // of the Trades table gives null instead of a wrongly typed pointer.
        if (!valid(i) || m_response->updates.at(i).table != table)
            return nullptr;
        IBCRow *row = m_response->updates.at(i).row.get();
        // Added for the caller; the response keeps its own reference to the row.
        row->addRef();
        return static_cast<Row *>(row);
    }

    BCPtr<Response> m_response;
};

} // namespace

// Like the other create methods here, returns a new reader that belongs to the caller, or null
// when the response does not fit.
IBCOrderResponseReader *ResponseReaderFactory::createOrderResponseReader(IBCResponse *response)
{
    Response *r = responseOf(response, CreateOrderResponse);
    return r ? new OrderResponseReader(r) : nullptr;
}

IBCSystemPropertiesReader *ResponseReaderFactory::createSystemPropertiesReader(IBCResponse *response)
{
    Response *r = responseOf(response, GetSystemProperties);
    return r ? new SystemPropertiesReader(r) : nullptr;
}

IBCAccountsTableResponseReader *ResponseReaderFactory::createAccountsTableReader(IBCResponse *response)
{
    Response *r = responseOf(response, GetAccounts);
    return r ? new RowsReader<IBCAccountsTableResponseReader, IBCAccountRow>(r) : nullptr;
}

IBCOffersTableResponseReader *ResponseReaderFactory::createOffersTableReader(IBCResponse *response)
{
    Response *r = responseOf(response, GetOffers);
    return r ? new RowsReader<IBCOffersTableResponseReader, IBCOfferRow>(r) : nullptr;
}

IBCTablesUpdatesReader *ResponseReaderFactory::createTablesUpdatesReader(IBCResponse *response)
{
    Response *r = responseOf(response, TablesUpdates);
    return r ? new TablesUpdatesReader(r) : nullptr;
}

IBCMarketDataSnapshotResponseReader *ResponseReaderFactory::createMarketDataSnapshotReader(IBCResponse *response)
{
    Response *r = responseOf(response, MarketDataSnapshot);
    // The type alone is not enough, since SnapshotReader uses its data without a null check. The
    // reader shares that data and does not need the response afterwards.
    return r && r->snapshot ? new SnapshotReader(r->snapshot) : nullptr;
}

bool ResponseReaderFactory::processMarginRequirementsResponse(IBCResponse *response)
{
    // The broker's trading settings already carry the new requirements (the engine applied
    // them when it answered); this only confirms the answer is the right one.
    return responseOf(response, MarginRequirementsResponse) != nullptr;
}

} // namespace brokerconnect

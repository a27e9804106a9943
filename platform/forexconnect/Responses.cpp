/*
 * Lets a client read a Response through typed readers. The factory checks that the response is one
 * of this program's own and of the type the reader expects, and answers nullptr otherwise. Most of
 * the readers copy nothing: they hold a reference to the response and index into its lists, so
 * they stay usable after the client has released it. Texts they return belong to the response,
 * while rows are returned with a reference of their own.
 */
#include "platform/forexconnect/Responses.h"

#include <cstring>

namespace forexconnect {

namespace {

// The response when it is ours and of one of the given types, else nullptr.
Response *responseOf(IO2GResponse *response, O2GResponseType type)
{
    // A null pointer or another implementation of the interface comes out of the dynamic_cast as
    // nullptr, so the factory methods need no null check before this.
    auto *r = dynamic_cast<Response *>(response);
    return r && r->getType() == type ? r : nullptr;
}

class OrderResponseReader : public TThreadSafeAddRefImpl<IO2GOrderResponseReader>
{
public:
    // retain() adds a reference to the caller's own, so both sides release independently.
    explicit OrderResponseReader(Response *r) : m_response(O2G2Ptr<Response>::retain(r)) {}
    // The text lives in the response: it is good while this reader is referenced, and a caller
    // that needs it longer must copy it.
    const char *getOrderID() override { return m_response->orderId.constData(); }

private:
    O2G2Ptr<Response> m_response;
};

class SystemPropertiesReader : public TThreadSafeAddRefImpl<IO2GSystemPropertiesReader>
{
public:
    explicit SystemPropertiesReader(Response *r) : m_response(O2G2Ptr<Response>::retain(r)) {}
    int size() override { return m_response->properties.size(); }
    bool getProperty(int index, const char *&name, const char *&value) override
    {
        // With three properties, index 2 is the last one and 3 gives false. On false, name and
        // value are left as the caller had them.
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
        // The comparison is by content and case-sensitive, and the first match wins. A name that
        // is not in the list gives nullptr, which differs from a property with an empty text.
        for (const auto &p : m_response->properties)
            if (p.first == name)
                return p.second.constData();
        return nullptr;
    }

private:
    O2G2Ptr<Response> m_response;
};

// Serves accounts and offers alike. The type check in the factory is what makes the cast in
// getRow() right: a GetOffers response must hold only offer rows, a GetAccounts response only
// account rows.
template <class Interface, class RowInterface>
class RowsReader : public TThreadSafeAddRefImpl<Interface>
{
public:
    explicit RowsReader(Response *r) : m_response(O2G2Ptr<Response>::retain(r)) {}
    int size() override { return m_response->rows.size(); }
    RowInterface *getRow(int index) override
    {
        if (index < 0 || index >= m_response->rows.size())
            return nullptr;
        IO2GRow *row = m_response->rows.at(index).get();
        // This reference is the caller's to release. The row then outlives both reader and
        // response if the caller keeps it.
        row->addRef();
        return static_cast<RowInterface *>(row);
    }

private:
    O2G2Ptr<Response> m_response;
};

// Reads a mixed list of changes: each entry names its table, its kind of change and its row. A
// client asks for the table first, then calls the getter for that table.
class TablesUpdatesReader : public TThreadSafeAddRefImpl<IO2GTablesUpdatesReader>
{
public:
    explicit TablesUpdatesReader(Response *r) : m_response(O2G2Ptr<Response>::retain(r)) {}
    int size() override { return m_response->updates.size(); }
    // An index outside the list gives TableUnknown here and UpdateUnknown below instead of reading
    // past the end.
    O2GTable getUpdateTable(int i) override { return valid(i) ? m_response->updates.at(i).table : TableUnknown; }
    O2GTableUpdateType getUpdateType(int i) override
    {
        return valid(i) ? m_response->updates.at(i).kind : UpdateUnknown;
    }
    DATE getServerTime() override { return m_response->serverTime; }
    IO2GOfferRow *getOfferRow(int i) override { return rowOf<IO2GOfferRow>(i, Offers); }
    IO2GAccountRow *getAccountRow(int i) override { return rowOf<IO2GAccountRow>(i, Accounts); }
    IO2GOrderRow *getOrderRow(int i) override { return rowOf<IO2GOrderRow>(i, Orders); }
    IO2GTradeRow *getTradeRow(int i) override { return rowOf<IO2GTradeRow>(i, Trades); }
    IO2GClosedTradeRow *getClosedTradeRow(int i) override { return rowOf<IO2GClosedTradeRow>(i, ClosedTrades); }
    IO2GMessageRow *getMessageRow(int i) override { return rowOf<IO2GMessageRow>(i, Messages); }
    IO2GSummaryTableRow *getSummaryRow(int i) override { return rowOf<IO2GSummaryTableRow>(i, Summary); }
    // Passes the entry's own table, so the table test in rowOf() is met for every valid index. The
    // index is checked first because the table is read from the entry.
    IO2GRow *getGenericRow(int i) override { return valid(i) ? rowOf<IO2GRow>(i, m_response->updates.at(i).table) : nullptr; }

private:
    bool valid(int i) const { return i >= 0 && i < m_response->updates.size(); }
    template <class Row>
    Row *rowOf(int i, O2GTable table)
    {
        // The table test guards the cast below. If entry 0 is a change in Offers, getOfferRow(0)
        // gives its row and getTradeRow(0) gives nullptr.
        if (!valid(i) || m_response->updates.at(i).table != table)
            return nullptr;
        IO2GRow *row = m_response->updates.at(i).row.get();
        // As in RowsReader, the caller receives its own reference and must release it.
        row->addRef();
        return static_cast<Row *>(row);
    }

    O2G2Ptr<Response> m_response;
};

} // namespace

IO2GOrderResponseReader *ResponseReaderFactory::createOrderResponseReader(IO2GResponse *response)
{
    Response *r = responseOf(response, CreateOrderResponse);
    return r ? new OrderResponseReader(r) : nullptr;
}

IO2GSystemPropertiesReader *ResponseReaderFactory::createSystemPropertiesReader(IO2GResponse *response)
{
    Response *r = responseOf(response, GetSystemProperties);
    return r ? new SystemPropertiesReader(r) : nullptr;
}

IO2GAccountsTableResponseReader *ResponseReaderFactory::createAccountsTableReader(IO2GResponse *response)
{
    Response *r = responseOf(response, GetAccounts);
    return r ? new RowsReader<IO2GAccountsTableResponseReader, IO2GAccountRow>(r) : nullptr;
}

IO2GOffersTableResponseReader *ResponseReaderFactory::createOffersTableReader(IO2GResponse *response)
{
    Response *r = responseOf(response, GetOffers);
    return r ? new RowsReader<IO2GOffersTableResponseReader, IO2GOfferRow>(r) : nullptr;
}

IO2GTablesUpdatesReader *ResponseReaderFactory::createTablesUpdatesReader(IO2GResponse *response)
{
    Response *r = responseOf(response, TablesUpdates);
    return r ? new TablesUpdatesReader(r) : nullptr;
}

IO2GMarketDataSnapshotResponseReader *ResponseReaderFactory::createMarketDataSnapshotReader(IO2GResponse *response)
{
    Response *r = responseOf(response, MarketDataSnapshot);
    // Unlike the others, this reader is built from the snapshot and not from the response. A
    // response of the right type that carries no snapshot gives nullptr too.
    return r && r->snapshot ? new SnapshotReader(r->snapshot) : nullptr;
}

bool ResponseReaderFactory::processMarginRequirementsResponse(IO2GResponse *response)
{
    // The broker's trading settings already carry the new requirements (the engine applied
    // them when it answered); this only confirms the answer is the right one.
    return responseOf(response, MarginRequirementsResponse) != nullptr;
}

} // namespace forexconnect

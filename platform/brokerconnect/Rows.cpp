/*
 * Builds row objects from the broker's table states and finds their text columns by name. makeRow
 * picks the row class from the alternative held in the variant, and for offers also passes a mask
 * of columns. textColumn goes the other way: it takes the row's table type, casts to the matching
 * class and searches that table's list of names. The lists are constant, so lookups need no lock.
 */
#include "platform/brokerconnect/Rows.h"

#include <cstring>

namespace brokerconnect {

namespace {

// Pairs a column name with the state member that holds it. Only QByteArray members fit, so numeric
// columns cannot be listed and are not found by textColumn.
template <class State>
struct TextColumn
{
    const char *name;
    QByteArray State::*member;
};

using namespace simbroker;

// Each list below belongs to one state type, which the compiler checks through the member
// pointers. A new text column needs just one more line, and the names are part of what callers
// pass in, so their spelling matters.
const TextColumn<OfferState> kOfferColumns[] = {
    {"OfferID", &OfferState::offerId},
    {"Instrument", &OfferState::instrument},
    {"QuoteID", &OfferState::quoteId},
    {"BidTradable", &OfferState::bidTradable},
    {"AskTradable", &OfferState::askTradable},
    {"ContractCurrency", &OfferState::contractCurrency},
    {"SubscriptionStatus", &OfferState::subscriptionStatus},
    {"TradingStatus", &OfferState::tradingStatus},
    {"ValueDate", &OfferState::valueDate},
};
const TextColumn<AccountState> kAccountColumns[] = {
    {"AccountID", &AccountState::accountId},
    {"AccountName", &AccountState::accountName},
    {"AccountKind", &AccountState::accountKind},
    {"MarginCallFlag", &AccountState::marginCallFlag},
    {"MaintenanceType", &AccountState::maintenanceType},
    {"ManagerAccountID", &AccountState::managerAccountId},
    {"LeverageProfileID", &AccountState::leverageProfileId},
};
// Some names differ from their members in case, such as RequestTXT and requestTxt; the name on the
// left is the one searched for.
const TextColumn<OrderState> kOrderColumns[] = {
    {"OrderID", &OrderState::orderId},
    {"RequestID", &OrderState::requestId},
    {"TradeID", &OrderState::tradeId},
    {"AccountID", &OrderState::accountId},
    {"AccountName", &OrderState::accountName},
    {"OfferID", &OrderState::offerId},
    {"BuySell", &OrderState::buySell},
    {"Stage", &OrderState::stage},
    {"Type", &OrderState::type},
    {"Status", &OrderState::status},
    {"TimeInForce", &OrderState::timeInForce},
    {"AccountKind", &OrderState::accountKind},
    {"RequestTXT", &OrderState::requestTxt},
    {"ContingentOrderID", &OrderState::contingentOrderId},
    {"PrimaryID", &OrderState::primaryId},
    {"PegType", &OrderState::pegType},
    {"ValueDate", &OrderState::valueDate},
    {"Parties", &OrderState::parties},
};
const TextColumn<TradeState> kTradeColumns[] = {
    {"TradeID", &TradeState::tradeId},
    {"AccountID", &TradeState::accountId},
    {"AccountName", &TradeState::accountName},
    {"AccountKind", &TradeState::accountKind},
    {"OfferID", &TradeState::offerId},
    {"BuySell", &TradeState::buySell},
    {"OpenQuoteID", &TradeState::openQuoteId},
    {"OpenOrderID", &TradeState::openOrderId},
    {"OpenOrderReqID", &TradeState::openOrderReqId},
    {"OpenOrderRequestTXT", &TradeState::openOrderRequestTxt},
    {"TradeIDOrigin", &TradeState::tradeIdOrigin},
    {"ValueDate", &TradeState::valueDate},
    {"Parties", &TradeState::parties},
};
// Opening and closing details are separate columns, so there is no plain QuoteID or RequestID
// here; asking for one gives null.
const TextColumn<ClosedTradeState> kClosedTradeColumns[] = {
    {"TradeID", &ClosedTradeState::tradeId},
    {"AccountID", &ClosedTradeState::accountId},
    {"AccountName", &ClosedTradeState::accountName},
    {"AccountKind", &ClosedTradeState::accountKind},
    {"OfferID", &ClosedTradeState::offerId},
    {"BuySell", &ClosedTradeState::buySell},
    {"OpenQuoteID", &ClosedTradeState::openQuoteId},
    {"OpenOrderID", &ClosedTradeState::openOrderId},
    {"OpenOrderReqID", &ClosedTradeState::openOrderReqId},
    {"OpenOrderRequestTXT", &ClosedTradeState::openOrderRequestTxt},
    {"OpenOrderParties", &ClosedTradeState::openOrderParties},
    {"CloseQuoteID", &ClosedTradeState::closeQuoteId},
    {"CloseOrderID", &ClosedTradeState::closeOrderId},
    {"CloseOrderReqID", &ClosedTradeState::closeOrderReqId},
    {"CloseOrderRequestTXT", &ClosedTradeState::closeOrderRequestTxt},
    {"CloseOrderParties", &ClosedTradeState::closeOrderParties},
    {"TradeIDOrigin", &ClosedTradeState::tradeIdOrigin},
    {"TradeIDRemain", &ClosedTradeState::tradeIdRemain},
    {"ValueDate", &ClosedTradeState::valueDate},
};
const TextColumn<MessageState> kMessageColumns[] = {
    {"MsgID", &MessageState::msgId},
    {"From", &MessageState::from},
    {"Type", &MessageState::type},
    {"Feature", &MessageState::feature},
    {"Text", &MessageState::text},
    {"Subject", &MessageState::subject},
};
const TextColumn<SummaryState> kSummaryColumns[] = {
    {"OfferID", &SummaryState::offerId},
    {"Instrument", &SummaryState::instrument},
};

// Walks the list and returns the address of the first member whose name matches exactly. N is
// deduced from the array, so the lists can grow without a count to maintain. The result points
// into state and is good only as long as state is.
template <class State, std::size_t N>
const QByteArray *lookup(const State &state, const TextColumn<State> (&columns)[N], const char *name)
{
    for (const auto &c : columns)
        if (std::strcmp(c.name, name) == 0)
            return &(state.*(c.member));
    return nullptr;
}

// Visitor with one overload for each state. std::visit needs the same return type from all of
// them, hence IBCRow instead of the concrete class.
struct RowMaker
{
    // Used by offer rows only; the other overloads ignore it.
    quint64 mask;
    IBCRow *operator()(const OfferState &s) const { return new OfferRow(s, mask); }
    IBCRow *operator()(const AccountState &s) const { return new AccountRow(s); }
    IBCRow *operator()(const OrderState &s) const { return new OrderRow(s); }
    IBCRow *operator()(const TradeState &s) const { return new TradeRow(s); }
    IBCRow *operator()(const ClosedTradeState &s) const { return new ClosedTradeRow(s); }
    IBCRow *operator()(const MessageState &s) const { return new MessageRow(s); }
    IBCRow *operator()(const SummaryState &s) const { return new SummaryRow(s); }
};

} // namespace

// Makes the row for a table event. With partial set, an offer row gets the mask of the columns
// that changed; otherwise it gets all columns.
IBCRow *makeRow(const TableEvent &event, bool partial)
{
    // The table is tested because changedMask is wanted for offers only. A partial event of
    // another table gets the full mask, which its row does not use.
    const quint64 mask = partial && event.table == OffersTable ? event.changedMask : AllOfferColumns;
    return std::visit(RowMaker{mask}, event.row);
}

// For a row without an event there is nothing to compare with, so an offer gets all columns.
IBCRow *makeRow(const AnyRow &row) { return std::visit(RowMaker{AllOfferColumns}, row); }

// Finds a text column of any row by name. Null means there is no such column or an argument was
// null, whereas a column that exists but is blank gives a pointer to an empty text. The pointer
// leads into the row's state, so the caller must keep the row while using it.
const QByteArray *textColumn(IBCRow *row, const char *columnName)
{
    if (!row || !columnName)
        return nullptr;
    // The casts below are unchecked and trust this value: the row must come from makeRow or be of
    // the class that belongs to its table type.
    switch (row->getTableType()) {
    case Offers: return lookup(static_cast<OfferRow *>(row)->state(), kOfferColumns, columnName);
    case Accounts: return lookup(static_cast<AccountRow *>(row)->state(), kAccountColumns, columnName);
    case Orders: return lookup(static_cast<OrderRow *>(row)->state(), kOrderColumns, columnName);
    case Trades: return lookup(static_cast<TradeRow *>(row)->state(), kTradeColumns, columnName);
    case ClosedTrades: return lookup(static_cast<ClosedTradeRow *>(row)->state(), kClosedTradeColumns, columnName);
    case Messages: return lookup(static_cast<MessageRow *>(row)->state(), kMessageColumns, columnName);
    case Summary: return lookup(static_cast<SummaryRow *>(row)->state(), kSummaryColumns, columnName);
    // Tables without a list of names have no text columns to offer.
    default: return nullptr;
    }
}

} // namespace brokerconnect

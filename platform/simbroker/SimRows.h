#pragma once

#include <QByteArray>
#include <QVector>
#include <variant>

// The rows of the broker's seven tables, one struct per table, with the columns in the order
// the broker lists them. Texts and ids are Latin-1 byte strings, dates OLE days (UTC, 0 = none).
namespace simbroker {

enum TableType { OffersTable = 0, AccountsTable = 1, OrdersTable = 2, TradesTable = 3,
                 ClosedTradesTable = 4, MessagesTable = 5, SummaryTable = 6 };
enum EventKind { RowInserted = 0, RowUpdated = 1, RowDeleted = 2 };

// Column numbers of the offers table; an offer update sets bit (1 << column) in
// TableEvent::changedMask for each column it carries.
enum OfferColumn {
    OfferIdColumn = 0, InstrumentColumn, QuoteIdColumn, BidColumn, AskColumn, LowColumn, HighColumn,
    VolumeColumn, TimeColumn, BidTradableColumn, AskTradableColumn, SellInterestColumn,
    BuyInterestColumn, ContractCurrencyColumn, DigitsColumn, PointSizeColumn,
    SubscriptionStatusColumn, InstrumentTypeColumn, ContractMultiplierColumn, TradingStatusColumn,
    ValueDateColumn, PipCostColumn, OfferColumnCount
};
constexpr quint64 AllOfferColumns = (quint64(1) << OfferColumnCount) - 1;

struct OfferState
{
    QByteArray offerId;
    QByteArray instrument;
    QByteArray quoteId;
    double bid = 0;
    double ask = 0;
    double low = 0;              // bid low of the trading day
    double high = 0;             // bid high of the trading day
    int volume = 0;              // ticks in the current minute
    double time = 0;
    QByteArray bidTradable;      // "T" / "N"
    QByteArray askTradable;
    double sellInterest = 0;
    double buyInterest = 0;
    QByteArray contractCurrency;
    int digits = 0;
    double pointSize = 0;
    QByteArray subscriptionStatus;
    int instrumentType = 0;
    int contractMultiplier = 1;
    QByteArray tradingStatus;    // "O" open, "C" closed
    QByteArray valueDate;
    double pipCost = 0;
};

struct AccountState
{
    QByteArray accountId;
    QByteArray accountName;
    QByteArray accountKind;
    double balance = 0;
    double nonTradeEquity = 0;
    double m2mEquity = 0;
    double usedMargin = 0;
    double usedMargin3 = 0;
    QByteArray marginCallFlag;   // "N" none, "W" warning, "Y" margin call
    double lastMarginCallDate = 0;
    QByteArray maintenanceType;
    int amountLimit = 0;
    int baseUnitSize = 0;
    bool maintenanceFlag = false;
    QByteArray managerAccountId;
    QByteArray leverageProfileId;
    double equity = 0;
    double dayPl = 0;
    double usableMargin = 0;
    double grossPl = 0;
};

struct OrderState
{
    QByteArray orderId;
    QByteArray requestId;
    double rate = 0;
    double executionRate = 0;
    double rateMin = 0;
    double rateMax = 0;
    QByteArray tradeId;
    QByteArray accountId;
    QByteArray accountName;
    QByteArray offerId;
    bool netQuantity = false;
    QByteArray buySell;          // "B" / "S"
    QByteArray stage;            // "O" opening, "C" closing
    QByteArray type;             // "OM", "OR", "LE", "SE", "S", "L", "ST", "C", "CR", "CM"
    QByteArray status;           // "W" waiting, "E" executing, "F" executed, "C" cancelled
    double statusTime = 0;
    int amount = 0;
    double lifetime = 0;
    double atMarket = 0;
    int trailStep = 0;           // 0 none, 1 dynamic, n pips
    double trailRate = 0;
    QByteArray timeInForce;
    QByteArray accountKind;
    QByteArray requestTxt;
    QByteArray contingentOrderId;
    int contingencyType = 0;     // 3 = stop or limit attached to an entry order
    QByteArray primaryId;
    int originAmount = 0;
    int filledAmount = 0;
    bool workingIndicator = false;
    QByteArray pegType;          // "", "M", "O"
    double pegOffset = 0;        // pips, signed in price direction
    double expireDate = 0;
    QByteArray valueDate;
    QByteArray parties;
    double stop = 0;             // rate of the attached stop (entry orders)
    double limit = 0;            // rate of the attached limit (entry orders)
    int stopTrailStep = 0;
    double stopTrailRate = 0;
    QByteArray instrument;
};

struct TradeState
{
    QByteArray tradeId;
    QByteArray accountId;
    QByteArray accountName;
    QByteArray accountKind;
    QByteArray offerId;
    int amount = 0;
    QByteArray buySell;
    double openRate = 0;
    double openTime = 0;
    QByteArray openQuoteId;
    QByteArray openOrderId;
    QByteArray openOrderReqId;
    QByteArray openOrderRequestTxt;
    double commission = 0;
    double rolloverInterest = 0;
    QByteArray tradeIdOrigin;
    double usedMargin = 0;
    QByteArray valueDate;
    QByteArray parties;
    double pl = 0;               // pips
    double grossPl = 0;          // account money
    double close = 0;            // the rate the position would close at now
    double stop = 0;
    double limit = 0;
    QByteArray instrument;
};

struct ClosedTradeState
{
    QByteArray tradeId;
    QByteArray accountId;
    QByteArray accountName;
    QByteArray accountKind;
    QByteArray offerId;
    int amount = 0;
    QByteArray buySell;
    double grossPl = 0;
    double commission = 0;
    double rolloverInterest = 0;
    double openRate = 0;
    QByteArray openQuoteId;
    double openTime = 0;
    QByteArray openOrderId;
    QByteArray openOrderReqId;
    QByteArray openOrderRequestTxt;
    QByteArray openOrderParties;
    double closeRate = 0;
    QByteArray closeQuoteId;
    double closeTime = 0;
    QByteArray closeOrderId;
    QByteArray closeOrderReqId;
    QByteArray closeOrderRequestTxt;
    QByteArray closeOrderParties;
    QByteArray tradeIdOrigin;
    QByteArray tradeIdRemain;
    QByteArray valueDate;
    double pl = 0;
    QByteArray instrument;
};

struct MessageState
{
    QByteArray msgId;
    double time = 0;
    QByteArray from;
    QByteArray type;             // a number as text
    QByteArray feature;
    QByteArray text;
    QByteArray subject;
    bool htmlFragmentFlag = false;
};

struct SummaryState
{
    QByteArray offerId;
    int defaultSortOrder = 0;
    QByteArray instrument;
    double sellNetPl = 0;
    double sellAmount = 0;
    double sellAvgOpen = 0;
    double buyClose = 0;
    double sellClose = 0;
    double buyAvgOpen = 0;
    double buyAmount = 0;
    double buyNetPl = 0;
    double amount = 0;
    double grossPl = 0;
    double netPl = 0;
};

using AnyRow = std::variant<OfferState, AccountState, OrderState, TradeState, ClosedTradeState,
                            MessageState, SummaryState>;

// One insert, update or delete of a table row. `row` holds the struct of `table` (the full
// row; for a delete the row as it was). For offers, `changedMask` tells which columns the
// update carries (bit per OfferColumn); for other tables it is all ones.
struct TableEvent
{
    int table = OffersTable;
    int kind = RowInserted;
    QByteArray rowId;
    AnyRow row;
    quint64 changedMask = ~quint64(0);
    // The broker's order of events (1, 2, ...; 0 when not stamped). Ticks and requests run on
    // different threads, so their events can reach a session out of this order.
    quint64 sequence = 0;

    const OfferState *offer() const { return std::get_if<OfferState>(&row); }
    const AccountState *account() const { return std::get_if<AccountState>(&row); }
    const OrderState *order() const { return std::get_if<OrderState>(&row); }
    const TradeState *trade() const { return std::get_if<TradeState>(&row); }
    const ClosedTradeState *closedTrade() const { return std::get_if<ClosedTradeState>(&row); }
    const MessageState *message() const { return std::get_if<MessageState>(&row); }
    const SummaryState *summary() const { return std::get_if<SummaryState>(&row); }
};

} // namespace simbroker

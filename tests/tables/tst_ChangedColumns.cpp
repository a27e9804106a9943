/*
 * Checks that an update to a stored record signals a repaint of exactly the cell whose field
 * changed. Each record type has a list of its fields, where the position of an entry is also its
 * column, and each entry can alter its field and read it back. A data row picks a table and a
 * column; the check inserts a filled record into a fresh model, changes that one field, sends the
 * update and compares the signalled cells with the expected one. A last test holds the lists
 * against the models' column counts.
 */
#include "common/TestMain.h"

#include "tables/AccountTableProxyModel.h"
#include "tables/ClosedTradeTableProxyModel.h"
#include "tables/MessageTableProxyModel.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/OrderTableProxyModel.h"
#include "tables/SummaryTableProxyModel.h"
#include "tables/TradeTableProxyModel.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>

using namespace haverlund::brokerconnect;

// Every broker table: changing one field of a stored record repaints exactly the cell of that
// field and nothing else, so a cell left out of the comparison (it would never repaint) or a
// column shifted against its field shows here. The fields are listed in declaration order,
// which is the column order.
namespace {

// Each overload must yield a value different from the one before, also when applied twice: once to
// fill the start record and once as the change under test. An empty text goes to "x" and then
// "xx". The parameters are non-const references, so a field of a type without an overload does not
// compile.
void bump(QByteArray &v) { v += 'x'; }
// 1.25 is exact in binary, so 0 becomes 1.25 and then 2.5 without rounding and can be compared for
// equality.
void bump(double &v) { v += 1.25; }
void bump(qint32 &v) { v += 7; }
// Two changes bring a flag back to where it began, which is fine: the comparison is with the start
// record, where it was flipped once.
void bump(bool &v) { v = !v; }
// Adding seconds to an invalid time leaves it invalid, so the first change sets a fixed time and
// later ones move it by a minute.
void bump(QDateTime &v) { v = v.isValid() ? v.addSecs(60) : QDateTime(QDate(2025, 3, 12), QTime(14, 0), Qt::UTC); }

template <typename R>
struct Field
{
    // Used only to label the data row, so a failure names the field.
    const char *name;
    std::function<void(R &)> change;
    // Reads the field as a QVariant, the form in which the model returns its cells.
    std::function<QVariant(const R &)> value;
};

template <typename R>
using Mutators = QVector<Field<R>>;

// The field name becomes both the label and the member accessed, so the two cannot drift apart.
// The macro is undefined again after the lists.
#define F(R, f) Field<R>{#f, [](R &r) { bump(r.f); }, [](const R &r) { return QVariant::fromValue(r.f); }}

// Order matters here and in the lists below: index 3, balance, is expected in column 3. An entry
// in the wrong place makes the test look for the repaint in the wrong column.
const Mutators<Account> accountFields = {
    F(Account, accountId), F(Account, accountName), F(Account, accountKind), F(Account, balance),
    F(Account, nonTradeEquity), F(Account, m2mEquity), F(Account, usedMargin), F(Account, usedMargin3),
    F(Account, marginCallFlag), F(Account, lastMarginCallDate), F(Account, maintenanceType),
    F(Account, amountLimit), F(Account, baseUnitSize), F(Account, maintenanceFlag),
    F(Account, managerAccountId), F(Account, leverageProfileId), F(Account, equity), F(Account, dayPl),
    F(Account, usableMargin), F(Account, grossPl),
};
// The instrument comes last, at index 28, just past the 28 columns that an update compares.
const Mutators<ClosedTrade> closedTradeFields = {
    F(ClosedTrade, tradeId), F(ClosedTrade, accountId), F(ClosedTrade, accountName),
    F(ClosedTrade, accountKind), F(ClosedTrade, offerId), F(ClosedTrade, amount), F(ClosedTrade, buySell),
    F(ClosedTrade, grossPl), F(ClosedTrade, commission), F(ClosedTrade, rolloverInterest),
    F(ClosedTrade, openRate), F(ClosedTrade, openQuoteId), F(ClosedTrade, openTime),
    F(ClosedTrade, openOrderId), F(ClosedTrade, openOrderReqId), F(ClosedTrade, openOrderRequestTxt),
    F(ClosedTrade, openOrderParties), F(ClosedTrade, closeRate), F(ClosedTrade, closeQuoteId),
    F(ClosedTrade, closeTime), F(ClosedTrade, closeOrderId), F(ClosedTrade, closeOrderReqId),
    F(ClosedTrade, closeOrderRequestTxt), F(ClosedTrade, closeOrderParties), F(ClosedTrade, tradeIdOrigin),
    F(ClosedTrade, tradeIdRemain), F(ClosedTrade, valueDate), F(ClosedTrade, pl), F(ClosedTrade, instrument),
};
const Mutators<Message> messageFields = {
    F(Message, msgId), F(Message, time), F(Message, from), F(Message, type), F(Message, feature),
    F(Message, text), F(Message, subject), F(Message, htmlFragmentFlag),
};
// Only stored fields are listed. The computed columns that follow them in the model are covered by
// the column count alone.
const Mutators<Offer> offerFields = {
    F(Offer, offerId), F(Offer, instrument), F(Offer, quoteId), F(Offer, bid), F(Offer, ask), F(Offer, low),
    F(Offer, high), F(Offer, volume), F(Offer, time), F(Offer, bidTradable), F(Offer, askTradable),
    F(Offer, sellInterest), F(Offer, buyInterest), F(Offer, contractCurrency), F(Offer, digits),
    F(Offer, pointSize), F(Offer, subscriptionStatus), F(Offer, instrumentType), F(Offer, contractMultiplier),
    F(Offer, tradingStatus), F(Offer, valueDate), F(Offer, pipCost),
};
// Forty fields, of which the first 39 are compared; the instrument at index 39 is the one left
// out.
const Mutators<Order> orderFields = {
    F(Order, orderId), F(Order, requestId), F(Order, rate), F(Order, executionRate), F(Order, rateMin),
    F(Order, rateMax), F(Order, tradeId), F(Order, accountId), F(Order, accountName), F(Order, offerId),
    F(Order, netQuantity), F(Order, buySell), F(Order, stage), F(Order, type), F(Order, status),
    F(Order, statusTime), F(Order, amount), F(Order, lifetime), F(Order, atMarket), F(Order, trailStep),
    F(Order, trailRate), F(Order, timeInForce), F(Order, accountKind), F(Order, requestTxt),
    F(Order, contingentOrderId), F(Order, contingencyType), F(Order, primaryId), F(Order, originAmount),
    F(Order, filledAmount), F(Order, workingIndicator), F(Order, pegType), F(Order, pegOffset),
    F(Order, expireDate), F(Order, valueDate), F(Order, parties), F(Order, stop), F(Order, limit),
    F(Order, stopTrailStep), F(Order, stopTrailRate), F(Order, instrument),
};
// Here the instrument sits at index 2 among the compared fields, so a change to it must repaint,
// unlike in the trade and order lists.
const Mutators<Summary> summaryFields = {
    F(Summary, offerId), F(Summary, defaultSortOrder), F(Summary, instrument), F(Summary, sellNetPl),
    F(Summary, sellAmount), F(Summary, sellAvgOpen), F(Summary, buyClose), F(Summary, sellClose),
    F(Summary, buyAvgOpen), F(Summary, buyAmount), F(Summary, buyNetPl), F(Summary, amount),
    F(Summary, grossPl), F(Summary, netPl),
};
const Mutators<Trade> tradeFields = {
    F(Trade, tradeId), F(Trade, accountId), F(Trade, accountName), F(Trade, accountKind), F(Trade, offerId),
    F(Trade, amount), F(Trade, buySell), F(Trade, openRate), F(Trade, openTime), F(Trade, openQuoteId),
    F(Trade, openOrderId), F(Trade, openOrderReqId), F(Trade, openOrderRequestTxt), F(Trade, commission),
    F(Trade, rolloverInterest), F(Trade, tradeIdOrigin), F(Trade, usedMargin), F(Trade, valueDate),
    F(Trade, parties), F(Trade, pl), F(Trade, grossPl), F(Trade, close), F(Trade, stop), F(Trade, limit),
    F(Trade, instrument),
};

#undef F

// The record a row starts from: every field set, so that a change is never from "empty".
template <typename R>
R startRecord(const Mutators<R> &fields)
{
    // The braces give fields without a default of their own a zero value, so the changes do not
    // start from undefined memory.
    R r{};
    for (const Field<R> &f : fields)
        f.change(r);
    return r;
}

// Checks one field; `compared` is the number of leading columns an update compares (the rest
// are stored without a repaint).
template <typename Model, typename R>
void checkField(const Mutators<R> &fields, int compared, int column)
{
    // Model cannot be deduced from the arguments and is named by the caller, while R follows from
    // the list. A fresh model for each row keeps earlier updates out of the count.
    Model model;
    const R start = startRecord(fields);
    model.slotInsert(start);
    QCOMPARE(model.rowCount(), 1);
    // Created after the insert, so that only signals from the update are collected.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    R next = start;
    // The id stays as it was, so the model matches the update to the row already there. A change
    // to column 0 would break that.
    fields.at(column).change(next);
    model.slotUpdate(next);

    QList<int> columns;
    for (const QList<QVariant> &args : changed) {
        const QModelIndex from = args.at(0).value<QModelIndex>();
        const QModelIndex to = args.at(1).value<QModelIndex>();
        QCOMPARE(from.row(), 0);
        // Both corners must be the same cell: a signal that spans several columns fails even if it
        // includes the right one.
        QCOMPARE(to, from);
        columns << from.column();
    }
    // The lists are compared whole, so a missing repaint, an extra cell and a repeated signal all
    // fail. For column 39 of the orders the expected list is empty.
    QCOMPARE(columns, column < compared ? QList<int>{column} : QList<int>{});
    // The new value must be stored in either case, even where no repaint is expected.
    QCOMPARE(fields.at(column).value(model.records().first()), fields.at(column).value(next));
    if (column < compared)
        QCOMPARE(model.index(0, column).data(), fields.at(column).value(next));
}

} // namespace

class tst_ChangedColumns : public QObject
{
    Q_OBJECT

    template <typename R>
    static void addRows(const char *table, const Mutators<R> &fields)
    {
        // Column 0 is the row id: a new id is another record.
        for (int c = 1; c < fields.size(); ++c)
            QTest::addRow("%s %d %s", table, c, fields.at(c).name) << QByteArray(table) << c;
    }

private slots:
    void oneFieldRepaintsItsCellOnly_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<int>("column");
        // Rows are labelled by table, column and field, such as "account 3 balance". The seven
        // lists hold 158 fields; without the id of each that makes 151 rows.
        addRows("account", accountFields);
        addRows("closed", closedTradeFields);
        addRows("message", messageFields);
        addRows("offer", offerFields);
        addRows("order", orderFields);
        addRows("summary", summaryFields);
        addRows("trade", tradeFields);
    }

    void oneFieldRepaintsItsCellOnly()
    {
        // The number passed to checkField is the count of compared columns: the full list size for
        // accounts, messages, offers and summaries, and one less for the other three, 28 of 29, 39
        // of 40 and 24 of 25. A failed check returns only from checkField, so nothing may follow
        // it in a branch.
        QFETCH(QByteArray, table);
        QFETCH(int, column);
        // The instrument of a trade, an order and a closed trade is stored without a repaint:
        // it never changes for a row the broker keeps.
        if (table == "account")
            checkField<AccountTableProxyModel>(accountFields, 20, column);
        else if (table == "closed")
            checkField<ClosedTradeTableProxyModel>(closedTradeFields, 28, column);
        else if (table == "message")
            checkField<MessageTableProxyModel>(messageFields, 8, column);
        else if (table == "offer")
            checkField<OfferTableProxyModel>(offerFields, 22, column);
        else if (table == "order")
            checkField<OrderTableProxyModel>(orderFields, 39, column);
        else if (table == "summary")
            checkField<SummaryTableProxyModel>(summaryFields, 14, column);
        else if (table == "trade")
            checkField<TradeTableProxyModel>(tradeFields, 24, column);
        else
            QFAIL("unknown table");
    }

    // Every column of a table is one of the fields listed here (a new field would need a row).
    void everyColumnIsListed()
    {
        // A column added to a model needs an entry at the same position in its list. If updates
        // compare it, the count passed to checkField has to grow too, or the test will expect no
        // repaint for the last compared column.
        QCOMPARE(AccountTableProxyModel().columnCount(), accountFields.size());
        QCOMPARE(ClosedTradeTableProxyModel().columnCount(), closedTradeFields.size());
        QCOMPARE(MessageTableProxyModel().columnCount(), messageFields.size());
        QCOMPARE(OrderTableProxyModel().columnCount(), orderFields.size());
        QCOMPARE(SummaryTableProxyModel().columnCount(), summaryFields.size());
        QCOMPARE(TradeTableProxyModel().columnCount(), tradeFields.size());
        // The offer table adds three computed columns after its fields.
        QCOMPARE(OfferTableProxyModel().columnCount(), offerFields.size() + 3);
    }
};

VANTOREL_TEST_CLASS(tst_ChangedColumns)
#include "tst_ChangedColumns.moc"

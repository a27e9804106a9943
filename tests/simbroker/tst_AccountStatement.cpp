// The account statement built from the broker's books, and its document formats.

#include "common/TestMain.h"
#include "SimFixture.h"

#include "platform/simbroker/AccountStatement.h"
#include "platform/simbroker/StatementWriter.h"

#include <QXmlStreamReader>

using namespace simbroker;

namespace {

const qint64 kHour = 3600 * 1000;
// The moment of the deposit; the other times in the books are offsets from it.
const qint64 kOpened = simtest::wednesdayMs();

// Builds a trade that was open for the half hour before closeMs, with both times converted to OLE
// dates. The value 1.5 in pl is the same for each trade and differs from the gross amounts, so a
// column that mixed up the two would show.
ClosedTradeState closedTrade(const QByteArray &id, const QByteArray &account, const QByteArray &offer,
                             const QByteArray &instrument, const QByteArray &side, int amount, double openRate,
                             double closeRate, double gross, qint64 closeMs)
{
    ClosedTradeState c;
    c.tradeId = id;
    c.accountId = account;
    c.offerId = offer;
    c.instrument = instrument;
    c.buySell = side;
    c.amount = amount;
    c.openRate = openRate;
    c.closeRate = closeRate;
    c.grossPl = gross;
    c.openTime = msToOle(closeMs - kHour / 2);
    c.closeTime = msToOle(closeMs);
    c.pl = 1.5;
    return c;
}

// The broker's books for account A1, with some entries of A2 that a statement must leave out. The
// books point at the config in the same object, so a test can still change the config before it
// calls build(). A copied Books would go on pointing at the config of the original.
struct Books
{
    SimConfig config = simtest::smallConfig();
    StatementBooks books;

    Books()
    {
        books.config = &config;
        books.accountId = "A1";
        books.account.accountId = "A1";
        books.account.equity = 50100;
        books.nowMs = kOpened + 100 * kHour;
        // The running balance starts here: 50000 deposited before the first trade closes.
        books.deposits = {{kOpened, 50000}};
        // Out of time order, with a trade of another account among them.
        books.closedTrades = {
            closedTrade("20000004", "A1", "1", "EUR/USD", "B", 2000, 1.08, 1.07998, -0.40, kOpened + 50 * kHour),
            closedTrade("20000001", "A1", "1", "EUR/USD", "B", 10000, 1.08, 1.081, 10.00, kOpened + 2 * kHour),
            closedTrade("20000003", "A2", "1", "EUR/USD", "S", 1000, 1.08, 1.07, 10.00, kOpened + 3 * kHour),
            closedTrade("20000002", "A1", "2", "USD/JPY", "S", 5000, 150.0, 150.2, -6.67, kOpened + 26 * kHour)};
        TradeState open;
        open.tradeId = "20000005";
        open.accountId = "A1";
        open.offerId = "3";
        open.instrument = "XAU/USD";
        open.buySell = "S";
        // Amounts are kept positive and the side is separate; the statement turns this sale of 3
        // into a quantity of -3.
        open.amount = 3;
        open.openRate = 2600.5;
        open.grossPl = -1.25;
        open.usedMargin = 150;
        books.trades = {open};
        OrderState order;
        order.orderId = "10000009";
        order.accountId = "A1";
        order.offerId = "1";
        order.instrument = "EUR/USD";
        order.buySell = "B";
        order.type = "LE";
        order.status = "W";
        order.amount = 4000;
        order.rate = 1.07;
        // The copy keeps the order id, so an order let through from A2 would appear as a second
        // 10000009.
        OrderState other = order;
        other.accountId = "A2";
        books.orders = {order, other};
    }
};

// Collects one column over all rows, the total row included. The table must not be null. A row too
// short to reach the column gives an empty text instead of an assertion.
QStringList column(const StatementTable *table, const QString &name)
{
    QStringList out;
    const int c = table->column(name);
    for (const QStringList &row : table->rows)
        out.append(row.value(c));
    return out;
}

} // namespace

// The first two tests read the built tables by column name; the other two render the same
// statement and check the document that comes out.
class tst_AccountStatement : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a period and the texts expected for it, where 0 for both ends means the whole
    // history. The balance runs 50000.00, then +10.00 = 50010.00, then -6.67 = 50003.33, then
    // -0.40 = 50002.93. Trade 20000003 belongs to A2 and takes no part. The deposit falls inside
    // the full period, so the beginning balance there is 0.00, and it does not count as realized:
    // 10.00 - 6.67 - 0.40 = 2.93.
    void activityRunsTheBalanceOverTheWholeHistory_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<QStringList>("tickets");
        QTest::addColumn<QStringList>("balances");
        QTest::addColumn<QString>("beginning");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("realized");

        // Detail rows, then the total row with the period's sum and the ending balance.
        QTest::newRow("all of it") << qint64(0) << qint64(0)
                                   << QStringList{"", "20000001", "20000002", "20000004", ""}
                                   << QStringList{"50000.00", "50010.00", "50003.33", "50002.93", "50002.93"}
                                   << "0.00" << "50002.93" << "2.93";
        // From one hour to 30 hours after the deposit, which leaves out the deposit itself and the
        // trade closed at 50 hours. The deposit still counts in the beginning balance of 50000.00,
        // so the rows continue from there, and the realized sum is 10.00 - 6.67 = 3.33.
        QTest::newRow("a part") << kOpened + kHour << kOpened + 30 * kHour
                                << QStringList{"20000001", "20000002", ""}
                                << QStringList{"50010.00", "50003.33", "50003.33"} << "50000.00" << "50003.33"
                                << "3.33";
        // The period ends an hour before the deposit, so there are no detail rows, but the total
        // row is still written with zero amounts.
        QTest::newRow("before any trade") << kOpened - 10 * kHour << kOpened - kHour << QStringList{""}
                                          << QStringList{"0.00"} << "0.00" << "0.00" << "0.00";
    }

    void activityRunsTheBalanceOverTheWholeHistory()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(QStringList, tickets);
        QFETCH(QStringList, balances);
        QFETCH(QString, beginning);
        QFETCH(QString, ending);
        QFETCH(QString, realized);

        Books b;
        const AccountStatement s = AccountStatement::build(b.books, from, to);
        const StatementTable *activity = s.table(QStringLiteral("account_activity"));
        // Stops the test here if the table is missing, because column() would dereference the null
        // pointer.
        QVERIFY(activity);
        QCOMPARE(column(activity, QStringLiteral("ticket_id")), tickets);
        QCOMPARE(column(activity, QStringLiteral("balance")), balances);
        // Holds for each period, also for the one where the total is the sole row.
        QCOMPARE(column(activity, QStringLiteral("grouping_type")).last(), QStringLiteral("3"));
        const StatementTable *summary = s.table(QStringLiteral("account_summary"));
        QCOMPARE(column(summary, QStringLiteral("beginning_balance")), QStringList{beginning});
        QCOMPARE(column(summary, QStringLiteral("ending_balance")), QStringList{ending});
        QCOMPARE(column(summary, QStringLiteral("realized_pl")), QStringList{realized});
    }

    void closedTradesCarryTheirSidePrecisionAndTypes()
    {
        Books b;
        const AccountStatement s = AccountStatement::build(b.books, 0, 0);
        const StatementTable *closed = s.table(QStringLiteral("closed_trades"));
        // The books list the trades as 4, 1, 3, 2; the statement puts those of A1 in order of
        // closing, at 2, 26 and 50 hours.
        QCOMPARE(column(closed, QStringLiteral("ticket_id")), (QStringList{"20000001", "20000002", "20000004", ""}));
        // A sale counts negative; rates and precision follow the instrument.
        QCOMPARE(column(closed, QStringLiteral("quantity")), (QStringList{"10000", "-5000", "2000", ""}));
        QCOMPARE(column(closed, QStringLiteral("precision")), (QStringList{"5", "3", "5", ""}));
        // The precision sets the number of decimals: 1.081 becomes 1.08100 with five, 150.2
        // becomes 150.200 with three.
        QCOMPARE(column(closed, QStringLiteral("close_rate")), (QStringList{"1.08100", "150.200", "1.07998", ""}));
        // The last value is the sum of the three above it, 10.00 - 6.67 - 0.40.
        QCOMPARE(column(closed, QStringLiteral("gross_pl")), (QStringList{"10.00", "-6.67", "-0.40", "2.93"}));
        QCOMPARE(closed->columns.at(closed->column(QStringLiteral("close_date"))).type, QStringLiteral("DATE"));
        QCOMPARE(closed->columns.at(closed->column(QStringLiteral("gross_pl"))).type, QStringLiteral("DOUBLE"));
        QCOMPARE(column(closed, QStringLiteral("close_date")).first(),
                 AccountStatement::dateText(kOpened + 2 * kHour));

        const StatementTable *activity = s.table(QStringLiteral("account_activity"));
        // The deposit has type 1 and the closed trades type 3; the total row leaves the type
        // blank.
        QCOMPARE(column(activity, QStringLiteral("type_id")), (QStringList{"1", "3", "3", "3", ""}));

        // Positions and orders of this account only.
        QCOMPARE(column(s.table(QStringLiteral("open_floating_positions")), QStringLiteral("quantity")),
                 (QStringList{"-3", ""}));
        // Unlike the tables of trades, this one ends without a total row.
        QCOMPARE(column(s.table(QStringLiteral("orders")), QStringLiteral("order_id")), QStringList{"10000009"});
        QCOMPARE(column(s.table(QStringLiteral("orders")), QStringLiteral("status")), QStringList{"Waiting"});
        // Built with 0 for both ends, the statement still names real dates: the time of the
        // deposit and the current time of the books.
        QCOMPARE(s.parameter(QStringLiteral("from")), AccountStatement::dateText(kOpened));
        QCOMPARE(s.parameter(QStringLiteral("till")), AccountStatement::dateText(b.books.nowMs));
    }

    void xmlHoldsEveryTableWithEscapedTextsAndNoEmptyCells()
    {
        Books b;
        // Characters that XML must escape. The reader undoes the escaping, so the name has to come
        // back exactly as set here.
        b.config.accounts[0].name = "Smith & <Sons>";
        const AccountStatement s = AccountStatement::build(b.books, 0, 0);
        QXmlStreamReader r(StatementWriter::xml(s));
        QVERIFY(r.readNextStartElement());
        QCOMPARE(r.name(), QLatin1String("report"));
        QStringList tables;
        QString accountName;
        // Stays -1 if no row of closed trades turns up, which keeps that case apart from a row
        // without cells.
        int cellsOfTotalRow = -1;
        QString table;
        // atEnd() also becomes true on a parse error, so broken XML ends the loop and is reported
        // by the hasError() check after it.
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement())
                continue;
            if (r.name() == QLatin1String("table")) {
                // Remembered because a row does not name its table; the row branch needs it to
                // pick out closed_trades.
                table = r.attributes().value(QLatin1String("name")).toString();
                tables.append(table);
            } else if (r.name() == QLatin1String("parameter")
                       && r.attributes().value(QLatin1String("name")) == QLatin1String("account_name")) {
                accountName = r.readElementText();
            } else if (r.name() == QLatin1String("row") && table == QLatin1String("closed_trades")) {
                // Counted anew for each row, so the number left after the loop is that of the last
                // one.
                cellsOfTotalRow = 0;
                while (r.readNextStartElement()) {
                    ++cellsOfTotalRow;
                    // Moves past the end of the cell, so the next readNextStartElement() finds its
                    // sibling, or stops at the end of the row.
                    r.skipCurrentElement();
                }
            }
        }
        QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
        QCOMPARE(tables, (QStringList{"account_info_user", "account_summary", "account_activity", "closed_trades",
                                      "open_floating_positions", "orders"}));
        QCOMPARE(accountName, QStringLiteral("Smith & <Sons>"));
        // The last closed-trades row is the total: symbol, gross, net and grouping only.
        QCOMPARE(cellsOfTotalRow, 4);
    }

    void otherFormats_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("contains");
        QTest::newRow("html") << QByteArray("HTML") << QByteArray("<!DOCTYPE html>")
                              << QByteArray("<td>Smith &amp; &lt;Sons&gt;</td>");
        // The sale of 5000 USD/JPY must arrive as a signed number in a cell typed Number, not as
        // text.
        QTest::newRow("xls") << QByteArray("xls") << QByteArray("<?xml")
                             << QByteArray("<Data ss:Type=\"Number\">-5000</Data>");
        QTest::newRow("pdf") << QByteArray("pdf") << QByteArray("%PDF") << QByteArray();
    }

    void otherFormats()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, contains);
        Books b;
        b.config.accounts[0].name = "Smith & <Sons>";
        const AccountStatement s = AccountStatement::build(b.books, 0, 0);
        StatementWriter::Format format;
        QVERIFY(StatementWriter::formatFromName(name, &format));
        QByteArray body;
        QString error;
        switch (format) {
        case StatementWriter::Html: body = StatementWriter::html(s); break;
        case StatementWriter::Spreadsheet: body = StatementWriter::spreadsheet(s); break;
        // The one writer here that can fail, so it returns a flag and fills the body and the error
        // text through pointers.
        case StatementWriter::Pdf: QVERIFY2(StatementWriter::pdf(s, &body, &error), qPrintable(error)); break;
        case StatementWriter::Xml: break;
        }
        QVERIFY(body.startsWith(start));
        QVERIFY(body.contains(contains));
        // An unknown name must be refused before the result is written, since the pointer for it
        // is null.
        QVERIFY(!StatementWriter::formatFromName("exe", nullptr));
    }
};

VANTOREL_TEST_CLASS(tst_AccountStatement)
#include "tst_AccountStatement.moc"

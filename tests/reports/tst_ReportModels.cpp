// The five report tables as item models, and the balance before a ticket.

#include "common/TestMain.h"
#include "ReportTestUtil.h"

#include "reports/AccountActivityModel.h"
#include "reports/AccountSummaryModel.h"
#include "reports/ClosedTradeModel.h"
#include "reports/OpenPositionModel.h"
#include "reports/OutstandingOrderModel.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace {

// Builds column headers that have a name and a type but no description. A test that needs another
// type changes the cell afterwards.
QList<StringCell> head(const QStringList &names)
{
    QList<StringCell> out;
    for (const QString &n : names)
        out.append(StringCell{{"name", n}, {"type", "DOUBLE"}});
    return out;
}

// Cells left out of the list are absent from the row, not stored as null, which is how the tests
// make incomplete rows.
VariantCell row(std::initializer_list<std::pair<const char *, QVariant>> cells)
{
    VariantCell r;
    for (const auto &c : cells)
        r.insert(QLatin1String(c.first), c.second);
    return r;
}

} // namespace

class tst_ReportModels : public QObject
{
    Q_OBJECT

private slots:
    void aModelKeepsOnlyItsOwnTable()
    {
        OutstandingOrderModel orders(nullptr);
        // Watches the model from here on and turns any breach of the item model rules, such as a
        // wrong reset or row count, into a test failure. It has to exist before the first table
        // arrives.
        QAbstractItemModelTester tester(&orders, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(orders.rowCount(), 0);
        QCOMPARE(orders.columnCount(), 0);
        QVERIFY(!orders.headerData(0, Qt::Horizontal).isValid());

        QSignalSpy loaded(&orders, &ReportTableModel::tablesLoaded);
        // The table name is matched with its case, so "Orders" is as foreign to this model as
        // "closed_trades". Neither may emit the signal or change the columns.
        orders.downloadFinished(QStringLiteral("Orders"), {}, head({"a"}));
        orders.downloadFinished(QStringLiteral("closed_trades"), {}, head({"a"}));
        QCOMPARE(loaded.count(), 0);

        // Covers a column with a description, one without and one with an empty description.
        QList<StringCell> h = {StringCell{{"name", "order_id"}, {"description", "Order"}},
                               StringCell{{"name", "rate"}}, StringCell{{"name", "status"}, {"description", ""}}};
        // A table with headers but no rows still counts as loaded: the signal is emitted once and
        // the columns appear.
        orders.downloadFinished(QStringLiteral("orders"), {}, h);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(orders.rowCount(), 0);
        QCOMPARE(orders.columnCount(), 3);
        // Without a description the header shows the column name.
        QCOMPARE(orders.headerData(1, Qt::Horizontal).toString(), QStringLiteral("rate"));
        // The valid sections are 0 to 2, so 3 is the first one past the end.
        QVERIFY(!orders.headerData(3, Qt::Horizontal).isValid());
        QVERIFY(!orders.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!orders.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
        QCOMPARE(orders.columnNames(), (QStringList{"order_id", "rate", "status"}));
    }

    void cellsAndToolTips()
    {
        ClosedTradeModel closed(nullptr);
        QList<StringCell> h = {StringCell{{"name", "ticket_id"}, {"description", "Ticket"}},
                               StringCell{{"name", "gross_pl"}}};
        // The second row has no gross_pl cell, although the header declares that column.
        closed.downloadFinished(QStringLiteral("closed_trades"),
                                {row({{"ticket_id", 7}, {"gross_pl", -1.5}}), row({{"ticket_id", 8}})}, h);
        QCOMPARE(closed.data(closed.index(0, 1)), QVariant(-1.5));
        // The value keeps its integer type and is not turned into text.
        QCOMPARE(closed.data(closed.index(0, 0)).userType(), int(QMetaType::Int));
        // A row without the cell shows it empty.
        QVERIFY(!closed.data(closed.index(1, 1)).isValid());
        QCOMPARE(closed.data(closed.index(1, 0), Qt::ToolTipRole).toString(), QStringLiteral("Ticket"));
        // The tool tip belongs to the column, so it is there even for an empty cell, and it falls
        // back to the column name.
        QCOMPARE(closed.data(closed.index(1, 1), Qt::ToolTipRole).toString(), QStringLiteral("gross_pl"));
        QVERIFY(!closed.data(closed.index(0, 0), Qt::EditRole).isValid());
        // The typed getters accept positions outside the table and answer with zero, an empty
        // string or an invalid date. A caller cannot tell that zero from a stored one.
        QCOMPARE(closed.doubleAt(5, 1), 0.0);
        QCOMPARE(closed.stringAt(0, 9), QString());
        QVERIFY(!closed.dateTimeAt(0, -1).isValid());
        QCOMPARE(closed.intAt(0, 0), 7);
        QCOMPARE(closed.columnIndex(QStringLiteral("gross_pl")), 1);
        QCOMPARE(closed.columnIndex(QStringLiteral("nope")), -1);
    }

    void aNewDocumentReplacesEveryTableOfTheOldOne()
    {
        // One report object takes both documents in turn, since the test is about what survives
        // the second load.
        QFCReport report;
        QVERIFY(reporttest::load(report, QStringLiteral("small-statement.xml")));
        QCOMPARE(report.accountActivityModel()->rowCount(), 7);
        QCOMPARE(report.openPositionModel()->rowCount(), 1);
        QCOMPARE(report.accountSummaryModel()->rowCount(), 1);
        QCOMPARE(report.closedTradeModel()->parameters().value("till"), QStringLiteral("2025-03-31 23:59:59"));

        QVERIFY(reporttest::load(report, QStringLiteral("closed-only.xml")));
        QCOMPARE(report.closedTradeModel()->rowCount(), 1);
        // Ticket 900 comes from the second document, so the row was replaced and not merely
        // counted again.
        QCOMPARE(report.closedTradeModel()->intAt(0, 0), 900);
        // Nothing of the first statement is left to mix with the second.
        for (ReportTableModel *m : QList<ReportTableModel *>{report.accountActivityModel(), report.accountSummaryModel(),
                                                             report.openPositionModel(), report.outstandingOrderModel()}) {
            // The second document fills only the closed trades; the other four models must lose
            // their columns as well as their rows.
            QCOMPARE(m->rowCount(), 0);
            QCOMPARE(m->columnCount(), 0);
        }
        // The parameters are replaced along with the rows, so the "till" value of the first
        // statement must be gone.
        QVERIFY(report.closedTradeModel()->parameters().isEmpty());
    }

    void balanceBeforeATicket_data()
    {
        QTest::addColumn<bool>("withTickets");
        QTest::addColumn<int>("ticket");
        QTest::addColumn<double>("balance");
        // An unknown ticket gives 0.0, the same answer as a balance that really was zero.
        QTest::newRow("unknown ticket") << true << 99 << 0.0;
        // Third row: 10050 after a loss of 50, so 10100 before it; the later row of the ticket is not used.
        QTest::newRow("first row of the ticket") << true << 102 << 10100.0;
        // The balance before a ticket is that of its row less the amount of the row: 10100 - 100 =
        // 10000.
        QTest::newRow("first ticket") << true << 101 << 10000.0;
        // Without the column the first row answers for ticket 0: 12000 - 10000 = 2000.
        QTest::newRow("no ticket column: ticket 0 is the first row") << false << 0 << 2000.0;
    }

    void balanceBeforeATicket()
    {
        QFETCH(bool, withTickets);
        QFETCH(int, ticket);
        QFETCH(double, balance);
        AccountActivityModel activity(nullptr);
        const QStringList columns = withTickets ? QStringList{"ticket_id", "amount", "balance"}
                                                : QStringList{"amount", "balance"};
        QList<StringCell> h = head(columns);
        // Only in this case is the first column the ticket; otherwise it is the amount, which
        // stays a DOUBLE.
        if (withTickets)
            h[0]["type"] = QStringLiteral("INTEGER");
        // The rows are the same in both cases. When the header has no ticket_id, those cells
        // belong to no column and must not count.
        activity.downloadFinished(QStringLiteral("account_activity"),
                                  {row({{"amount", 10000.0}, {"balance", 12000.0}}),
                                   row({{"ticket_id", 101}, {"amount", 100.0}, {"balance", 10100.0}}),
                                   row({{"ticket_id", 102}, {"amount", -50.0}, {"balance", 10050.0}}),
                                   row({{"ticket_id", 102}, {"amount", -2.0}, {"balance", 10048.0}})},
                                  h);
        QCOMPARE(activity.balanceForTicket(ticket), balance);
        // The lookup for all tickets at once must agree with the single one. value() gives 0.0 for
        // a ticket that is not in the hash, which matches the unknown ticket row.
        const QHash<int, double> all = activity.balancesForTickets();
        QCOMPARE(all.value(ticket), balance);
    }
};

VANTOREL_TEST_CLASS(tst_ReportModels)
#include "tst_ReportModels.moc"

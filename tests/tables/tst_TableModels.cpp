/*
 * Drives the table models and the two filter models directly through their slots with hand-made
 * records, then reads back cells, roles, headers and signals. Each case builds its own models, so
 * the cases share no state and may run in any order. Where no session is needed a model stands
 * alone; FakeTableSession joins in where all seven tables, the server clock or the source of daily
 * opens matter. Signal spies are created after the setup rows are in, so they count just the step
 * under test. Checks follow a slot call at once, except for the daily open requests, which are
 * posted to the event loop and have to be polled for.
 */
#include "common/TestMain.h"

#include "FakeTableSession.h"
#include "tables/OfferTableFilterProxyModel.h"
#include "tables/OrderTableFilterProxyModel.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <limits>

using namespace haverlund::brokerconnect;

namespace {

// Turns recorded dataChanged signals into the list of their columns, in the order sent: signals
// for the single cells 19, 20 and 22 give {19, 20, 22}. One signal spanning several cells yields
// {-1}, which no caller expects, so the comparison fails. The row is not reported.
QList<int> changedColumns(const QSignalSpy &spy)
{
    QList<int> columns;
    for (const QList<QVariant> &args : spy) {
        const QModelIndex from = args.at(0).value<QModelIndex>();
        const QModelIndex to = args.at(1).value<QModelIndex>();
        if (from != to)
            return {-1}; // a range: never expected
        columns << from.column();
    }
    return columns;
}

// Reads column 0 from top to bottom, so the result shows the order of the rows as well as their
// ids.
QStringList tradeIds(const TradeTableProxyModel &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.index(row, 0).data().toString();
    return ids;
}

} // namespace

// A test with a partner named _data runs once for each row the partner adds and reads its values
// with QFETCH. Several of these tables pass a model as a number, so the number and the list or
// branch that resolves it must change together.
class tst_TableModels : public QObject
{
    Q_OBJECT

private slots:
    void rowsFollowRowIdOrder_data()
    {
        QTest::addColumn<QStringList>("insertOrder");
        QTest::newRow("B A AB") << QStringList{"B", "A", "AB"};
        QTest::newRow("AB B A") << QStringList{"AB", "B", "A"};
        QTest::newRow("A AB B") << QStringList{"A", "AB", "B"};
        // As text these sort as "100", "20", "3", because the first characters decide. Sorting by
        // numeric value would give 3, 20, 100 and fail.
        QTest::newRow("numbers as text") << QStringList{"20", "3", "100"};
    }

    // Rows have to end up in byte order of their ids, whatever order they were inserted in. The
    // expectation is the same ids sorted with qstrcmp, where a prefix comes first: A, AB, B.
    void rowsFollowRowIdOrder()
    {
        QFETCH(QStringList, insertOrder);
        TradeTableProxyModel model;
        for (const QString &id : insertOrder)
            model.slotInsert(fixtures::trade(id.toUtf8(), "1", "B", 1.0));
        QStringList expected = insertOrder;
        std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
            return qstrcmp(a.toUtf8(), b.toUtf8()) < 0;
        });
        QCOMPARE(tradeIds(model), expected);
    }

    // Inserting an id that is already there acts as an update: no second row, and a signal for
    // just the cells whose value differs.
    void insertOfKnownIdUpdatesChangedCellsOnly()
    {
        TradeTableProxyModel model;
        model.slotInsert(fixtures::trade("T1", "1", "B", 1.1));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        Trade again = fixtures::trade("T1", "1", "B", 1.1);
        // An identical record must stay silent, otherwise each repeated message would make the
        // views repaint.
        model.slotInsert(again);
        QCOMPARE(changed.count(), 0);

        // Three fields change, and three single-cell signals are expected in ascending column
        // order: pl in 19, grossPl in 20, stop in 22.
        again.pl = 12.5;
        again.grossPl = 13.0;
        again.stop = 1.09;
        model.slotInsert(again);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(changedColumns(changed), (QList<int>{19, 20, 22}));
        // In Qt an empty role list means that any role may have changed, so listeners that read
        // values through the named roles refresh too.
        for (const QList<QVariant> &args : changed)
            QVERIFY(args.at(2).value<QVector<int>>().isEmpty());
        QCOMPARE(model.index(0, 19).data().toDouble(), 12.5);
    }

    // NaN is unequal to itself, so a comparison of old and new finds a change although the same
    // record arrives again. Column 3, the bid, is therefore announced on both updates and its
    // count goes from 1 to 2.
    void nanCountsAsChangeEveryTime()
    {
        OfferTableProxyModel model;
        Offer o = fixtures::offer("1", "EUR/USD", std::numeric_limits<double>::quiet_NaN(), 1.2);
        model.slotInsert(o);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.slotUpdate(o);
        QCOMPARE(changedColumns(changed).count(3), 1);
        model.slotUpdate(o);
        QCOMPARE(changedColumns(changed).count(3), 2);
    }

    void instrumentChangeIsStoredSilently_data()
    {
        QTest::addColumn<int>("table");
        QTest::newRow("orders") << 0;
        QTest::newRow("trades") << 1;
        QTest::newRow("closed trades") << 2;
    }

    // A changed instrument is stored but not announced, in each of these three tables. Code that
    // needs the new name has to read the cell again, as no dataChanged will prompt it.
    void instrumentChangeIsStoredSilently()
    {
        QFETCH(int, table);
        QScopedPointer<QAbstractItemModel> model;
        int instrumentColumn = 0;
        if (table == 0) {
            auto *m = new OrderTableProxyModel;
            Order o = fixtures::order("O1", "LE");
            m->slotInsert(o);
            o.instrument = "EUR/USD";
            // The spy lives in the branch and is gone before the scoped pointer deletes the model
            // at the end of the test.
            QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
            m->slotUpdate(o);
            QCOMPARE(changed.count(), 0);
            // Hands the model over to the scoped pointer, so that the shared check at the end can
            // read it through the base class.
            model.reset(m);
            instrumentColumn = 39;
        } else if (table == 1) {
            auto *m = new TradeTableProxyModel;
            Trade t = fixtures::trade("T1", "1", "B", 1.1);
            m->slotInsert(t);
            t.instrument = "EUR/USD";
            QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
            m->slotUpdate(t);
            QCOMPARE(changed.count(), 0);
            model.reset(m);
            instrumentColumn = 24;
        } else {
            auto *m = new ClosedTradeTableProxyModel;
            ClosedTrade t;
            t.tradeId = "C1";
            m->slotInsert(t);
            t.instrument = "EUR/USD";
            QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
            m->slotUpdate(t);
            QCOMPARE(changed.count(), 0);
            model.reset(m);
            instrumentColumn = 28;
        }
        QCOMPARE(model->index(0, instrumentColumn).data().toString(), QStringLiteral("EUR/USD"));
    }

    // Update and delete ignore an id they do not know. Unlike slotInsert(), slotUpdate() never
    // adds a row here, so a record has to be inserted first.
    void unknownRowIdChangesNothing()
    {
        TradeTableProxyModel model;
        model.slotInsert(fixtures::trade("T1", "1", "B", 1.1));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.slotUpdate(fixtures::trade("T2", "1", "S", 2.0));
        model.slotDelete("T2");
        // Counts cannot be negative, so a sum of 0 means that each of the three signals stayed
        // away.
        QCOMPARE(changed.count() + removed.count() + inserted.count(), 0);
        QCOMPARE(model.rowCount(), 1);
        // The same calls with a known id do work, which shows that the silence above came from the
        // unknown id and not from a dead spy.
        model.slotDelete("T1");
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model.rowCount(), 0);
    }

    // Listeners may rely on the pair of reset signals to drop their own state, so a reset must not
    // be skipped as needless when there are no rows.
    void resetOfEmptyModelStillSignals()
    {
        MessageTableProxyModel model;
        QSignalSpy about(&model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.reset();
        QCOMPARE(about.count(), 1);
        QCOMPARE(reset.count(), 1);
    }

    // The dragged text covers each selected row crossed with each selected column, tabs between
    // columns and newlines between rows. Selecting (0, 1) and (2, 3) gives rows 0 and 2 with
    // columns 1 and 3, so cells (0, 3) and (2, 1) appear although they were not selected. Row 1 is
    // left out.
    void dragTextCoversEveryRowAndColumn()
    {
        TradeTableProxyModel model;
        for (const char *id : {"A", "B", "C"}) {
            Trade t = fixtures::trade(id, "1", "B", 1.5);
            t.accountId = QByteArray("ACC-") + id;
            t.accountKind = QByteArray("K-") + id;
            model.slotInsert(t);
        }
        // The caller owns what mimeData() returns, hence the unique_ptr.
        std::unique_ptr<QMimeData> mime(model.mimeData({model.index(0, 1), model.index(2, 3)}));
        QVERIFY(mime->hasText());
        QCOMPARE(mime->text(), QStringLiteral("ACC-A\tK-A\nACC-C\tK-C"));
        // An empty selection still gives an object, with empty text, so the result can be used
        // without a null check.
        std::unique_ptr<QMimeData> empty(model.mimeData({}));
        QCOMPARE(empty->text(), QString());
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsDragEnabled);
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    }

    // The getters take a QVariant holding a model index; a bare row number is not understood and
    // gives the default value, 0.0 or an empty string, rather than an error.
    void gettersTakeModelIndexesNotNumbers()
    {
        TradeTableProxyModel model;
        for (const char *id : {"A", "B", "C"})
            model.slotInsert(fixtures::trade(id, "1", id == QByteArray("C") ? "B" : "S", 1.0 + id[0] - 'A'));
        QCOMPARE(model.openRate(QVariant(2)), 0.0);
        QCOMPARE(model.tradeId(QVariant(2)), QString());
        // The column of the index plays no part, just its row: column 5 here and column 17 below
        // both lead to record C. A persistent index is accepted like a plain one.
        QCOMPARE(model.openRate(QVariant::fromValue(model.index(2, 5))), 3.0);
        QCOMPARE(model.tradeId(QVariant::fromValue(QPersistentModelIndex(model.index(2, 17)))), QStringLiteral("C"));
        QVERIFY(model.isBuy(QVariant::fromValue(model.index(2, 0))));
        QVERIFY(!model.isBuy(QVariant::fromValue(model.index(0, 0))));
        QVERIFY(!model.isBuy(QVariant()));

        // Through the meta-object, as scripts call them.
        double rate = 0;
        // The call looks the method up by name, so it works only while openRate stays invokable
        // and keeps its argument and return types. Row 1 is B, hence 2.0.
        QVERIFY(QMetaObject::invokeMethod(&model, "openRate", Q_RETURN_ARG(double, rate),
                                          Q_ARG(QVariant, QVariant::fromValue(model.index(1, 0)))));
        QCOMPARE(rate, 2.0);
    }

    // A caller may keep a persistent index to a record while others come and go. Offer "1" sorts
    // ahead of "5" and pushes it from row 0 to row 1, which the index follows because the model
    // announces its inserts. After the delete the index is invalid and bid() answers 0.0.
    void persistentRowIndexFollowsItsRecord()
    {
        OfferTableProxyModel model;
        model.slotInsert(fixtures::offer("5", "USD/JPY", 150.1, 150.2));
        const QPersistentModelIndex row = model.findRowByInstrument(QStringLiteral("USD/JPY"));
        QVERIFY(row.isValid());
        model.slotInsert(fixtures::offer("1", "EUR/USD", 1.1, 1.2));
        QCOMPARE(row.row(), 1);
        QCOMPARE(model.bid(QVariant::fromValue(row)), 150.1);
        model.slotDelete("5");
        QVERIFY(!row.isValid());
        QCOMPARE(model.bid(QVariant::fromValue(row)), 0.0);
    }

    // The first number picks the model from the list in headers(). Titles are compared letter by
    // letter and may differ from the role name: section 16 of the closed trades is
    // "OpenOrderPartie", while its role is openOrderParties.
    void headers_data()
    {
        QTest::addColumn<int>("table");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("title");
        QTest::newRow("offers") << 0 << 25 << 24 << "% Chg";
        QTest::newRow("accounts") << 1 << 20 << 5 << "M2MEquity";
        QTest::newRow("messages") << 2 << 8 << 7 << "HTMLFragmentFlag";
        QTest::newRow("summary") << 3 << 14 << 13 << "NetPL";
        QTest::newRow("orders") << 4 << 40 << 5 << "RateMax";
        QTest::newRow("trades") << 5 << 25 << 19 << "PL";
        QTest::newRow("closed trades") << 6 << 29 << 16 << "OpenOrderPartie";
    }

    void headers()
    {
        QFETCH(int, table);
        QFETCH(int, columns);
        QFETCH(int, section);
        QFETCH(QString, title);
        FakeTableSession session;
        // The order here is what the table numbers mean: 0 is offers, 6 is closed trades.
        // alignment() uses the same order.
        const QList<QAbstractItemModel *> models{session.offers, session.accounts, session.messages, session.summary,
                                                 session.orders, session.trades, session.closedTrades};
        QAbstractItemModel *model = models.at(table);
        QCOMPARE(model->columnCount(), columns);
        QCOMPARE(model->headerData(section, Qt::Horizontal).toString(), title);
        // A section one past the last has no title of its own; for the offers, section 25 answers
        // 26.
        QCOMPARE(model->headerData(columns, Qt::Horizontal).toInt(), columns + 1); // the base class's answer
        QCOMPARE(model->headerData(0, Qt::Vertical).toInt(), 1);
        const QHash<int, QByteArray> roles = model->roleNames();
        QVERIFY(roles.contains(Qt::DisplayRole));
        // Named roles run from Qt::UserRole + 1 for column 0 to Qt::UserRole + columns for the
        // last. For the 8 message columns that is 257 to 264, and 265 must not exist.
        QVERIFY(roles.contains(Qt::UserRole + columns));
        QVERIFY(!roles.contains(Qt::UserRole + 1 + columns));
    }

    // A named role is 257 plus the column, Qt::UserRole being 256. Column 5 of the accounts is
    // thus 262 and column 24 of the offers 281.
    void roleNamesAndRoles()
    {
        FakeTableSession session;
        QCOMPARE(session.accounts->roleNames().value(262), QByteArray("m2mEquity"));
        // The getter is spelled m2MEquity while the role is m2mEquity; scripts depend on both
        // spellings. indexOfMethod() returns -1 for an unknown signature.
        QVERIFY(session.accounts->metaObject()->indexOfMethod("m2MEquity(QVariant)") >= 0);
        QCOMPARE(session.closedTrades->roleNames().value(273), QByteArray("openOrderParties"));
        QCOMPARE(session.closedTrades->roleNames().value(280), QByteArray("closeOrderParties"));
        QCOMPARE(session.offers->roleNames().value(281), QByteArray("percentChange"));

        Order o = fixtures::order("O1", "SE");
        session.orders->slotInsert(o);
        // The role picks the field and the index supplies just the row: 270 - 257 is column 13,
        // the type, although the index is in column 0.
        QCOMPARE(session.orders->index(0, 0).data(270).toByteArray(), QByteArray("SE"));
        QVERIFY(!session.orders->index(0, 0).data(Qt::ToolTipRole).isValid());

        ClosedTrade c;
        c.tradeId = "C1";
        c.openTime = QDateTime(QDate(2026, 1, 2), QTime(3, 4));
        session.closedTrades->slotInsert(c);
        // 269 - 257 is column 12, the open time, which comes back as a date and time rather than
        // as text.
        QCOMPARE(session.closedTrades->index(0, 0).data(269).toDateTime(), c.openTime);
        // The record was given no side, and a missing side does not count as a buy.
        QVERIFY(session.closedTrades->isBuy(session.closedTrades->index(0, 3)) == false);

        Summary s;
        s.offerId = "1";
        s.netPl = -4.5;
        session.summary->slotInsert(s);
        QCOMPARE(session.summary->index(0, 0).data(270).toDouble(), -4.5);
    }

    // The expected numbers are sums of Qt's alignment flags: 128 for vertically centred plus 1 for
    // left, 2 for right or 4 for horizontally centred, so 129, 130 and 132. A 0 marks a cell that
    // gives no alignment.
    void alignment_data()
    {
        QTest::addColumn<int>("table");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("alignment");
        QTest::newRow("trades PL left") << 5 << 19 << 129;
        QTest::newRow("trades GrossPL right") << 5 << 20 << 130;
        QTest::newRow("trades BuySell centre") << 5 << 6 << 132;
        QTest::newRow("closed AccountKind right") << 6 << 3 << 130;
        QTest::newRow("closed OpenQuoteID right") << 6 << 11 << 130;
        QTest::newRow("closed OfferID left") << 6 << 4 << 129;
        QTest::newRow("closed Instrument left") << 6 << 28 << 129;
        QTest::newRow("summary OfferID right") << 3 << 0 << 130;
        QTest::newRow("summary Instrument left") << 3 << 2 << 129;
        QTest::newRow("offers Bid right") << 0 << 3 << 130;
        QTest::newRow("offers Volume left") << 0 << 7 << 129;
        QTest::newRow("offers % Chg right") << 0 << 24 << 130;
        QTest::newRow("orders Type centre") << 4 << 13 << 132;
        QTest::newRow("orders Instrument left") << 4 << 39 << 129;
        QTest::newRow("accounts AccountKind right") << 1 << 2 << 130;
        QTest::newRow("messages none") << 2 << 5 << 0;
    }

    // Each model gets a row first, because the cell at row 0 has to exist. With an empty model the
    // case that expects no alignment would pass for the wrong reason.
    void alignment()
    {
        QFETCH(int, table);
        QFETCH(int, column);
        QFETCH(int, alignment);
        FakeTableSession session;
        session.offers->slotInsert(fixtures::offer("1", "EUR/USD", 1, 1));
        Account a;
        a.accountId = "A";
        session.accounts->slotInsert(a);
        Message m;
        m.msgId = "M";
        session.messages->slotInsert(m);
        Summary s;
        s.offerId = "1";
        session.summary->slotInsert(s);
        session.orders->slotInsert(fixtures::order("O", "LE"));
        session.trades->slotInsert(fixtures::trade("T", "1", "B", 1));
        ClosedTrade c;
        c.tradeId = "C";
        session.closedTrades->slotInsert(c);
        const QList<QAbstractItemModel *> models{session.offers, session.accounts, session.messages, session.summary,
                                                 session.orders, session.trades, session.closedTrades};
        const QVariant value = models.at(table)->index(0, column).data(Qt::TextAlignmentRole);
        if (alignment == 0)
            QVERIFY(!value.isValid());
        else
            QCOMPARE(value.toInt(), alignment);
    }

    // Tool tips belong to the cells that act on a click: 21 in the trades, 6 for short and 7 for
    // long in the summary. Other cells must give an invalid value so that no empty tip pops up.
    void toolTips()
    {
        FakeTableSession session;
        session.trades->slotInsert(fixtures::trade("T9", "1", "B", 1));
        QCOMPARE(session.trades->index(0, 21).data(Qt::ToolTipRole).toString(), QStringLiteral("Close at Market"));
        QVERIFY(!session.trades->index(0, 20).data(Qt::ToolTipRole).isValid());
        // The close cell also answers role 257, the trade's id, so a click handler can learn from
        // that very cell which trade is meant.
        QCOMPARE(session.trades->index(0, 21).data(257).toByteArray(), QByteArray("T9"));
        Summary s;
        s.offerId = "1";
        session.summary->slotInsert(s);
        QCOMPARE(session.summary->index(0, 7).data(Qt::ToolTipRole).toString(), QStringLiteral("Close all Long, at Market"));
        QCOMPARE(session.summary->index(0, 6).data(Qt::ToolTipRole).toString(), QStringLiteral("Close all Short, at Market"));
        QVERIFY(!session.summary->index(0, 13).data(Qt::ToolTipRole).isValid());
    }

    // Covers getters that convert or search instead of returning the stored field as it is.
    void particularGetters()
    {
        FakeTableSession session;
        Message m;
        m.msgId = "M1";
        m.type = "3";
        m.text = "<b>hi</b>";
        m.htmlFragmentFlag = true;
        session.messages->slotInsert(m);
        // The record is reused with a new id, so the second row differs from the first in id and
        // type alone.
        m.msgId = "M2";
        m.type = "notice";
        session.messages->slotInsert(m);
        QCOMPARE(session.messages->type(QVariant::fromValue(session.messages->index(0, 0))), 3);
        // A type that is not a number reads as 0 through the getter, while the cell still shows
        // the original text. A 0 is therefore no proof that the type was "0".
        QCOMPARE(session.messages->type(QVariant::fromValue(session.messages->index(1, 0))), 0);
        QCOMPARE(session.messages->index(1, 3).data().toByteArray(), QByteArray("notice"));
        QCOMPARE(session.messages->text(QVariant::fromValue(session.messages->index(0, 0))), QStringLiteral("<b>hi</b>"));

        Account a;
        a.accountId = "9";
        a.amountLimit = 50;
        a.maintenanceFlag = true;
        session.accounts->slotInsert(a);
        // Inserted second but sorted first, since '1' comes before '9'. Row 0 is account "10" from
        // here on and row 1 is "9".
        a.accountId = "10";
        session.accounts->slotInsert(a);
        QCOMPARE(session.accounts->accounts(), (QStringList{"10", "9"}));
        QCOMPARE(session.accounts->property("accounts").toStringList(), (QStringList{"10", "9"}));
        // The lookup wants the whole id: "1" is the start of "10" and still finds nothing.
        QVERIFY(!session.accounts->findRowByAccountId(QStringLiteral("1")).isValid());
        QCOMPARE(session.accounts->findRowByAccountId(QStringLiteral("9")).row(), 1);
        QCOMPARE(session.accounts->amountLimit(QVariant::fromValue(session.accounts->index(0, 0))), 50);
        QVERIFY(session.accounts->maintenanceFlag(QVariant::fromValue(session.accounts->index(0, 0))));

        Order o = fixtures::order("O1", "LE");
        o.lifetime = 2.0;
        o.statusTime = QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9));
        o.expireDate = o.statusTime;
        session.orders->slotInsert(o);
        // The updates below change fields and not the id, so the row stays where it is and this
        // index remains usable.
        const QVariant row = QVariant::fromValue(session.orders->index(0, 0));
        QCOMPARE(session.orders->lifetime(row), 2);
        // The two times come back differently: statusTime() as ISO text with milliseconds,
        // expireDate() as a QDateTime.
        QCOMPARE(session.orders->statusTime(row), o.statusTime.toString(Qt::ISODateWithMs));
        QCOMPARE(session.orders->expireDate(row), o.expireDate);
        QVERIFY(session.orders->isBuy(row));
        o.buySell = "S";
        session.orders->slotUpdate(o);
        QVERIFY(!session.orders->isBuy(row));
        // An empty side is not a buy either, so a false isBuy() must not be read as proof of a
        // sell.
        o.buySell = "";
        session.orders->slotUpdate(o);
        QVERIFY(!session.orders->isBuy(row));
    }

    // The type is decided first: ST, S and L are hidden, and L stays hidden although its last
    // argument is true. SE and LE pass, but order 6, an LE with contingency 3, is held back while
    // its flag is false. That leaves orders 2 and 3.
    void orderFilter()
    {
        OrderTableProxyModel model;
        OrderTableFilterProxyModel filter;
        filter.setSourceModel(&model);
        model.slotInsert(fixtures::order("1", "ST"));
        model.slotInsert(fixtures::order("2", "SE"));
        model.slotInsert(fixtures::order("3", "LE"));
        model.slotInsert(fixtures::order("4", "S"));
        model.slotInsert(fixtures::order("5", "L", 3, true));
        model.slotInsert(fixtures::order("6", "LE", 3, false));
        QStringList shown;
        for (int row = 0; row < filter.rowCount(); ++row)
            shown << filter.index(row, 0).data().toString();
        QCOMPARE(shown, (QStringList{"2", "3"}));

        // The working flag arriving later shows the contingent order by itself.
        Order contingent = fixtures::order("6", "LE", 3, true);
        // The filter looks at a row again when the source model announces a change, so the model
        // must not store this flag silently.
        model.slotUpdate(contingent);
        QCOMPARE(filter.rowCount(), 3);
    }

    // Change is the bid less the open, and percent divides by the bid, not by the open: 0.01 /
    // 1.11 * 100 is about 0.901, where the open would give 0.909. With an open of 0 this makes
    // 1.25 / 1.25 * 100 = 100. A bid of 0 leaves nothing to divide by, so the cell stays empty.
    void offerChangeAndPercent_data()
    {
        QTest::addColumn<double>("open");
        QTest::addColumn<double>("bid");
        QTest::addColumn<double>("change");
        QTest::addColumn<QVariant>("percent");
        QTest::newRow("percent of the bid") << 1.1 << 1.11 << 0.01 << QVariant(0.01 / 1.11 * 100);
        QTest::newRow("open zero") << 0.0 << 1.25 << 1.25 << QVariant(100.0);
        QTest::newRow("bid zero has no percent") << 1.1 << 0.0 << -1.1 << QVariant();
    }

    void offerChangeAndPercent()
    {
        QFETCH(double, open);
        QFETCH(double, bid);
        QFETCH(double, change);
        QFETCH(QVariant, percent);
        FakeTableSession session;
        OfferTableProxyModel &model = *session.offers;
        // The first bid is 1.0, which differs from the bid in each data row, so the update below
        // is a real change and makes the model compute again.
        model.slotInsert(fixtures::offer("1", "EUR/USD", 1.0, 1.0002));
        emit session.dailySource->dailyOpenUpdated(QStringLiteral("EUR/USD"), open);
        QCOMPARE(model.index(0, 22).data().toDouble(), open);
        model.slotUpdate(fixtures::offer("1", "EUR/USD", bid, bid + 0.0002));
        // Binary fractions make 1.11 - 1.1 slightly different from 0.01, hence a tolerance instead
        // of an exact comparison.
        QVERIFY(qAbs(model.index(0, 23).data().toDouble() - change) < 1e-12);
        // Role 280 is 257 + 23, the change column again, and must give the same number as the
        // cell.
        QCOMPARE(model.index(0, 23).data(280).toDouble(), model.index(0, 23).data().toDouble());
        const QVariant shown = model.index(0, 24).data();
        if (!percent.isValid()) {
            QVERIFY(!shown.isValid());
        } else {
            QVERIFY(qAbs(shown.toDouble() - percent.toDouble()) < 1e-9);
            QVERIFY(std::isfinite(shown.toDouble()));
        }
        // The open is offered for display but not for editing.
        QVERIFY(!model.index(0, 22).data(Qt::EditRole).isValid());
    }

    // Until an open is known there is nothing to compare with. The bid alone is announced, and
    // change and percent stay empty instead of showing 0 or the whole bid.
    void offerWithoutOpenShowsNoChange()
    {
        OfferTableProxyModel model;
        model.slotInsert(fixtures::offer("1", "EUR/USD", 1.1, 1.2));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.slotUpdate(fixtures::offer("1", "EUR/USD", 1.15, 1.2));
        QCOMPARE(changedColumns(changed), QList<int>{3});
        QVERIFY(!model.index(0, 23).data().isValid());
        QVERIFY(!model.index(0, 24).data().isValid());
    }

    void askOnlyUpdateLeavesComputedColumns()
    {
        FakeTableSession session;
        OfferTableProxyModel &model = *session.offers;
        model.slotInsert(fixtures::offer("1", "EUR/USD", 1.1, 1.2));
        emit session.dailySource->dailyOpenUpdated(QStringLiteral("EUR/USD"), 1.0);
        // Created after the open has arrived, so the signals for the computed columns sent at that
        // point are not counted.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Change and percent depend on the bid and the open. An ask going from 1.2 to 1.3 touches
        // neither, so column 4 is the one cell announced.
        model.slotUpdate(fixtures::offer("1", "EUR/USD", 1.1, 1.3));
        QCOMPARE(changedColumns(changed), QList<int>{4});
    }

    // Open and change are kept apart from the rows, so a reset and a new insert bring them back.
    // The insert alone does not compute again: with the open at 1.0 the change stays at 1.2 - 1.0
    // = 0.2, although the new bid of 1.5 would make it 0.5.
    void computedValuesOutliveReset()
    {
        FakeTableSession session;
        OfferTableProxyModel &model = *session.offers;
        model.slotInsert(fixtures::offer("1", "EUR/USD", 1.2, 1.3));
        emit session.dailySource->dailyOpenUpdated(QStringLiteral("EUR/USD"), 1.0);
        const double change = model.index(0, 23).data().toDouble();
        model.reset();
        QCOMPARE(model.rowCount(), 0);
        model.slotInsert(fixtures::offer("1", "EUR/USD", 1.5, 1.6));
        QCOMPARE(model.index(0, 22).data().toDouble(), 1.0);
        QCOMPARE(model.index(0, 23).data().toDouble(), change);
        // A daily open for an instrument without a row is dropped.
        emit session.dailySource->dailyOpenUpdated(QStringLiteral("GBP/USD"), 2.0);
        QCOMPARE(model.rowCount(), 1);
    }

    // Follows the schedule of the requests: one round once the tables have loaded, then none until
    // 1800 s of server time have gone by and a bid changes. The clock is session.now, so the test
    // moves time itself and does not wait.
    void dailyOpensAreRequestedOnceTablesLoad()
    {
        FakeTableSession session;
        session.offers->slotInsert(fixtures::offer("1", "EUR/USD", 1.2, 1.3));
        session.offers->slotInsert(fixtures::offer("2", "USD/JPY", 150.0, 150.1, 0.01, 3));
        session.setTablesLoaded();
        QVERIFY(session.dailySource->requested.isEmpty()); // posted, not run inside the signal
        QTRY_COMPARE(session.dailySource->requested, (QStringList{"EUR/USD", "USD/JPY"}));
        QCOMPARE(session.offers->nextDailyUpdateTime(), session.now.addSecs(1800));

        // No refresh before 1800 s of server time have passed, one at the first Bid change after.
        session.dailySource->requested.clear();
        session.now = session.now.addSecs(1000);
        session.offers->slotUpdate(fixtures::offer("1", "EUR/USD", 1.21, 1.3));
        // A request it posted has run once a call posted after it has.
        bool flushed = false;
        // Checking the empty list right after the update would prove nothing, since a posted
        // request would not have run yet. Posting to the same receiver puts this call behind it in
        // the queue.
        QMetaObject::invokeMethod(session.offers, [&flushed] { flushed = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(flushed);
        QVERIFY(session.dailySource->requested.isEmpty());
        // Now 2000 s after the first round, past the limit of 1800.
        session.now = session.now.addSecs(1000);
        session.offers->slotUpdate(fixtures::offer("1", "EUR/USD", 1.22, 1.3));
        session.offers->slotUpdate(fixtures::offer("1", "EUR/USD", 1.23, 1.3));
        // Two bid changes in a row, but 2 requests and not 4: one for each of the two instruments.
        QTRY_COMPARE(session.dailySource->requested.size(), 2); // one refresh for the burst
    }

    void dailyOpenSourceAnnouncedLater()
    {
        // The facade creates its history source after the models and announces it.
        FakeTableSession session;
        // The session keeps its source hidden at first, so setSession() below finds none to
        // connect to, and the open emitted next does not reach the model.
        session.dailySourceShown = false;
        OfferTableProxyModel model;
        model.setSession(&session);
        model.slotInsert(fixtures::offer("1", "EUR/USD", 1.2, 1.3));
        emit session.dailySource->dailyOpenUpdated(QStringLiteral("EUR/USD"), 1.0);
        QVERIFY(!model.index(0, 22).data().isValid());
        session.dailySourceShown = true;
        // The argument is null, so the model has to ask the session for the source again; the
        // signal says just that it changed.
        emit session.historicalOfferChanged(nullptr);
        emit session.dailySource->dailyOpenUpdated(QStringLiteral("EUR/USD"), 1.0);
        QCOMPARE(model.index(0, 22).data().toDouble(), 1.0);
        QVERIFY(qAbs(model.index(0, 23).data().toDouble() - 0.2) < 1e-12);
    }

    // Lookups compare the whole text and respect case, so "eur/usd" and "EUR" find nothing. The
    // index they return lies in the column searched: 1 for the instrument, 0 for the offer id. An
    // unknown id gives an empty name.
    void offerLookups()
    {
        OfferTableProxyModel model;
        model.slotInsert(fixtures::offer("1", "EUR/USD", 1.1, 1.2));
        model.slotInsert(fixtures::offer("2", "USD/JPY", 150.1, 150.2, 0.01, 3));
        QVERIFY(!model.findRowByInstrument(QStringLiteral("eur/usd")).isValid());
        QCOMPARE(model.findRowByInstrument(QStringLiteral("USD/JPY")).column(), 1);
        QCOMPARE(model.findRowByOfferId(QStringLiteral("2")).row(), 1);
        QCOMPARE(model.findRowByOfferId(QStringLiteral("2")).column(), 0);
        QVERIFY(model.isValidInstrument(QStringLiteral("EUR/USD")));
        QVERIFY(!model.isValidInstrument(QStringLiteral("EUR")));
        QCOMPARE(model.instrumentByOfferId(QStringLiteral("2")), QStringLiteral("USD/JPY"));
        QCOMPARE(model.instrumentByOfferId(QStringLiteral("7")), QString());

        OfferTableFilterProxyModel filter;
        filter.setSourceModel(&model);
        filter.setFilterKeyColumn(1);
        filter.setFilterCaseSensitivity(Qt::CaseInsensitive);
        // Typed in lower case and without the slash, the pattern must still find EUR/USD, as
        // someone filling in a search box would expect.
        filter.setFilterRegExp(QStringLiteral("eurusd"));
        QCOMPARE(filter.rowCount(), 1);
        filter.setFilterRegExp(QString());
        QCOMPARE(filter.rowCount(), 2);
        QSignalSpy statusChanged(&filter, &OfferTableFilterProxyModel::filterSubscriptionStatusChanged);
        // Neither offer has status D, so both rows go. Setting an equal pattern again must not
        // signal, hence the count of 1 below; an empty pattern lifts the restriction.
        filter.setFilterSubscriptionStatus(QRegExp(QStringLiteral("D")));
        QCOMPARE(filter.rowCount(), 0);
        filter.setFilterSubscriptionStatus(QRegExp(QStringLiteral("D")));
        QCOMPARE(statusChanged.count(), 1);
        filter.setFilterSubscriptionStatus(QRegExp());
        QCOMPARE(filter.rowCount(), 2);
    }

    // For instrument type 1 the extra last digit is dropped, 5 to 4 and 3 to 2, while 4 stays as
    // it is. Type 2 keeps all its digits.
    void displayDigits_data()
    {
        QTest::addColumn<int>("instrumentType");
        QTest::addColumn<int>("digits");
        QTest::addColumn<int>("expected");
        QTest::newRow("forex 5") << 1 << 5 << 4;
        QTest::newRow("forex 3") << 1 << 3 << 2;
        QTest::newRow("forex 4") << 1 << 4 << 4;
        QTest::newRow("cfd 5") << 2 << 5 << 5;
    }

    void displayDigits()
    {
        QFETCH(int, instrumentType);
        QFETCH(int, digits);
        QFETCH(int, expected);
        OfferTableProxyModel model;
        model.slotInsert(fixtures::offer("1", "X", 1, 1, 0.0001, digits, instrumentType));
        QCOMPARE(model.displayDigits(model.index(0, 8)), expected);
    }

    // A symbol list is cut at tabs, line ends, bars and commas but not at spaces, so "c d" stays
    // whole. splitLines() cuts at line ends alone and leaves "a,b" together. Both drop empty
    // pieces, so doubled separators add nothing and a text of separators alone gives an empty
    // list.
    void splitters()
    {
        QCOMPARE(OfferTableProxyModel::splitSymbolList(QStringLiteral("EUR/USD\tUSD/JPY\r\n\r\nGBP/USD")),
                 (QStringList{"EUR/USD", "USD/JPY", "GBP/USD"}));
        QCOMPARE(OfferTableProxyModel::splitSymbolList(QStringLiteral("a|b,c d")), (QStringList{"a", "b", "c d"}));
        QVERIFY(OfferTableProxyModel::splitSymbolList(QStringLiteral("\r\n|,\t")).isEmpty());
        QCOMPARE(OfferTableProxyModel::splitLines(QStringLiteral("a,b\n\rc\r\rd")), (QStringList{"a,b", "c", "d"}));
    }
};

VANTOREL_TEST_CLASS(tst_TableModels)
#include "tst_TableModels.moc"

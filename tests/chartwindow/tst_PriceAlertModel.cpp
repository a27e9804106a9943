/*
 * Feeds prices into fake price handlers and checks how the model answers through alert fields,
 * table cells and recorded signals. A price goes from a handler through the mediator to the model,
 * which tests it against the alerts of that feed and symbol. The file tests put an alert file in a
 * scratch folder, let one model read or write it and look at the bytes, or at a second model
 * reading them. Loading finishes in the event loop, so a test waits for it before it relies on
 * stored alerts or on saving. A model uses the fixture's mediator and has to go before the
 * fixture.
 */
#include "common/FileBytes.h"
#include "common/TestMain.h"

#include "chartwindow/PriceAlertFile.h"
#include "chartwindow/PriceAlertItem.h"
#include "chartwindow/PriceAlertModel.h"
#include "marketdata/FakePriceHistoryHandler.h"
#include "marketdata/PriceHistoryMediator.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Two feeds behind one mediator, and a scratch folder for the alert file.
struct AlertFixture
{
    // The mediator is given the addresses of both feeds. Members are destroyed in reverse order,
    // so declaring the feeds first keeps them alive until the mediator is gone.
    FakePriceHistoryHandler broker;
    FakePriceHistoryHandler other;
    hvdata::marketdata::PriceHistoryMediator mediator;
    QTemporaryDir dir;

    // The names given here are the feed names used in the tests' chart symbols; a different
    // spelling would leave an alert without prices. Haverlund becomes the default feed only after
    // it is registered.
    AlertFixture()
    {
        mediator.registerHandler(&broker, QStringLiteral("Haverlund"));
        mediator.registerHandler(&other, QStringLiteral("Other"));
        mediator.setDefaultDataFeed(QStringLiteral("Haverlund"));
    }

    // Only names the file. The folder starts empty, so nothing exists at this path until a test or
    // a saving model writes it.
    QString path() const { return dir.filePath(QStringLiteral("alarms.ini")); }

    // With false the model gets no path, so it reads and stores nothing and the test sees the list
    // logic alone. Callers declare the result after the fixture, so that it is destroyed first and
    // never outlives the mediator it points to.
    std::unique_ptr<PriceAlertModel> model(bool withFile = true)
    {
        std::unique_ptr<PriceAlertModel> m(new PriceAlertModel(&mediator, withFile ? path() : QString()));
        return m;
    }

    // Runs the event loop until the model reports itself loaded, at most five seconds. It returns
    // false on a timeout, so callers wrap it in QVERIFY to stop there instead of testing a
    // half-ready model.
    static bool load(PriceAlertModel *m) { return QTest::qWaitFor([m] { return m->isLoaded(); }, 5000); }

    // Sends one price through one feed, the broker's unless told otherwise. The time is the same
    // for each price, so what an alert does in these tests comes from bid and ask alone.
    void price(const QString &symbol, double bid, double ask, bool otherFeed = false)
    {
        hvdata::marketdata::PriceUpdate p;
        p.symbol = symbol;
        p.bid = bid;
        p.ask = ask;
        p.time = 1;
        (otherFeed ? other : broker).price(p);
    }
};

// Builds an alert with a fresh id, so that several in one list stay distinct. The caller holds the
// bare pointer until it is added to a model, which becomes its parent. Status and last price keep
// the values the constructor gave them.
PriceAlertItem *alert(const QString &symbol, int side, int condition, double y2, double y3, int repeat = 1,
                      bool enabled = true, const QString &feed = QStringLiteral("Haverlund"))
{
    auto *item = new PriceAlertItem;
    item->id = newPriceAlertId();
    item->chartSymbol = fx::ChartSymbol(symbol, feed);
    item->y1 = qint16(side);
    item->condition = condition;
    item->y2 = y2;
    item->y3 = y3;
    item->repeat = repeat;
    item->enabled = enabled;
    return item;
}

// Reads through an index and a role, as a view does, so the tests check what is shown and not just
// the item's fields.
QVariant cell(const PriceAlertModel &m, int row, int column, int role = Qt::DisplayRole)
{
    return m.data(m.index(row, column), role);
}

} // namespace

// Each private slot is one test and builds its own fixture, so no alert, subscription or file
// passes from one test to the next. A slot ending in _data supplies the rows for the test of the
// same name, which then runs once for each row.
class tst_PriceAlertModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and data row, so the registration must bear being
    // repeated. The signal spies store ids and events as QVariant, which needs the types known to
    // Qt's meta-type system.
    void init() { registerPriceAlertMetaTypes(); }

    void ids()
    {
        const PriceAlertId a = newPriceAlertId();
        // An id is 32 lower-case hex digits, so it goes through Latin-1 and the text of the alert
        // file unchanged.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(QString::fromLatin1(a)).hasMatch());
        QVERIFY(a != newPriceAlertId());
    }

    // Each row gives an alert, one price, whether it fires and the last price the alert then
    // holds. That last price is the one of the watched side and is recorded whether or not the
    // alert fires.
    void trigger_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("condition");
        QTest::addColumn<double>("y2");
        QTest::addColumn<double>("y3");
        QTest::addColumn<double>("bid");
        QTest::addColumn<double>("ask");
        QTest::addColumn<bool>("fires");
        QTest::addColumn<double>("last");

        // The condition numbers are spelled out because the alert file stores the same numbers:
        // renumbering them would change the meaning of files already written.
        const int bid = PriceAlertItem::Bid, ask = PriceAlertItem::Ask, mid = PriceAlertItem::Mid;
        const int above = 0, below = 1, inside = 2, outside = 3;
        // The level itself counts: a bid of exactly 1.2 fires an "above 1.2" alert, and 1.1999 in
        // the next row does not.
        QTest::newRow("above, at the level") << bid << above << 1.2 << 1.2 << 1.2 << 1.2002 << true << 1.2;
        QTest::newRow("above, under it") << bid << above << 1.2 << 1.2 << 1.1999 << 1.2001 << false << 1.1999;
        // The second level is 0 here and the alert still fires at 1.2: a one-level condition looks
        // at y2 only.
        QTest::newRow("below, at the level") << bid << below << 1.2 << 0.0 << 1.2 << 1.2002 << true << 1.2;
        QTest::newRow("below, over it") << bid << below << 1.2 << 0.0 << 1.2001 << 1.2003 << false << 1.2001;
        QTest::newRow("inside, low bound") << bid << inside << 1.30 << 1.20 << 1.20 << 1.21 << true << 1.20;
        QTest::newRow("inside, high bound") << bid << inside << 1.30 << 1.20 << 1.30 << 1.31 << true << 1.30;
        // Here y2 is the lower bound, in the rows before it the upper one. The two levels may come
        // in either order, so dragging one past the other does not break the range.
        QTest::newRow("inside, bounds in order") << bid << inside << 1.20 << 1.30 << 1.25 << 1.26 << true << 1.25;
        QTest::newRow("inside, below") << bid << inside << 1.30 << 1.20 << 1.1999 << 1.2 << false << 1.1999;
        QTest::newRow("outside, below") << bid << outside << 1.30 << 1.20 << 1.1999 << 1.2 << true << 1.1999;
        QTest::newRow("outside, above") << bid << outside << 1.30 << 1.20 << 1.3001 << 1.31 << true << 1.3001;
        // The bounds belong to the range, so a bid of exactly 1.20 is not outside. Inside and
        // outside are exact opposites, and no price satisfies both.
        QTest::newRow("outside, low bound") << bid << outside << 1.30 << 1.20 << 1.20 << 1.21 << false << 1.20;
        QTest::newRow("outside, high bound") << bid << outside << 1.30 << 1.20 << 1.30 << 1.31 << false << 1.30;
        // The bid of 1.1999 is under the level and the ask of 1.2001 over it, so this fires only
        // if the ask is the price compared.
        QTest::newRow("ask side") << ask << above << 1.2 << 1.2 << 1.1999 << 1.2001 << true << 1.2001;
        QTest::newRow("ask side, bid over") << ask << below << 1.2 << 1.2 << 1.2001 << 1.2003 << false << 1.2003;
        // The middle of 1.1998 and 1.2002 is 1.2, right on the level. The computed average must
        // not round to just below it, or the alert would stay silent.
        QTest::newRow("mid side") << mid << above << 1.2 << 1.2 << 1.1998 << 1.2002 << true << 1.2;
        // The ask is over the level, but the middle of 1.1997 and 1.2001 is 1.1999, so the alert
        // stays silent.
        QTest::newRow("mid side, under") << mid << above << 1.2 << 1.2 << 1.1997 << 1.2001 << false << 1.1999;
        // No price belongs to side 0, so nothing is compared or recorded: the last price stays 0.0
        // although 1.3 is over the level.
        QTest::newRow("unknown side") << 0 << above << 1.2 << 1.2 << 1.3 << 1.3 << false << 0.0;
        // The side is known, so the price is recorded, but a condition outside 0 to 3 never holds.
        QTest::newRow("unknown condition") << bid << 7 << 1.2 << 1.2 << 1.3 << 1.3 << false << 1.3;
    }

    void trigger()
    {
        QFETCH(int, side);
        QFETCH(int, condition);
        QFETCH(double, y2);
        QFETCH(double, y3);
        QFETCH(double, bid);
        QFETCH(double, ask);
        QFETCH(bool, fires);
        QFETCH(double, last);
        AlertFixture f;
        auto m = f.model(false);
        // A model without a file has to report itself loaded as well; the tests of the list rely
        // on it.
        QVERIFY(AlertFixture::load(m.get()));
        // A repeat of 2 leaves 1 after one firing, which shows that one price uses up one repeat
        // and does not spend the alert.
        PriceAlertItem *item = alert(QStringLiteral("EUR/USD"), side, condition, y2, y3, 2);
        item->comment = QStringLiteral("note");
        m->addAlarm(item);
        // The spies start after the alert is added, so whatever adding announces does not enter
        // the counts.
        QSignalSpy triggered(m.get(), &PriceAlertModel::priceAlertTriggered);
        QSignalSpy updated(m.get(), &PriceAlertModel::priceAlertUpdated);
        QSignalSpy changed(m.get(), &QAbstractItemModel::dataChanged);

        f.price(QStringLiteral("EUR/USD"), bid, ask);
        QCOMPARE(triggered.count(), fires ? 1 : 0);
        QCOMPARE(updated.count(), fires ? 1 : 0);
        QCOMPARE(item->repeat, fires ? 1 : 2);
        QCOMPARE(cell(*m, 0, PriceAlertModel::StatusColumn).toString(), QLatin1String(fires ? "T" : "W"));
        QCOMPARE(item->last, last);
        // The flag is a number, 1.0 once a price was recorded. It tells a real last price from the
        // initial 0.0, and sides 3 to 5 are the ones that have a price.
        QCOMPARE(item->lastValid, side >= 3 && side <= 5 ? 1.0 : 0.0);
        // Without a recorded price the cell is empty rather than 0, which would read as a quote.
        QCOMPARE(cell(*m, 0, PriceAlertModel::LastColumn), item->lastValid != 0 ? QVariant(last) : QVariant());
        // A price that changes nothing of a row (an alert on no known side) announces nothing.
        QCOMPARE(changed.count(), fires || item->lastValid != 0 ? 1 : 0);
        // The alert on an unknown side announced no change, so there is no first signal to take
        // the indexes from.
        if (changed.isEmpty())
            return;
        const QModelIndex from = changed.first().at(0).toModelIndex();
        const QModelIndex to = changed.first().at(1).toModelIndex();
        // Firing changes status, repeat and row colours, so columns 0 to 9 are announced. A price
        // that fires nothing touches only the last price in column 3, which keeps repainting small
        // at each tick.
        QCOMPARE(from.column(), fires ? 0 : 3);
        QCOMPARE(to.column(), fires ? 9 : 3);
        if (fires) {
            // The event carries symbol, comment, levels and condition itself, so a receiver can
            // build its message without looking the alert up. The updated signal carries just the
            // id.
            const auto event = triggered.first().first().value<PriceAlertEvent>();
            QCOMPARE(event.chartSymbol, fx::ChartSymbol(QStringLiteral("EUR/USD"), QStringLiteral("Haverlund")));
            QCOMPARE(event.comment, QStringLiteral("note"));
            QCOMPARE(event.y2, y2);
            QCOMPARE(event.y3, y3);
            QCOMPARE(event.condition, condition);
            QCOMPARE(updated.first().first().value<PriceAlertId>(), item->id);
        }
    }

    // A repeat of 3 allows three firings. The price need not go back under the level in between:
    // each further price that meets the condition uses up one repeat.
    void repeatCountsDown()
    {
        AlertFixture f;
        auto m = f.model(false);
        QVERIFY(AlertFixture::load(m.get()));
        PriceAlertItem *item = alert(QStringLiteral("EUR/USD"), PriceAlertItem::Bid, 0, 1.2, 1.2, 3);
        m->addAlarm(item);
        QSignalSpy triggered(m.get(), &PriceAlertModel::priceAlertTriggered);
        // The bids are 1.210, 1.211, 1.212, 1.213 and 1.214. The third takes the repeat to 0, so
        // 1.212 is the last one recorded. QCOMPARE allows for rounding between doubles, so the
        // computed sum matches the literal.
        for (int i = 0; i < 5; ++i)
            f.price(QStringLiteral("EUR/USD"), 1.21 + i * 0.001, 1.2102 + i * 0.001);
        QCOMPARE(triggered.count(), 3);
        QCOMPARE(item->repeat, 0);
        QCOMPARE(item->status, int(PriceAlertItem::Triggered));
        // Spent: not tested any more, its last price stays the one it fired on.
        QCOMPARE(item->last, 1.212);
        QCOMPARE(cell(*m, 0, PriceAlertModel::StatusColumn).toString(), QStringLiteral("T"));
        // The colours belong to the row, not to the status cell, so each column has to answer both
        // colour roles.
        for (int column = 0; column < PriceAlertModel::ColumnCount; ++column) {
            QCOMPARE(cell(*m, 0, column, Qt::BackgroundRole).value<QColor>(), QColor(QStringLiteral("#DD0000")));
            QCOMPARE(cell(*m, 0, column, Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
        }
    }

    // Four alerts would fire at 1.3 but for one reason each: switched off, no repeats left,
    // another feed, another symbol.
    void onlyEnabledAlertsOfTheFeedAreTested()
    {
        AlertFixture f;
        auto m = f.model(false);
        QVERIFY(AlertFixture::load(m.get()));
        PriceAlertItem *disabled = alert(QStringLiteral("EUR/USD"), 3, 0, 1.2, 1.2, 1, false);
        PriceAlertItem *spent = alert(QStringLiteral("EUR/USD"), 3, 0, 1.2, 1.2, 0);
        PriceAlertItem *otherFeed = alert(QStringLiteral("EUR/USD"), 3, 0, 1.2, 1.2, 1, true, QStringLiteral("Other"));
        PriceAlertItem *otherSymbol = alert(QStringLiteral("GBP/USD"), 3, 0, 1.2, 1.2);
        for (PriceAlertItem *item : {disabled, spent, otherFeed, otherSymbol})
            m->addAlarm(item);
        QSignalSpy triggered(m.get(), &PriceAlertModel::priceAlertTriggered);
        QSignalSpy changed(m.get(), &QAbstractItemModel::dataChanged);
        // This price comes from the broker's feed, so the alert on the same symbol of the other
        // feed must not see it.
        f.price(QStringLiteral("EUR/USD"), 1.3, 1.3);
        QCOMPARE(triggered.count(), 0);
        QCOMPARE(changed.count(), 0);
        // Not even the last price is recorded: the alerts are passed over before the price reaches
        // them, unlike one that is tested and does not fire.
        for (PriceAlertItem *item : {disabled, spent, otherFeed, otherSymbol})
            QCOMPARE(item->lastValid, 0.0);
        QCOMPARE(cell(*m, 0, PriceAlertModel::LastColumn), QVariant());
        // The other feed's price reaches the other feed's alert only.
        f.price(QStringLiteral("EUR/USD"), 1.3, 1.3, true);
        QCOMPARE(triggered.count(), 1);
        // Its single repeat is used up, which shows that it was this alert that fired.
        QCOMPARE(otherFeed->repeat, 0);
    }

    // Receivers may remove and add alerts while a price is tested: nothing is read past the
    // list, no removed alert is touched, no alert added meanwhile is tested by that price.
    void receiversChangeTheListWhileAPriceIsTested()
    {
        AlertFixture f;
        auto m = f.model(false);
        QVERIFY(AlertFixture::load(m.get()));
        // Each of the five would fire at 1.3. Only the first gets to, because its receiver removes
        // the others before their turn.
        for (int i = 0; i < 5; ++i)
            m->addAlarm(alert(QStringLiteral("EUR/USD"), 3, 0, 1.2, 1.2));
        int fired = 0;
        // The receiver runs inside the model's own emit and removes the very alert that is firing.
        // After the signal the model can rely neither on that item nor on a row number or list
        // size it took before.
        connect(m.get(), &PriceAlertModel::priceAlertTriggered, m.get(), [&] {
            ++fired;
            while (m->rowCount() > 0)
                m->removeAlarm(m->index(m->rowCount() - 1, 0));
            // The new alert's level is already passed by the price in progress. If that price
            // tested it, it would fire, the receiver would add another, and so on without end.
            m->addAlarm(alert(QStringLiteral("EUR/USD"), 3, 0, 1.2, 1.2));
        });
        f.price(QStringLiteral("EUR/USD"), 1.3, 1.3);
        QCOMPARE(fired, 1);
        QCOMPARE(m->rowCount(), 1);
        // The repeat is still 1, so the added alert was left for the next price.
        QCOMPARE(m->alertById(m->index(0, 0).data(PriceAlertModel::IdRole).value<PriceAlertId>())->repeat, 1);
    }

    void listChangesAndTheirSignals()
    {
        AlertFixture f;
        auto m = f.model(false);
        QVERIFY(AlertFixture::load(m.get()));
        QSignalSpy inserted(m.get(), &PriceAlertModel::priceAlertInserted);
        QSignalSpy removed(m.get(), &PriceAlertModel::priceAlertRemoved);
        PriceAlertItem *a = alert(QStringLiteral("EUR/USD"), 3, 0, 1.2, 1.2);
        PriceAlertItem *b = alert(QStringLiteral("GBP/USD"), 3, 0, 1.2, 1.2);
        // Adding returns the index of the new row, and inserting at row 0 moves the first alert to
        // row 1. An index is thus only good until the next change of the list; the id is what
        // stays.
        const QModelIndex first = m->addAlarm(a);
        QCOMPARE(first, m->index(0, 0));
        const QModelIndex second = m->insertAlarm(0, b);
        QCOMPARE(second, m->index(0, 0));
        // The model takes ownership as the QObject parent, so the test never deletes an alert it
        // has added.
        QCOMPARE(a->parent(), m.get());
        // Out of range: appended, never written past the list.
        PriceAlertItem *c = alert(QStringLiteral("USD/JPY"), 3, 0, 150, 150);
        QCOMPARE(m->insertAlarm(99, c).row(), 2);
        PriceAlertItem *d = alert(QStringLiteral("USD/JPY"), 3, 0, 150, 150);
        // A negative row appends too and is not raised to 0: the list is now b, a, c, d.
        QCOMPARE(m->insertAlarm(-4, d).row(), 3);
        QCOMPARE(m->rowOf(b->id), 0);
        QCOMPARE(m->rowOf(a->id), 1);
        QCOMPARE(inserted.count(), 4);
        QCOMPARE(inserted.at(1).first().value<PriceAlertId>(), b->id);
        QCOMPARE(m->alertById(c->id), c);
        // The result follows the order of the list, and the next line shows that the feed must
        // match as well as the symbol.
        QCOMPARE(m->alertsForSymbol(fx::ChartSymbol(QStringLiteral("USD/JPY"), QStringLiteral("Haverlund"))),
                 (QList<PriceAlertItem *>{c, d}));
        QVERIFY(m->alertsForSymbol(fx::ChartSymbol(QStringLiteral("USD/JPY"), QStringLiteral("Other"))).isEmpty());

        // Indexes that name no row of this model are ignored.
        m->removeAlarm(QModelIndex());
        // This model has no mediator and no file, yet its alert gives a valid index at row 0.
        // Checking the row number alone would remove this model's own row 0; the index's model has
        // to be compared too.
        PriceAlertModel foreign(nullptr, QString());
        foreign.addAlarm();
        m->removeAlarm(foreign.index(0, 0));
        QCOMPARE(m->rowCount(), 4);

        // The id is copied because the item must not be read once its row is removed. For the same
        // reason the signal hands out an id and no pointer.
        const PriceAlertId gone = a->id;
        m->removeAlarm(m->index(1, 0));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.first().first().value<PriceAlertId>(), gone);
        QCOMPARE(m->alertById(gone), nullptr);
        // With a gone the list is b, c, d, so c moves from row 2 to row 1.
        QCOMPARE(m->rowOf(c->id), 1);

        // An id already in the list is replaced, so each stays reachable.
        PriceAlertItem *twin = alert(QStringLiteral("EUR/USD"), 3, 0, 1, 1);
        // Two alerts with one id would make lookups by id ambiguous. The newcomer gets a new id
        // and the alert already in the list keeps its own.
        twin->id = b->id;
        m->addAlarm(twin);
        QVERIFY(twin->id != b->id);
        QCOMPARE(m->alertById(b->id), b);

        // A default alert: new id, empty symbol, the constructor's values.
        const QModelIndex plain = m->addAlarm();
        PriceAlertItem *item = m->alertById(plain.data(PriceAlertModel::IdRole).value<PriceAlertId>());
        QVERIFY(item);
        QVERIFY(item->chartSymbol.symbol.isEmpty());
        QVERIFY(item->enabled);
        QCOMPARE(item->repeat, 1);
        QCOMPARE(int(item->y1), 3);
    }

    // Every subscription has its unsubscription; an alert without a symbol has neither.
    void subscriptionsFollowTheList()
    {
        AlertFixture f;
        auto m = f.model(false);
        QVERIFY(AlertFixture::load(m.get()));
        m->addAlarm(alert(QStringLiteral("EUR/USD"), 3, 0, 1.2, 1.2));
        m->addAlarm(alert(QStringLiteral("EUR/USD"), 3, 1, 1.1, 1.1));
        m->addAlarm(alert(QStringLiteral("EUR/USD"), 3, 1, 1.1, 1.1, 1, true, QStringLiteral("Other")));
        m->addAlarm();
        // Subscriptions are counted per alert, not per symbol: two alerts on one symbol hold two,
        // so removing one of them cannot cut off the other's prices.
        QCOMPARE(f.broker.subscriptions.value(QStringLiteral("EUR/USD")), 2);
        QCOMPARE(f.other.subscriptions.value(QStringLiteral("EUR/USD")), 1);
        while (m->rowCount() > 0)
            m->removeAlarm(m->index(0, 0));
        QCOMPARE(f.broker.subscriptions.value(QStringLiteral("EUR/USD")), 0);
        QCOMPARE(f.other.subscriptions.value(QStringLiteral("EUR/USD")), 0);
        // Asks for the key itself, because value() gives 0 for a missing symbol too and would hide
        // a subscription made for the empty name.
        QVERIFY(!f.broker.subscriptions.contains(QString()));
    }

    // Moving a level arms a fired alert again without giving back the repeats it has used: of 2,
    // one is spent by the first price and 1 remains throughout.
    void levelsMoveAndRearm()
    {
        AlertFixture f;
        auto m = f.model(false);
        QVERIFY(AlertFixture::load(m.get()));
        PriceAlertItem *item = alert(QStringLiteral("EUR/USD"), 3, 2, 1.1, 1.2, 2);
        m->addAlarm(item);
        f.price(QStringLiteral("EUR/USD"), 1.15, 1.16);
        QCOMPARE(item->status, int(PriceAlertItem::Triggered));
        QSignalSpy updated(m.get(), &PriceAlertModel::priceAlertUpdated);
        QSignalSpy changed(m.get(), &QAbstractItemModel::dataChanged);
        // Setting the value the alert already has does nothing: no signal, and the alert stays
        // triggered. Otherwise a drag ending where it began would arm it again.
        m->setY2(item->id, 1.1);
        QCOMPARE(updated.count(), 0);
        QCOMPARE(changed.count(), 0);
        m->setY2(item->id, 1.05);
        QCOMPARE(item->y2, 1.05);
        QCOMPARE(item->status, int(PriceAlertItem::Waiting));
        QCOMPARE(item->repeat, 1);
        QCOMPARE(updated.count(), 1);
        // The status goes back from triggered to waiting, which changes more than the level's
        // cell, so the whole row is announced.
        QCOMPARE(changed.last().at(0).toModelIndex().column(), 0);
        QCOMPARE(changed.last().at(1).toModelIndex().column(), 9);
        m->setY3(item->id, 1.25);
        QCOMPARE(item->y3, 1.25);
        // The alert is waiting by now, so only the cell of y3, column 7, has to be redrawn.
        QCOMPARE(changed.last().at(0).toModelIndex().column(), 7);
        QCOMPARE(changed.last().at(1).toModelIndex().column(), 7);
        // A column that holds no level is ignored, so 5 does not reach the repeat, and so is an id
        // that is not in the list. The count of updates stays at the two real moves.
        m->setLevel(PriceAlertModel::RepeatColumn, item->id, 5);
        m->setY2(newPriceAlertId(), 3);
        QCOMPARE(updated.count(), 2);
        QCOMPARE(item->repeat, 1);
    }

    void table()
    {
        AlertFixture f;
        auto m = f.model(false);
        QVERIFY(AlertFixture::load(m.get()));
        PriceAlertItem *item = alert(QStringLiteral("GBP/USD"), PriceAlertItem::Mid, 3, 1.25, 1.3, 4);
        item->comment = QStringLiteral("watch");
        // The feed is changed before the alert is added, because adding subscribes to whatever
        // feed and symbol the alert then has.
        item->chartSymbol.dataFeed = QStringLiteral("Other");
        m->addAlarm(item);
        QCOMPARE(m->columnCount(), 10);
        // The table is flat: a cell has neither rows nor columns beneath it, so a tree view finds
        // nothing to expand.
        QCOMPARE(m->columnCount(m->index(0, 0)), 0);
        QCOMPARE(m->rowCount(m->index(0, 0)), 0);
        const QStringList headers{"Enabled", "Symbol", "Status", "Last", "y1", "Condition", "y2", "y3", "Repeat",
                                  "Comment"};
        for (int c = 0; c < headers.size(); ++c)
            QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), headers.at(c));
        // The first cell has no text because its state is a check mark, read through another role.
        // The last price is empty until one has arrived.
        const QVariantList row{QVariant(), "GBP/USD", "W", QVariant(), "Mid", "Outside", 1.25, 1.3, 4, "watch"};
        for (int c = 0; c < row.size(); ++c)
            QCOMPARE(cell(*m, 0, c), row.at(c));
        QCOMPARE(cell(*m, 0, 0, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(cell(*m, 0, 1, Qt::CheckStateRole), QVariant());
        // The condition's number is given in column 5 only, while the id and the chart symbol are
        // answered away from their own columns, so a view can ask whichever cell was clicked.
        QCOMPARE(cell(*m, 0, 5, PriceAlertModel::ConditionRole).toInt(), 3);
        QCOMPARE(cell(*m, 0, 4, PriceAlertModel::ConditionRole), QVariant());
        QCOMPARE(cell(*m, 0, 8, PriceAlertModel::IdRole).value<PriceAlertId>(), item->id);
        QCOMPARE(cell(*m, 0, 2, PriceAlertModel::ChartSymbolRole).value<fx::ChartSymbol>(),
                 fx::ChartSymbol(QStringLiteral("GBP/USD"), QStringLiteral("Other")));
        QCOMPARE(cell(*m, 0, 0, Qt::BackgroundRole), QVariant());
        QCOMPARE(m->flags(m->index(0, 0)), Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        // Qt's table model may add flags of its own, so only these four are compared: the cell can
        // be selected but neither edited nor checked.
        const Qt::ItemFlags mask = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable;
        QCOMPARE(m->flags(m->index(0, 3)) & mask, Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // The fields are written directly to reach values no known choice gives. A side of 0 is
        // shown as Ask, although trigger() shows that such an alert is compared with no price; an
        // unknown condition gives an empty cell.
        item->y1 = 0;
        item->condition = 9;
        QCOMPARE(cell(*m, 0, 4).toString(), QStringLiteral("Ask"));
        QCOMPARE(cell(*m, 0, 5), QVariant());

        // The only edit accepted is the check state of column 0. Another column, or the same one
        // through the edit role, returns false and leaves the alert as it was.
        QSignalSpy updated(m.get(), &PriceAlertModel::priceAlertUpdated);
        QVERIFY(m->setData(m->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!item->enabled);
        QCOMPARE(updated.count(), 1);
        QVERIFY(!m->setData(m->index(0, 1), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(!m->setData(m->index(0, 0), true, Qt::EditRole));
        QVERIFY(m->setData(m->index(0, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(item->enabled);
    }

    // The texts are compared exactly, down to the space before the colon, which the inside text
    // does not have. Only the two range conditions mention y3, which is 1.2 in each row.
    void alertText_data()
    {
        QTest::addColumn<int>("condition");
        QTest::addColumn<double>("y2");
        QTest::addColumn<QString>("text");
        QTest::newRow("above") << 0 << 1.1 << "EUR/USD ABOVE 1.1 : range";
        QTest::newRow("below") << 1 << 1.1 << "EUR/USD BELOW 1.1 : range";
        QTest::newRow("inside") << 2 << 1.1 << "EUR/USD INSIDE 1.1 - 1.2: range";
        QTest::newRow("outside") << 3 << 1.1 << "EUR/USD OUTSIDE 1.1 - 1.2 : range";
        // Levels are written with six significant digits, so 1234567 becomes 1.23457e+06.
        QTest::newRow("six digits") << 0 << 1234567.0 << "EUR/USD ABOVE 1.23457e+06 : range";
        // A condition outside 0 to 3 gives an empty text rather than a half-filled sentence.
        QTest::newRow("unknown") << 4 << 1.1 << "";
    }

    void alertText()
    {
        QFETCH(int, condition);
        QFETCH(double, y2);
        QFETCH(QString, text);
        PriceAlertEvent event;
        // The feed is Other, yet no expected text names it: the message shows the symbol alone.
        event.chartSymbol = fx::ChartSymbol(QStringLiteral("EUR/USD"), QStringLiteral("Other"));
        event.comment = QStringLiteral("range");
        event.y2 = y2;
        event.y3 = 1.2;
        event.condition = condition;
        // The C locale fixes the point as the decimal sign, so the result does not depend on the
        // machine's settings.
        QCOMPARE(priceAlertText(event, QLocale::c()), text);
    }

    // The text read and the text written back are separate columns because they may differ: the
    // broker's feed is implied and never written, any other feed stands before a colon.
    void symbolText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("written");
        QTest::newRow("broker") << "EUR/USD" << "Haverlund" << "EUR/USD" << "EUR/USD";
        QTest::newRow("other feed") << "Other:EUR/USD" << "Other" << "EUR/USD" << "Other:EUR/USD";
        QTest::newRow("broker named") << "Haverlund:EUR/USD" << "Haverlund" << "EUR/USD" << "EUR/USD";
        // Only the first two parts are used. The rest is dropped and does not come back when the
        // symbol is written.
        QTest::newRow("three parts") << "Other:EUR/USD:x" << "Other" << "EUR/USD" << "Other:EUR/USD";
        QTest::newRow("empty feed") << ":EUR/USD" << "Haverlund" << "EUR/USD" << "EUR/USD";
        QTest::newRow("nothing") << "" << "Haverlund" << "" << "";
    }

    void symbolText()
    {
        QFETCH(QString, text);
        QFETCH(QString, feed);
        QFETCH(QString, symbol);
        QFETCH(QString, written);
        const fx::ChartSymbol read = PriceAlertFile::symbolFromText(text);
        QCOMPARE(read, fx::ChartSymbol(symbol, feed));
        QCOMPARE(PriceAlertFile::symbolText(read), written);
    }

    // Twelve alerts come back in their order, whatever order the settings list the groups in.
    void fileRoundTripKeepsOrder()
    {
        AlertFixture f;
        QStringList ids;
        {
            auto m = f.model();
            QVERIFY(AlertFixture::load(m.get()));
            // Sorted as text, group 10 comes before group 2. That goes unnoticed with ten alerts
            // or fewer, so twelve are needed to show that groups are put in order by number.
            for (int i = 0; i < 12; ++i) {
                // The index drives each field: sides 3 to 5, conditions 0 to 3, repeats from 0 up,
                // each third alert switched off, and alerts 0, 5 and 10 on the other feed. A
                // mixed-up field or row then shows.
                PriceAlertItem *item = alert(i % 2 ? QStringLiteral("EUR/USD") : QStringLiteral("GBP/USD"),
                                             3 + i % 3, i % 4, 1.0 + i / 100.0, 2.0 + i / 100.0, i, i % 3 != 0,
                                             i % 5 == 0 ? QStringLiteral("Other") : QStringLiteral("Haverlund"));
                // Commas, quotes, equals and semicolon signs have a meaning in an INI file, so the
                // comment comes back whole only if they are escaped.
                item->comment = QStringLiteral("alert %1, with \"quotes\" = and ; signs").arg(i);
                m->addAlarm(item);
                ids << QString::fromLatin1(item->id);
            }
            // Writes at once instead of after the usual delay. The end of the block then destroys
            // the model, so what follows sees only what is on disk.
            QVERIFY(m->saveNow());
        }
        QSettings file(f.path(), QSettings::IniFormat);
        QCOMPARE(file.childGroups().size(), 12);
        // The group name is the row number. Alert 1 is on the broker's feed and has no prefix;
        // alert 10 is even and divisible by five, hence GBP/USD on the other feed.
        QCOMPARE(file.value(QStringLiteral("1/symbol")).toString(), QStringLiteral("EUR/USD"));
        QCOMPARE(file.value(QStringLiteral("10/symbol")).toString(), QStringLiteral("Other:GBP/USD"));

        auto m = f.model();
        QVERIFY(AlertFixture::load(m.get()));
        QCOMPARE(m->rowCount(), 12);
        for (int i = 0; i < 12; ++i) {
            const PriceAlertItem *item = m->alertById(ids.at(i).toLatin1());
            QVERIFY(item);
            QCOMPARE(m->rowOf(item->id), i);
            QCOMPARE(item->chartSymbol.symbol, i % 2 ? QStringLiteral("EUR/USD") : QStringLiteral("GBP/USD"));
            QCOMPARE(item->chartSymbol.dataFeed, i % 5 == 0 ? QStringLiteral("Other") : QStringLiteral("Haverlund"));
            QCOMPARE(int(item->y1), 3 + i % 3);
            QCOMPARE(item->condition, i % 4);
            QCOMPARE(item->y2, 1.0 + i / 100.0);
            QCOMPARE(item->y3, 2.0 + i / 100.0);
            QCOMPARE(item->repeat, i);
            QCOMPARE(item->enabled, i % 3 != 0);
            QCOMPARE(item->comment, QStringLiteral("alert %1, with \"quotes\" = and ; signs").arg(i));
            // Status and last price belong to one run and do not come back: a loaded alert waits
            // and has seen no price.
            QCOMPARE(item->status, int(PriceAlertItem::Waiting));
            QCOMPARE(item->lastValid, 0.0);
        }
    }

    void missingKeysLoadAsSpentAlerts()
    {
        AlertFixture f;
        {
            // QSettings writes at the latest when it is destroyed, so the block ends before the
            // model reads the file.
            QSettings file(f.path(), QSettings::IniFormat);
            // A symbol alone is enough for an alert. Its missing keys read as switched off, repeat
            // 0 and side 0, not as the values a new alert starts with, so an incomplete entry
            // cannot fire by accident.
            file.setValue(QStringLiteral("0/symbol"), QStringLiteral("EUR/USD"));
            file.setValue(QStringLiteral("1/id"), QByteArray("0123456789abcdef0123456789abcdef"));
            file.setValue(QStringLiteral("1/symbol"), QStringLiteral("Other:GBP/USD:extra"));
            file.setValue(QStringLiteral("1/enabled"), true);
            file.setValue(QStringLiteral("1/repeat"), 2);
            file.setValue(QStringLiteral("1/y1"), 3);
            file.setValue(QStringLiteral("1/y2"), 1.5);
        }
        auto m = f.model();
        // Reading inserts alerts just as adding does, one signal each, so the spy has to be in
        // place before the load.
        QSignalSpy inserted(m.get(), &PriceAlertModel::priceAlertInserted);
        QVERIFY(AlertFixture::load(m.get()));
        QCOMPARE(inserted.count(), 2);
        const PriceAlertItem *bare = m->alertById(m->index(0, 0).data(PriceAlertModel::IdRole).value<PriceAlertId>());
        // The group had no id, so the alert got a new one of the usual length; the other group's
        // id is kept as stored.
        QCOMPARE(bare->id.size(), 32);
        QVERIFY(!bare->enabled);
        QCOMPARE(bare->repeat, 0);
        QCOMPARE(int(bare->y1), 0);
        QCOMPARE(cell(*m, 0, PriceAlertModel::SideColumn).toString(), QStringLiteral("Ask"));
        QCOMPARE(bare->chartSymbol, fx::ChartSymbol(QStringLiteral("EUR/USD"), QStringLiteral("Haverlund")));
        const PriceAlertItem *full = m->alertById("0123456789abcdef0123456789abcdef");
        QVERIFY(full);
        QCOMPARE(full->chartSymbol, fx::ChartSymbol(QStringLiteral("GBP/USD"), QStringLiteral("Other")));
        QCOMPARE(full->y2, 1.5);
        QCOMPARE(f.other.subscriptions.value(QStringLiteral("GBP/USD")), 1);
        // Subscribing depends on the symbol only: this alert is switched off and has no repeats
        // left, and still holds its subscription.
        QCOMPARE(f.broker.subscriptions.value(QStringLiteral("EUR/USD")), 1);
        QSignalSpy triggered(m.get(), &PriceAlertModel::priceAlertTriggered);
        f.price(QStringLiteral("EUR/USD"), 9, 9);
        QCOMPARE(triggered.count(), 0);
    }

    // A change is on disk about a second later, without the model going away: a killed
    // program keeps it.
    void changesAreWrittenSoonWithoutShutDown()
    {
        AlertFixture f;
        // Held by a bare pointer so that nothing ends its life before the file is read by someone
        // else. It has to be deleted by hand before the fixture goes.
        auto *first = new PriceAlertModel(&f.mediator, f.path());
        QVERIFY(AlertFixture::load(first));
        QSignalSpy saved(first, &PriceAlertModel::saved);
        PriceAlertItem *item = alert(QStringLiteral("EUR/USD"), 3, 0, 1.2345, 1.2345);
        first->addAlarm(item);
        // Five changes in a row lead to one write: a change starts a delay that the following ones
        // share, which the count of 1 below checks.
        for (int i = 0; i < 4; ++i)
            first->addAlarm(alert(QStringLiteral("GBP/USD"), 3, 0, 1, 1));
        QVERIFY(first->hasUnsavedChanges());
        // wait() only sees signals that come after it is called. The count is asked first, so a
        // save that has already happened does not cost a timeout.
        QVERIFY(saved.count() || saved.wait(5000));
        QCOMPARE(saved.count(), 1);
        QVERIFY(!first->hasUnsavedChanges());

        // Read by another model while the first is still alive (never destroyed, never flushed).
        auto second = f.model();
        QVERIFY(AlertFixture::load(second.get()));
        QCOMPARE(second->rowCount(), 5);
        QCOMPARE(second->alertById(item->id)->y2, 1.2345);

        // A fired alert's repeat is stored as well.
        f.price(QStringLiteral("EUR/USD"), 1.3, 1.3);
        QCOMPARE(item->repeat, 0);
        QVERIFY(saved.count() > 1 || saved.wait(5000));
        QSettings file(f.path(), QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("0/repeat")).toInt(), 0);
        // Both models use the fixture's mediator, so both are ended here, before it goes.
        second.reset();
        delete first;
    }

    // Alerts added before the file was read are written together with the stored ones.
    void earlyAlertsDoNotReplaceTheFile()
    {
        AlertFixture f;
        {
            auto m = f.model();
            QVERIFY(AlertFixture::load(m.get()));
            // There is no saveNow() here, and the block ends long before the delay is over. The
            // two alerts reach the file because a loaded model writes its unsaved changes when it
            // is destroyed.
            m->addAlarm(alert(QStringLiteral("EUR/USD"), 3, 0, 1.1, 1.1));
            m->addAlarm(alert(QStringLiteral("EUR/USD"), 3, 0, 1.2, 1.2));
        }
        {
            auto m = f.model();
            m->addAlarm(alert(QStringLiteral("USD/JPY"), 3, 0, 150, 150));
            // Saving is refused until the file has been read: a write at this point would put one
            // alert in place of the two stored ones.
            QVERIFY(!m->saveNow());
            QVERIFY(AlertFixture::load(m.get()));
            // One alert added early and two stored ones are merged, and only now is writing
            // allowed.
            QCOMPARE(m->rowCount(), 3);
            QVERIFY(m->saveNow());
        }
        {
            // Destroyed before the file was read: the file stays as it was.
            auto m = f.model();
            QVERIFY(!m->isLoaded());
        }
        auto m = f.model();
        QVERIFY(AlertFixture::load(m.get()));
        QCOMPARE(m->rowCount(), 3);
        // The early alert comes before the stored ones, also after another save and load.
        QCOMPARE(cell(*m, 0, PriceAlertModel::SymbolColumn).toString(), QStringLiteral("USD/JPY"));
    }

    // A file that is no alert file is not read as alerts nor written over: it is kept aside,
    // byte for byte, the user is told, and this run's alerts are saved and read back as usual.
    void unreadableFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The generator has a fixed seed, so the row tests the same 4096 bytes in each run and a
        // failure can be repeated.
        QByteArray random(4096, '\0');
        // Bytes that Qt parses without a format error, into groups that are no alerts.
        QRandomGenerator generator(978);
        for (char &byte : random)
            byte = char(generator.bounded(256));
        // The bytes contain zeros, so the length comes from the array and not from a search for
        // the end of a string. One is taken off for the zero the compiler adds.
        const char cut[] = "[abc\n\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe=\x01\n";
        QTest::newRow("cut group name, then binary") << QByteArray(cut, sizeof cut - 1);
        QTest::newRow("random bytes") << random;
        // A missing symbol condemns the file, although other missing keys do not. Nor is a value
        // that cannot be read replaced by a default, as the rows below show.
        QTest::newRow("group without a symbol") << QByteArray("[0]\nenabled=true\nrepeat=1\ny2=1.2\n");
        QTest::newRow("level that is no number")
            << QByteArray("[0]\nsymbol=EUR/USD\nenabled=true\nrepeat=1\ny2=1.2.3\n");
        QTest::newRow("repeat that is no number") << QByteArray("[0]\nsymbol=EUR/USD\nenabled=true\nrepeat=x\n");
        QTest::newRow("enabled that is no truth value")
            << QByteArray("[0]\nsymbol=EUR/USD\nenabled=maybe\nrepeat=1\n");
        // The group by itself would load, as missingKeysLoadAsSpentAlerts() shows. The one key
        // before it is enough to have the whole file refused.
        QTest::newRow("keys outside any alert") << QByteArray("junk=1\n[0]\nsymbol=EUR/USD\n");
    }
    void unreadableFileIsKeptAside()
    {
        QFETCH(QByteArray, bytes);
        AlertFixture f;
        writeBytes(f.path(), bytes);
        PriceAlertId added;
        {
            auto m = f.model();
            // The notice is sent during the load, so a spy created after it would miss it.
            QSignalSpy keptAside(m.get(), &PriceAlertModel::fileKeptAside);
            QVERIFY(AlertFixture::load(m.get()));
            QCOMPARE(m->rowCount(), 0);
            QCOMPARE(keptAside.count(), 1);
            // The name ends in date and time, eight and six digits, so files set aside at
            // different times do not replace each other.
            const QStringList aside = QDir(f.dir.path()).entryList({QStringLiteral("alarms.ini.unreadable-*")});
            QCOMPARE(aside.size(), 1);
            QVERIFY(QRegularExpression(QStringLiteral("^alarms\\.ini\\.unreadable-\\d{8}-\\d{6}$"))
                        .match(aside.first())
                        .hasMatch());
            QCOMPARE(bytesOf(f.dir.filePath(aside.first())), bytes);
            const QString notice = keptAside.first().first().toString();
            QVERIFY2(notice.contains(QStringLiteral("alarms.ini")) && notice.contains(aside.first()),
                     qPrintable(notice));

            // An alert added after start is written soon, without waiting for the end.
            PriceAlertItem *item = alert(QStringLiteral("EUR/USD"), 3, 0, 1.25, 1.25);
            // The id is kept in a variable outside the block, because the item is destroyed with
            // its model.
            added = item->id;
            QSignalSpy saved(m.get(), &PriceAlertModel::saved);
            m->addAlarm(item);
            QVERIFY(saved.wait(5000));
        }
        auto m = f.model();
        QSignalSpy keptAside(m.get(), &PriceAlertModel::fileKeptAside);
        QVERIFY(AlertFixture::load(m.get()));
        QCOMPARE(keptAside.count(), 0);
        QCOMPARE(m->rowCount(), 1);
        QVERIFY(m->alertById(added));
        QCOMPARE(m->alertById(added)->y2, 1.25);
        // Still one file, with the same bytes: the second run read the new file without trouble
        // and left the old one alone.
        const QStringList aside = QDir(f.dir.path()).entryList({QStringLiteral("alarms.ini.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(bytesOf(f.dir.filePath(aside.first())), bytes);
    }

    // The file is named to the read guard for its whole read: the guard's token is taken
    // before any alert is in the list (also one the file sets aside) and let go after the last,
    // once per read; without a file nothing is named.
    void theReadIsGuardedFromItsStartToItsEnd_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rows");
        QTest::newRow("two alerts") << QByteArray("[0]\nsymbol=EUR/USD\nenabled=true\nrepeat=1\ny2=1.2\n"
                                                  "[1]\nsymbol=GBP/USD\nenabled=true\nrepeat=1\ny2=1.3\n")
                                    << 2;
        QTest::newRow("unreadable") << QByteArray("[0]\nenabled=true\nrepeat=1\n") << 0;
        // Empty bytes stand for a model without a path, not for an empty file on disk.
        QTest::newRow("no file") << QByteArray() << 0;
    }

    void theReadIsGuardedFromItsStartToItsEnd()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, rows);
        AlertFixture f;
        const bool withFile = !bytes.isEmpty();
        if (withFile)
            writeBytes(f.path(), bytes);
        auto m = f.model(withFile);
        QStringList named;
        QList<int> rowsAtStart;
        QList<int> rowsAtEnd;
        QList<bool> fileThereAtStart;
        PriceAlertModel *model = m.get();
        // The token holds no object, only a deleter that runs when its last copy is let go. The
        // row count noted there is thus the one at the moment the model ends the read.
        m->setReadGuard([&](const QString &path) -> std::shared_ptr<void> {
            named << path;
            rowsAtStart << model->rowCount();
            fileThereAtStart << QFileInfo::exists(path);
            return std::shared_ptr<void>(nullptr, [&, model](void *) { rowsAtEnd << model->rowCount(); });
        });
        QVERIFY(AlertFixture::load(m.get()));
        QCOMPARE(m->rowCount(), rows);
        if (!withFile) {
            QCOMPARE(named, QStringList());
            return;
        }
        // Each list has exactly one entry, so the guard was asked once and its token released
        // once. The file still existed at the start, so naming comes before an unreadable file is
        // moved away.
        QCOMPARE(named, QStringList(f.path()));
        QCOMPARE(rowsAtStart, QList<int>{0});
        QCOMPARE(fileThereAtStart, QList<bool>{true});
        // For the two-alert file this is 2: releasing the token earlier would give 0 or 1.
        QCOMPARE(rowsAtEnd, QList<int>{rows});
    }

    // An unreadable file that cannot be moved aside stays as it is: the user is told that this
    // run's alerts are not saved, and no write is tried, however many alerts are added.
    void unreadableFileThatCannotBeMovedAside_data()
    {
        QTest::addColumn<QString>("block");
        // Every user: the kept-aside name is longer than a file name may be.
        QTest::newRow("kept-aside name too long") << "long name";
        // A user the permissions stop (root is not stopped, and this row is skipped then).
        QTest::newRow("folder read-only") << "read-only folder";
    }
    void unreadableFileThatCannotBeMovedAside()
    {
        QFETCH(QString, block);
        AlertFixture f;
        // A folder of its own can be made read-only while the scratch folder around it stays
        // writable, and it holds nothing but the alert file.
        const QString folder = f.dir.filePath(QStringLiteral("user"));
        QVERIFY(QDir().mkpath(folder));
        // 240 characters: with ".unreadable-<date>-<time>" beyond the 255 a file name may have.
        const QString name = block == QLatin1String("long name")
                                 ? QStringLiteral("alarms-") + QString(229, QLatin1Char('x')) + QStringLiteral(".ini")
                                 : QStringLiteral("alarms.ini");
        const QString path = folder + QLatin1Char('/') + name;
        const QByteArray bytes("[0]\nenabled=true\nrepeat=1\ny2=1.2\n");
        writeBytes(path, bytes);
        // Gives the owner write permission back so that the scratch folder can be removed. It is
        // declared after the fixture and so runs before it, also when a failed check or a skip
        // leaves the test early.
        const auto writable = qScopeGuard([folder] {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        if (block == QLatin1String("read-only folder")) {
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser
                                                      | QFile::ExeUser));
            // Whether permissions stop this user is tried out, not guessed from the user's name or
            // the platform.
            QFile probe(folder + QStringLiteral("/probe"));
            if (probe.open(QIODevice::WriteOnly)) {
                probe.close();
                probe.remove();
                QSKIP("this user writes into read-only folders");
            }
        } else {
            // The probe's ending is as long as the real one, so it meets the same limit.
            QFile probe(path + QStringLiteral(".unreadable-20240101-000000"));
            if (probe.open(QIODevice::WriteOnly)) {
                probe.close();
                probe.remove();
                QSKIP("this file system takes names of more than 255 characters");
            }
        }
        // Hidden entries are listed too, so that a lock or temporary file left behind would show
        // in the comparison at the end.
        const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(entries, QStringList{name});
        {
            auto m = std::make_unique<PriceAlertModel>(&f.mediator, path);
            QSignalSpy keptAside(m.get(), &PriceAlertModel::fileKeptAside);
            QSignalSpy saved(m.get(), &PriceAlertModel::saved);
            QSignalSpy failed(m.get(), &PriceAlertModel::fileError);
            // The expected warning is kept out of the log, and Qt Test fails the test if it never
            // comes. It must be announced before the load that prints it.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be moved aside")));
            QVERIFY(AlertFixture::load(m.get()));
            QCOMPARE(m->rowCount(), 0);
            QCOMPARE(keptAside.count(), 1);
            const QString notice = keptAside.first().first().toString();
            // The notice opens with the file's name and says which group is wrong and why, so the
            // user can find the place.
            QVERIFY2(notice.startsWith(name + QStringLiteral(" cannot be read (group [0] is no alert: it has no symbol)")),
                     qPrintable(notice));
            QVERIFY2(notice.endsWith(QStringLiteral(
                         "and could not be moved aside; the price alerts of this run are not saved")),
                     qPrintable(notice));

            m->addAlarm(alert(QStringLiteral("EUR/USD"), 3, 0, 1.25, 1.25));
            m->addAlarm(alert(QStringLiteral("GBP/USD"), 3, 1, 1.3, 1.3));
            QCOMPARE(m->rowCount(), 2);
            QVERIFY(m->hasUnsavedChanges());
            // Past the time a change is written in.
            QVERIFY(!saved.wait(1500));
            // An explicit save is refused as well, and the changes stay marked as unsaved, so the
            // model does not claim to have stored them.
            QVERIFY(!m->saveNow());
            QVERIFY(m->hasUnsavedChanges());
            QCOMPARE(saved.count(), 0);
            // No error signal either: the write is never attempted, as opposed to attempted and
            // failed. One notice is enough, however many alerts follow.
            QCOMPARE(failed.count(), 0);
            QCOMPARE(bytesOf(path), bytes);
        }
        // Nor when the model goes.
        QCOMPARE(bytesOf(path), bytes);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
    }

    // A file an editor saved with a byte-order mark first, line ends of CR LF and text beyond
    // ASCII (a comment line and an alert's comment) holds alerts like any other: they load, the
    // file is not set aside, and what is saved reads back.
    void fileWithAByteOrderMarkLoads()
    {
        AlertFixture f;
        const QString comment = QStringLiteral("Zone d'achat \u2014 r\u00e9union \u00e0 9h \u2713");
        // The literal is split after the escaped bytes because a hex escape takes in each hex
        // digit that follows: the d of the next part would otherwise become part of the number.
        const QByteArray bytes = QByteArray("\xef\xbb\xbf; Alertes \xc3\xa9" "dit\xc3\xa9" "es \xe2\x80\x94 prix \xe2\x89\xa5 1,08\r\n"
                                            "[0]\r\n"
                                            "id=0123456789abcdef0123456789abcdef\r\n"
                                            "enabled=true\r\n"
                                            "y1=3\r\n"
                                            "symbol=EUR/USD\r\n"
                                            "condition=1\r\n"
                                            "y2=1.0823\r\n"
                                            "y3=1.0823\r\n"
                                            "repeat=2\r\n"
                                            "comment=")
                                 + comment.toUtf8()
                                 + QByteArray("\r\n"
                                              "\r\n"
                                              "[1]\r\n"
                                              "enabled=false\r\n"
                                              "symbol=Other:USD/JPY\r\n"
                                              "condition=0\r\n"
                                              "y2=151.25\r\n"
                                              "y3=151.25\r\n"
                                              "repeat=1\r\n");
        writeBytes(f.path(), bytes);
        {
            auto m = f.model();
            QSignalSpy keptAside(m.get(), &PriceAlertModel::fileKeptAside);
            QVERIFY(AlertFixture::load(m.get()));
            QCOMPARE(keptAside.count(), 0);
            // The pattern needs something after the full file name, so it finds a file set aside
            // but not the alert file itself.
            QVERIFY(QDir(f.dir.path()).entryList({QStringLiteral("alarms.ini.*")}).isEmpty());
            QCOMPARE(m->rowCount(), 2);
            const PriceAlertItem *first = m->alertById("0123456789abcdef0123456789abcdef");
            QVERIFY(first);
            QCOMPARE(m->rowOf(first->id), 0);
            QVERIFY(first->enabled);
            QCOMPARE(int(first->y1), 3);
            QCOMPARE(first->chartSymbol, fx::ChartSymbol(QStringLiteral("EUR/USD"), QStringLiteral("Haverlund")));
            QCOMPARE(first->condition, 1);
            QCOMPARE(first->y2, 1.0823);
            QCOMPARE(first->repeat, 2);
            QCOMPARE(first->comment, comment);
            // The second group has no id, so this alert got a new one and can only be found by its
            // row.
            const PriceAlertItem *second = m->alertById(m->index(1, 0).data(PriceAlertModel::IdRole).value<PriceAlertId>());
            QCOMPARE(second->chartSymbol, fx::ChartSymbol(QStringLiteral("USD/JPY"), QStringLiteral("Other")));
            QCOMPARE(second->y2, 151.25);
            QVERIFY(!second->enabled);

            // A change is saved, and everything reads back as it was.
            m->addAlarm(alert(QStringLiteral("GBP/USD"), 4, 0, 1.3, 1.3));
            QVERIFY(m->saveNow());
        }
        auto m = f.model();
        QSignalSpy keptAside(m.get(), &PriceAlertModel::fileKeptAside);
        QVERIFY(AlertFixture::load(m.get()));
        QCOMPARE(keptAside.count(), 0);
        QCOMPARE(m->rowCount(), 3);
        const PriceAlertItem *first = m->alertById("0123456789abcdef0123456789abcdef");
        QVERIFY(first);
        QCOMPARE(first->comment, comment);
        QCOMPARE(first->y2, 1.0823);
        QCOMPARE(first->repeat, 2);
        // The column shows the symbol without its feed: this alert is on Other, which is not part
        // of the text.
        QCOMPARE(cell(*m, 1, PriceAlertModel::SymbolColumn).toString(), QStringLiteral("USD/JPY"));
        QCOMPARE(cell(*m, 2, PriceAlertModel::SymbolColumn).toString(), QStringLiteral("GBP/USD"));
        QVERIFY(QDir(f.dir.path()).entryList({QStringLiteral("alarms.ini.*")}).isEmpty());
    }

    // The file as the program writes it is read without question, an alert still without a
    // symbol (a new one from addAlarm()) among them.
    void writtenFileIsNeverKeptAside()
    {
        AlertFixture f;
        {
            auto m = f.model();
            QVERIFY(AlertFixture::load(m.get()));
            // The new alert's symbol is empty, which must stay different from a group with no
            // symbol at all: the first is read back, the second has the file set aside.
            m->addAlarm();
            PriceAlertItem *item = alert(QStringLiteral("EUR/USD"), 5, 3, 1.1, 1.3, 4, false, QStringLiteral("Other"));
            // Written as it stands, the line break would end the entry and the text after it would
            // look like the start of a group, so this checks the escaping at its worst.
            item->comment = QStringLiteral("a, b; \"c\" = d\n[0]");
            m->addAlarm(item);
            QVERIFY(m->saveNow());
        }
        auto m = f.model();
        QSignalSpy keptAside(m.get(), &PriceAlertModel::fileKeptAside);
        QVERIFY(AlertFixture::load(m.get()));
        QCOMPARE(keptAside.count(), 0);
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(cell(*m, 0, PriceAlertModel::SymbolColumn).toString(), QString());
        QCOMPARE(cell(*m, 1, PriceAlertModel::CommentColumn).toString(), QStringLiteral("a, b; \"c\" = d\n[0]"));
        QVERIFY(QDir(f.dir.path()).entryList({QStringLiteral("alarms.ini.*")}).isEmpty());
    }

    void missingFileGivesNoAlerts()
    {
        AlertFixture f;
        auto m = f.model();
        QVERIFY(AlertFixture::load(m.get()));
        QCOMPARE(m->rowCount(), 0);
        // With nothing to store, saving succeeds and creates no file. A first start without alerts
        // leaves the folder empty.
        QVERIFY(m->saveNow());
        QVERIFY(!QFile::exists(f.path()));
    }
};

VANTOREL_TEST_CLASS(tst_PriceAlertModel)
#include "tst_PriceAlertModel.moc"

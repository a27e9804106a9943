/*
 * Checks how the simulated broker keeps its accounts in a JSON file and takes them up again. A
 * broker is given a path with keepAccountsIn, trades are run through it, and the file is then read
 * back by AccountStore or by a second broker. The two brokers share nothing but the path and,
 * where prices matter, the clock's moment. A file that can't be used is renamed and replaced by a
 * fresh account, and a reset has to wait for the logout. AccountStore is also tried on its own,
 * with a write that is cut short and with values that are hard to keep.
 */
#include "common/FileBytes.h"
#include "common/FileSizeLimit.h"
#include "common/TestMain.h"
#include "SimFixture.h"

#include "platform/simbroker/AccountStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>

using namespace simbroker;
using simtest::Broker;
using simtest::marketOrder;

namespace {

// Everything the tables show of the kept rows, field by field, in one text.
QByteArray tablesOf(SimBroker &broker)
{
    // The book's counters and dayRealised aren't copied, so two brokers compare equal by their
    // rows, whatever their counters say.
    SimBook book;
    book.accounts = broker.accounts();
    book.orders = broker.orders();
    book.trades = broker.trades();
    book.closedTrades = broker.closedTrades();
    book.messages = broker.messages();
    return AccountStore::toJson(book);
}

// The part of the name after the dash is left open, as the tests don't depend on how it is chosen.
QStringList asideFiles(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("accounts.json.unreadable-*")}, QDir::Files);
}

// A file that can't be opened reads as empty. That suits polling: until the broker has written the
// file, a search in it simply finds nothing.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The folder must exist already. The file is closed when f goes out of scope, so the bytes are on
// disk before a broker is pointed at the path.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // In a helper, QVERIFY returns from the helper alone; the calling test goes on, though it is
    // marked as failed.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Trades of all kinds on A1: an open buy with stop and limit, a closed sell, a part-closed
// buy and a waiting entry order.
void trade(Broker &b)
{
    b.loginDemo();
    SimRequest buy = marketOrder("B", 10000);
    // For a buy the stop lies below the price and the limit above it, hence the offsets of -20 and
    // +30.
    buy.setString(KeyPegTypeStop, "M").setDouble(KeyPegOffsetStop, -20).setString(KeyPegTypeLimit, "O")
        .setDouble(KeyPegOffsetLimit, 30);
    QVERIFY(b.run(buy).ok);
    QVERIFY(b.run(marketOrder("S", 20000)).ok);
    // Two seconds of ticks give the price time to move before the close. accountSurvivesRestart
    // relies on the close changing the balance.
    b.advance(2000);
    // The sell alone is touched, and 5000 of its 20000 are closed. So 15000 stay open, and the
    // tables hold two open trades beside a closed one.
    for (const TradeState &t : b->trades()) {
        if (t.buySell != "S")
            continue;
        SimRequest close;
        close.requestId = "R2";
        // A sell is closed by the opposite side, so this request buys.
        close.setString(KeyCommand, "CreateOrder").setString(KeyOrderType, "CM").setString(KeyAccountId, "A1")
            .setString(KeyOfferId, "1").setString(KeyTradeId, t.tradeId).setInt(KeyAmount, 5000)
            .setString(KeyBuySell, "B");
        QVERIFY(b.run(close).ok);
    }
    // The entry buys 0.0100 below the bid, far enough to keep waiting while the tests run.
    // Rounding to five decimals removes the noise of the subtraction: a bid of 1.08342 gives a
    // rate of 1.07342.
    double bid = 0, ask = 0;
    b->quote("EUR/USD", &bid, &ask);
    SimRequest entry;
    entry.requestId = "R3";
    entry.setString(KeyCommand, "CreateOrder").setString(KeyOrderType, "LE").setString(KeyAccountId, "A1")
        .setString(KeyOfferId, "1").setString(KeyBuySell, "B").setDouble(KeyRate, std::round((bid - 0.0100) * 1e5) / 1e5)
        .setInt(KeyAmount, 3000).setString(KeyTimeInForce, "GTC");
    QVERIFY(b.run(entry).ok);
    // Callers get the broker back logged out, so a test that wants to trade on has to log in
    // again.
    b->logout();
}

} // namespace

// Each test that touches the disk works in a QTemporaryDir of its own, so no test finds the
// accounts of another.
class tst_SimAccountStore : public QObject
{
    Q_OBJECT

private slots:
    // The disk fills while the accounts are kept: the file is as it was, with no file beside it.
    void accountsCutShortLeaveTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("accounts.json"));
        // This broker is here for its account rows; it is given no path and so writes nothing
        // itself.
        Broker b;
        SimBook book;
        book.accounts = b->accounts();
        QString error;
        // The old file is that of an empty book. The second write carries account rows, which
        // makes it longer by more than the 8 bytes the limit allows.
        QVERIFY2(AccountStore::write(path, SimBook(), &error), qPrintable(error));
        const QByteArray before = bytesOf(path);
        // Starts as true so that the check below can pass just because the write reported a
        // failure.
        bool written = true;
        {
            // The limit object lives in this block alone, and is gone before the file is read back
            // and compared.
            vantorel::test::FileSizeLimit limit(before.size() + 8);
            QVERIFY(limit.isActive());
            written = AccountStore::write(path, book, &error);
        }
        QVERIFY(!written);
        QVERIFY(!error.isEmpty());
        QCOMPARE(bytesOf(path), before);
        // Hidden files are listed too, so a temporary file left behind by the failed write would
        // show up here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("accounts.json")});
    }

    void accountSurvivesRestart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("accounts.json"));
        // These two outlive the first broker: the text of its tables and the moment at which it
        // stopped.
        QByteArray before;
        qint64 nowMs = 0;
        {
            Broker b;
            // An empty answer means there is nothing to tell the user. A file that doesn't exist
            // yet is such a case, unlike an empty one.
            QCOMPARE(b->keepAccountsIn(path), QString());
            trade(b);
            // A failed QVERIFY inside trade() leaves that helper only, so the test has to stop
            // here by itself.
            if (QTest::currentTestFailed())
                return;
            // These checks make sure there is something to lose: without closed trades and a
            // changed balance, the comparison after the restart would prove little.
            QVERIFY(!b->closedTrades().isEmpty());
            QCOMPARE(b->trades().size(), 2);
            QVERIFY(b->accounts().first().balance != 50000);
            before = tablesOf(*b.broker);
            nowMs = b.clock.nowMs();
        } // the broker writes what is left as it goes
        QVERIFY(QFile::exists(path));

        // A new broker at the same moment shows the same prices, so every column agrees.
        Broker again(nowMs);
        QCOMPARE(again->keepAccountsIn(path), QString());
        QCOMPARE(tablesOf(*again.broker), before);

        // New ids go on from the kept ones.
        QSet<QByteArray> kept;
        // Order and trade ids go into one set, so a new id may not repeat a kept one of either
        // kind.
        for (const OrderState &o : again->orders())
            kept << o.orderId << o.tradeId;
        for (const ClosedTradeState &t : again->closedTrades())
            kept << t.tradeId << t.openOrderId << t.closeOrderId;
        for (const TradeState &t : again->trades())
            kept << t.tradeId << t.openOrderId;
        again.loginDemo();
        const RequestResult r = again.run(marketOrder("B", 1000));
        QVERIFY(r.ok);
        QVERIFY(!kept.contains(r.orderId));
        for (const TradeState &t : again->trades())
            if (t.openOrderId == r.orderId)
                QVERIFY(!kept.contains(t.tradeId));
    }

    void changesReachTheFileWithoutAFlush()
    {
        QTemporaryDir dir;
        // The folder "sub" doesn't exist yet, so the broker has to create it before it can write.
        const QString path = dir.filePath(QStringLiteral("sub/accounts.json"));
        Broker b;
        b->keepAccountsIn(path);
        b.loginDemo();
        const RequestResult r = b.run(marketOrder("B", 1000));
        QVERIFY(r.ok);
        // Written by the broker's own thread, shortly after the change.
        QTRY_VERIFY_WITH_TIMEOUT(readAll(path).contains("\"" + r.orderId + "\""), 5000);
        SimBook book;
        QString error;
        // Reading through AccountStore shows that the file is complete and valid, not just that
        // the id has appeared in it.
        QCOMPARE(AccountStore::read(path, b->config(), &book, &error), AccountStore::Read);
        QCOMPARE(book.trades.size(), 1);
    }

    void withoutAFolderNothingIsKept()
    {
        QTemporaryDir dir;
        // The working folder becomes an empty one, so a file written to a relative path by mistake
        // would be seen.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // The destructor restores the working folder even when a QVERIFY returns early. As it is
        // declared after dir it runs first, so the process has left the folder before it is
        // removed.
        struct Restore { QString path; ~Restore() { QDir::setCurrent(path); } } restore{previous};
        {
            Broker b;
            b.loginDemo();
            QVERIFY(b.run(marketOrder("B", 1000)).ok);
            // With no path set, a flush has nothing to do and counts as a success.
            QVERIFY(b->flushAccounts());
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        Broker fresh;
        QVERIFY(fresh->trades().isEmpty());
    }

    void unusableFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not JSON") << QByteArray("{\"version\": 1, \"orders\": [") << "not valid JSON";
        // An empty file is treated as damaged and put aside, while a missing file is a normal
        // first start.
        QTest::newRow("empty") << QByteArray() << "not valid JSON";
        QTest::newRow("newer version") << QByteArray("{\"version\": 2}") << "version 2 is not supported";
        QTest::newRow("no version") << QByteArray("{\"orders\": []}") << "version: missing";
        QTest::newRow("wrong type")
            << QByteArray("{\"version\": 1, \"accounts\": [{\"accountId\": \"A1\", \"balance\": \"lots\"}]}")
            << "accounts[0].balance: expected a number";
        // The JSON is well formed here, but it names an account that the configuration lacks. The
        // whole file is refused rather than the single row.
        QTest::newRow("unknown account")
            << QByteArray("{\"version\": 1, \"closedTrades\": [], \"trades\": [{\"tradeId\": \"5\", \"accountId\": "
                          "\"ZZ\", \"offerId\": \"1\"}]}")
            << "the account ZZ is not in the broker configuration";
        QTest::newRow("unknown offer")
            << QByteArray("{\"version\": 1, \"orders\": [{\"orderId\": \"5\", \"accountId\": \"A1\", \"offerId\": "
                          "\"99\"}]}")
            << "the offer 99 is not in the broker configuration";
        QTest::newRow("twice the same id")
            << QByteArray("{\"version\": 1, \"messages\": [{\"msgId\": \"7\"}, {\"msgId\": \"7\"}]}")
            << "the id 7 appears twice";
    }

    void unusableFileIsKeptAside()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("accounts.json"));
        writeFile(path, contents);

        Broker b;
        // This has to come before the call that warns. It also demands the warning: the test fails
        // if the message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be read")));
        const QString notice = b->keepAccountsIn(path);
        QVERIFY2(notice.contains(reason), qPrintable(notice));
        QVERIFY2(notice.contains(QLatin1String("kept as")), qPrintable(notice));

        // The bad file is renamed, not lost.
        const QStringList aside = asideFiles(dir.path());
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(dir.filePath(aside.first())), contents);
        QVERIFY(notice.contains(aside.first()));

        // A fresh account, and a message row that tells the user.
        QCOMPARE(b->accounts().first().balance, 50000.0);
        QVERIFY(b->trades().isEmpty() && b->closedTrades().isEmpty() && b->orders().isEmpty());
        QCOMPARE(b->messages().size(), 1);
        QCOMPARE(QString::fromLatin1(b->messages().first().text), notice);

        // The fresh account is kept from now on.
        QVERIFY(b->flushAccounts());
        // The path is in use again after the rename. The message row is in the new file, so the
        // notice is still there after another restart.
        SimBook book;
        QString error;
        QCOMPARE(AccountStore::read(path, b->config(), &book, &error), AccountStore::Read);
        QCOMPARE(book.messages.size(), 1);
    }

    void resetStartsAfresh()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("accounts.json"));
        Broker b;
        b->keepAccountsIn(path);
        trade(b);
        if (QTest::currentTestFailed())
            return;
        // Read before the reset, which empties the orders table.
        qint64 highestOrder = 0;
        for (const OrderState &o : b->orders())
            highestOrder = std::max(highestOrder, o.orderId.toLongLong());

        b.loginDemo();
        QString error;
        // While logged in the reset is refused, and a refusal must leave the tables as they are.
        QVERIFY(!b->resetAccounts(&error));
        QVERIFY(error.contains(QLatin1String("Log out")));
        QVERIFY(!b->trades().isEmpty());

        b->logout();
        QVERIFY2(b->resetAccounts(&error), qPrintable(error));
        QVERIFY(b->trades().isEmpty() && b->orders().isEmpty() && b->closedTrades().isEmpty());
        QVERIFY(b->messages().isEmpty());
        QCOMPARE(b->accounts().first().balance, 50000.0);
        QVERIFY(b->flushAccounts());

        // The file has no rows left to derive ids from, so the next order id can stay above the
        // old ones only if the counter itself was kept.
        Broker again(b.clock.nowMs());
        QCOMPARE(again->keepAccountsIn(path), QString());
        QVERIFY(again->trades().isEmpty() && again->closedTrades().isEmpty());
        QCOMPARE(again->accounts().first().balance, 50000.0);
        // Ids are not given again after a reset.
        again.loginDemo();
        const RequestResult r = again.run(marketOrder("B", 1000));
        QVERIFY(r.ok);
        QVERIFY(r.orderId.toLongLong() > highestOrder);
    }

    void valuesRoundTripExactly()
    {
        SimBook book;
        AccountState a;
        a.accountId = "A1";
        a.balance = 50123.37;
        book.accounts << a;
        MessageState m;
        m.msgId = "30000001";
        // The length is given as 8 bytes: three letters, two bytes for the accented one, a space,
        // a control character and 0xff. The last is not valid UTF-8, so the text has to be kept as
        // bytes.
        m.text = QByteArray("caf\xc3\xa9 \x01\xff", 8);
        book.messages << m;
        OrderState o;
        o.orderId = "10000005";
        o.accountId = "A1";
        o.offerId = "1";
        o.rate = 1.08123;
        o.trailRate = 0.1 + 0.2;
        book.orders << o;
        book.dayRealised.insert("A1", -12.34);
        SimBook back;
        QString error;
        // The configuration is needed because reading checks each row against it; A1 and offer 1
        // must exist there.
        QVERIFY2(AccountStore::fromJson(AccountStore::toJson(book), QStringLiteral("t"), simtest::smallConfig(), &back,
                                        &error),
                 qPrintable(error));
        QCOMPARE(back.accounts.first().balance, 50123.37);
        QCOMPARE(back.messages.first().text, m.text);
        QCOMPARE(back.orders.first().trailRate, 0.1 + 0.2);
        QCOMPARE(back.dayRealised.value("A1"), -12.34);
        // Counters never fall behind kept ids.
        QVERIFY(back.orderCounter >= 10000005);
        QVERIFY(back.messageCounter >= 30000001);
    }
};

VANTOREL_TEST_CLASS(tst_SimAccountStore)
#include "tst_SimAccountStore.moc"

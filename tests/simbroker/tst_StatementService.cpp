// The broker's statement listener: the report address leads to the statement of the account's
// real books, and to nothing else.

#include "common/TestMain.h"
#include "SimFixture.h"

#include "platform/simbroker/LocalHttpListener.h"
#include "platform/simbroker/StatementService.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace simbroker;
using simtest::Broker;
using simtest::marketOrder;

namespace {

// Longest single wait in milliseconds, not a fixed delay. In exchange it applies to the connect
// and again to each read, so a slow answer can take longer in total.
constexpr int kWait = 5000;

// The parts of a reply that the tests compare. A status of 0 means no HTTP status arrived, as
// after a refused connection, so it fails against 200 and 403 alike.
struct Answer
{
    int status = 0;
    QByteArray contentType;
    QByteArray disposition;
    QByteArray body;
};

// Sends one request and waits in an event loop, so the call looks synchronous to the tests. If
// kWait runs out first, the answer holds whatever has arrived by then.
Answer get(const QUrl &url, const QByteArray &verb = "GET")
{
    QNetworkAccessManager manager;
    // Keeps a proxy set on the machine from taking the request to the loopback address.
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply *reply = manager.sendCustomRequest(QNetworkRequest(url), verb);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // The spy only sees signals emitted after it is attached, so a reply that had already finished
    // would cost the full wait.
    if (!reply->isFinished())
        finished.wait(kWait);
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    a.disposition = reply->rawHeader("Content-Disposition");
    a.body = reply->readAll();
    delete reply;
    return a;
}

// Sends raw bytes and returns everything the listener answers before it closes.
QByteArray exchange(quint16 port, const QByteArray &request)
{
    // The blocking calls below do not run this thread's event loop, so the listener has to be
    // served from another thread to answer them. A failed connect gives an empty answer.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(kWait))
        return QByteArray();
    socket.write(request);
    QByteArray answer;
    // waitForReadyRead returns false on a close as well as on a timeout, and either ends the loop.
    // The read after it picks up bytes that came in together with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(kWait))
        answer += socket.readAll();
    answer += socket.readAll();
    return answer;
}

QUrl withItem(QUrl url, const QString &key, const QString &value)
{
    // Takes out the items under the key and appends the new one at the end, so key=old&x=1 becomes
    // x=1&key=new. The url is a copy, and the caller's address stays as it was.
    QUrlQuery q(url);
    q.removeAllQueryItems(key);
    // A null value just removes the item; an empty but non-null one would still add the key.
    if (!value.isNull())
        q.addQueryItem(key, value);
    url.setQuery(q);
    return url;
}

// A buy of 10,000 EUR/USD closed an hour later, a sale left open.
void trade(Broker &b)
{
    b.loginDemo();
    RequestResult opened = b.run(marketOrder("B", 10000));
    QVERIFY2(opened.ok, qPrintable(opened.error));
    b.advance(3600 * 1000);
    const TradeState t = b->trades().first();
    // The close names the trade by its id, takes the side opposite to the opening B and covers the
    // full 10000.
    SimRequest close;
    close.requestId = "R2";
    close.setString(KeyCommand, "CreateOrder").setString(KeyOrderType, "CM").setString(KeyAccountId, "A1")
        .setString(KeyOfferId, "1").setString(KeyTradeId, t.tradeId).setInt(KeyAmount, 10000)
        .setString(KeyBuySell, "S");
    QVERIFY(b.run(close).ok);
    // This sale on offer 2 stays open, and the statement lists it with quantity -2000.
    QVERIFY(b.run(marketOrder("S", 2000, "A1", "2")).ok);
}

const double kFrom = 45658;   // 2025-01-01
// 45800 - 45658 = 142 days after kFrom, which is 2025-05-23.
const double kTo = 45800;

} // namespace

// Tests that need a broker build their own and ask it for a report address, so trades and ports do
// not carry over from one test or data row to the next.
class tst_StatementService : public QObject
{
    Q_OBJECT

private slots:
    void theReportAddressServesTheAccountsBooks()
    {
        Broker b;
        trade(b);
        const QUrl url = QUrl::fromEncoded(
            b->reportUrl("A1", kFrom, kTo, "xml", "REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT", "enu"));
        QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(url.path(), QStringLiteral("/report"));
        // QUrl gives -1 when an address names no port, so this proves that the listener's port is
        // written into it.
        QVERIFY(url.port() > 0);
        const Answer a = get(url);
        QCOMPARE(a.status, 200);
        QVERIFY(a.contentType.startsWith("text/xml"));
        // Without this header a browser shows the XML in place instead of saving it as a file.
        QVERIFY(a.disposition.isEmpty());
        const ClosedTradeState closed = b->closedTrades().first();
        QVERIFY(a.body.contains("<cell name=\"ticket_id\">" + closed.tradeId + "</cell>"));
        QVERIFY(a.body.contains("<table name=\"open_floating_positions\">"));
        QVERIFY(a.body.contains("<cell name=\"quantity\">-2000</cell>"));
        // The last posting leaves the balance the accounts table shows.
        const QByteArray balance = QByteArray::number(b->accounts().first().balance, 'f', 2);
        QVERIFY2(a.body.contains("<cell name=\"balance\">" + balance + "</cell>"), a.body.constData());
    }

    // A kept account opened by a later run: its statement starts with the funding, before the
    // kept trades, so no posting shows a balance below zero.
    void aKeptAccountIsFundedBeforeItsFirstTrade()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("accounts.json"));
        qint64 later = 0;
        {
            // The inner scope destroys the first broker before the second one opens the same file.
            Broker b;
            b->keepAccountsIn(path);
            trade(b);
            // A failed QVERIFY inside trade returns from trade alone, so the failure has to be
            // looked up here before the second run builds on its trades.
            if (QTest::currentTestFailed())
                return;
            // Read here because the clock goes away with the first broker. The second run starts
            // 86,400,000 ms, one day, later, so the kept trades lie in its past.
            later = b.clock.nowMs() + 24 * 3600 * 1000;
        }
        Broker again(later);
        QCOMPARE(again->keepAccountsIn(path), QString());
        const SimBook book = again->book();
        QCOMPARE(book.closedTrades.size(), 1);
        // Asks the service for its books directly, without a request over the socket, so that the
        // deposits can be compared as values and not as report text.
        StatementService service(*again.broker, later);
        const StatementBooks books = service.books("A1");
        QCOMPARE(books.deposits.size(), 1);
        // The trade's opening time is an OLE day count and the deposit's is in milliseconds, hence
        // the conversion. Equal times pass.
        QVERIFY(books.deposits.first().timeMs <= oleToMs(book.closedTrades.first().openTime));
        QCOMPARE(books.closedTrades.size(), 1);
        QCOMPARE(books.trades.size(), book.trades.size());
        QCOMPARE(books.account.balance, book.accounts.first().balance);
    }

    void everyFormatOfTheDialog_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<bool>("attachment");
        QTest::newRow("xml") << QByteArray("xml") << QByteArray("text/xml") << QByteArray("<?xml") << false;
        QTest::newRow("html") << QByteArray("html") << QByteArray("text/html") << QByteArray("<!DOCTYPE html>") << false;
        // The spreadsheet is expected as XML text, so it starts like the xml row and differs from
        // it in content type and in being a download.
        QTest::newRow("xls") << QByteArray("xls") << QByteArray("application/vnd.ms-excel") << QByteArray("<?xml")
                             << true;
        QTest::newRow("pdf") << QByteArray("pdf") << QByteArray("application/pdf") << QByteArray("%PDF") << true;
    }

    void everyFormatOfTheDialog()
    {
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, start);
        QFETCH(bool, attachment);
        Broker b;
        const QUrl url = QUrl::fromEncoded(
            b->reportUrl("A1", kFrom, kTo, format, "REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT", "enu"));
        const Answer a = get(url);
        QCOMPARE(a.status, 200);
        // A prefix match leaves room for a charset after the type.
        QVERIFY2(a.contentType.startsWith(contentType), a.contentType.constData());
        QVERIFY(a.body.startsWith(start));
        // Compares two booleans, so a row with false also fails if the download header turns up
        // where the report should open in place.
        QCOMPARE(a.disposition.startsWith("attachment; filename=\"statement-A1-"), attachment);
    }

    // Each row changes one item of an address the broker has just given out. In the first two rows
    // the signature stays that of the original address and no longer fits the changed item.
    void anAddressNotGivenOutIsRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");
        QTest::newRow("other account") << "account" << "A2" << 403;
        QTest::newRow("longer period") << "from" << "20000101T000000" << 403;
        // The null string makes withItem drop the signature altogether.
        QTest::newRow("no signature") << "sig" << QString() << 403;
        QTest::newRow("forged signature") << "sig" << QString(64, QLatin1Char('0')) << 403;
        QTest::newRow("extra item is ignored") << "debug" << "1" << 200;
    }

    void anAddressNotGivenOutIsRefused()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, status);
        Broker b;
        const QUrl url = QUrl::fromEncoded(
            b->reportUrl("A1", kFrom, kTo, "xml", "REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT", "enu"));
        const Answer a = get(withItem(url, key, value));
        QCOMPARE(a.status, status);
        // A refusal must not carry any of the report along in its error page.
        if (status != 200)
            QVERIFY(!a.body.contains("<report"));
    }

    // These requests go out as raw bytes because QNetworkAccessManager builds its own well-formed
    // head and could not send the garbage row.
    void malformedOrUnexpectedRequests_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("statusLine");
        QTest::newRow("garbage") << QByteArray("HELLO THERE\r\n\r\n") << QByteArray("HTTP/1.1 400 ");
        QTest::newRow("post") << QByteArray("POST /report HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n")
                              << QByteArray("HTTP/1.1 405 ");
        QTest::newRow("other path") << QByteArray("GET /etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n")
                                    << QByteArray("HTTP/1.1 404 ");
        // One header line of 40,000 bytes has to be refused for its size, with 431 and not the 400
        // of a malformed request.
        QTest::newRow("huge head") << QByteArray("GET /report HTTP/1.1\r\nX: " + QByteArray(40000, 'a') + "\r\n\r\n")
                                   << QByteArray("HTTP/1.1 431 ");
    }

    void malformedOrUnexpectedRequests()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, statusLine);
        Broker b;
        // Just the port of this address is used; each request line brings its own path.
        const QUrl url = QUrl::fromEncoded(
            b->reportUrl("A1", kFrom, kTo, "xml", "REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT", "enu"));
        const QByteArray answer = exchange(quint16(url.port()), request);
        QVERIFY2(answer.startsWith(statusLine), answer.left(200).constData());
        // The listener ends the connection after its answer, and exchange relies on that to return
        // without sitting out kWait.
        QVERIFY(answer.contains("Connection: close\r\n"));
    }

    void headAnswersWithoutABody()
    {
        Broker b;
        const QUrl url = QUrl::fromEncoded(
            b->reportUrl("A1", kFrom, kTo, "xml", "REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT", "enu"));
        // Leaves the encoded path and query, the form a request line takes, with the signature
        // still in it.
        const QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
        const QByteArray answer = exchange(quint16(url.port()), "HEAD " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(answer.startsWith("HTTP/1.1 200 OK\r\n"));
        // Ending on the blank line that closes the head means that no body byte follows.
        QVERIFY(answer.endsWith("\r\n\r\n"));
        QVERIFY(!answer.contains("<report"));
    }

    void aTakenPortGivesAnotherAndTheAddressSaysWhich()
    {
        QTcpServer squatter;
        // Port 0 lets the system choose a free port, which then stays taken until the test ends.
        QVERIFY(squatter.listen(QHostAddress::LocalHost, 0));
        SimConfig config = simtest::smallConfig();
        config.settings.reportUrlBase = QStringLiteral("http://127.0.0.1:%1/statements").arg(squatter.serverPort());
        VirtualClock clock(simtest::wednesdayMs());
        SimBroker broker(config, &clock);
        const QUrl url = QUrl::fromEncoded(broker.reportUrl("A1", kFrom, kTo, "xml", "REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT", "enu"));
        QVERIFY(url.port() > 0);
        // The broker has to move to another port while keeping the configured path, and the last
        // check shows that it really answers there.
        QVERIFY(url.port() != squatter.serverPort());
        QCOMPARE(url.path(), QStringLiteral("/statements"));
        QCOMPARE(get(url).status, 200);
    }

    void aRemoteBaseIsLeftAsConfigured()
    {
        SimConfig config = simtest::smallConfig();
        config.settings.reportUrlBase = QStringLiteral("https://reports.example.com/statement");
        VirtualClock clock(simtest::wednesdayMs());
        SimBroker broker(config, &clock);
        const QUrl url = QUrl::fromEncoded(broker.reportUrl("A1", kFrom, kTo, "xml", "REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT", "enu"));
        QCOMPARE(url.host(), QStringLiteral("reports.example.com"));
        // QUrl does not fill in the default port of https, so -1 means that no local listener's
        // port was added to the remote base.
        QCOMPARE(url.port(), -1);
    }

    void periodDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("endOfDay");
        QTest::addColumn<qint64>("ms");
        const qint64 day = QDateTime(QDate(2025, 3, 12), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        QTest::newRow("day start") << "20250312" << false << day;
        // The end of a day is its last millisecond: 86,400,000 - 1 after midnight, or 23:59:59.999
        // UTC.
        QTest::newRow("day end") << "20250312" << true << day + 86400000 - 1;
        QTest::newRow("time") << "20250312T140502" << false << day + (14 * 3600 + 5 * 60 + 2) * 1000;
        // 14:05:02 is 50,702 seconds into the day. As an end it covers that whole second, hence
        // 50,702,999 ms after midnight.
        QTest::newRow("end second") << "20250312T140502" << true << day + (14 * 3600 + 5 * 60 + 2) * 1000 + 999;
        QTest::newRow("bad month") << "20251312" << false << qint64(-1);
        // The text has to match to its last character; a valid date with something after it gives
        // -1, like an impossible one.
        QTest::newRow("trailing junk") << "20250312T140502Z" << false << qint64(-1);
        QTest::newRow("empty") << "" << false << qint64(-1);
    }

    void periodDates()
    {
        QFETCH(QString, text);
        QFETCH(bool, endOfDay);
        QFETCH(qint64, ms);
        QCOMPARE(StatementService::parseDate(text, endOfDay), ms);
    }
};

VANTOREL_TEST_CLASS(tst_StatementService)
#include "tst_StatementService.moc"

/*
 * Sends requests to /v1/instruments and /v1/prices and compares the JSON answers as exact bytes,
 * so key order, number form and escaping are all part of what is checked. Each test makes its own
 * ApiFixture, fills the fake mediator's infos or quoteList, and only then asks, since the answers
 * are built from those lists. The slots ending in _data give the rows for the slot of the same
 * name. Two tests change quoteList between requests, to show that text kept from an earlier answer
 * is used only while it still fits the quote.
 */
#include "common/TestMain.h"

#include "ApiFixture.h"

using hvdata::marketdata::QuoteSnapshot;
using hvdata::marketdata::SymbolInfo;

namespace {

void addInstruments(FakeWebMediator &m)
{
    // The last two values are pip and precision. The quotes in the name must come out escaped, and
    // 0.00001 must be written as a plain decimal, not in exponent form.
    m.infos = {{QStringLiteral("EUR/USD"), QStringLiteral("Euro \"Dollar\""), 0.0001, 0.00001},
               {QStringLiteral("USD/JPY"), QStringLiteral("USD/JPY"), 0.01, 0.001},
               {QStringLiteral("GER30"), QStringLiteral("GER30"), 1.0, 0.1}};
}

// 2019-03-04T05:06:07.089Z
constexpr qint64 quoteTime = Q_INT64_C(1551675967089);

} // namespace

class tst_InstrumentsPrices : public QObject
{
    Q_OBJECT

private slots:
    void instruments_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("body");
        // Without a columns parameter the answer holds displayName and pip; precision has to be
        // asked for.
        QTest::newRow("defaults")
            << QByteArray("")
            << QByteArray("{\"instruments\":[{\"instrument\":\"EUR/USD\",\"displayName\":\"Euro \\\"Dollar\\\"\",\"pip\":\"0.0001\"},"
                          "{\"instrument\":\"USD/JPY\",\"displayName\":\"USD/JPY\",\"pip\":\"0.01\"},"
                          "{\"instrument\":\"GER30\",\"displayName\":\"GER30\",\"pip\":\"1\"}]}");
        // Naming columns replaces the default set, so displayName and pip are gone. The comma
        // splits the instruments, and %2F decodes to the slash within one.
        QTest::newRow("precision only")
            << QByteArray("columns=precision&instruments=EUR%2FUSD,GER30")
            << QByteArray("{\"instruments\":[{\"instrument\":\"EUR/USD\",\"precision\":\"0.00001\"},"
                          "{\"instrument\":\"GER30\",\"precision\":\"0.1\"}]}");
        // An escaped comma (%2C) splits the list like a bare one, so three columns are named. They
        // come out in the fixed order displayName, pip, precision, not in the order asked.
        QTest::newRow("all columns, any order")
            << QByteArray("columns=precision%2Cpip,displayName&instruments=USD%2FJPY")
            << QByteArray("{\"instruments\":[{\"instrument\":\"USD/JPY\",\"displayName\":\"USD/JPY\",\"pip\":\"0.01\","
                          "\"precision\":\"0.001\"}]}");
        // An empty value is not the same as a missing parameter: it chooses no column, and only
        // the instrument's name remains.
        QTest::newRow("empty columns") << QByteArray("columns=&instruments=GER30")
                                       << QByteArray("{\"instruments\":[{\"instrument\":\"GER30\"}]}");
        QTest::newRow("column names are case-sensitive") << QByteArray("columns=DisplayName,bogus&instruments=GER30")
                                                          << QByteArray("{\"instruments\":[{\"instrument\":\"GER30\"}]}");
        // An empty list matches nothing, whereas a missing one matches every instrument.
        QTest::newRow("empty instrument") << QByteArray("instruments=") << QByteArray("{\"instruments\":[]}");
        QTest::newRow("unknown instrument") << QByteArray("instruments=XAU/XAG") << QByteArray("{\"instruments\":[]}");
    }

    void instruments()
    {
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, body);
        ApiFixture f;
        addInstruments(f.mediator);
        const HttpReply reply = f.get("/v1/instruments?" + query);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("content-type"), QByteArray("application/json"));
        QCOMPARE(reply.header("content-length"), QByteArray::number(body.size()));
        QCOMPARE(reply.body, body);
    }

    // The since column is what the mediator must be given, in milliseconds, with 0 for no filter;
    // it is not the text from the query.
    void prices_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<qint64>("since");
        QTest::addColumn<QByteArray>("body");
        const QByteArray eurIso = "{\"instrument\":\"EUR/USD\",\"time\":\"2019-03-04T05:06:07.089Z\",\"bid\":1.12345,"
                                  "\"ask\":1.12355,\"high\":1.13,\"low\":1.1}";
        const QByteArray eurUnix = "{\"instrument\":\"EUR/USD\",\"time\":\"1551675967089\",\"bid\":1.12345,"
                                   "\"ask\":1.12355,\"high\":1.13,\"low\":1.1}";
        // This quote is 911 ms after quoteTime, which makes it 1551675968000, a whole second; the
        // three zero digits must still be written.
        const QByteArray ger = "{\"instrument\":\"GER30\",\"time\":\"2019-03-04T05:06:08.000Z\",\"bid\":12345.5,"
                               "\"ask\":12346.75}";
        QTest::newRow("all, iso") << QByteArray() << QByteArray() << qint64(0)
                                  << "{\"prices\":[" + eurIso + "," + ger + "]}";
        // The header's value is matched without regard to case; the rows use unix, UNIX and
        // IsoDate.
        QTest::newRow("unix, lower case") << QByteArray("instruments=EUR%2FUSD") << QByteArray("X-Accept-Datetime-Format: unix\r\n")
                                          << qint64(0) << "{\"prices\":[" + eurUnix + "]}";
        QTest::newRow("isodate, mixed case") << QByteArray("instruments=GER30") << QByteArray("X-Accept-Datetime-Format: IsoDate\r\n")
                                             << qint64(0) << "{\"prices\":[" + ger + "]}";
        // UNIX since is in seconds; the mediator takes milliseconds.
        QTest::newRow("unix since") << QByteArray("since=1551675967") << QByteArray("X-Accept-Datetime-Format: UNIX\r\n")
                                    << Q_INT64_C(1551675967000)
                                    << "{\"prices\":[" + eurUnix + ",{\"instrument\":\"GER30\",\"time\":\"1551675968000\","
                                                                   "\"bid\":12345.5,\"ask\":12346.75}]}";
        // 07:06:07.5 at two hours ahead of UTC is 05:06:07.5, or 1551675967500. The EUR/USD quote
        // ends in 967089 and is older, so only GER30, at 968000, is answered.
        QTest::newRow("iso since with offset") << QByteArray("since=2019-03-04T07:06:07.5%2B02:00") << QByteArray()
                                               << Q_INT64_C(1551675967500) << "{\"prices\":[" + ger + "]}";
        QTest::newRow("iso since zulu") << QByteArray("since=2019-03-04T05:06:07Z") << QByteArray()
                                        << Q_INT64_C(1551675967000) << "{\"prices\":[" + eurIso + "," + ger + "]}";
        QTest::newRow("unix zero is no filter") << QByteArray("since=0") << QByteArray("X-Accept-Datetime-Format: unix\r\n")
                                                << qint64(0) << "{\"prices\":[" + eurUnix + ",{\"instrument\":\"GER30\",\"time\":\"1551675968000\","
                                                                                          "\"bid\":12345.5,\"ask\":12346.75}]}";
        QTest::newRow("empty instrument") << QByteArray("instruments=") << QByteArray() << qint64(0)
                                          << QByteArray("{\"prices\":[]}");
    }

    void prices()
    {
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, headers);
        QFETCH(qint64, since);
        QFETCH(QByteArray, body);
        ApiFixture f;
        f.mediator.quoteList = {{QStringLiteral("EUR/USD"), quoteTime, 1.12345, 1.12355, 1.13, 1.1, 0},
                                // High and low of zero are left out.
                                {QStringLiteral("GER30"), quoteTime + 911, 12345.5, 12346.75, 0, 0, 0}};
        // Twice: the second answer comes from the formatted-quote cache and must not differ.
        for (int round = 0; round < 2; ++round) {
            const HttpReply reply = f.get("/v1/prices?" + query, headers);
            QCOMPARE(reply.status, 200);
            QCOMPARE(reply.body, body);
            QCOMPARE(reply.header("content-length"), QByteArray::number(body.size()));
            QCOMPARE(f.mediator.quoteSince.last(), since);
        }
    }

    // A since that is empty or does not read as a date in the request's format filters
    // nothing: every quote is answered, as without it.
    void unreadableSinceIgnored_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("headers");
        QTest::newRow("iso word") << QByteArray("since=yesterday") << QByteArray();
        // Month 13, day 45 and hour 25 have the shape of a date, so this row needs a check of
        // ranges, not only of form.
        QTest::newRow("iso out of range") << QByteArray("since=2025-13-45T25:61:61Z") << QByteArray();
        QTest::newRow("iso empty") << QByteArray("since=") << QByteArray();
        QTest::newRow("iso blank") << QByteArray("since=%20") << QByteArray();
        QTest::newRow("unix word") << QByteArray("since=now") << QByteArray("X-Accept-Datetime-Format: unix\r\n");
        QTest::newRow("unix empty") << QByteArray("since=") << QByteArray("X-Accept-Datetime-Format: unix\r\n");
        // Twenty nines exceed the largest qint64, 9223372036854775807, so the text cannot even
        // become a number of seconds.
        QTest::newRow("unix beyond any date") << QByteArray("since=99999999999999999999")
                                              << QByteArray("X-Accept-Datetime-Format: unix\r\n");
        QTest::newRow("with an instrument") << QByteArray("instruments=EUR%2FUSD&since=soon") << QByteArray();
    }

    void unreadableSinceIgnored()
    {
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, headers);
        ApiFixture f;
        f.mediator.quoteList = {{QStringLiteral("EUR/USD"), quoteTime, 1.12345, 1.12355, 0, 0, 0}};
        const HttpReply reply = f.get("/v1/prices?" + query, headers);
        QCOMPARE(reply.status, 200);
        // The whole list is compared: the mediator is asked exactly once, and with 0 rather than
        // with a value made from part of the text.
        QCOMPARE(f.mediator.quoteSince, QList<qint64>{0});
        // Only the start is compared, because the time that follows differs between the ISO and
        // unix rows.
        QVERIFY2(reply.body.startsWith("{\"prices\":[{\"instrument\":\"EUR/USD\","), reply.body.constData());
    }

    // One field changes at a time: first the bid under the same time, then the time under the same
    // bid. Text kept by time alone would fail the first step, and text kept by bid alone the
    // second.
    void changedQuoteIsReformatted()
    {
        ApiFixture f;
        f.mediator.quoteList = {{QStringLiteral("EUR/USD"), quoteTime, 1.1, 1.2, 0, 0, 0}};
        // The comma closes the number, so 1.15 cannot pass for 1.1.
        QVERIFY(f.get("/v1/prices").body.contains("\"bid\":1.1,"));
        f.mediator.quoteList.first().bid = 1.15;
        QVERIFY(f.get("/v1/prices").body.contains("\"bid\":1.15,"));
        f.mediator.quoteList.first().time += 1;
        QVERIFY(f.get("/v1/prices").body.contains("07.090Z"));
    }

    // Cached objects follow their instrument, whatever place it takes in an answer.
    void cachedQuotesFollowTheirInstrument()
    {
        ApiFixture f;
        f.mediator.quoteList = {{QStringLiteral("A"), 1000, 1, 2, 0, 0, 0}, {QStringLiteral("B"), 1000, 3, 4, 0, 0, 0},
                                {QStringLiteral("C"), 1000, 5, 6, 0, 0, 0}};
        const QByteArray a = "{\"instrument\":\"A\",\"time\":\"1970-01-01T00:00:01.000Z\",\"bid\":1,\"ask\":2}";
        const QByteArray b = "{\"instrument\":\"B\",\"time\":\"1970-01-01T00:00:01.000Z\",\"bid\":3,\"ask\":4}";
        const QByteArray c = "{\"instrument\":\"C\",\"time\":\"1970-01-01T00:00:01.000Z\",\"bid\":5,\"ask\":6}";
        QCOMPARE(f.get("/v1/prices").body, "{\"prices\":[" + a + "," + b + "," + c + "]}");
        // The request names C before A, but the answer follows the mediator's order.
        QCOMPARE(f.get("/v1/prices?instruments=C,A").body, "{\"prices\":[" + a + "," + c + "]}");
        std::swap(f.mediator.quoteList[0], f.mediator.quoteList[2]);
        QCOMPARE(f.get("/v1/prices").body, "{\"prices\":[" + c + "," + b + "," + a + "]}");
        // With C gone, B and A each move up one place, so text kept by position would now be
        // wrong.
        f.mediator.quoteList.removeFirst();
        QCOMPARE(f.get("/v1/prices").body, "{\"prices\":[" + b + "," + a + "]}");
        // The quotes are unchanged and have just been answered in ISO form; the unix form must not
        // reuse that text.
        QCOMPARE(f.get("/v1/prices", "X-Accept-Datetime-Format: unix\r\n").body,
                 QByteArray("{\"prices\":[{\"instrument\":\"B\",\"time\":\"1000\",\"bid\":3,\"ask\":4},"
                            "{\"instrument\":\"A\",\"time\":\"1000\",\"bid\":1,\"ask\":2}]}"));
    }

    void keepAliveServesManyRequests()
    {
        ApiFixture f;
        f.mediator.quoteList = {{QStringLiteral("EUR/USD"), quoteTime, 1.1, 1.2, 0, 0, 0}};
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        for (int i = 0; i < 20; ++i) {
            client.get("/v1/prices");
            const HttpReply reply = client.waitReply();
            QCOMPARE(reply.status, 200);
            // HTTP/1.1 connections stay open unless told otherwise, so no Connection header is
            // expected.
            QVERIFY(reply.header("connection").isEmpty());
        }
        QVERIFY(!client.isClosed());
    }
};

VANTOREL_TEST_CLASS(tst_InstrumentsPrices)
#include "tst_InstrumentsPrices.moc"

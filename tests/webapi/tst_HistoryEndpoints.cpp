/*
 * Drives the candle and tick history endpoints over real sockets and checks what the API asks of
 * the feed and which bytes it writes back. A fake mediator stands in for the feed: it records each
 * history request, and the tests then answer by hand with finish or fail, using the request's id.
 * A page may name the id of the page that follows, which keeps the chunked answer open, while a
 * page without one ends it. Tests with many cases take their rows from a slot of the same name
 * ending in _data. Each test builds its own fixture, so request ids start again at R1 and no state
 * passes from one test to the next.
 */
#include "common/TestMain.h"

#include "ApiFixture.h"

#include "webapi/HistoryTextCache.h"
#include "webapi/WebQueryFormat.h"

namespace {

// 2019-03-04T00:00:00Z
constexpr double day = 1551657600000.0;

// The layout must match the server's answer byte for byte, down to the four spaces of indent and
// the missing newline at the end. The message goes in unescaped, so it must hold no quotes or
// backslashes.
QByteArray errorBody(int code, const QByteArray &message)
{
    return "{\n    \"code\" : " + QByteArray::number(code) + ",\n    \"message\" : \"" + message + "\"\n}";
}

// Gives the data of one chunk, not its framing. The CRLF at the end belongs to the data and is
// counted in the chunk's length. The values must come as ready JSON members without a leading
// comma.
QByteArray candleJson(const QByteArray &time, const QByteArray &values)
{
    return "{\"time\":\"" + time + "\"," + values + "}\r\n";
}

// A page of candles with prices and volumes of every kind of length.
QList<TACandle> variedRows(int count, int shift = 0)
{
    // Each row depends only on k, so two calls whose k ranges overlap give equal rows there.
    // variedRows(1200, 1) holds k = 1 to 1200 and shares 1199 rows with variedRows(1200).
    QList<TACandle> rows;
    // Rows are built oldest first, as the feed's pages hold them; the answer turns them round.
    for (int k = shift; k < count + shift; ++k) {
        // The tiny second term makes some prices need nine decimals and others far fewer. For k =
        // 8 the price is 1.05 + 8 * 0.000137 + 1e-9 = 1.051096001.
        const double p = 1.05 + (k % 97) * 0.000137 + (k % 7) * 1e-9;
        // The arguments are open, high, low, close, volume, a zero that no test here varies, and
        // the time. The volume is 0.00001 where k divides by 11, otherwise a multiple of 1234.5
        // that falls to 0 at k = 13. The time carries 0, 0.25 or 0.5 of a millisecond, which must
        // not show in the answer.
        rows.append(TACandle(p, p + 0.00021 * (k % 5), p - 0.00013 * (k % 3), p + 0.00007, k % 11 == 0 ? 0.00001 : 1234.5 * (k % 13),
                             0, day + k * 60000.0 + (k % 3) * 0.25));
    }
    return rows;
}

// The bytes of an answer, made the plain way: every row through Qt's number formatting.
QByteArray expectedCandleBody(const QList<QList<TACandle>> &pages, double lastBarTime, double lastBarVolume, int format)
{
    // This is the reference that the server's body is compared with, so it must stay independent
    // of the server's fast path and its row cache. It covers candles only and includes the chunk
    // framing.
    QByteArray out;
    for (const QList<TACandle> &page : pages) {
        // Pages are taken in the order given and the rows inside each from last to first, so the
        // whole body runs from newest to oldest when the pages do. An empty page adds nothing.
        for (int i = page.size() - 1; i >= 0; --i) {
            const TACandle &c = page.at(i);
            QByteArray json = "{\"time\":\"" + hvapi::web::formatTime(qint64(c.timestamp), format) + "\",\"open\":"
                              + hvapi::web::formatNumberPortable(c.open) + ",\"high\":" + hvapi::web::formatNumberPortable(c.high)
                              + ",\"low\":" + hvapi::web::formatNumberPortable(c.low) + ",\"close\":"
                              + hvapi::web::formatNumberPortable(c.close) + ",\"volume\":" + hvapi::web::formatNumberPortable(c.volume);
            // The last bar goes on the newest row of every page, not just of the first. The time
            // is cut to whole milliseconds before the test against zero, so 0.4 counts as no last
            // bar.
            if (i == page.size() - 1 && qint64(lastBarTime) != 0) {
                json += ",\"lastBarTime\":\"" + hvapi::web::formatTime(qint64(lastBarTime), format) + "\"";
                // The volume is written only together with the time, and a volume of zero is left
                // out altogether.
                if (lastBarVolume != 0)
                    json += ",\"lastBarVolume\":" + hvapi::web::formatNumberPortable(lastBarVolume);
            }
            json += "}";
            // The length is in hex and counts the CRLF after the JSON, hence the + 2: 100 bytes of
            // JSON are announced as 66, which is 102. The second CRLF is the framing that closes
            // the chunk and is not counted.
            out += QByteArray::number(json.size() + 2, 16) + "\r\n" + json + "\r\n\r\n";
        }
    }
    // The chunk of length zero marks the answer as complete. Without it a client must take the
    // answer as cut off.
    return out + "0\r\n\r\n";
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot with the _data suffix first to get
// its rows. The usual path is to send a request, wait until the mediator has recorded it, feed
// pages or a failure under its id, and read the reply. Waiting for the record matters, because the
// request reaches the mediator only through the event loop.
class tst_HistoryEndpoints : public QObject
{
    Q_OBJECT

private slots:
    void requestArguments_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<qint64>("from"); // -1: no bound
        QTest::addColumn<qint64>("to");
        // Without a count, candles ask for 300 and ticks for 1000. Both are capped at 5000.
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("weekends");
        // 0 stands for no field given, 1 for ask and 2 for mid.
        QTest::addColumn<int>("side");

        // The format's name is matched without regard to case: UNIX, unix and Unix all occur in
        // these tests and work alike.
        const QByteArray unixFormat = "X-Accept-Datetime-Format: UNIX\r\n";
        QTest::newRow("candle defaults") << QByteArray("/v1/candles?instrument=EUR/USD") << QByteArray() << "EUR/USD" << "m1"
                                         << qint64(-1) << qint64(-1) << 300 << false << 0;
        QTest::newRow("encoded name") << QByteArray("/v1/candles?instrument=EUR%2FUSD") << QByteArray() << "EUR/USD" << "m1"
                                      << qint64(-1) << qint64(-1) << 300 << false << 0;
        QTest::newRow("hour, ask") << QByteArray("/v1/candles?instrument=A&interval=3600&field=ask") << QByteArray() << "A"
                                   << "H1" << qint64(-1) << qint64(-1) << 300 << false << 1;
        // 2592000 seconds are 30 days. The month is M1 and the minute m1, so the two differ in
        // case alone and the name must not be folded.
        QTest::newRow("month, mid") << QByteArray("/v1/candles?instrument=A&interval=2592000&field=mid") << QByteArray() << "A"
                                    << "M1" << qint64(-1) << qint64(-1) << 300 << false << 2;
        QTest::newRow("week") << QByteArray("/v1/candles?instrument=A&interval=604800") << QByteArray() << "A" << "W1"
                              << qint64(-1) << qint64(-1) << 300 << false << 0;
        QTest::newRow("count capped") << QByteArray("/v1/candles?instrument=A&count=6000") << QByteArray() << "A" << "m1"
                                      << qint64(-1) << qint64(-1) << 5000 << false << 0;
        // The number has 20 digits and does not fit 64 bits. It must still end at the cap, neither
        // wrapping round nor being refused as unreadable.
        QTest::newRow("count beyond any integer") << QByteArray("/v1/candles?instrument=A&count=99999999999999999999")
                                                  << QByteArray() << "A" << "m1" << qint64(-1) << qint64(-1) << 5000
                                                  << false << 0;
        // An empty count falls back to the default, unlike an empty interval, field or
        // includeWeekends, which are refused.
        QTest::newRow("count empty") << QByteArray("/v1/candles?instrument=A&count=") << QByteArray() << "A" << "m1"
                                     << qint64(-1) << qint64(-1) << 300 << false << 0;
        QTest::newRow("count one") << QByteArray("/v1/candles?instrument=A&count=1") << QByteArray() << "A" << "m1"
                                   << qint64(-1) << qint64(-1) << 1 << false << 0;
        QTest::newRow("weekends upper case") << QByteArray("/v1/candles?instrument=A&includeWeekends=TRUE") << QByteArray()
                                             << "A" << "m1" << qint64(-1) << qint64(-1) << 300 << true << 0;
        // Unix bounds are read as seconds, so 3600 becomes 3600000 ms. The times written in a Unix
        // answer are milliseconds, so the two directions differ in scale.
        QTest::newRow("unix bounds in seconds") << QByteArray("/v1/candles?instrument=A&start=3600&end=7200") << unixFormat << "A"
                                                << "m1" << qint64(3600000) << qint64(7200000) << 300 << false << 0;
        // In Unix format a start of 0 means no start at all. The same instant written as an ISO
        // date is a real bound, as the widest range below shows.
        QTest::newRow("unix zero is no bound") << QByteArray("/v1/candles?instrument=A&start=0&end=7200") << unixFormat << "A"
                                               << "m1" << qint64(-1) << qint64(7200000) << 300 << false << 0;
        // This is the earliest start accepted: 25569 days before 1970, times 86400000 ms. One
        // second earlier is refused in argumentErrors.
        QTest::newRow("earliest broker date") << QByteArray("/v1/candles?instrument=A&start=1899-12-30T00:00:00Z")
                                              << QByteArray() << "A" << "m1" << qint64(-2209161600000) << qint64(-1) << 300
                                              << false << 0;
        // The start lands on 0 ms and must still reach the feed as a valid date, so a check for
        // zero cannot stand in for a check for validity.
        QTest::newRow("widest range") << QByteArray("/v1/candles?instrument=A&start=1970-01-01T00:00:00Z&end=9999-12-31T23:59:59Z")
                                      << QByteArray() << "A" << "m1" << qint64(0) << qint64(253402300799000) << 300 << false << 0;
        // The milliseconds of an ISO date are kept, so the upper limit is the last millisecond of
        // the year 9999.
        QTest::newRow("latest broker instant")
            << QByteArray("/v1/ticks?instrument=A&end=9999-12-31T23:59:59.999Z") << QByteArray() << "A" << "t1" << qint64(-1)
            << qint64(253402300799999) << 1000 << false << 0;
        // 253402300799 is the last Unix second accepted; 253402300800 is refused in
        // argumentErrors.
        QTest::newRow("latest broker second, unix") << QByteArray("/v1/candles?instrument=A&end=253402300799") << unixFormat
                                                    << "A" << "m1" << qint64(-1) << qint64(253402300799000) << 300 << false
                                                    << 0;
        // An empty bound is no bound, as if left out.
        QTest::newRow("iso empty end") << QByteArray("/v1/candles?instrument=A&end=") << QByteArray() << "A" << "m1"
                                       << qint64(-1) << qint64(-1) << 300 << false << 0;
        QTest::newRow("iso empty start, end given")
            << QByteArray("/v1/ticks?instrument=A&start=&end=2019-03-04T00:00:00Z") << QByteArray() << "A" << "t1"
            << qint64(-1) << qint64(day) << 1000 << false << 0;
        QTest::newRow("unix empty bounds") << QByteArray("/v1/candles?instrument=A&start=&end=") << unixFormat << "A" << "m1"
                                           << qint64(-1) << qint64(-1) << 300 << false << 0;
        // %20 decodes to a single blank, which counts as an empty bound. The end beside it is
        // still read.
        QTest::newRow("blank start") << QByteArray("/v1/candles?instrument=A&start=%20&end=7200") << unixFormat << "A"
                                     << "m1" << qint64(-1) << qint64(7200000) << 300 << false << 0;
        // Only a start later than the end is refused. Equal bounds pass as a range of one instant.
        QTest::newRow("iso equal bounds") << QByteArray("/v1/candles?instrument=A&start=2019-03-04T00:00:00Z&end=2019-03-04T00:00:00Z")
                                          << QByteArray() << "A" << "m1" << qint64(day) << qint64(day) << 300 << false << 0;
        // 02:00 at an offset of two hours is 00:00 UTC, which is the day constant. The plus sign
        // is sent as %2B so that it survives as a plus in the query.
        QTest::newRow("iso offset encoded") << QByteArray("/v1/candles?instrument=A&start=2019-03-04T02:00:00%2B02:00")
                                            << QByteArray() << "A" << "m1" << qint64(day) << qint64(-1) << 300 << false << 0;
        // For candles, the interval abc and the field Bid would each give a 400. Ticks have no use
        // for either, so they must not be checked there.
        QTest::newRow("ticks ignore interval and field")
            << QByteArray("/v1/ticks?instrument=EUR%2FUSD&interval=abc&field=Bid") << QByteArray() << "EUR/USD" << "t1"
            << qint64(-1) << qint64(-1) << 1000 << false << 0;
        QTest::newRow("ticks count capped") << QByteArray("/v1/ticks?instrument=A&count=6000&includeWeekends=true")
                                            << QByteArray() << "A" << "t1" << qint64(-1) << qint64(-1) << 5000 << true << 0;
    }

    // Checks how a query is turned into the mediator's arguments. The request is never finished,
    // so the reply stays pending, and the check on the buffer proves that not even headers go out
    // early.
    void requestArguments()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, headers);
        QFETCH(QString, symbol);
        QFETCH(QString, interval);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(int, count);
        QFETCH(bool, weekends);
        QFETCH(int, side);
        ApiFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get(target, headers);
        // The request travels over a socket, so the count is polled until it gets to 1. Reading
        // the first record before that would read an empty list.
        QTRY_COMPARE(f.mediator.requests.size(), 1);
        const FakeWebMediator::Request r = f.mediator.requests.first();
        QCOMPARE(r.symbol, symbol);
        QCOMPARE(r.interval, interval);
        // A missing bound reaches the mediator as an invalid date and is shown as -1 here. That is
        // free for use because no row asks for the instant one millisecond before 1970.
        QCOMPARE(r.from.isValid() ? r.from.toMSecsSinceEpoch() : -1, from);
        QCOMPARE(r.to.isValid() ? r.to.toMSecsSinceEpoch() : -1, to);
        QCOMPARE(r.count, count);
        QCOMPARE(r.includeWeekends, weekends);
        QCOMPARE(int(r.side), side);
        // Nothing is written before the first page.
        QVERIFY(client.buffer().isEmpty());
    }

    // Rows with two faults fix the order of the checks, since only the first fault found is
    // reported. The date format comes before the interval, the weekends flag before the dates, and
    // the instrument after the single arguments. Whether start and end are in order is looked at
    // last.
    void argumentErrors_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        const QByteArray interval = errorBody(1, "Invalid or malformed argument: interval");
        const QByteArray field = errorBody(1, "Invalid or malformed argument: field");
        const QByteArray weekends = errorBody(1, "Invalid or malformed argument: includeWeekends");
        const QByteArray instrument = errorBody(2, "Missing required argument: instrument");
        const QByteArray order = errorBody(47, "Start date is greater than end date.");
        const QByteArray format = errorBody(62, "Invalid DateTime Format: choose ISODate or Unix");
        const QByteArray unixFormat = "X-Accept-Datetime-Format: unix\r\n";

        // 120 is a sound number but not one of the candle lengths offered, so it is refused and
        // not rounded to a neighbour.
        QTest::newRow("two minutes") << QByteArray("/v1/candles?instrument=A&interval=120") << QByteArray() << 400 << interval;
        QTest::newRow("interval junk") << QByteArray("/v1/candles?instrument=A&interval=abc") << QByteArray() << 400 << interval;
        QTest::newRow("interval empty") << QByteArray("/v1/candles?instrument=A&interval=") << QByteArray() << 400 << interval;
        // Field names are matched with case, so Bid fails, while includeWeekends takes TRUE.
        QTest::newRow("field case") << QByteArray("/v1/candles?instrument=A&field=Bid") << QByteArray() << 400 << field;
        QTest::newRow("field empty") << QByteArray("/v1/candles?instrument=A&field=") << QByteArray() << 400 << field;
        QTest::newRow("weekends junk") << QByteArray("/v1/candles?instrument=A&includeWeekends=yes") << QByteArray() << 400
                                       << weekends;
        QTest::newRow("weekends empty") << QByteArray("/v1/candles?instrument=A&includeWeekends=") << QByteArray() << 400
                                        << weekends;
        // A missing instrument and an empty one give the same answer, with code 2 and not the code
        // 1 of a malformed value.
        QTest::newRow("no instrument") << QByteArray("/v1/candles") << QByteArray() << 400 << instrument;
        QTest::newRow("empty instrument") << QByteArray("/v1/candles?instrument=") << QByteArray() << 400 << instrument;
        QTest::newRow("interval before instrument") << QByteArray("/v1/candles?interval=120") << QByteArray() << 400 << interval;
        QTest::newRow("field before weekends") << QByteArray("/v1/candles?instrument=A&field=x&includeWeekends=x")
                                               << QByteArray() << 400 << field;
        // Both dates can be read but stand in the wrong order. The missing instrument is reported,
        // because the order is compared only after it.
        QTest::newRow("instrument before dates") << QByteArray("/v1/candles?start=7200&end=3600") << unixFormat << 400 << instrument;
        QTest::newRow("start after end") << QByteArray("/v1/candles?instrument=A&start=3601&end=3600") << unixFormat << 400 << order;
        QTest::newRow("iso start after end")
            << QByteArray("/v1/candles?instrument=A&start=2019-03-04T00:00:01Z&end=2019-03-04T00:00:00Z") << QByteArray() << 400
            << order;
        // A date that does not read, or that the broker cannot answer for, is refused.
        const QByteArray badStart = errorBody(1, "Invalid or malformed argument: start");
        const QByteArray badEnd = errorBody(1, "Invalid or malformed argument: end");
        QTest::newRow("iso word") << QByteArray("/v1/candles?instrument=A&start=yesterday") << QByteArray() << 400 << badStart;
        QTest::newRow("iso out of range") << QByteArray("/v1/candles?instrument=A&start=2025-13-45T25:61:61Z") << QByteArray()
                                          << 400 << badStart;
        QTest::newRow("before the broker's dates") << QByteArray("/v1/candles?instrument=A&start=0001-01-01T00:00:00Z")
                                                   << QByteArray() << 400 << badStart;
        // One second below the earliest start that requestArguments accepts.
        QTest::newRow("just before the broker's dates")
            << QByteArray("/v1/candles?instrument=A&start=1899-12-29T23:59:59Z") << QByteArray() << 400 << badStart;
        // This looks like a count of milliseconds, but Unix bounds are seconds, and as seconds it
        // lies far beyond the year 9999. It must be refused and not scaled down by a guess.
        QTest::newRow("after the broker's dates") << QByteArray("/v1/candles?instrument=A&end=1700000000000")
                                                  << unixFormat << 400 << badEnd;
        QTest::newRow("just after the broker's dates") << QByteArray("/v1/ticks?instrument=A&end=253402300800")
                                                       << unixFormat << 400 << badEnd;
        QTest::newRow("unix word") << QByteArray("/v1/ticks?instrument=A&end=soon") << unixFormat << 400 << badEnd;
        // A date that cannot be read is reported before the missing instrument, whereas dates in
        // the wrong order are reported after it.
        QTest::newRow("date before instrument") << QByteArray("/v1/ticks?start=x") << QByteArray() << 400 << badStart;
        QTest::newRow("date after weekends") << QByteArray("/v1/candles?instrument=A&start=x&includeWeekends=x") << QByteArray()
                                             << 400 << weekends;
        // The interval is wrong too, but the unknown format wins with code 62, as the dates cannot
        // be read without it.
        QTest::newRow("format before interval") << QByteArray("/v1/candles?interval=120")
                                                << QByteArray("X-Accept-Datetime-Format: epoch\r\n") << 400 << format;
        QTest::newRow("ticks weekends") << QByteArray("/v1/ticks?instrument=A&includeWeekends=1") << QByteArray() << 400
                                        << weekends;
        QTest::newRow("ticks no instrument") << QByteArray("/v1/ticks?start=3601&end=3600") << unixFormat << 400 << instrument;
        QTest::newRow("ticks start after end") << QByteArray("/v1/ticks?instrument=A&start=3601&end=3600") << unixFormat << 400
                                               << order;
        // A count that is no whole number of samples is refused with the reason, not answered
        // with the default.
        const QByteArray count = errorBody(1, "Invalid or malformed argument: count (a whole number of samples, 1 or more)");
        // The values go into the target as they stand, so %205 reaches the server as a blank and a
        // 5. Signs, leading blanks, fractions, exponents and hex are all refused, and so is zero
        // however it is written. Each value gets a row of its own, named after it, so a failure
        // shows which one it was.
        for (const char *bad : {"-1", "-3", "0", "00", "NaN", "nan", "1e99", "abc", "1.5", "+5", "%205", "inf", "0x10"}) {
            QTest::newRow(qPrintable(QStringLiteral("count %1").arg(QLatin1String(bad))))
                << QByteArray("/v1/candles?instrument=A&count=") + bad << QByteArray() << 400 << count;
        }
        QTest::newRow("ticks count junk") << QByteArray("/v1/ticks?instrument=A&count=x") << QByteArray() << 400 << count;
        QTest::newRow("count before instrument") << QByteArray("/v1/candles?count=-1") << QByteArray() << 400 << count;
    }

    // Every fault must be found before the feed is involved, so the mediator's list has to be
    // empty at the end. The body is compared in full because clients see both the code and the
    // message.
    void argumentErrors()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, headers);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ApiFixture f;
        const HttpReply reply = f.get(target, headers);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.body, body);
        QCOMPARE(reply.header("content-type"), QByteArray("application/json"));
        QVERIFY(f.mediator.requests.isEmpty());
    }

    void refusedRequest_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("candles") << QByteArray("/v1/candles?instrument=A");
        QTest::newRow("ticks") << QByteArray("/v1/ticks?instrument=A");
    }

    void refusedRequest()
    {
        QFETCH(QByteArray, target);
        ApiFixture f;
        // The flag must be set before the request is sent. The mediator then turns the request
        // down at once, and the API answers 503 with code 6 for candles and ticks alike.
        f.mediator.refuseHistory = true;
        const HttpReply reply = f.get(target);
        QCOMPARE(reply.status, 503);
        QCOMPARE(reply.body, errorBody(6, "Service Unavailable"));
    }

    // An instrument the feed does not list is a bad argument, not an outage; while the feed
    // lists nothing yet (not logged in) the request goes to the feed.
    void unknownInstrument_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<bool>("listed");
        // A status of 0 means that no reply is expected: the request must get through to the feed
        // and is left pending there.
        QTest::addColumn<int>("status");
        QTest::newRow("candles") << QByteArray("/v1/candles?instrument=XAU/XAG") << true << 400;
        QTest::newRow("ticks") << QByteArray("/v1/ticks?instrument=XAU%2FXAG") << true << 400;
        // Instrument names are compared with case, so eur/usd is unknown although EUR/USD is
        // listed.
        QTest::newRow("case differs") << QByteArray("/v1/candles?instrument=eur/usd") << true << 400;
        QTest::newRow("known") << QByteArray("/v1/candles?instrument=EUR%2FUSD") << true << 0;
        QTest::newRow("nothing listed yet") << QByteArray("/v1/candles?instrument=XAU/XAG") << false << 0;
    }

    void unknownInstrument()
    {
        QFETCH(QByteArray, target);
        QFETCH(bool, listed);
        QFETCH(int, status);
        ApiFixture f;
        // Only the rows marked as listed fill the mediator's instruments. The last row leaves the
        // list alone, so the check has nothing to compare with and must let the request pass.
        if (listed) {
            f.mediator.infos = {hvdata::marketdata::SymbolInfo{QStringLiteral("EUR/USD"), QStringLiteral("EUR/USD"), 0.0001, 0.00001},
                                hvdata::marketdata::SymbolInfo{QStringLiteral("USD/JPY"), QStringLiteral("USD/JPY"), 0.01, 0.001}};
        }
        // The feed refuses what it does not know, which the API used to pass on as an outage.
        f.mediator.refuseHistory = status != 0;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get(target);
        // The test stops here for requests that got through. Nothing answers them, so waiting for
        // a reply would only run into the timeout.
        if (status == 0) {
            QTRY_COMPARE(f.mediator.requests.size(), 1);
            return;
        }
        const HttpReply reply = client.waitReply();
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.body, errorBody(1, "Invalid or malformed argument: instrument"));
        QCOMPARE(reply.header("content-type"), QByteArray("application/json"));
        // The request must be turned away by the API itself. Had it reached the feed, the reply
        // would be a 503 and not a 400.
        QVERIFY(f.mediator.requests.isEmpty());
    }

    // Covers the plain course of an answer in two pages: rows turned round within each page, the
    // last bar repeated per page, the chunk framing and the headers.
    void candlePagesNewestFirst()
    {
        ApiFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/v1/candles?instrument=EUR/USD&interval=60&count=7");
        QTRY_COMPARE(f.mediator.requests.size(), 1);

        // Times carry a fraction of a millisecond, which is cut off.
        const QList<TACandle> first = {TACandle(1.1, 1.2, 1, 1.15, 0, 0, day + 0.75),
                                       TACandle(2.1, 2.2, 2, 2.15, 10, 0, day + 60000.75),
                                       TACandle(3.1, 3.2, 3, 3.15, 20, 0, day + 120000.75),
                                       TACandle(4.1, 4.2, 4, 4.15, 30, 0, day + 180000.75),
                                       TACandle(5.1, 5.2, 5, 5.15, 40, 0, day + 240000.75)};
        // The arguments are the id answered, the page, the id of the next page, and the time and
        // volume of the last bar. Naming R1-2 keeps the answer open. The last bar's time is five
        // minutes after the day starts, 00:05:00.
        f.mediator.finish(QStringLiteral("R1"), candles(first), QStringLiteral("R1-2"), day + 5 * 60000.0, 42);
        // The five rows must be readable before the second page exists, which shows that pages are
        // sent as they come and not collected first.
        QVERIFY(client.waitChunks(5));
        // Another client's page changes nothing here.
        f.mediator.finish(QStringLiteral("R9"), candles({TACandle(9, 9, 9, 9, 9, 0, day)}));
        // The empty next id makes this the final page. Its newest row is 30 seconds before the
        // day, so it is written first, as 23:59:30 of the day before.
        f.mediator.finish(QStringLiteral("R1-2"), candles({TACandle(0.5, 0.6, 0.4, 0.55, 1, 0, day - 60000.0),
                                                           TACandle(0.7, 0.8, 0.6, 0.75, 0, 0, day - 30000.0)}),
                          QString(), day + 5 * 60000.0, 0);
        const HttpReply reply = client.waitReply();
        QVERIFY(reply.complete);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("content-type"), QByteArray("application/json"));
        // A complete chunked answer keeps the connection for the next request.
        QVERIFY(reply.header("connection").isEmpty());
        QVERIFY(reply.isChunked());
        // The row's own CRLF, the chunk's closing CRLF and then the zero chunk. Anything else here
        // would mean a lost row end or a missing end mark.
        QVERIFY(reply.rawBody.endsWith("}\r\n\r\n0\r\n\r\n"));
        const QList<QByteArray> expected = {
            candleJson("2019-03-04T00:04:00.000Z", "\"open\":5.1,\"high\":5.2,\"low\":5,\"close\":5.15,\"volume\":40,"
                                                   "\"lastBarTime\":\"2019-03-04T00:05:00.000Z\",\"lastBarVolume\":42"),
            candleJson("2019-03-04T00:03:00.000Z", "\"open\":4.1,\"high\":4.2,\"low\":4,\"close\":4.15,\"volume\":30"),
            candleJson("2019-03-04T00:02:00.000Z", "\"open\":3.1,\"high\":3.2,\"low\":3,\"close\":3.15,\"volume\":20"),
            candleJson("2019-03-04T00:01:00.000Z", "\"open\":2.1,\"high\":2.2,\"low\":2,\"close\":2.15,\"volume\":10"),
            candleJson("2019-03-04T00:00:00.000Z", "\"open\":1.1,\"high\":1.2,\"low\":1,\"close\":1.15,\"volume\":0"),
            // The next page's newest row carries the last bar's time; a zero volume is left out.
            candleJson("2019-03-03T23:59:30.000Z", "\"open\":0.7,\"high\":0.8,\"low\":0.6,\"close\":0.75,\"volume\":0,"
                                                   "\"lastBarTime\":\"2019-03-04T00:05:00.000Z\""),
            candleJson("2019-03-03T23:59:00.000Z", "\"open\":0.5,\"high\":0.6,\"low\":0.4,\"close\":0.55,\"volume\":1"),
        };
        QCOMPARE(reply.chunks, expected);
        // Every chunk announces its own length, CRLF included.
        QVERIFY(reply.rawBody.startsWith(QByteArray::number(expected.first().size(), 16) + "\r\n{"));
    }

    // Pages larger than one pass of the event loop are written over several passes; a page
    // that comes meanwhile waits its turn.
    // Rows already written for an earlier answer are copied into the next one: the bytes are
    // those formatted afresh, whatever changed between the answers, in either date format and
    // for pages small and large. Every answer goes over the one kept-alive connection.
    void answerBytesUnchanged_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("format");
        QTest::newRow("large, ISO") << 1200 << int(hvapi::web::IsoDateTime);
        QTest::newRow("large, UNIX") << 1200 << int(hvapi::web::UnixDateTime);
        QTest::newRow("small, ISO") << 120 << int(hvapi::web::IsoDateTime);
    }

    // Sends six answers in a row over one connection and compares each whole body, framing
    // included, with the reference. Between answers the rows stay the same, change at the end,
    // move by one, change in the middle or split into two pages, so a stale or misplaced copy of a
    // row would show.
    void answerBytesUnchanged()
    {
        QFETCH(int, rows);
        QFETCH(int, format);
        const QByteArray header = format == hvapi::web::UnixDateTime ? "X-Accept-Datetime-Format: UNIX\r\n" : "";
        ApiFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());

        const QList<TACandle> base = variedRows(rows);
        // Only the newest row differs from the base, as when the current candle is still moving.
        // The rows before it must come out as they did.
        QList<TACandle> newestChanged = base;
        newestChanged.last().close += 0.00003;
        newestChanged.last().high += 0.00003;
        QList<TACandle> middleChanged = base;
        // For 1200 rows this is row 600, so unchanged rows lie on both sides of the changed one.
        middleChanged[rows / 2].low -= 0.0001;
        // The newer half of the base rows: for 1200 rows, k = 600 to 1199. The older half follows
        // as the second page, so the same rows return with a page break in the middle and a second
        // row that carries the last bar.
        QList<TACandle> twoPages = variedRows(rows / 2, rows / 2);
        // The order counts. The second answer must repeat the first, because the check on copied
        // rows below looks at that one. The window moved by one row drops k = 0 and gains k =
        // 1200.
        const QList<QList<TACandle>> answers[] = {
            {base}, {base}, {newestChanged}, {variedRows(rows, 1)}, {middleChanged}, {twoPages, variedRows(rows / 2)},
        };
        int sent = 0;
        for (const QList<QList<TACandle>> &pages : answers) {
            // The count of 5000 is never reached by the rows fed in. The answer ends because the
            // last page names no next one.
            client.get("/v1/candles?instrument=EUR/USD&count=5000", header);
            ++sent;
            // The mediator keeps every request of this fixture, so the number sent so far is also
            // the size to wait for, and the last entry is the current one.
            QTRY_COMPARE(f.mediator.requests.size(), sent);
            const QString id = f.mediator.requests.last().id;
            for (int p = 0; p < pages.size(); ++p) {
                // Page ids follow the request's id: R1, then R1-2. Each page must name exactly the
                // id under which the next one is finished, or that page would reach nobody.
                const QString pageId = p == 0 ? id : id + QStringLiteral("-%1").arg(p + 1);
                const QString next = p + 1 < pages.size() ? id + QStringLiteral("-%1").arg(p + 2) : QString();
                f.mediator.finish(pageId, candles(pages.at(p)), next, day + 9e6, 17);
            }
            const HttpReply reply = client.waitReply(120000);
            QVERIFY(reply.complete);
            QVERIFY2(reply.rawBody == expectedCandleBody(pages, day + 9e6, 17, format),
                     qPrintable(QStringLiteral("answer %1").arg(sent)));
            // The next round uses the same socket, so a server that closed after an answer must
            // fail here and not in a later wait.
            QVERIFY(!client.isClosed());
            // The same page again: every row but the newest, which carries the last bar, was
            // copied.
            if (sent == 2)
                QCOMPARE(f.factory.historyTextCache()->lastCopiedRows(), rows - 1);
        }
    }

    // HTTP/1.1 lets a connection go on after a complete chunked answer: the next requests on
    // it are answered, whatever their kind, until the client asks to close.
    void keptAliveConnectionServesTheNextRequest()
    {
        ApiFixture f;
        // The quote serves the request for prices further down, which is answered from it at once
        // and needs no finish.
        f.mediator.quoteList = {{QStringLiteral("EUR/USD"), qint64(day), 1.1, 1.2, 0, 0, 0}};
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/v1/candles?instrument=A");
        QTRY_COMPARE(f.mediator.requests.size(), 1);
        f.mediator.finish(QStringLiteral("R1"), candles({TACandle(1, 2, 0.5, 1.5, 3, 0, day)}));
        const HttpReply first = client.waitReply();
        QVERIFY(first.complete);
        // No Connection header means the connection stays open, the default in HTTP/1.1.
        QVERIFY(first.header("connection").isEmpty());

        client.get("/v1/ticks?instrument=A");
        QTRY_COMPARE(f.mediator.requests.size(), 2);
        // Candle rows serve as ticks here because only their number is checked: one chunk per row,
        // so 700.
        f.mediator.finish(QStringLiteral("R2"), candles(variedRows(700)));
        const HttpReply second = client.waitReply();
        QVERIFY(second.complete);
        QCOMPARE(second.chunks.size(), 700);

        client.get("/v1/prices");
        const HttpReply third = client.waitReply();
        QCOMPARE(third.status, 200);
        QVERIFY(third.body.startsWith("{\"prices\":[{\"instrument\":\"EUR/USD\""));
        QVERIFY(!client.isClosed());

        client.get("/v1/candles?instrument=A", "Connection: close\r\n");
        // Three and not four: the request for prices does not pass through the history requests,
        // so this one has the id R3.
        QTRY_COMPARE(f.mediator.requests.size(), 3);
        f.mediator.finish(QStringLiteral("R3"), candles({TACandle(1, 2, 0.5, 1.5, 3, 0, day)}));
        const HttpReply last = client.waitReply();
        QVERIFY(last.complete);
        QCOMPARE(last.header("connection"), QByteArray("close"));
        // The whole answer arrives first, with its end mark, and only then does the server close.
        QVERIFY(client.waitClosed());
    }

    void largePagesKeepTheirOrder()
    {
        ApiFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/v1/candles?instrument=A&count=5000", "X-Accept-Datetime-Format: unix\r\n");
        QTRY_COMPARE(f.mediator.requests.size(), 1);
        QList<TACandle> first, second;
        // The first page covers 1000000 to 2299000 ms and the second 1000 to 700000, so the pages
        // do not overlap and the first is the newer.
        for (int i = 0; i < 1300; ++i)
            first.append(TACandle(i, i, i, i, i, 0, 1000000.0 + i * 1000.0));
        for (int i = 0; i < 700; ++i)
            second.append(TACandle(i, i, i, i, i, 0, 1000.0 + i * 1000.0));
        f.mediator.finish(QStringLiteral("R1"), candles(first), QStringLiteral("R1-2"), 5000000.0, 3);
        // Finished straight after the first page, with no wait between, so it arrives while rows
        // of the first are still to be written. Its rows must not slip in among them.
        f.mediator.finish(QStringLiteral("R1-2"), candles(second), QString(), 5000000.0, 3);
        const HttpReply reply = client.waitReply(120000);
        QVERIFY(reply.complete);
        QCOMPARE(reply.chunks.size(), 2000);
        for (int i = 0; i < 2000; ++i) {
            // The expected time falls all the way: index 0 gives 2299000, index 1299 gives
            // 1000000, index 1300 gives 700000 and index 1999 gives 1000.
            const qint64 expected = i < 1300 ? 1000000 + (1299 - i) * 1000 : 1000 + (699 - (i - 1300)) * 1000;
            QVERIFY2(reply.chunks.at(i).startsWith("{\"time\":\"" + QByteArray::number(expected) + "\""),
                     reply.chunks.at(i).constData());
            // Only the newest row of each page has the last bar, and the second page starts at
            // index 1300.
            QCOMPARE(reply.chunks.at(i).contains("lastBarTime"), i == 0 || i == 1300);
        }
    }

    void failureWhilePagesWaitCutsTheAnswer()
    {
        ApiFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/v1/candles?instrument=A&count=5000");
        QTRY_COMPARE(f.mediator.requests.size(), 1);
        QList<TACandle> rows;
        // 1500 rows are too many for one pass of the event loop, so some are still unwritten when
        // the failure comes right after.
        for (int i = 0; i < 1500; ++i)
            rows.append(TACandle(1, 1, 1, 1, 1, 0, 60000.0 * i));
        f.mediator.finish(QStringLiteral("R1"), candles(rows), QStringLiteral("R1-2"));
        // A real failure drops the rows still waiting. The status 200 is already sent, so closing
        // without the zero chunk is the only way left to tell the client.
        f.mediator.fail(QStringLiteral("R1-2"), QStringLiteral("Connection lost"));
        QVERIFY(client.waitClosed());
        // The bytes that came are looked at as they are, since a reply that was cut off never
        // becomes complete.
        const HttpReply reply = client.peekReply();
        QCOMPARE(reply.status, 200);
        QVERIFY(!reply.complete);
        QVERIFY(reply.chunks.size() < 1500);
    }

    // Nothing more in the range after some pages is the end of the history, not a fault: the
    // pages still waiting go out and the answer ends whole.
    void noMoreDataEndsTheAnswerWhole()
    {
        ApiFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/v1/candles?instrument=A&count=5000", "X-Accept-Datetime-Format: unix\r\n");
        QTRY_COMPARE(f.mediator.requests.size(), 1);
        QList<TACandle> rows;
        for (int i = 0; i < 1500; ++i)
            rows.append(TACandle(1, 1, 1, 1, 1, 0, 60000.0 * i));
        f.mediator.finish(QStringLiteral("R1"), candles(rows), QStringLiteral("R1-2"));
        // An empty page that names a next one neither ends the answer nor writes a chunk. It only
        // moves the wait on to R1-3.
        f.mediator.finish(QStringLiteral("R1-2"), candles({}), QStringLiteral("R1-3"));
        // The message decides the outcome: this text after a page ends the answer whole, while
        // Connection lost in the test above cuts it. Before any page the same text gives a 503, as
        // failureBeforeFirstPage shows.
        f.mediator.fail(QStringLiteral("R1-3"), QStringLiteral("No data found for specified range."));
        const HttpReply reply = client.waitReply(120000);
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.complete);
        QCOMPARE(reply.chunks.size(), 1500);
        // The oldest row has the time 0 and comes last. Zero is a true time for a row, though it
        // means none for the last bar.
        QVERIFY(reply.chunks.constLast().startsWith("{\"time\":\"0\""));
    }

    // Both times are cut, not rounded: 3600000.9 is written as 3600000, and a last bar at 0.4
    // becomes 0 and vanishes together with its volume of 7.
    void candlesWithoutLastBar()
    {
        ApiFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/v1/candles?instrument=A", "X-Accept-Datetime-Format: Unix\r\n");
        QTRY_COMPARE(f.mediator.requests.size(), 1);
        // A last-bar time under one millisecond counts as none, and takes its volume along.
        f.mediator.finish(QStringLiteral("R1"), candles({TACandle(1, 2, 0.5, 1.5, 3, 0, 3600000.9)}), QString(), 0.4, 7);
        const HttpReply reply = client.waitReply();
        QCOMPARE(reply.chunks, QList<QByteArray>{candleJson("3600000", "\"open\":1,\"high\":2,\"low\":0.5,\"close\":1.5,\"volume\":3")});
    }

    // Ticks come in the same row type as candles. The ask stands in the third place, which is a
    // candle's low, and the bid in both the second and the fourth. The last bar passed along is
    // not written for ticks, nor is a volume.
    void tickRows()
    {
        ApiFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/v1/ticks?instrument=EUR/USD", "X-Accept-Datetime-Format: unix\r\n");
        QTRY_COMPARE(f.mediator.requests.size(), 1);
        f.mediator.finish(QStringLiteral("R1"), candles({TACandle(0, 1.1305, 1.1306, 1.1305, 0, 0, 1000),
                                                         TACandle(0, 1.1307, 1.1309, 1.1307, 0, 0, 2000)}),
                          QString(), 5000, 9);
        const HttpReply reply = client.waitReply();
        QVERIFY(reply.complete);
        QCOMPARE(reply.chunks, (QList<QByteArray>{"{\"time\":\"2000\",\"bid\":1.1307,\"ask\":1.1309}\r\n",
                                                  "{\"time\":\"1000\",\"bid\":1.1305,\"ask\":1.1306}\r\n"}));
    }

    void emptyPagesWriteOnlyHeaders()
    {
        ApiFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/v1/candles?instrument=A");
        QTRY_COMPARE(f.mediator.requests.size(), 1);
        f.mediator.finish(QStringLiteral("R1"), candles({}), QStringLiteral("R1-2"), day, 0);
        // The first page sends the headers even though it has no rows. The last bar given with it
        // has no row to go on and is dropped.
        QVERIFY(QTest::qWaitFor([&] { return client.peekReply().headComplete; }));
        QVERIFY(client.peekReply().chunks.isEmpty());
        // A null page is taken like an empty one. As it names no next page, it ends the answer.
        f.mediator.finish(QStringLiteral("R1-2"), QSharedPointer<TACandles>());
        const HttpReply reply = client.waitReply();
        QVERIFY(reply.complete);
        QCOMPARE(reply.rawBody, QByteArray("0\r\n\r\n"));
    }

    void raggedPageNotReadPastItsRows()
    {
        ApiFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/v1/candles?instrument=A");
        QTRY_COMPARE(f.mediator.requests.size(), 1);
        auto page = candles({TACandle(1, 1, 1, 1, 1, 0, 60000), TACandle(2, 2, 2, 2, 2, 0, 120000)});
        // A page keeps each value in a list of its own, so the lists can differ in length. With
        // two times but one volume only one whole row exists, and only one may be written.
        page->volume.removeLast();
        f.mediator.finish(QStringLiteral("R1"), page);
        const HttpReply reply = client.waitReply();
        QVERIFY(reply.complete);
        QCOMPARE(reply.chunks.size(), 1);
    }

    void failureBeforeFirstPage()
    {
        ApiFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/v1/candles?instrument=A");
        QTRY_COMPARE(f.mediator.requests.size(), 1);
        // This failure belongs to another request and must be passed over. Had it been taken, the
        // body below would hold its text.
        f.mediator.fail(QStringLiteral("R7"), QStringLiteral("someone else's"));
        f.mediator.fail(QStringLiteral("R1"), QStringLiteral("No data found for specified range."));
        const HttpReply reply = client.waitReply();
        // No headers are out yet, so the failure can still be a proper error reply with the feed's
        // own message in it.
        QCOMPARE(reply.status, 503);
        QCOMPARE(reply.body, errorBody(6, "No data found for specified range."));
    }

    // A failure after rows went out must not look like a complete, shorter history.
    void failureAfterFirstPageCutsTheAnswer()
    {
        ApiFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/v1/ticks?instrument=A");
        QTRY_COMPARE(f.mediator.requests.size(), 1);
        f.mediator.finish(QStringLiteral("R1"), candles({TACandle(0, 1, 2, 1, 0, 0, 1000)}), QStringLiteral("R1-2"));
        // The row must have arrived before the failure, so that the status can no longer be
        // changed.
        QVERIFY(client.waitChunks(1));
        // The answer has moved on from R1 to R1-2, so only the failure after this one carries the
        // id it is waiting for.
        f.mediator.fail(QStringLiteral("R1"), QStringLiteral("stale id"));
        f.mediator.fail(QStringLiteral("R1-2"), QStringLiteral("Connection lost"));
        QVERIFY(client.waitClosed());
        const HttpReply reply = client.peekReply();
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.chunks.size(), 1);
        QVERIFY(!reply.complete);
        // A tick row ends in a brace before its line ends, so these bytes could come only from the
        // end mark.
        QVERIFY(!reply.rawBody.contains("0\r\n\r\n"));
    }

    void disconnectCancelsPendingPage_data()
    {
        // 0 aborts while R1 is pending. 1 first delivers a page, so the id to cancel becomes R1-2,
        // the page being waited for and not the first request.
        QTest::addColumn<int>("pagesBefore");
        QTest::addColumn<QString>("cancelled");
        QTest::newRow("before the first page") << 0 << "R1";
        QTest::newRow("between pages") << 1 << "R1-2";
    }

    void disconnectCancelsPendingPage()
    {
        QFETCH(int, pagesBefore);
        QFETCH(QString, cancelled);
        ApiFixture f;
        {
            HttpTestClient client(f.port());
            QVERIFY(client.waitConnected());
            client.get("/v1/candles?instrument=A");
            QTRY_COMPARE(f.mediator.requests.size(), 1);
            if (pagesBefore) {
                f.mediator.finish(QStringLiteral("R1"), candles({TACandle(1, 1, 1, 1, 1, 0, 60000)}), QStringLiteral("R1-2"));
                // Seeing the row proves that the server has handled the first page and now waits
                // for R1-2. An abort before that could cancel R1 instead.
                QVERIFY(client.waitChunks(1));
            }
            client.socket().abort();
        }
        // The server learns of the lost connection through the event loop, hence the polling. The
        // whole list is compared, so one cancel with the right id is expected and no others.
        QTRY_COMPARE(f.mediator.cancelled, QStringList{cancelled});
        // A late page for the cancelled request reaches nobody.
        f.mediator.finish(cancelled, candles({TACandle(1, 1, 1, 1, 1, 0, 60000)}));
    }

    void completeAnswerCancelsNothing()
    {
        ApiFixture f;
        HttpTestClient client(f.port());
        QVERIFY(client.waitConnected());
        client.get("/v1/candles?instrument=A");
        QTRY_COMPARE(f.mediator.requests.size(), 1);
        f.mediator.finish(QStringLiteral("R1"), candles({TACandle(1, 1, 1, 1, 1, 0, 60000)}));
        // The reply is read to its end before the client leaves; a disconnect any earlier would be
        // the case of the test above.
        QVERIFY(client.waitReply().complete);
        client.socket().disconnectFromHost();
        // The handler and responder are gone once the answer is done; nothing was left to cancel.
        QTRY_COMPARE(f.server.httpServer()->connectionCount(), 0);
        // Checked only after the connection count has dropped to 0. Before that, the list would be
        // empty simply because the disconnect had not been handled yet.
        QVERIFY(f.mediator.cancelled.isEmpty());
    }
};

// The class is defined in a .cpp file and uses Q_OBJECT, so the moc output has to be included
// here, after the full definition, or its meta-object code would not be built.
VANTOREL_TEST_CLASS(tst_HistoryEndpoints)
#include "tst_HistoryEndpoints.moc"

// The historical-quotes export: file names, the three line formats, and paging backwards
// through the history into the file.

#include "common/FileSizeLimit.h"
#include "common/FileBytes.h"
#include "common/TestMain.h"
#include "FakeMediator.h"
#include "ReportSessionFixture.h"
#include "ReportTestUtil.h"

#include "reports/HistoricalQuotesDialog.h"
#include "reports/HistoricalQuotesDownload.h"
#include "reports/QuoteExportFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>

using reporttest::FakeMediator;
using reporttest::chooseMinutes;

namespace {

const qint64 kMinute = 60000;
// 10:00 UTC on a fixed day. The dialog tests set their range from the same day, mostly 10:00 to
// 10:10, so minute(0) and minute(10) are the two ends of that range.
const qint64 kBase = QDateTime(QDate(2025, 3, 12), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();

qint64 minute(int n) { return kBase + n * kMinute; }

// The lines of a file without the empty piece that follows the last newline: "a\nb\n" gives two
// lines, so the size equals the number of samples. A file that cannot be opened, a missing one
// included, gives an empty list just as an empty file does.
QStringList fileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The first field of each line: the sample's time as written (UTC, format 0).
QStringList times(const QStringList &lines)
{
    QStringList out;
    for (const QString &l : lines)
        out.append(l.section(QLatin1Char(','), 0, 0));
    return out;
}

// A tick as a page carries it: open 0, the bid as high, the ask as low, the side's price as close.
TACandle tick(qint64 ms, double bid)
{
    // The ask is always two ten-thousandths above the bid: a bid of 1.10001 goes with an ask of
    // 1.10021. The close is the bid.
    return TACandle(0, bid, bid + 0.0002, bid, 0, 0, double(ms));
}

// Does the work of FakeMediator::answer() with ticks whose prices the test chooses. answer()
// derives the price from the time, so it cannot make two different ticks of one millisecond.
void answerTicks(FakeMediator &mediator, const QString &id, const QVector<TACandle> &ticks,
                 const QString &next = QString())
{
    QSharedPointer<TACandles> page(new TACandles);
    for (const TACandle &t : ticks)
        page->append(t);
    emit mediator.requestFinished(id, page, next, 0, 0);
}

// Time and bid of each line of a format 0 tick file.
QStringList tickLines(const QStringList &lines)
{
    // Sections 0 to 1 come back with the comma between them, so an entry reads like "2025.03.12
    // 10:05:00,1.10001".
    QStringList out;
    for (const QString &l : lines)
        out.append(l.section(QLatin1Char(','), 0, 1));
    return out;
}

// The expected time text of a format 0 line written in UTC without milliseconds, to compare with
// what times() and tickLines() read from the file.
QString utc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
}

// One download with everything it needs, fresh for each test. The order of the members matters:
// the mediator comes first so that it is destroyed after the download, which cancels its running
// request on it when it goes, and the spies come after the download they watch.
struct Download
{
    FakeMediator mediator;
    QTemporaryDir dir;
    std::unique_ptr<HistoricalQuotesDownload> download{new HistoricalQuotesDownload(&mediator)};
    QSignalSpy finished{download.get(), &HistoricalQuotesDownload::finished};
    QSignalSpy failed{download.get(), &HistoricalQuotesDownload::failed};
    // Initialised from dir, so it has to stay below it. No file exists here until a download
    // writes one.
    QString path = dir.filePath(QStringLiteral("quotes.csv"));

    // Starts an export of EUR/USD with three samples a page and five decimals, by default from
    // 10:00 to 10:10. Another file can be given to provoke a write error. No error text is asked
    // for; aRefusedRequestIsReported covers that.
    bool start(int fromMinute = 0, int toMinute = 10, const QString &file = QString(),
               const QString &interval = QStringLiteral("m1"))
    {
        HistoricalQuotesDownload::Request r;
        r.symbol = QStringLiteral("EUR/USD");
        r.interval = interval;
        r.from = QDateTime::fromMSecsSinceEpoch(minute(fromMinute), Qt::UTC);
        r.to = QDateTime::fromMSecsSinceEpoch(minute(toMinute), Qt::UTC);
        r.timeSpec = Qt::UTC;
        // Small enough that a handful of samples fills a page; it arrives at the mediator as the
        // request's count.
        r.pageSize = 3;
        r.digits = 5;
        return download->start(r, file.isEmpty() ? path : file, nullptr);
    }
    // The id of the newest request the download made. There must be one. A page the market data
    // continues under a next id adds no request, so such a page is answered by its next id and not
    // by this.
    QString current() const { return mediator.requests.last().id; }
};

} // namespace

// Drives the export on three levels: QuoteExportFormat for names and lines,
// HistoricalQuotesDownload against a FakeMediator for paging, ending and failing, and
// HistoricalQuotesDialog for what the user sees and what happens to an older file. The pages are
// answered by hand and delivered at once, so the checks follow an answer directly and no test here
// waits for history. Pages list samples oldest first, while the file is written newest first.
class tst_QuoteExport : public QObject
{
    Q_OBJECT

private slots:
    void suggestedFileNames_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("name");
        QTest::newRow("vantorel m1 bid") << 0 << "m1" << 0 << "EURUSD_m1_Bid_2015-03-01_000000_2015-03-02_000000.csv";
        // A format 0 tick line holds both bid and ask, so the name has no side although the ask is
        // chosen.
        QTest::newRow("vantorel ticks carry no side") << 0 << "t1" << 1 << "EURUSD_t1_2015-03-01_000000_2015-03-02_000000.csv";
        // A format 1 tick line holds a single price, so the name has to tell which side it is.
        QTest::newRow("metatrader ticks ask") << 1 << "t1" << 1 << "EURUSD_t1_Ask_2015-03-01_000000_2015-03-02_000000.csv";
        // This format has a name of its own, with neither interval nor range, and the only one
        // ending in .txt.
        QTest::newRow("ninjatrader") << 2 << "D1" << 1 << "$EURUSD.Ask.txt";
        // An interval that cannot be read is put in the name as it is and treated like a bar, side
        // included.
        QTest::newRow("unreadable interval") << 0 << "x" << 0 << "EURUSD_x_Bid_2015-03-01_000000_2015-03-02_000000.csv";
    }

    void suggestedFileNames()
    {
        QFETCH(int, format);
        QFETCH(QString, interval);
        QFETCH(int, side);
        QFETCH(QString, name);
        // Midnight in local time, the default of this constructor. One day later is midnight
        // again, which gives the two 000000 parts of the expected names.
        const QDateTime from(QDate(2015, 3, 1), QTime(0, 0));
        QCOMPARE(QuoteExportFormat::suggestedFileName(format, QStringLiteral("EUR/USD"), interval, side, from,
                                                      from.addDays(1)),
                 name);
        QCOMPARE(QuoteExportFormat::fileFilter(format),
                 format == 2 ? QStringLiteral("Plain Text Document (*.txt)") : QStringLiteral("CSV Document (*.csv)"));
    }

    // Each row is one sample in one format. The prices are the same throughout, so the rows differ
    // only by format, interval, the milliseconds flag and the number of decimals.
    void lines_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<bool>("milliseconds");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("line");
        // The volume 1234567.4 is written as the whole number 1234567, and the prices are filled
        // up to five decimals.
        QTest::newRow("vantorel bar") << 0 << "m1" << false << 5
                                      << "2015.03.01 14:05:07,123456.78000,123456.79000,123456.77000,1.12345,1234567";
        QTest::newRow("vantorel tick: bid, ask, 0") << 0 << "t1" << false << 5
                                                    << "2015.03.01 14:05:07,123456.79000,123456.77000,0";
        QTest::newRow("milliseconds") << 0 << "m1" << true << 2
                                      << "2015.03.01 14:05:07.123,123456.78,123456.79,123456.77,1.12,1234567";
        // Only the close carries a price in this tick line: 1.12345 to three decimals is 1.123,
        // and the other columns are 0.
        QTest::newRow("metatrader tick") << 1 << "t1" << true << 3 << "2015.03.01 14:05:07.123,0,0,0,1.123,0";
        QTest::newRow("metatrader bar") << 1 << "H1" << false << 2
                                        << "2015.03.01 14:05:07,123456.78,123456.79,123456.77,1.12,1234567";
        // A daily line has the date alone, and the milliseconds flag changes nothing in this
        // format, as the next row shows for minutes.
        QTest::newRow("ninjatrader day") << 2 << "D1" << true << 2 << "20150301;123456.78;123456.79;123456.77;1.12;1234567";
        QTest::newRow("ninjatrader minutes") << 2 << "m5" << true << 2
                                             << "20150301 140507;123456.78;123456.79;123456.77;1.12;1234567";
        // Time, the side's price and a volume of 0; the bid and the ask are not in the line.
        QTest::newRow("ninjatrader tick") << 2 << "t1" << false << 5 << "20150301 140507;1.12345;0";
        // With -1 decimals each price keeps the digits it has: 123456.78 is not filled up and
        // 1.12345 is not cut.
        QTest::newRow("unknown digits: shortest exact") << 0 << "m1" << false << -1
                                                        << "2015.03.01 14:05:07,123456.78,123456.79,123456.77,1.12345,1234567";
    }

    void lines()
    {
        QFETCH(int, format);
        QFETCH(QString, interval);
        QFETCH(bool, milliseconds);
        QFETCH(int, digits);
        QFETCH(QString, line);
        // The 123 milliseconds are there to be shown when the flag is set and left out when it is
        // not; the second stays 07 either way.
        const double t = double(QDateTime(QDate(2015, 3, 1), QTime(14, 5, 7, 123), Qt::UTC).toMSecsSinceEpoch());
        const bool tick = interval == QLatin1String("t1");
        // A tick page carries open 0, the bid as high, the ask as low and no volume.
        const TACandle sample = tick ? TACandle(0, 123456.79, 123456.77, 1.12345, 0, 0, t)
                                     : TACandle(123456.78, 123456.79, 123456.77, 1.12345, 1234567.4, 0, t);
        const QuoteExportFormat writer(format, interval, Qt::UTC, milliseconds, digits);
        // The writer ends the line itself, so the newline is added to the expected text here and
        // not in every row.
        QCOMPARE(writer.line(sample), line + QLatin1Char('\n'));
    }

    void localTimes()
    {
        // The instant is made from the local clock and must be written back as the same clock
        // time, so the expected text holds in whatever time zone the test runs.
        const QDateTime local(QDate(2015, 7, 1), QTime(9, 30), Qt::LocalTime);
        const QuoteExportFormat writer(0, QStringLiteral("m1"), Qt::LocalTime, false, 1);
        const QString line = writer.line(TACandle(1, 1, 1, 1, 0, 0, double(local.toMSecsSinceEpoch())));
        QVERIFY(line.startsWith(QStringLiteral("2015.07.01 09:30:00,")));
    }

    void digitsOfTickSizes()
    {
        QCOMPARE(QuoteExportFormat::digitsOfTickSize(0.00001), 5);
        QCOMPARE(QuoteExportFormat::digitsOfTickSize(0.001), 3);
        QCOMPARE(QuoteExportFormat::digitsOfTickSize(1), 0);
        // A tick size of 0 tells nothing about decimals. The result -1 is the value for which
        // line() writes the shortest exact prices.
        QCOMPARE(QuoteExportFormat::digitsOfTickSize(0), -1);
    }

    // Three pages over both ways of paging. The first has no next id, so the download asks again
    // itself, up to the oldest sample it has. The second brings next-1, and the third arrives
    // under that id without a new request. Minutes 8 and 6 each come twice and are written once: 3
    // + 2 + 2 = 7 samples.
    void pagesBackwardsWithoutRepeatingTheEdges()
    {
        Download d;
        QVERIFY(d.start(0, 10));
        QCOMPARE(d.mediator.requests.size(), 1);
        QCOMPARE(d.mediator.requests.at(0).count, 3);
        QCOMPARE(d.mediator.requests.at(0).to.toMSecsSinceEpoch(), minute(10));
        d.mediator.answer(d.current(), {minute(8), minute(9), minute(10)});
        // The next page ends where this one began, and shares that sample.
        QCOMPARE(d.mediator.requests.size(), 2);
        QCOMPARE(d.mediator.requests.at(1).to.toMSecsSinceEpoch(), minute(8));
        d.mediator.answer(d.current(), {minute(6), minute(7), minute(8)}, QStringLiteral("next-1"));
        // A next id continues the same request.
        QCOMPARE(d.mediator.requests.size(), 2);
        // minute(0) is the start of the range, so this page finishes the download.
        d.mediator.answer(QStringLiteral("next-1"), {minute(0), minute(5), minute(6)});
        QCOMPARE(d.finished.count(), 1);
        QCOMPARE(times(fileLines(d.path)),
                 (QStringList{utc(minute(10)), utc(minute(9)), utc(minute(8)), utc(minute(7)), utc(minute(6)),
                              utc(minute(5)), utc(minute(0))}));
        QCOMPARE(d.download->samplesWritten(), qint64(7));
        QVERIFY(!d.download->isRunning());
    }

    // Each row is a first page for the range from minute 0 to minute 10, with the expected state
    // right after it: whether the download is finished, how many samples it has written, and which
    // ids it has cancelled.
    void howADownloadEnds_data()
    {
        QTest::addColumn<QVector<qint64>>("page");
        QTest::addColumn<QString>("next");
        QTest::addColumn<int>("finished");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QStringList>("cancelled");
        // An empty page is no end as long as a next id comes with it.
        QTest::newRow("empty page, more to come") << QVector<qint64>() << "next-1" << 0 << 0 << QStringList();
        // An empty page without a next id is an end like any other: finished is sent, with nothing
        // written.
        QTest::newRow("empty last page") << QVector<qint64>() << QString() << 1 << 0 << QStringList();
        // A page after the end bound ends it, unwritten.
        QTest::newRow("page after the end bound") << QVector<qint64>{minute(11), minute(12)} << "next-1" << 1 << 0
                                                  << QStringList{"next-1"};
        // The end bound is the range's end, which is in it: its sample is written (the one after
        // it is not), and the pages go on.
        QTest::newRow("page at the end bound") << QVector<qint64>{minute(10), minute(11)} << "next-1" << 0 << 1
                                               << QStringList();
        // A single sample is not mistaken for the repeated edge of an earlier page; it is written
        // and the download goes on.
        QTest::newRow("one sample, more to come") << QVector<qint64>{minute(4)} << "next-1" << 0 << 1 << QStringList();
        // The sample at minute 0 reaches the start of the range. What next-1 would bring is no
        // longer needed, so that id is cancelled.
        QTest::newRow("first date reached") << QVector<qint64>{minute(0), minute(1)} << "next-1" << 1 << 2
                                            << QStringList{"next-1"};
    }

    void howADownloadEnds()
    {
        QFETCH(QVector<qint64>, page);
        QFETCH(QString, next);
        QFETCH(int, finished);
        QFETCH(int, lines);
        QFETCH(QStringList, cancelled);
        Download d;
        QVERIFY(d.start(0, 10));
        d.mediator.answer(d.current(), page, next);
        QCOMPARE(d.finished.count(), finished);
        // In these rows a download either has finished or is still running; no row is a failure.
        QCOMPARE(d.download->isRunning(), finished == 0);
        QCOMPARE(d.download->samplesWritten(), qint64(lines));
        // The chosen file has the samples once the download is done.
        if (finished)
            QCOMPARE(fileLines(d.path).size(), lines);
        QCOMPARE(d.mediator.cancelled, cancelled);
        // The rows that were to go on must really accept the page under the next id. It holds
        // minute 0, so it ends them.
        if (!finished) {
            d.mediator.answer(next, {minute(0), minute(3)});
            QCOMPARE(d.finished.count(), 1);
        }
    }

    // Each row is a whole download as a series of pages, in the order in which they arrive. An
    // empty next id means that the download has to make the next request itself, and the repeated
    // edge in the page after it is written once.
    void fewSamplesAPage_data()
    {
        QTest::addColumn<QVector<QVector<int>>>("pages"); // minutes of each page's samples
        QTest::addColumn<QStringList>("nexts");           // each page's next id
        QTest::addColumn<QVector<int>>("written");        // minutes of the file's lines
        // The empty page leaves nothing to continue from but next-1. The pages after it bring 1 +
        // 3 + 4 samples, the eight lines expected.
        QTest::newRow("an empty first page, then one sample, then more")
            << QVector<QVector<int>>{{}, {7}, {4, 5, 6}, {0, 1, 2, 3}} << QStringList{"next-1", "next-2", "next-3", ""}
            << QVector<int>{7, 6, 5, 4, 3, 2, 1, 0};
        // The empty page stands in the middle here, so the download has to go on from next-3 to
        // reach minute 0.
        QTest::newRow("one sample first, more to come")
            << QVector<QVector<int>>{{9}, {5, 6, 7, 8}, {}, {0}} << QStringList{"next-1", "next-2", "next-3", ""}
            << QVector<int>{9, 8, 7, 6, 5, 0};
        // Requests of the download's own repeat the edge: pages of the edge and one more.
        QTest::newRow("one new sample a page of our own")
            << QVector<QVector<int>>{{9}, {8, 9}, {7, 8}, {0, 7}} << QStringList{"", "", "", ""}
            << QVector<int>{9, 8, 7, 0};
        // Both ways in one download: the page {2, 6, 9} arrives under next-1, then the download
        // asks again from its oldest sample. From {1, 2} only minute 1 is new, and from {0, 1}
        // only minute 0.
        QTest::newRow("first page at the range's end")
            << QVector<QVector<int>>{{10}, {2, 6, 9}, {1, 2}, {0, 1}} << QStringList{"next-1", "", "", ""}
            << QVector<int>{10, 9, 6, 2, 1, 0};
    }

    // Pages of one sample or none, of the market data's paging or of the download's own
    // requests: the download goes on until the range's start, and the file holds every sample.
    void fewSamplesAPage()
    {
        QFETCH(QVector<QVector<int>>, pages);
        QFETCH(QStringList, nexts);
        QFETCH(QVector<int>, written);
        Download d;
        QVERIFY(d.start(0, 10));
        for (int i = 0; i < pages.size(); ++i) {
            // Checked before every page, so a download that ends too early is reported with the
            // page it did not wait for.
            QVERIFY2(d.download->isRunning(), qPrintable(QStringLiteral("ended before page %1").arg(i + 1)));
            // This list hides the helper times() inside the loop; after the loop the name means
            // the helper again.
            QVector<qint64> times;
            for (int m : pages.at(i))
                times.append(minute(m));
            // A page belongs to the next id of the page before it. When that is empty, or for the
            // first page, it answers the newest request.
            d.mediator.answer(i > 0 && !nexts.at(i - 1).isEmpty() ? nexts.at(i - 1) : d.current(), times, nexts.at(i));
        }
        QCOMPARE(d.finished.count(), 1);
        QCOMPARE(d.failed.count(), 0);
        QStringList want;
        for (int m : written)
            want.append(utc(minute(m)));
        QCOMPARE(times(fileLines(d.path)), want);
        QCOMPARE(d.download->samplesWritten(), qint64(written.size()));
        // The last page has no next id, so nothing is left to cancel when the start of the range
        // is reached.
        QVERIFY(d.mediator.cancelled.isEmpty());
    }

    // The signals of the mediator reach every listener, so a download has to go by the id. Pages
    // and failures under another id change nothing.
    void answersToOthersAreIgnored()
    {
        Download d;
        QVERIFY(d.start());
        d.mediator.answer(QStringLiteral("someone-else"), {minute(1), minute(2)});
        emit d.mediator.requestFailed(QStringLiteral("someone-else"), QStringLiteral("no"));
        QVERIFY(d.download->isRunning());
        QCOMPARE(fileLines(d.path).size(), 0);
        QCOMPARE(d.failed.count(), 0);
    }

    void aWriteErrorStopsAndSaysSo()
    {
        // A Linux device that can be opened but fails every write with "no space left"; other
        // systems do not have it.
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("needs /dev/full");
        Download d;
        QVERIFY(d.start(0, 10, QStringLiteral("/dev/full")));
        d.mediator.answer(d.current(), {minute(8), minute(9)}, QStringLiteral("next-1"));
        QCOMPARE(d.failed.count(), 1);
        QVERIFY(d.failed.first().first().toString().startsWith(QLatin1String("Cannot write /dev/full")));
        // The page that could not be written offered next-1. It is cancelled, as nobody is going
        // to take its data.
        QCOMPARE(d.mediator.cancelled, QStringList{"next-1"});
        QVERIFY(!d.download->isRunning());
        QCOMPARE(d.finished.count(), 0);
    }

    // The first page has no next id, so the download makes a second request, and it is this one
    // that fails. The two samples stay in the file. There was no file at this path before;
    // aFailedDownloadLeavesTheOldFile has the case in which there was one.
    void aFailedPageKeepsWhatWasWritten()
    {
        Download d;
        QVERIFY(d.start());
        d.mediator.answer(d.current(), {minute(8), minute(9)});
        emit d.mediator.requestFailed(d.current(), QStringLiteral("Connection lost."));
        QCOMPARE(d.failed.count(), 1);
        QCOMPARE(d.failed.first().first().toString(), QStringLiteral("Connection lost."));
        QCOMPARE(d.finished.count(), 0);
        QCOMPARE(fileLines(d.path).size(), 2);
    }

    // No data before what was written: the range held only that much, and the download is done.
    void noMoreDataAfterSomeRowsFinishes()
    {
        Download d;
        QVERIFY(d.start());
        d.mediator.answer(d.current(), {minute(7), minute(8), minute(9)});
        QVERIFY(d.download->isRunning());
        // A failure like the one in aFailedPageKeepsWhatWasWritten; only the text differs, and
        // with samples already written this text means the end of the data.
        emit d.mediator.requestFailed(d.current(), QStringLiteral("No data found for specified range."));
        QCOMPARE(d.finished.count(), 1);
        QCOMPARE(d.failed.count(), 0);
        QVERIFY(!d.download->isRunning());
        QCOMPARE(d.download->samplesWritten(), qint64(3));
        QCOMPARE(fileLines(d.path).size(), 3);
        // Nothing at all in the range is a failure that says so.
        Download empty;
        QVERIFY(empty.start());
        emit empty.mediator.requestFailed(empty.current(), QStringLiteral("No data found for specified range."));
        QCOMPARE(empty.failed.count(), 1);
        QCOMPARE(empty.finished.count(), 0);
    }

    // Ticks of one millisecond are distinct ticks: all of them reach the file, inside a page and
    // at a page edge; only the exact repeat of the previous page's edge is dropped.
    void ticksOfOneMillisecondAreAllKept()
    {
        Download d;
        QVERIFY(d.start(0, 10, QString(), QStringLiteral("t1")));
        // The first page has five ticks, two at t5 and three at t8, which makes t5 the edge. The
        // next page brings both edge ticks again, with 1.10005 between them, and one at minute 1.
        // The two repeats are dropped: 5 + 2 = 7 lines.
        const qint64 t5 = minute(5), t8 = minute(8);
        // Inside a page: two ticks at t8, even two equal ones.
        answerTicks(d.mediator, d.current(),
                    {tick(t5, 1.10001), tick(t5, 1.10002), tick(t8, 1.10003), tick(t8, 1.10004), tick(t8, 1.10004)});
        QCOMPARE(d.mediator.requests.last().to.toMSecsSinceEpoch(), t5);
        // The next page repeats the edge ticks at t5 and brings another tick of that millisecond.
        answerTicks(d.mediator, d.current(),
                    {tick(minute(1), 1.1), tick(t5, 1.10001), tick(t5, 1.10005), tick(t5, 1.10002)});
        // Minute 1 is not the start of the range, so the download is still running. Stopping it
        // puts what was written so far under the chosen name.
        d.download->stop();
        // Ticks come out in reverse page order even within one millisecond, so 1.10002 stands
        // before 1.10001. The new 1.10005 follows them because it came with the later page.
        const QString bid1 = QStringLiteral("%1,1.10001").arg(utc(t5));
        QCOMPARE(tickLines(fileLines(d.path)),
                 (QStringList{utc(t8) + ",1.10004", utc(t8) + ",1.10004", utc(t8) + ",1.10003",
                              utc(t5) + ",1.10002", bid1, utc(t5) + ",1.10005", utc(minute(1)) + ",1.10000"}));
        QCOMPARE(d.download->samplesWritten(), qint64(7));
    }

    void equalTicksAtAnEdge_data()
    {
        QTest::addColumn<QString>("next");
        // How often X is in the file at the end, counting the one from the first page.
        QTest::addColumn<int>("copies");
        // A request of the download's own ends at the edge again: one X there is the edge's.
        QTest::newRow("own request repeats the edge") << QString() << 2;
        // The market data's next page holds only what came before the edge: both X are new.
        QTest::newRow("next page goes on from the edge") << QStringLiteral("next-1") << 3;
    }

    // The edge of the written ticks holds tick X; the next page holds X twice at that time.
    void equalTicksAtAnEdge()
    {
        // The same two pages are answered in both rows; only the next id of the first differs. It
        // decides whether an X at the edge's time is a repeat: 1 + 1 copies without the id, 1 + 2
        // with it.
        QFETCH(QString, next);
        QFETCH(int, copies);
        Download d;
        QVERIFY(d.start(0, 10, QString(), QStringLiteral("t1")));
        const qint64 t5 = minute(5);
        const TACandle x = tick(t5, 1.10001);
        answerTicks(d.mediator, d.current(), {x, tick(minute(8), 1.10003)}, next);
        const QString nextPage = next.isEmpty() ? d.current() : next;
        // Without a next id the download made a second request of its own; with one the first
        // request goes on.
        QCOMPARE(d.mediator.requests.size(), next.isEmpty() ? 2 : 1);
        answerTicks(d.mediator, nextPage, {tick(minute(2), 1.1), x, x});
        d.download->stop();
        const QString xLine = utc(t5) + QStringLiteral(",1.10001");
        QCOMPARE(tickLines(fileLines(d.path)).count(xLine), copies);
        // The X copies and the two other ticks, at minutes 8 and 2.
        QCOMPARE(d.download->samplesWritten(), qint64(copies + 2));
    }

    // An empty range can show in two ways, as a failure with the "no data" text or as an empty
    // last page. The user reads the same sentence for both. In the other rows minute 0 is the
    // start of the range, so a single page ends the download.
    void theDialogSaysWhatItWrote_data()
    {
        QTest::addColumn<QVector<qint64>>("page");
        QTest::addColumn<bool>("noData");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty range") << QVector<qint64>() << true << "The range holds no data; nothing was written.";
        QTest::newRow("empty last page") << QVector<qint64>() << false
                                         << "The range holds no data; nothing was written.";
        QTest::newRow("one sample") << QVector<qint64>{minute(0)} << false << "1 sample written to %1.";
        QTest::newRow("two samples") << QVector<qint64>{minute(0), minute(1)} << false << "2 samples written to %1.";
    }

    void theDialogSaysWhatItWrote()
    {
        QFETCH(QVector<qint64>, page);
        QFETCH(bool, noData);
        QFETCH(QString, message);
        reporttest::SessionFixture f;
        QVERIFY(f.login());
        FakeMediator mediator;
        QTemporaryDir dir;
        HistoricalQuotesDialog dialog(f.facade.get(), &mediator, dir.path());
        const QString path = dir.filePath(QStringLiteral("said.csv"));
        // Takes the place of the file dialog, which would wait for a user.
        dialog.setFileChooser([&](QWidget *, const QString &, const QString &) { return path; });
        chooseMinutes(dialog, QDateTime(QDate(2025, 3, 12), QTime(10, 0), Qt::UTC),
                      QDateTime(QDate(2025, 3, 12), QTime(10, 10), Qt::UTC));
        dialog.findChild<QLineEdit *>(QStringLiteral("symbol"))->setText(QStringLiteral("EUR/USD"));
        dialog.downloadButton()->click();
        QCOMPARE(mediator.requests.size(), 1);
        if (noData)
            emit mediator.requestFailed(mediator.requests.last().id,
                                        QStringLiteral("No data found for specified range."));
        else
            mediator.answer(mediator.requests.last().id, page);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("progressMessage"))->text(),
                 message.contains(QLatin1String("%1")) ? message.arg(QDir::toNativeSeparators(path)) : message);
        QVERIFY(dialog.downloadButton()->isEnabled());
        QVERIFY(!dialog.stopButton()->isEnabled());
        // Holds for the rows without data too: no file was made, and fileLines() gives an empty
        // list for it.
        QCOMPARE(fileLines(path).size(), page.size());
    }

    void theRunningRequestIsCancelledWhenTheDownloadGoes()
    {
        Download d;
        QVERIFY(d.start());
        const QString id = d.current();
        // The mediator is still there at this point, so the cancellation made while the download
        // is destroyed is recorded.
        d.download.reset();
        QCOMPARE(d.mediator.cancelled, QStringList{id});
    }

    void stopKeepsTheFileAndANewStartReplacesIt()
    {
        Download d;
        QVERIFY(d.start());
        d.mediator.answer(d.current(), {minute(8), minute(9)});
        // The download's second request, made because the first page had no next id. It is the one
        // running when stop() is called.
        const QString running = d.current();
        d.download->stop();
        QCOMPARE(d.mediator.cancelled, QStringList{running});
        // An answer to a cancelled request may still arrive. It must not add to the file.
        d.mediator.answer(running, {minute(6), minute(7)});
        QCOMPARE(fileLines(d.path).size(), 2);
        // The new download replaces the file when it is done, not before.
        QVERIFY(d.start());
        QCOMPARE(fileLines(d.path).size(), 2);
        d.mediator.answer(d.current(), {minute(0), minute(1), minute(2)});
        // One signal for both downloads: the stopped one did not send finished.
        QCOMPARE(d.finished.count(), 1);
        QCOMPARE(times(fileLines(d.path)), (QStringList{utc(minute(2)), utc(minute(1)), utc(minute(0))}));
    }

    // A download that fails, finds no data or is refused leaves the file it was to replace
    // byte for byte, says so, and leaves nothing beside it.
    void aFailedDownloadLeavesTheOldFile_data()
    {
        // Picks the branch of the test below that brings the download to its end.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << "refused" << "The market data refused the request for NOSUCH/SYM. Nothing was written; %1 is as it was.";
        QTest::newRow("no data") << "no data" << "The range holds no data; nothing was written.";
        QTest::newRow("empty range") << "empty" << "The range holds no data; nothing was written.";
        QTest::newRow("failed at once") << "failed" << "Connection lost. Nothing was written; %1 is as it was.";
        QTest::newRow("failed after a page") << "failed later" << "Connection lost. Nothing was written; %1 is as it was.";
        // The dialog is gone in this row, so there is no message to compare; only the folder is
        // checked.
        QTest::newRow("dialog closed after a page") << "closed" << "";
    }

    void aFailedDownloadLeavesTheOldFile()
    {
        QFETCH(QString, how);
        QFETCH(QString, message);
        reporttest::SessionFixture f;
        QVERIFY(f.login());
        FakeMediator mediator;
        mediator.refuse = how == QLatin1String("refused");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("NOSUCHSYM.csv"));
        QByteArray old;
        // Many more rows than the download brings, so that a cut or partly overwritten file would
        // differ.
        for (int i = 0; i < 500; ++i)
            old += QByteArray("2025.01.01 00:00:00,1.1,1.2,1.0,1.15,") + QByteArray::number(i) + '\n';
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), qint64(old.size()));
        }
        // Held by pointer because one row destroys the dialog while its download is running.
        auto dialog = std::make_unique<HistoricalQuotesDialog>(f.facade.get(), &mediator, dir.path());
        dialog->setFileChooser([&](QWidget *, const QString &, const QString &) { return path; });
        chooseMinutes(*dialog, QDateTime(QDate(2025, 3, 12), QTime(10, 0), Qt::UTC),
                      QDateTime(QDate(2025, 3, 12), QTime(10, 10), Qt::UTC));
        dialog->findChild<QLineEdit *>(QStringLiteral("symbol"))->setText(QStringLiteral("NOSUCH/SYM"));
        dialog->downloadButton()->click();
        // A refused request is not recorded, so there is no id to answer in that row.
        if (how != QLatin1String("refused")) {
            QCOMPARE(mediator.requests.size(), 1);
            const QString id = mediator.requests.last().id;
            if (how == QLatin1String("no data"))
                emit mediator.requestFailed(id, QStringLiteral("No data found for specified range."));
            else if (how == QLatin1String("empty"))
                mediator.answer(id, {});
            else if (how == QLatin1String("failed"))
                emit mediator.requestFailed(id, QStringLiteral("Connection lost."));
            else {
                // No next id comes with the page, so the dialog's download has asked again. The
                // failure below goes to that second request, with two samples already received.
                mediator.answer(id, {minute(8), minute(9)});
                QVERIFY(dialog->stopButton()->isEnabled());
                if (how == QLatin1String("closed"))
                    dialog.reset();
                else
                    emit mediator.requestFailed(mediator.requests.last().id, QStringLiteral("Connection lost."));
            }
        }
        if (dialog) {
            // The messages that name the file are expected HTML-escaped, path included; the one
            // without a path is compared as it is.
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("progressMessage"))->text(),
                     message.contains(QLatin1String("%1")) ? message.arg(QDir::toNativeSeparators(path)).toHtmlEscaped()
                                                           : message);
            QVERIFY(dialog->downloadButton()->isEnabled());
        }
        QCOMPARE(bytesOf(path), old);
        // Hidden entries are listed as well, so a leftover working file with a leading dot would
        // be found.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("NOSUCHSYM.csv")});
    }

    // The disk fills while the new file is written: the old file is as it was, nothing is left
    // beside it, and the user is told.
    void aFullDiskLeavesTheOldFile()
    {
        reporttest::SessionFixture f;
        QVERIFY(f.login());
        FakeMediator mediator;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("EURUSD.csv"));
        QByteArray old;
        for (int i = 0; i < 100; ++i)
            old += QByteArray("2025.01.01 00:00:00,1.1,1.2,1.0,1.15,") + QByteArray::number(i) + '\n';
        writeBytes(path, old);
        auto dialog = std::make_unique<HistoricalQuotesDialog>(f.facade.get(), &mediator, dir.path());
        dialog->setFileChooser([&](QWidget *, const QString &, const QString &) { return path; });
        chooseMinutes(*dialog, QDateTime(QDate(2025, 3, 12), QTime(10, 0), Qt::UTC),
                      QDateTime(QDate(2025, 3, 12), QTime(10, 10), Qt::UTC));
        dialog->findChild<QLineEdit *>(QStringLiteral("symbol"))->setText(QStringLiteral("EUR/USD"));
        dialog->downloadButton()->click();
        QCOMPARE(mediator.requests.size(), 1);
        {
            // The limit object lives in this block alone. It has to be there for the answer,
            // during which the new file is written, and gone before the folder is checked.
            vantorel::test::FileSizeLimit limit(100);
            QVERIFY(limit.isActive());
            QVector<qint64> bars;
            // Minutes 0 to 10 reach the start of the range, so this one page of eleven bars both
            // writes and tries to complete the file.
            for (int i = 0; i <= 10; ++i)
                bars.append(minute(i));
            mediator.answer(mediator.requests.last().id, bars);
        }
        const QString shown = dialog->findChild<QLabel *>(QStringLiteral("progressMessage"))->text();
        // The wording of the system's error is left open; the message has to name the file and
        // must not claim success.
        QVERIFY2(shown.contains(QStringLiteral("EURUSD.csv")) && !shown.contains(QStringLiteral("samples written")),
                 qPrintable(shown));
        QVERIFY(dialog->downloadButton()->isEnabled());
        QCOMPARE(bytesOf(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("EURUSD.csv")});
    }

    // Stop keeps what was written under the chosen name; when that cannot be (a folder took
    // the name meanwhile), the dialog says so with the reason.
    void aStopThatCannotKeepTheFileSaysSo()
    {
        reporttest::SessionFixture f;
        QVERIFY(f.login());
        FakeMediator mediator;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("EURUSD.csv"));
        auto dialog = std::make_unique<HistoricalQuotesDialog>(f.facade.get(), &mediator, dir.path());
        dialog->setFileChooser([&](QWidget *, const QString &, const QString &) { return path; });
        chooseMinutes(*dialog, QDateTime(QDate(2025, 3, 12), QTime(10, 0), Qt::UTC),
                      QDateTime(QDate(2025, 3, 12), QTime(10, 10), Qt::UTC));
        dialog->findChild<QLineEdit *>(QStringLiteral("symbol"))->setText(QStringLiteral("EUR/USD"));
        dialog->downloadButton()->click();
        QCOMPARE(mediator.requests.size(), 1);
        // The next id keeps the download running, so there is something to stop.
        mediator.answer(mediator.requests.last().id, {minute(8), minute(9)}, QStringLiteral("next-1"));
        QVERIFY(dialog->stopButton()->isEnabled());
        // Puts a folder with something in it under the chosen name after the download has begun,
        // so the file cannot take that name.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/in-the-way")));
        // The download is looked up as a child of the dialog, so this has to come after the click
        // that starts it and before the one that stops it.
        QSignalSpy failed(dialog->findChild<HistoricalQuotesDownload *>(), &HistoricalQuotesDownload::failed);
        dialog->stopButton()->click();
        QCOMPARE(failed.count(), 1);
        const QString shown = dialog->findChild<QLabel *>(QStringLiteral("progressMessage"))->text();
        QVERIFY2(shown.startsWith(QStringLiteral("Cannot write %1").arg(path).toHtmlEscaped())
                     && shown.contains(QStringLiteral("Nothing was written")),
                 qPrintable(shown));
        QVERIFY(dialog->downloadButton()->isEnabled());
        // The folder and its content are not removed to make room for the file.
        QVERIFY(QFileInfo(path + QStringLiteral("/in-the-way")).isDir());
    }

    void aRefusedRequestIsReported()
    {
        Download d;
        d.mediator.refuse = true;
        QString error;
        HistoricalQuotesDownload::Request r;
        r.symbol = QStringLiteral("XYZ");
        // The mediator gives back an empty id. start() then returns false, and the error text
        // names the symbol.
        QVERIFY(!d.download->start(r, d.path, &error));
        QVERIFY(error.contains(QLatin1String("XYZ")));
        QVERIFY(!d.download->isRunning());
    }

    void theDialogWritesTheChosenFile()
    {
        reporttest::SessionFixture f;
        QVERIFY(f.login());
        FakeMediator mediator;
        // The size 0.00001 fits the five decimals checked at the end, as digitsOfTickSize() counts
        // them.
        mediator.infos.append({QStringLiteral("EUR/USD"), QStringLiteral("EUR/USD"), 0.0001, 0.00001});
        QTemporaryDir dir;
        HistoricalQuotesDialog dialog(f.facade.get(), &mediator, dir.path());
        QStringList suggested;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        // Records the suggested path and the filter, which also shows whether the dialog asked for
        // a file at all.
        dialog.setFileChooser([&](QWidget *, const QString &suggestedPath, const QString &filter) {
            suggested << suggestedPath << filter;
            return path;
        });
        QVERIFY(dialog.downloadButton()->isEnabled());
        QVERIFY(!dialog.stopButton()->isEnabled());
        auto *interval = dialog.findChild<QComboBox *>(QStringLiteral("interval"));
        QVERIFY(interval->findText(QStringLiteral("m1")) >= 0);
        chooseMinutes(dialog, QDateTime(QDate(2025, 3, 12), QTime(10, 0), Qt::UTC),
                      QDateTime(QDate(2025, 3, 12), QTime(10, 10), Qt::UTC));

        // Without a symbol nothing happens.
        dialog.downloadButton()->click();
        QVERIFY(suggested.isEmpty());
        dialog.findChild<QLineEdit *>(QStringLiteral("symbol"))->setText(QStringLiteral("EUR/USD"));
        dialog.downloadButton()->click();
        QCOMPARE(suggested, (QStringList{dir.path() + "/EURUSD_m1_Bid_2025-03-12_100000_2025-03-12_101000.csv",
                                         "CSV Document (*.csv)"}));
        QVERIFY(!dialog.downloadButton()->isEnabled());
        QVERIFY(dialog.stopButton()->isEnabled());
        QCOMPARE(mediator.requests.size(), 1);
        // The dialog takes its page size from the session's depth for the interval, not from a
        // number of its own.
        QCOMPARE(mediator.requests.at(0).count, f.facade->timeframeDepth(QStringLiteral("m1")));
        auto *progress = dialog.findChild<QProgressBar *>(QStringLiteral("progressBar"));
        // The bar counts minute bars: ten minutes from 10:00 to 10:10.
        QCOMPARE(progress->maximum(), 10);

        mediator.answer(mediator.requests.last().id, {minute(5), minute(6)});
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("progressMessage"))->text().startsWith(QLatin1String("Received ")));
        QCOMPARE(progress->value(), 2);
        // Minute 5 is the repeated edge and minute 0 the start of the range. The download ends
        // with three samples, and the bar goes to its full ten although fewer were received.
        mediator.answer(mediator.requests.last().id, {minute(0), minute(5)});
        QCOMPARE(progress->value(), progress->maximum());
        QVERIFY(dialog.downloadButton()->isEnabled());
        // The instrument's five decimals, newest first.
        const QStringList lines = fileLines(path);
        QCOMPARE(lines.size(), 3);
        // The first line is the newest sample. Minute 6 ends in 60000 milliseconds, so its open is
        // 1.106, written as 1.10600.
        QVERIFY2(lines.first().startsWith(utc(minute(6)) + QStringLiteral(",1.1") ), qPrintable(lines.first()));
        QCOMPARE(lines.first().section(QLatin1Char(','), 1, 1).section(QLatin1Char('.'), 1).size(), 5);
        // Everything from the sixth field on is the volume alone, so the line has no further
        // column.
        QCOMPARE(lines.first().section(QLatin1Char(','), 5), QStringLiteral("1234567"));
    }

    // A day of m1 bars of which the broker has three: the dialog says what it wrote and ends
    // the bar, instead of reporting the broker's "no data" for the rest of the range.
    void aRangeWithAFewRowsEndsWithWhatWasWritten()
    {
        reporttest::SessionFixture f;
        QVERIFY(f.login());
        FakeMediator mediator;
        QTemporaryDir dir;
        HistoricalQuotesDialog dialog(f.facade.get(), &mediator, dir.path());
        const QString path = dir.filePath(QStringLiteral("few.csv"));
        dialog.setFileChooser([&](QWidget *, const QString &, const QString &) { return path; });
        chooseMinutes(dialog, QDateTime(QDate(2025, 3, 12), QTime(0, 0), Qt::UTC),
                      QDateTime(QDate(2025, 3, 13), QTime(0, 0), Qt::UTC));
        dialog.findChild<QLineEdit *>(QStringLiteral("symbol"))->setText(QStringLiteral("EUR/USD"));
        dialog.downloadButton()->click();
        auto *progress = dialog.findChild<QProgressBar *>(QStringLiteral("progressBar"));
        auto *message = dialog.findChild<QLabel *>(QStringLiteral("progressMessage"));
        // 24 hours of 60 minute bars each.
        QCOMPARE(progress->maximum(), 1440);

        // These samples are at 10:00 to 10:02 while the range starts at 00:00, so the download
        // asks for more instead of ending here.
        mediator.answer(mediator.requests.last().id, {minute(0), minute(1), minute(2)});
        QCOMPARE(progress->value(), 3);
        QVERIFY(dialog.stopButton()->isEnabled());
        emit mediator.requestFailed(mediator.requests.last().id, QStringLiteral("No data found for specified range."));
        // The bar is full because the range is done; the message keeps the true number, 3.
        QCOMPARE(progress->value(), progress->maximum());
        QCOMPARE(message->text(), QStringLiteral("3 samples written to %1.").arg(QDir::toNativeSeparators(path)));
        QVERIFY(dialog.downloadButton()->isEnabled());
        QVERIFY(!dialog.stopButton()->isEnabled());
        QCOMPARE(fileLines(path).size(), 3);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the class.
VANTOREL_TEST_CLASS(tst_QuoteExport)
#include "tst_QuoteExport.moc"

// The historical-quotes download over the broker's feed as the application wires it: the
// data-feed mediator, the broker's handler, the session facade's historical offer, the SDK
// stand-in and the simulated broker, with answers of a few dozen rows. The file must hold the
// broker's own series, newest first, each sample once.

#include "common/FileBytes.h"
#include "common/TestMain.h"
#include "common/SimBrokerSession.h"
#include "ReportTestUtil.h"

#include "marketdata/CandlePeriods.h"
#include "reports/HistoricalQuotesDialog.h"
#include "reports/HistoricalQuotesDownload.h"
#include "reports/QuoteExportFormat.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QString kSymbol = QStringLiteral("EUR/USD");
const QString kTimeFormat = QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz");

QDateTime utc(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::UTC);
}

struct BrokerFeed : SimBrokerFeed
{
    explicit BrokerFeed(int ticksPerInstant = 1) : BrokerFeed(smallAnswersSharingInstants(ticksPerInstant)) {}

    explicit BrokerFeed(const std::function<void(simbroker::SimConfig &)> &adjust)
        : SimBrokerFeed(configFile(QStringLiteral(VANTOREL_TEST_DATA "/reports.json"), adjust))
    {
    }

    // Tick answers of `depth`, `ticksPerInstant` ticks in each second.
    static std::function<void(simbroker::SimConfig &)> tickAnswers(int depth, int ticksPerInstant = 1)
    {
        return [depth, ticksPerInstant](simbroker::SimConfig &config) {
            smallAnswersSharingInstants(ticksPerInstant)(config);
            config.settings.queryDepth.insert("t1", depth);
        };
    }

    bool init() { return login(); }

    // The broker's own sample times of a range, newest first, as the file writes them.
    QStringList series(const QString &interval, const QDateTime &from, const QDateTime &to, const QString &format)
    {
        QStringList want;
        bool ok = false;
        QString error;
        const double fromOle = msToOleDate(from.toMSecsSinceEpoch());
        const double toOle = msToOleDate(to.toMSecsSinceEpoch());
        const auto text = [&](double ole) {
            return QDateTime::fromMSecsSinceEpoch(oleDateToMs(ole), Qt::UTC).toString(format);
        };
        if (interval == QLatin1String("t1")) {
            for (const simbroker::SimTick &t : broker->ticks(kSymbol.toLatin1(), fromOle, toOle, 100000, &ok, &error))
                want.prepend(text(t.date));
        } else {
            for (const simbroker::SimBar &b :
                 broker->bars(kSymbol.toLatin1(), interval.toLatin1(), fromOle, toOle, 100000, false, &ok, &error, false))
                want.prepend(text(b.date));
        }
        if (!ok)
            qWarning("%s", qPrintable(error));
        return want;
    }
};

// The first field of every line of a file.
QStringList fileTimes(const QString &path)
{
    QStringList got;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return got;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            got.append(QString::fromLatin1(line.left(line.indexOf(','))));
    return got;
}

// One comma-separated field of every line of a file.
QStringList fileFields(const QString &path, int field)
{
    QStringList got;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return got;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            got.append(QString::fromLatin1(line.split(',').value(field)));
    return got;
}

// The first line where two lists differ, or an empty text.
QString firstDifference(const QStringList &got, const QStringList &want)
{
    for (int i = 0; i < std::min(got.size(), want.size()); ++i)
        if (got.at(i) != want.at(i))
            return QStringLiteral("line %1: %2, want %3").arg(i + 1).arg(got.at(i), want.at(i));
    if (got.size() != want.size())
        return QStringLiteral("%1 lines, want %2").arg(got.size()).arg(want.size());
    return QString();
}

// A download of the broker's series as the tests ask for it: UTC, with milliseconds and five
// digits.
HistoricalQuotesDownload::Request exportRequest(const QString &interval, const QDateTime &from, const QDateTime &to,
                                                int pageSize)
{
    HistoricalQuotesDownload::Request r;
    r.symbol = kSymbol;
    r.interval = interval;
    r.from = from;
    r.to = to;
    r.timeSpec = Qt::UTC;
    r.milliseconds = true;
    r.digits = 5;
    r.pageSize = pageSize;
    return r;
}

// Runs a download into `path` to its end: empty when it finished, else why not.
QString runDownload(HistoricalQuotesDownload &download, const HistoricalQuotesDownload::Request &r,
                    const QString &path)
{
    QSignalSpy finished(&download, &HistoricalQuotesDownload::finished);
    QSignalSpy failed(&download, &HistoricalQuotesDownload::failed);
    QString error;
    if (!download.start(r, path, &error))
        return error;
    if (!QTest::qWaitFor([&] { return !finished.isEmpty() || !failed.isEmpty(); }, 60000))
        return QStringLiteral("not finished in time");
    return failed.isEmpty() ? QString() : failed.first().first().toString();
}

} // namespace

class tst_QuoteExportPaging : public QObject
{
    Q_OBJECT

private slots:
    void theFileHoldsTheBrokersSeries_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<int>("ticksPerInstant");
        QTest::addColumn<int>("minLines");
        QTest::newRow("ticks, three hours") << "t1" << utc(8, 9) << utc(8, 12) << 1 << 10000;
        // Answers of 97 end inside instants of three ticks.
        QTest::newRow("ticks, three an instant") << "t1" << utc(8, 9) << utc(8, 11) << 3 << 20000;
        QTest::newRow("m1, two days") << "m1" << utc(7, 0) << utc(9, 0) << 1 << 2000;
        // Ranges that start while the market is shut (Saturday 5 December) end with pages
        // that hold nothing.
        QTest::newRow("m1, from the weekend into Monday") << "m1" << utc(5, 6) << utc(8, 0) << 1 << 1500;
        QTest::newRow("ticks, into Sunday night") << "t1" << utc(6, 19) << utc(6, 23, 30) << 1 << 2000;
    }

    void theFileHoldsTheBrokersSeries()
    {
        QFETCH(QString, interval);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(int, ticksPerInstant);
        QFETCH(int, minLines);
        BrokerFeed feed(ticksPerInstant);
        QVERIFY(feed.init());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quotes.csv"));
        HistoricalQuotesDownload download(&feed.mediator);
        QSignalSpy pages(&download, &HistoricalQuotesDownload::pageWritten);
        // As the dialog asks: one answer's worth a page.
        const HistoricalQuotesDownload::Request r =
            exportRequest(interval, from, to, feed.facade->timeframeDepth(interval));
        QVERIFY(r.pageSize > 0 && r.pageSize < 100);
        const QString error = runDownload(download, r, path);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(pages.count() > 20, qPrintable(QString::number(pages.count())));

        const QStringList want = feed.series(interval, from, to, kTimeFormat);
        QVERIFY2(want.size() > minLines, qPrintable(QString::number(want.size())));
        const QStringList got = fileTimes(path);
        QCOMPARE(download.samplesWritten(), qint64(got.size()));
        const QString difference = firstDifference(got, want);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void fewSamplesAPage_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QDateTime>("lastBar");
        QTest::addColumn<int>("firstPageSamples");
        // Answers of six ticks, one a second, make one five-second bar each (an answer's first
        // bar has no close before it), and the pages between them hold none.
        QTest::newRow("one bar first, more to come") << utc(8, 9) << utc(8, 9, 2).addSecs(3) << utc(8, 9, 2) << 1;
        QTest::newRow("the first bar at the range's end") << utc(8, 9) << utc(8, 9, 2) << utc(8, 9, 2) << 1;
        // Friday 11 December closes at 22:00: the first answers hold weekend ticks alone.
        QTest::newRow("empty first pages, then one bar a page")
            << utc(11, 21, 58) << utc(11, 22).addSecs(30) << utc(11, 21, 59).addSecs(55) << 0;
    }

    // Five-second bars from answers of six ticks: pages of one bar or none, the first of them
    // a download's own. The file holds every bar of the range, newest first, each whole.
    void fewSamplesAPage()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QDateTime, lastBar);
        QFETCH(int, firstPageSamples);
        BrokerFeed feed(BrokerFeed::tickAnswers(6));
        QVERIFY(feed.init());
        QList<int> pageSizes;
        QStringList nexts;
        connect(&feed.mediator, &hvdata::IPriceHistoryMediator::requestFinished, this,
                [&](QString, QSharedPointer<TACandles> samples, QString next, double, double) {
                    pageSizes.append(samples ? samples->size() : 0);
                    nexts.append(next);
                });
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("seconds.csv"));
        HistoricalQuotesDownload download(&feed.mediator);
        QString error = runDownload(download, exportRequest(QStringLiteral("s5"), from, to, 10), path);
        disconnect(&feed.mediator, nullptr, this, nullptr);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        bool ok = false;
        QHash<qint64, double> bids;
        for (const simbroker::SimTick &t : feed.broker->ticks(kSymbol.toLatin1(), msToOleDate(from.toMSecsSinceEpoch()),
                                                              msToOleDate(to.toMSecsSinceEpoch()), 100000, &ok, &error))
            bids.insert(oleDateToMs(t.date), t.bid);
        QVERIFY(ok);
        QStringList want, wantCloses;
        for (QDateTime t = lastBar; t > from; t = t.addSecs(-5)) {
            want.append(t.toString(kTimeFormat));
            // A bar of five whole seconds closes at the last of its ticks.
            if (t.addSecs(5) <= to)
                wantCloses.append(QString::number(bids.value(t.addSecs(4).toMSecsSinceEpoch()), 'f', 5));
        }
        const QStringList got = fileTimes(path);
        const QString difference = firstDifference(got, want);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QStringList closes = fileFields(path, 4);
        closes = closes.mid(closes.size() - wantCloses.size());
        QCOMPARE(closes, wantCloses);
        // The pages were as this test means them.
        QVERIFY(pageSizes.size() > 20);
        QCOMPARE(pageSizes.first(), firstPageSamples);
        QVERIFY(!nexts.first().isEmpty());
        QCOMPARE(*std::max_element(pageSizes.cbegin(), pageSizes.cend()), 1);
    }

    // 400 ticks in each second, answers of 300, a range that ends on a second: the first page
    // holds nothing but ticks at the range's end. They are written, and so are the newest 300
    // of every second before it (the rest of a second cannot be asked for).
    void ticksOfBusySeconds()
    {
        const int depth = 300, perInstant = 400;
        BrokerFeed feed(BrokerFeed::tickAnswers(depth, perInstant));
        QVERIFY(feed.init());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ticks.csv"));
        HistoricalQuotesDownload download(&feed.mediator);
        const HistoricalQuotesDownload::Request r =
            exportRequest(QStringLiteral("t1"), utc(8, 9), utc(8, 9).addSecs(20), depth);
        QString error = runDownload(download, r, path);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        bool ok = false;
        const QVector<simbroker::SimTick> all =
            feed.broker->ticks(kSymbol.toLatin1(), msToOleDate(r.from.toMSecsSinceEpoch()),
                               msToOleDate(r.to.toMSecsSinceEpoch()), 100000, &ok, &error);
        QVERIFY(ok);
        QCOMPARE(all.size(), 21 * perInstant);
        QStringList want;
        for (int i = all.size() - 1; i >= 0; --i)
            if (i % perInstant >= perInstant - depth)
                want.append(QDateTime::fromMSecsSinceEpoch(oleDateToMs(all.at(i).date), Qt::UTC).toString(kTimeFormat)
                            + QLatin1Char(',') + QString::number(all.at(i).bid, 'f', 5));
        QStringList got;
        const QStringList times = fileTimes(path), bids = fileFields(path, 1);
        for (int i = 0; i < times.size(); ++i)
            got.append(times.at(i) + QLatin1Char(',') + bids.value(i));
        const QString difference = firstDifference(got, want);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void theDialogOverTheBroker_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<bool>("holdsData");
        QTest::newRow("from the weekend into Monday") << utc(5, 6) << utc(7, 3) << true;
        QTest::newRow("the weekend alone") << utc(5, 6) << utc(5, 9) << false;
    }

    // File > Export > Historical Data… as the user drives it, over the broker: the file holds
    // the broker's minutes of the range, and the dialog says what it wrote.
    void theDialogOverTheBroker()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(bool, holdsData);
        BrokerFeed feed;
        QVERIFY(feed.init());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dialog.csv"));
        HistoricalQuotesDialog dialog(feed.facade.get(), &feed.mediator, dir.path());
        dialog.setFileChooser([&](QWidget *, const QString &, const QString &) { return path; });
        reporttest::chooseMinutes(dialog, from, to);
        dialog.findChild<QLineEdit *>(QStringLiteral("symbol"))->setText(kSymbol);
        QVERIFY(dialog.downloadButton()->isEnabled());
        dialog.downloadButton()->click();
        QVERIFY(!dialog.downloadButton()->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return dialog.downloadButton()->isEnabled(); }, 60000));

        const QStringList want = feed.series(QStringLiteral("m1"), from, to, QStringLiteral("yyyy.MM.dd hh:mm:ss"));
        const QStringList got = fileTimes(path);
        const QString difference = firstDifference(got, want);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(!want.isEmpty(), holdsData);
        const QString message = dialog.findChild<QLabel *>(QStringLiteral("progressMessage"))->text();
        QCOMPARE(message, holdsData ? QStringLiteral("%1 samples written to %2.")
                                          .arg(want.size())
                                          .arg(QDir::toNativeSeparators(path))
                                    : QStringLiteral("The range holds no data; nothing was written."));
    }

    void anExportOverAnOlderFile_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        // What goes wrong: "" nothing, "lose" the session is lost, "close" the window is closed.
        QTest::addColumn<QString>("fault");
        // The fault comes after this many pages were written (0: before the first answer).
        QTest::addColumn<int>("afterPages");
        // The status text, %1 the file; "*" stands for any sentence of the session's. Empty when
        // the window is gone.
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("replaced");
        const QString kept = QStringLiteral(" Nothing was written; %1 is as it was.");
        QTest::newRow("unknown symbol") << "EUR/XYZ" << "m1" << utc(8, 9) << utc(8, 12) << "" << 0
                                        << "The market data refused the request for EUR/XYZ." + kept << false;
        QTest::newRow("range that ends before it starts")
            << kSymbol << "m1" << utc(8, 12) << utc(8, 9) << "" << 0 << "The time range ends before it starts." + kept
            << false;
        // Saturday 5 December: the broker has nothing to give.
        QTest::newRow("the weekend alone") << kSymbol << "m1" << utc(5, 6) << utc(5, 9) << "" << 0
                                           << "The range holds no data; nothing was written." << false;
        QTest::newRow("session lost before the first answer")
            << kSymbol << "t1" << utc(8, 9) << utc(8, 12) << "lose" << 0 << "*" + kept << false;
        QTest::newRow("session lost after three pages")
            << kSymbol << "m1" << utc(7, 0) << utc(9, 0) << "lose" << 3 << "*" + kept << false;
        QTest::newRow("window closed after three pages")
            << kSymbol << "m1" << utc(7, 0) << utc(9, 0) << "close" << 3 << "" << false;
        QTest::newRow("export succeeds") << kSymbol << "m1" << utc(8, 9) << utc(8, 12) << "" << 0
                                         << "%2 samples written to %1." << true;
    }

    // A user's older export lies where the new one goes. Whatever the broker refuses or fails,
    // that file stays as it was, byte for byte, nothing else is left in its folder, and the
    // dialog says so; an export that succeeds replaces the file whole.
    void anExportOverAnOlderFile()
    {
        QFETCH(QString, symbol);
        QFETCH(QString, interval);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QString, fault);
        QFETCH(int, afterPages);
        QFETCH(QString, message);
        QFETCH(bool, replaced);
        BrokerFeed feed;
        QVERIFY(feed.init());
        QTemporaryDir dir;
        const QString name = QStringLiteral("EURUSD_m1_Bid.csv");
        const QString path = dir.filePath(name);
        // An older export of another program: a byte-order mark, CRLF, no line end after the
        // last line, and longer than the new one.
        QByteArray old("\xEF\xBB\xBF");
        for (int i = 0; i < 4000; ++i)
            old += QByteArray("2019.06.03,") + QByteArray::number(10 + i % 14) + ":00,1.11890,1.11942,1.11850,1.11917,"
                   + QByteArray::number(i) + "\r\n";
        old.chop(2);
        writeBytes(path, old);

        auto dialog = std::make_unique<HistoricalQuotesDialog>(feed.facade.get(), &feed.mediator, dir.path());
        dialog->setFileChooser([&](QWidget *, const QString &, const QString &) { return path; });
        reporttest::chooseMinutes(*dialog, from, to, interval);
        dialog->findChild<QLineEdit *>(QStringLiteral("symbol"))->setText(symbol);
        int pages = 0;
        bool faulted = false;
        connect(dialog->downloader(), &HistoricalQuotesDownload::pageWritten, this, [&] {
            if (++pages != afterPages || faulted)
                return;
            faulted = true;
            if (fault == QLatin1String("lose"))
                feed.broker->loseSession(false);
            else if (fault == QLatin1String("close")) // not while the window's download emits
                QMetaObject::invokeMethod(this, [&] { dialog.reset(); }, Qt::QueuedConnection);
        });
        QVERIFY(dialog->downloadButton()->isEnabled());
        dialog->downloadButton()->click();
        if (afterPages == 0 && fault == QLatin1String("lose")) {
            QVERIFY(!dialog->downloadButton()->isEnabled());
            faulted = true;
            feed.broker->loseSession(false);
        }
        QVERIFY(QTest::qWaitFor([&] { return !dialog || dialog->downloadButton()->isEnabled(); }, 60000));
        QCOMPARE(faulted, !fault.isEmpty());

        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{name});
        const QByteArray bytes = bytesOf(path);
        QStringList want;
        if (replaced) {
            want = feed.series(interval, from, to, QStringLiteral("yyyy.MM.dd hh:mm:ss"));
            QVERIFY(want.size() > 100);
            // The new lines alone: nothing of the older file before, between or after them.
            QVERIFY(bytes.startsWith(want.first().toLatin1() + ','));
            QVERIFY(bytes.endsWith('\n'));
            QVERIFY(!bytes.contains("2019.06.03"));
            QVERIFY(!bytes.contains('\r'));
            QCOMPARE(bytes.count('\n'), want.size());
            const QString difference = firstDifference(fileTimes(path), want);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        } else {
            QVERIFY2(bytes == old, "the older file was changed");
        }
        if (!dialog)
            return;
        QVERIFY(dialog->downloadButton()->isEnabled());
        QVERIFY(!dialog->stopButton()->isEnabled());
        const QString said = dialog->findChild<QLabel *>(QStringLiteral("progressMessage"))->text();
        message.replace(QLatin1String("%1"), QDir::toNativeSeparators(path));
        message.replace(QLatin1String("%2"), QString::number(want.size()));
        message = message.toHtmlEscaped();
        if (message.startsWith(QLatin1Char('*'))) {
            // The session's own words, as a sentence before the note on the file.
            const QString note = message.mid(1);
            QVERIFY2(said.endsWith(note), qPrintable(said));
            const QString reason = said.left(said.size() - note.size());
            QVERIFY2(reason.size() > 1 && reason.endsWith(QLatin1Char('.')), qPrintable(said));
        } else {
            QCOMPARE(said, message);
        }
    }
};

VANTOREL_TEST_CLASS(tst_QuoteExportPaging)
#include "tst_QuoteExportPaging.moc"

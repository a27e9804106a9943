// The historical-quotes download over the broker's feed as the application wires it: the
// data-feed mediator, the broker's handler, the session facade's historical offer, the SDK
// stand-in and the simulated broker, with answers of a few dozen rows. The file must hold the
// broker's own series, newest first, each sample once.

#include "common/TestMain.h"
#include "common/SimBrokerSession.h"

#include "marketdata/CandlePeriods.h"
#include "reports/HistoricalQuotesDownload.h"
#include "reports/QuoteExportFormat.h"

#include <QTemporaryDir>

namespace {

const QString kSymbol = QStringLiteral("EUR/USD");
const QString kTimeFormat = QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz");

QDateTime utc(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::UTC);
}

QString timeOf(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(kTimeFormat);
}

struct BrokerFeed : SimBrokerFeed
{
    BrokerFeed() : SimBrokerFeed(configFile(QStringLiteral(VANTOREL_TEST_DATA "/reports.json"), smallAnswers)) {}

    bool init() { return login(); }
};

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
        QTest::newRow("ticks, three hours") << "t1" << utc(8, 9) << utc(8, 12);
        QTest::newRow("m1, two days") << "m1" << utc(7, 0) << utc(9, 0);
    }

    void theFileHoldsTheBrokersSeries()
    {
        QFETCH(QString, interval);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        BrokerFeed feed;
        QVERIFY(feed.init());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quotes.csv"));
        HistoricalQuotesDownload download(&feed.mediator);
        QSignalSpy finished(&download, &HistoricalQuotesDownload::finished);
        QSignalSpy failed(&download, &HistoricalQuotesDownload::failed);
        QSignalSpy pages(&download, &HistoricalQuotesDownload::pageWritten);
        HistoricalQuotesDownload::Request r;
        r.symbol = kSymbol;
        r.interval = interval;
        r.from = from;
        r.to = to;
        r.timeSpec = Qt::UTC;
        r.milliseconds = true;
        r.digits = 5;
        // As the dialog asks: one answer's worth a page.
        r.pageSize = feed.facade->timeframeDepth(interval);
        QVERIFY(r.pageSize > 0 && r.pageSize < 100);
        QString error;
        QVERIFY2(download.start(r, path, &error), qPrintable(error));
        QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty() || !failed.isEmpty(); }, 60000));
        QVERIFY2(failed.isEmpty(), qPrintable(failed.isEmpty() ? QString() : failed.first().first().toString()));
        QVERIFY2(pages.count() > 20, qPrintable(QString::number(pages.count())));

        // The broker's own series of the range, newest first.
        QStringList want;
        bool ok = false;
        const double fromOle = msToOleDate(from.toMSecsSinceEpoch());
        const double toOle = msToOleDate(to.toMSecsSinceEpoch());
        if (interval == QLatin1String("t1")) {
            for (const simbroker::SimTick &t : feed.broker->ticks(kSymbol.toLatin1(), fromOle, toOle, 100000,
                                                                          &ok, &error))
                want.prepend(timeOf(oleDateToMs(t.date)));
        } else {
            for (const simbroker::SimBar &b : feed.broker->bars(kSymbol.toLatin1(), interval.toLatin1(),
                                                                        fromOle, toOle, 100000, false, &ok, &error,
                                                                        false))
                want.prepend(timeOf(oleDateToMs(b.date)));
        }
        QVERIFY(ok);
        QVERIFY(want.size() > 2000);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList got;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty())
                got.append(QString::fromLatin1(line.left(line.indexOf(','))));
        QCOMPARE(download.samplesWritten(), qint64(got.size()));
        for (int i = 0; i < std::min(got.size(), want.size()); ++i)
            QVERIFY2(got.at(i) == want.at(i), qPrintable(QStringLiteral("line %1: %2, want %3")
                                                              .arg(i + 1).arg(got.at(i), want.at(i))));
        QCOMPARE(got.size(), want.size());
    }
};

VANTOREL_TEST_CLASS(tst_QuoteExportPaging)
#include "tst_QuoteExportPaging.moc"

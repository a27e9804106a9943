// Reading account statements: cell types, skipped and broken documents, cancellation, and the
// downloader's handling of files, HTTP answers and documents that replace each other.

#include "common/TestMain.h"
#include "ReportTestUtil.h"

#include "platform/simbroker/LocalHttpListener.h"
#include "reports/ReportParseChannel.h"
#include "reports/ReportParser.h"

#include <QBuffer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <functional>

using reporttest::dataFile;
using reporttest::waitFor;

namespace {

QStringList texts(const QSignalSpy &spy, int argument = 0)
{
    QStringList out;
    for (const QList<QVariant> &call : spy)
        out.append(call.at(argument).toString());
    return out;
}

// A big first table, so that a parse is surely still running when the test acts.
QByteArray bigDocument(const QString &firstTable, int rows)
{
    QByteArray d = "<?xml version=\"1.0\"?>\n<report>\n<table name=\"" + firstTable.toUtf8()
                   + "\"><head><column name=\"n\" type=\"INTEGER\"/><column name=\"t\"/></head>\n";
    for (int i = 0; i < rows; ++i)
        d += "<row><cell name=\"n\">" + QByteArray::number(i) + "</cell><cell name=\"t\">some text of a row</cell></row>\n";
    d += "</table>\n<table name=\"orders\"><head><column name=\"n\"/></head></table>\n</report>\n";
    return d;
}

// A file of 100,000 activity rows in the folder; empty when it cannot be written.
QString writeBigDocument(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("big.xml"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bigDocument(QStringLiteral("account_activity"), 100000)) <= 0)
        return QString();
    return path;
}

// Serves its bytes and runs a callback once the reader asks for data beyond an offset.
class TrippingDevice : public QBuffer
{
public:
    TrippingDevice(const QByteArray &data, qint64 offset, std::function<void()> trip)
        : m_offset(offset)
        , m_trip(std::move(trip))
    {
        setData(data);
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char *data, qint64 maxlen) override
    {
        if (m_trip && pos() + maxlen > m_offset) {
            m_trip();
            m_trip = nullptr;
        }
        return QBuffer::readData(data, qMin<qint64>(maxlen, 4096));
    }

private:
    qint64 m_offset;
    std::function<void()> m_trip;
};

// Captures what a downloader announces.
struct Spies
{
    explicit Spies(ReportAnalyticDownloader *d)
        : tables(d, &ReportAnalyticDownloader::finishedTable)
        , status(d, &ReportAnalyticDownloader::statusUpdate)
        , parameters(d, &ReportAnalyticDownloader::parameters)
        , loaded(d, &ReportAnalyticDownloader::tablesLoaded)
        , failed(d, &ReportAnalyticDownloader::failed)
        , started(d, &ReportAnalyticDownloader::documentStarted)
    {
    }
    QSignalSpy tables, status, parameters, loaded, failed, started;
};

QString document(const QByteArray &table)
{
    return QString::fromUtf8("<?xml version=\"1.0\"?><report><table name=\"" + table
                             + "\"><head><column name=\"a\"/></head><row><cell name=\"a\">x</cell></row></table></report>");
}

} // namespace

class tst_ReportParser : public QObject
{
    Q_OBJECT

private slots:
    void cellTextsTakeTheirColumnsType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value");
        const QDateTime afternoon(QDate(2015, 3, 1), QTime(14, 5), Qt::LocalTime);
        QTest::newRow("double") << "DOUBLE" << "12.5" << QVariant(12.5);
        QTest::newRow("negative double") << "DOUBLE" << "-0.4" << QVariant(-0.4);
        QTest::newRow("decimal comma") << "DOUBLE" << "12,5" << QVariant(0.0);
        QTest::newRow("not a number") << "DOUBLE" << "abc" << QVariant(0.0);
        QTest::newRow("infinite") << "DOUBLE" << "inf" << QVariant(0.0);
        QTest::newRow("integer") << "INTEGER" << "42" << QVariant(42);
        QTest::newRow("integer out of range") << "INTEGER" << "3000000000" << QVariant(0);
        QTest::newRow("integer with fraction") << "INTEGER" << "4.5" << QVariant(0);
        QTest::newRow("date") << "DATE" << "2015-03-01 14:05:00" << QVariant(afternoon);
        QTest::newRow("date with T") << "DATE" << "2015-03-01T14:05:00" << QVariant(QDateTime());
        QTest::newRow("date out of range") << "DATE" << "2015-02-30 14:05:00" << QVariant(QDateTime());
        QTest::newRow("hour 24") << "DATE" << "2015-03-01 24:00:00" << QVariant(QDateTime());
        QTest::newRow("empty date") << "DATE" << "" << QVariant(QDateTime());
        QTest::newRow("string") << "STRING" << "12.5" << QVariant(QStringLiteral("12.5"));
        QTest::newRow("no type") << "" << "7" << QVariant(QStringLiteral("7"));
        QTest::newRow("lower case type") << "double" << "7" << QVariant(QStringLiteral("7"));
    }

    void cellTextsTakeTheirColumnsType()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        const QVariant v = ReportParser::convert(text, ReportParser::cellType(type));
        QCOMPARE(v.userType(), value.userType());
        QCOMPARE(v, value);
    }

    void aDocumentIsReadIntoTypedTables()
    {
        ReportAnalyticDownloader downloader;
        Spies s(&downloader);
        downloader.loadFile(dataFile(QStringLiteral("types.xml")));
        QVERIFY(waitFor(s.loaded));
        reporttest::settle();

        // Account details and a nameless table are passed over; "Table" is not "table".
        QCOMPARE(texts(s.status), (QStringList{"Loading document", "Reading table closed_trades",
                                               "Reading table orders", "Done"}));
        QCOMPARE(texts(s.tables), (QStringList{"closed_trades", "orders"}));
        QCOMPARE(s.loaded.count(), 1);
        QCOMPARE(s.started.count(), 1);
        QCOMPARE(s.failed.count(), 0);

        const auto rows = s.tables.at(0).at(1).value<QList<VariantCell>>();
        const auto head = s.tables.at(0).at(2).value<QList<StringCell>>();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(head.size(), 6);
        QCOMPARE(head.at(4), (StringCell{{"name", "note"}}));
        QCOMPARE(head.at(0).value("description"), QStringLiteral("Gross P/L"));

        // Before the head every value is text.
        QCOMPARE(rows.at(0).value("gross_pl"), QVariant(QStringLiteral("1.5")));
        const VariantCell typed = rows.at(1);
        QCOMPARE(typed.value("gross_pl"), QVariant(12.5));
        // Two columns share a name: the first of them in head order decides.
        QCOMPARE(typed.value("ticket_id"), QVariant(42));
        QCOMPARE(typed.value("close_date"), QVariant(QDateTime(QDate(2015, 3, 1), QTime(14, 5), Qt::LocalTime)));
        QCOMPARE(typed.value("symbol"), QVariant(QStringLiteral("AT&T")));
        QCOMPARE(typed.value("note"), QVariant(QStringLiteral("plain")));
        // Each kept text is a copy of its own, not the reader's buffer (hundreds of bytes a cell).
        QVERIFY(typed.value("note").toString().capacity() < 16);
        QVERIFY(typed.value("symbol").toString().capacity() < 16);
        QCOMPARE(typed.value("extra"), QVariant(QStringLiteral("7")));
        QCOMPARE(typed.size(), 6); // the cell without a name is not kept
        const VariantCell broken = rows.at(2);
        QCOMPARE(broken.value("gross_pl"), QVariant(-0.25)); // the later cell of a name wins
        QCOMPARE(broken.value("ticket_id"), QVariant(0));
        QCOMPARE(broken.value("close_date").toDateTime().isValid(), false);
        QCOMPARE(broken.value("symbol"), QVariant(QString()));

        const auto orders = s.tables.at(1).at(1).value<QList<VariantCell>>();
        QVERIFY(orders.isEmpty());
        QCOMPARE(s.tables.at(1).at(2).value<QList<StringCell>>().size(), 3);

        QCOMPARE(s.parameters.count(), 1);
        QCOMPARE(s.parameters.at(0).at(0).value<StringCell>(),
                 (StringCell{{"from", "2015-03-02 00:00:00"}, {"till", "2015-03-31 23:59:59"}}));
    }

    void brokenOrForeignDocuments_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<QString>("lastStatus");
        QTest::newRow("not a report") << "notreport.xml" << QStringList() << "Done";
        QTest::newRow("cut in the third table") << "truncated.xml" << QStringList{"account_summary", "orders"}
                                                << "XML error, oops";
        QTest::newRow("whole") << "three-tables.xml" << QStringList{"account_summary", "orders", "closed_trades"}
                               << "Done";
    }

    void brokenOrForeignDocuments()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, tables);
        QFETCH(QString, lastStatus);
        ReportAnalyticDownloader downloader;
        Spies s(&downloader);
        downloader.loadFile(dataFile(file));
        QVERIFY(waitFor(s.loaded));
        reporttest::settle();
        QCOMPARE(texts(s.tables), tables);
        QCOMPARE(texts(s.status).last(), lastStatus);
        QCOMPARE(s.loaded.count(), 1);
    }

    void tableNamesAreShownAsTextNotAsLinks()
    {
        ReportAnalyticDownloader downloader;
        Spies s(&downloader);
        downloader.loadFile(dataFile(QStringLiteral("evil-name.xml")));
        QVERIFY(waitFor(s.loaded));
        const QString reading = texts(s.status).at(1);
        QVERIFY2(!reading.contains(QLatin1String("<a")), qPrintable(reading));
        QVERIFY(reading.contains(QLatin1String("&lt;a href=")));
        // The table itself keeps its name.
        QVERIFY(texts(s.tables).first().startsWith(QLatin1String("<a href=")));
    }

    void aFileThatCannotBeOpenedIsReported()
    {
        ReportAnalyticDownloader downloader;
        Spies s(&downloader);
        downloader.loadFile(dataFile(QStringLiteral("no-such-file.xml")));
        QCOMPARE(s.failed.count(), 1);
        QCOMPARE(s.started.count(), 0);
        QVERIFY(texts(s.status).last().startsWith(QLatin1String("Cannot open")));
        reporttest::settle();
        QCOMPARE(s.loaded.count(), 0);
    }

    void theFileOpenedIsTheFileRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("statement.xml"));
        QVERIFY(QFile::copy(dataFile(QStringLiteral("types.xml")), path));
        ReportAnalyticDownloader downloader;
        Spies s(&downloader);
        {
            // Every pool thread waits, so the parse starts only after the file has left its folder.
            QThreadPool *pool = QThreadPool::globalInstance();
            const int threads = pool->maxThreadCount();
            QSemaphore gate;
            struct Release {
                QSemaphore &gate;
                int threads;
                ~Release() { gate.release(threads); }
            } release{gate, threads};
            for (int i = 0; i < threads; ++i)
                pool->start([&gate] { gate.acquire(); });
            downloader.loadFile(path);
            QVERIFY(QFile::remove(path));
        }
        QVERIFY(waitFor(s.loaded));
        reporttest::settle();
        QCOMPARE(s.failed.count(), 0);
        QCOMPARE(texts(s.tables), (QStringList{"closed_trades", "orders"}));
    }

    void cancellingStopsTheTablesNotYetFinished()
    {
        ReportAnalyticDownloader downloader;
        Spies s(&downloader);
        auto channel = std::make_shared<ReportParseChannel>(&downloader);
        // The second table is a big one: cancel while it is read.
        QByteArray doc = "<?xml version=\"1.0\"?><report><table name=\"account_summary\"><head><column name=\"a\"/>"
                         "</head><row><cell name=\"a\">1</cell></row></table>";
        const QByteArray big = bigDocument(QStringLiteral("closed_trades"), 3000);
        doc += big.mid(big.indexOf("<table"));
        const qint64 middle = doc.indexOf("<table name=\"closed_trades\"") + 60000;
        ReportParser parser(channel, std::make_unique<TrippingDevice>(doc, middle, [channel] { channel->cancel(); }));
        parser.run();
        QCoreApplication::processEvents();
        // Later tables still say they are read, but none after the cancel is delivered.
        QCOMPARE(texts(s.tables), QStringList{"account_summary"});
        QCOMPARE(texts(s.status), (QStringList{"Reading table account_summary", "Reading table closed_trades",
                                               "Reading table orders", "Cancelled"}));
        QCOMPARE(s.loaded.count(), 1);
    }

    void aNewDocumentAbandonsTheRunningParse()
    {
        QTemporaryDir dir;
        const QString bigFile = writeBigDocument(dir);
        QVERIFY(!bigFile.isEmpty());

        ReportAnalyticDownloader downloader;
        Spies s(&downloader);
        downloader.loadFile(bigFile);
        downloader.loadFile(dataFile(QStringLiteral("notreport.xml")));
        reporttest::settle();
        // Nothing of the first document arrives, not even what it queued before.
        QCOMPARE(texts(s.tables), QStringList());
        QCOMPARE(s.loaded.count(), 1);
        QCOMPARE(texts(s.status), (QStringList{"Loading document", "Loading document", "Done"}));
    }

    void theDownloaderMayGoWhileItsParseRuns()
    {
        QTemporaryDir dir;
        const QString bigFile = writeBigDocument(dir);
        QVERIFY(!bigFile.isEmpty());
        auto *downloader = new ReportAnalyticDownloader;
        downloader->loadFile(bigFile);
        delete downloader;
        reporttest::settle();
    }

    void httpAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("lastStatus");
        QTest::newRow("ok") << 200 << "orders" << "Done";
        QTest::newRow("not found") << 404 << QString() << "Download failed: the server answered 404 Not Found";
        QTest::newRow("server error") << 500 << QString()
                                      << "Download failed: the server answered 500 Internal Server Error";
    }

    void httpAnswers()
    {
        QFETCH(int, status);
        QFETCH(QString, table);
        QFETCH(QString, lastStatus);
        // An error page that is itself a report must not be read as one.
        simbroker::LocalHttpListener server([status](const QByteArray &, const QUrl &) {
            simbroker::LocalHttpListener::Reply reply;
            reply.status = status;
            reply.contentType = "text/xml";
            reply.body = document("orders").toUtf8();
            return reply;
        });
        QVERIFY(server.listen(0, false, nullptr));
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        ReportAnalyticDownloader downloader;
        downloader.setNetworkAccessManager(&network);
        Spies s(&downloader);
        downloader.load(QStringLiteral("http://127.0.0.1:%1/report").arg(server.port()));
        QTRY_VERIFY_WITH_TIMEOUT(s.loaded.count() + s.failed.count() > 0, reporttest::kWait);
        reporttest::settle();
        QCOMPARE(texts(s.status).first(), QStringLiteral("Starting download"));
        QCOMPARE(texts(s.status).last(), lastStatus);
        QCOMPARE(texts(s.tables), table.isEmpty() ? QStringList() : QStringList{table});
        QCOMPARE(s.loaded.count(), table.isEmpty() ? 0 : 1);
        QCOMPARE(s.started.count(), table.isEmpty() ? 0 : 1);
        if (table.isEmpty())
            QCOMPARE(s.failed.count(), 1);
        else
            QVERIFY(texts(s.status).contains(QStringLiteral("Download finished")));
    }

    void aRefusedConnectionIsReported()
    {
        // A port that was free a moment ago: nothing listens there.
        quint16 port = 0;
        {
            simbroker::LocalHttpListener probe([](const QByteArray &, const QUrl &) { return simbroker::LocalHttpListener::Reply(); });
            QVERIFY(probe.listen(0, false, nullptr));
            port = probe.port();
        }
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        ReportAnalyticDownloader downloader;
        downloader.setNetworkAccessManager(&network);
        Spies s(&downloader);
        downloader.load(QStringLiteral("http://127.0.0.1:%1/report").arg(port));
        QVERIFY(waitFor(s.failed));
        QVERIFY(texts(s.status).last().startsWith(QLatin1String("Download failed: ")));
        QCOMPARE(s.loaded.count(), 0);
    }

    void withoutNetworkOrAddressNothingHappens()
    {
        ReportAnalyticDownloader downloader;
        Spies s(&downloader);
        downloader.load(QStringLiteral("http://127.0.0.1:1/report"));
        QNetworkAccessManager network;
        downloader.setNetworkAccessManager(&network);
        downloader.load(QString());
        QCOMPARE(s.status.count(), 0);
        QVERIFY(!downloader.isBusy());
    }

    void progressWithoutATotal()
    {
        ReportAnalyticDownloader downloader;
        QSignalSpy status(&downloader, &ReportAnalyticDownloader::statusUpdate);
        emit downloader.downloadProgress(1234, -1);
        emit downloader.downloadProgress(10, 20);
        QCOMPARE(texts(status), (QStringList{"<b>1234</b> of <b>Unknown</b> bytes", "<b>10</b> of <b>20</b> bytes"}));
    }
};

VANTOREL_TEST_CLASS(tst_ReportParser)
#include "tst_ReportParser.moc"

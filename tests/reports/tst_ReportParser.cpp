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

// Picks one argument out of each recorded emission, keeping emission order, so a whole run
// compares against one string list. The argument index must exist in the signal, since `at()` does
// not check it in release builds.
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
    // Column n is typed INTEGER and t has no type. The name goes into the attribute unescaped, so
    // it must not hold quotes or markup.
    QByteArray d = "<?xml version=\"1.0\"?>\n<report>\n<table name=\"" + firstTable.toUtf8()
                   + "\"><head><column name=\"n\" type=\"INTEGER\"/><column name=\"t\"/></head>\n";
    for (int i = 0; i < rows; ++i)
        d += "<row><cell name=\"n\">" + QByteArray::number(i) + "</cell><cell name=\"t\">some text of a row</cell></row>\n";
    // The small orders table after the big one shows what happens to a table that begins after a
    // test has acted on the first.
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
    // The file is flushed and closed by QFile's destructor when the function returns, so a caller
    // that opens the path finds every row in it.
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
        // QBuffer ignores `setData` while it is open, so the data has to be set before `open`.
        setData(data);
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char *data, qint64 maxlen) override
    {
        // The test uses the length asked for, not the length handed out. With an offset of 60000,
        // a request for 8192 bytes at position 53248 trips, because 61440 is beyond the offset,
        // although the bytes returned end at 57344.
        if (m_trip && pos() + maxlen > m_offset) {
            m_trip();
            // Clearing the callback makes it run once only, and also lets go of whatever it
            // captured.
            m_trip = nullptr;
        }
        // At most 4096 bytes go out per call, so a reader that asks for a lot still gets the
        // document in small portions.
        return QBuffer::readData(data, qMin<qint64>(maxlen, 4096));
    }

private:
    // Byte position in the data; a request reaching beyond it sets off the callback.
    qint64 m_offset;
    std::function<void()> m_trip;
};

// Captures what a downloader announces.
struct Spies
{
    // Has to be built before a load starts. A spy records only emissions made after it is
    // connected, and `loadFile` reports a file it cannot open before it returns.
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

// A statement of about `bytes` bytes: the parameters, a small table of open positions, then
// the account's activity (about 1.4 MB) and its closed trades (the rest).
QByteArray statement(int bytes)
{
    QByteArray d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report name=\"Account Statement\">\n"
                   "<parameters><parameter name=\"from\">2025-03-01 00:00:00</parameter>"
                   "<parameter name=\"till\">2025-03-31 23:59:59</parameter></parameters>\n"
                   "<table name=\"account_info_user\"><head><column name=\"u\"/></head><row><cell name=\"u\">me"
                   "</cell></row></table>\n";
    // Appends one table with four columns, of which note has no type. It writes into `d` directly,
    // so the order of the calls below is the order of the tables in the document.
    const auto table = [&d](const QByteArray &name, int rows) {
        d += "<table name=\"" + name + "\">\n<head><column name=\"n\" type=\"INTEGER\"/>"
             "<column name=\"date\" type=\"DATE\"/><column name=\"amount\" type=\"DOUBLE\"/>"
             "<column name=\"note\"/></head>\n";
        // The day is 10 + i % 20, which runs from 10 to 29: always two digits and always a real
        // day in March. Row 19 gets the 29th and row 20 the 10th again. The note literal is split
        // before the f because that letter would otherwise be taken as part of the hex escape.
        for (int i = 0; i < rows; ++i)
            d += "<row><cell name=\"n\">" + QByteArray::number(i) + "</cell><cell name=\"date\">2025-03-"
                 + QByteArray::number(10 + i % 20) + " 10:00:00</cell><cell name=\"amount\">"
                 + QByteArray::number(i * 0.25) + "</cell><cell name=\"note\">" + name + " r\xC3\xA9" "f " + QByteArray::number(i)
                 + "</cell></row>\n";
        d += "</table>\n";
    };
    table("open_positions", 20);
    table("account_activity", 8000);
    // One row is taken as 170 bytes, so 170,000 bytes left over give 1000 rows. When the tables
    // before already exceed `bytes`, the difference is negative and is raised to 0, which leaves
    // closed_trades with a head and no rows.
    const int closed = std::max(0, bytes - d.size()) / 170;
    table("closed_trades", closed);
    d += "</report>\n";
    return d;
}

// The smallest report with one table, one untyped column and one row. The name is inserted as it
// stands, so it must be valid inside a quoted attribute.
QString document(const QByteArray &table)
{
    return QString::fromUtf8("<?xml version=\"1.0\"?><report><table name=\"" + table
                             + "\"><head><column name=\"a\"/></head><row><cell name=\"a\">x</cell></row></table></report>");
}

} // namespace

// The tests drive the code in two ways. Most go through ReportAnalyticDownloader, wait for its
// closing signal and then look at the spies. Others run a ReportParser directly on the test's
// thread with a channel to the downloader, and call `processEvents` afterwards so that queued
// signals arrive before anything is compared.
class tst_ReportParser : public QObject
{
    Q_OBJECT

private slots:
    void cellTextsTakeTheirColumnsType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        // A QVariant column carries the expected type as well as the value, so a failed conversion
        // can be told from text left unconverted.
        QTest::addColumn<QVariant>("value");
        const QDateTime afternoon(QDate(2015, 3, 1), QTime(14, 5), Qt::LocalTime);
        QTest::newRow("double") << "DOUBLE" << "12.5" << QVariant(12.5);
        QTest::newRow("negative double") << "DOUBLE" << "-0.4" << QVariant(-0.4);
        // Text that is not wholly a number gives 0.0; the part before the comma is not kept as 12.
        QTest::newRow("decimal comma") << "DOUBLE" << "12,5" << QVariant(0.0);
        QTest::newRow("not a number") << "DOUBLE" << "abc" << QVariant(0.0);
        // Qt's own number parsing accepts "inf" as a valid double, so this row pins down that an
        // infinity ends up as 0.0 and does not reach the table.
        QTest::newRow("infinite") << "DOUBLE" << "inf" << QVariant(0.0);
        QTest::newRow("integer") << "INTEGER" << "42" << QVariant(42);
        // The largest 32-bit int is 2147483647. A greater value becomes 0 and is neither wrapped
        // round nor clamped.
        QTest::newRow("integer out of range") << "INTEGER" << "3000000000" << QVariant(0);
        // A fraction makes the whole text invalid for an integer column, so the result is 0 and
        // not 4.
        QTest::newRow("integer with fraction") << "INTEGER" << "4.5" << QVariant(0);
        QTest::newRow("date") << "DATE" << "2015-03-01 14:05:00" << QVariant(afternoon);
        QTest::newRow("date with T") << "DATE" << "2015-03-01T14:05:00" << QVariant(QDateTime());
        QTest::newRow("date out of range") << "DATE" << "2015-02-30 14:05:00" << QVariant(QDateTime());
        // Midnight written as hour 24 is not rolled over to 2 March; it counts as an invalid date.
        QTest::newRow("hour 24") << "DATE" << "2015-03-01 24:00:00" << QVariant(QDateTime());
        // An invalid date is still a QVariant of type QDateTime, so cells of a DATE column keep
        // one type whether or not their text could be read.
        QTest::newRow("empty date") << "DATE" << "" << QVariant(QDateTime());
        QTest::newRow("string") << "STRING" << "12.5" << QVariant(QStringLiteral("12.5"));
        QTest::newRow("no type") << "" << "7" << QVariant(QStringLiteral("7"));
        // Type names are matched with their case. An unmatched name is treated like a missing one,
        // and the cell stays text.
        QTest::newRow("lower case type") << "double" << "7" << QVariant(QStringLiteral("7"));
    }

    void cellTextsTakeTheirColumnsType()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        const QVariant v = ReportParser::convert(text, ReportParser::cellType(type));
        // The types are compared first because QVariant's equality converts between numbers:
        // QVariant(42) equals QVariant(42.0), so the value check alone would accept an integer
        // column that yields doubles.
        QCOMPARE(v.userType(), value.userType());
        QCOMPARE(v, value);
    }

    void aDocumentIsReadIntoTypedTables()
    {
        ReportAnalyticDownloader downloader;
        Spies s(&downloader);
        downloader.loadFile(dataFile(QStringLiteral("types.xml")));
        QVERIFY(waitFor(s.loaded));
        // The wait ends at the first `tablesLoaded`. Settling afterwards gives further signals
        // time to arrive, without which the counts of exactly one below would prove little.
        reporttest::settle();

        // Account details and a nameless table are passed over; "Table" is not "table".
        QCOMPARE(texts(s.status), (QStringList{"Loading document", "Reading table closed_trades",
                                               "Reading table orders", "Done"}));
        QCOMPARE(texts(s.tables), (QStringList{"closed_trades", "orders"}));
        QCOMPARE(s.loaded.count(), 1);
        QCOMPARE(s.started.count(), 1);
        QCOMPARE(s.failed.count(), 0);

        // `finishedTable` carries the name as argument 0, the rows as argument 1 and the head as
        // argument 2.
        const auto rows = s.tables.at(0).at(1).value<QList<VariantCell>>();
        const auto head = s.tables.at(0).at(2).value<QList<StringCell>>();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(head.size(), 6);
        // A head cell holds the attributes its column was written with. This column has just a
        // name, and no empty type or description is filled in for it.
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
        // A table with a head and no rows is still delivered, with its three columns.
        QVERIFY(orders.isEmpty());
        QCOMPARE(s.tables.at(1).at(2).value<QList<StringCell>>().size(), 3);

        // Both parameters come in a single signal, as one map from name to text; their dates are
        // not converted.
        QCOMPARE(s.parameters.count(), 1);
        QCOMPARE(s.parameters.at(0).at(0).value<StringCell>(),
                 (StringCell{{"from", "2015-03-02 00:00:00"}, {"till", "2015-03-31 23:59:59"}}));
    }

    void brokenOrForeignDocuments_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<QString>("lastStatus");
        // A well-formed document that holds no tables is not an error: it ends with "Done" and
        // delivers nothing.
        QTest::newRow("not a report") << "notreport.xml" << QStringList() << "Done";
        // The two tables completed before the cut are delivered. The third was begun but never
        // closed, so it is dropped whole, without a partial set of rows.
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
        // `tablesLoaded` comes exactly once after an XML error too, so a receiver can rely on it
        // as the end of a document in either case.
        QCOMPARE(s.loaded.count(), 1);
    }

    void tableNamesAreShownAsTextNotAsLinks()
    {
        ReportAnalyticDownloader downloader;
        Spies s(&downloader);
        downloader.loadFile(dataFile(QStringLiteral("evil-name.xml")));
        QVERIFY(waitFor(s.loaded));
        // Entry 0 is "Loading document", so entry 1 is the text for the first table.
        const QString reading = texts(s.status).at(1);
        QVERIFY2(!reading.contains(QLatin1String("<a")), qPrintable(reading));
        // Status texts may carry markup, as the bold numbers in `progressWithoutATotal` show, so a
        // name taken from a document has to be escaped before it becomes part of one.
        QVERIFY(reading.contains(QLatin1String("&lt;a href=")));
        // The table itself keeps its name.
        QVERIFY(texts(s.tables).first().startsWith(QLatin1String("<a href=")));
    }

    void aFileThatCannotBeOpenedIsReported()
    {
        ReportAnalyticDownloader downloader;
        Spies s(&downloader);
        downloader.loadFile(dataFile(QStringLiteral("no-such-file.xml")));
        // Checked without waiting: the failure is announced within `loadFile` itself. Settling
        // further down then shows that no `tablesLoaded` follows it.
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
            // The release sits in a destructor because a failing QVERIFY returns from the test at
            // once. Without it the pool's threads would stay blocked in `acquire` and later parses
            // could never start.
            struct Release {
                QSemaphore &gate;
                int threads;
                ~Release() { gate.release(threads); }
            } release{gate, threads};
            // One waiting task per pool thread leaves no thread free, so the parse queued next
            // cannot begin until the gate opens.
            for (int i = 0; i < threads; ++i)
                pool->start([&gate] { gate.acquire(); });
            downloader.loadFile(path);
            // At this point `loadFile` has returned and the parse has not begun. If the parse
            // opened the path again, it would find nothing there.
            QVERIFY(QFile::remove(path));
        }
        // The wait must come after the block above, whose end opens the gate; inside it the parse
        // could not run and the wait would time out.
        QVERIFY(waitFor(s.loaded));
        reporttest::settle();
        QCOMPARE(s.failed.count(), 0);
        QCOMPARE(texts(s.tables), (QStringList{"closed_trades", "orders"}));
    }

    void aBadByteEndsTheDocumentAlikeEveryWay_data()
    {
        QTest::addColumn<QByteArray>("before"); // the bad byte goes just before this text,
        QTest::addColumn<QByteArray>("after");  // the first one this far after this text
        QTest::addColumn<int>("skip");
        QTest::addColumn<QStringList>("steps");
        // What each case that reaches the activity table announces before the bad byte; the rows
        // below add their own endings.
        const QStringList upToActivity{"parameters", "Reading table open_positions", "table open_positions",
                                       "Reading table account_activity"};
        // The note text of the activity table's first row, from which `skip` is counted. The
        // activity rows take up more than 1.3 million bytes, so even a skip of 1,048,576 stays
        // inside that table.
        const QByteArray firstActivity("account_activity r\xC3\xA9" "f 0<");
        QTest::newRow("in an early table, past its first MB")
            << QByteArray("<row>") << firstActivity << (1 << 20) << upToActivity + QStringList{"XML error, oops", "loaded"};
        QTest::newRow("in an early table") << QByteArray("<row>") << firstActivity << 20000
                                           << upToActivity + QStringList{"XML error, oops", "loaded"};
        // Here the byte stands between the end of open_positions and the next start tag. The first
        // table is therefore delivered and "Reading table account_activity" never appears.
        QTest::newRow("just after a table") << QByteArray("<table name=\"account_activity\">") << QByteArray("<report")
                                            << 0
                                            << QStringList{"parameters", "Reading table open_positions",
                                                           "table open_positions", "XML error, oops", "loaded"};
        QTest::newRow("in the last table") << QByteArray("<row>") << QByteArray("closed_trades r\xC3\xA9" "f 0<")
                                           << 600000
                                           << upToActivity + QStringList{"table account_activity",
                                                                         "Reading table closed_trades",
                                                                         "XML error, oops", "loaded"};
    }

    // A statement of 2.8 MB with an invalid byte (0xFF, never UTF-8): downloaded or opened from
    // a file, it delivers the same: the tables whose end comes before the byte, then the error.
    void aBadByteEndsTheDocumentAlikeEveryWay()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(int, skip);
        QFETCH(QStringList, steps);
        QByteArray doc = statement(2800000);
        // The inner search finds `after`, `skip` moves on from there, and the outer search takes
        // the next `before`. For the early table case that is the first row starting at least
        // 20000 bytes on, roughly 120 rows into the table.
        const int at = doc.indexOf(before, doc.indexOf(after) + skip);
        QVERIFY(at > 0);
        // The byte is inserted and replaces nothing, so it is the only thing wrong with the
        // document.
        doc.insert(at, '\xFF');

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("statement.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(doc) == doc.size());
        // Closing flushes the file; the loader opens the same path later and must see all of it.
        file.close();
        // The handler refers to `doc` without copying it, so `doc` must outlive the server and
        // stay unchanged from here on.
        simbroker::LocalHttpListener server([&doc](const QByteArray &, const QUrl &) {
            simbroker::LocalHttpListener::Reply reply;
            reply.contentType = "text/xml";
            reply.body = doc;
            return reply;
        });
        QVERIFY(server.listen(0, false, nullptr));
        QNetworkAccessManager network;
        // A proxy configured on the machine must not get between the test and the loopback
        // address.
        network.setProxy(QNetworkProxy::NoProxy);

        // Everything a way of reading announces, in order, and the rows of each table.
        const auto read = [&](bool download, QStringList *seen, QList<int> *rows) {
            ReportAnalyticDownloader downloader;
            downloader.setNetworkAccessManager(&network);
            Spies s(&downloader);
            // Each spy knows the order within its own signal only. This list is filled by all the
            // connections below and so also records how the signals interleave.
            QStringList order;
            connect(&downloader, &ReportAnalyticDownloader::statusUpdate, [&](QString text) { order << text; });
            connect(&downloader, &ReportAnalyticDownloader::finishedTable,
                    [&](QString name, QList<VariantCell> data, QList<StringCell>) {
                        order << QStringLiteral("table ") + name;
                        rows->append(data.size());
                    });
            connect(&downloader, &ReportAnalyticDownloader::parameters, [&] { order << QStringLiteral("parameters"); });
            connect(&downloader, &ReportAnalyticDownloader::tablesLoaded, [&] { order << QStringLiteral("loaded"); });
            if (download)
                downloader.load(QStringLiteral("http://127.0.0.1:%1/report").arg(server.port()));
            else
                downloader.loadFile(path);
            // A failure ends the wait as well. On a timeout the macro returns from this lambda
            // only, which leaves `seen` empty, so the comparison with `steps` fails too.
            QTRY_VERIFY_WITH_TIMEOUT(s.loaded.count() + s.failed.count() > 0, 30000);
            reporttest::settle();
            // What the document itself gave, after the way's own texts.
            for (const QString &text : order)
                if (!text.startsWith(QLatin1String("Starting download")) && !text.contains(QLatin1String("bytes"))
                    && text != QLatin1String("Download finished") && text != QLatin1String("Loading document"))
                    seen->append(text);
        };
        QStringList fromFile, downloaded;
        QList<int> fileRows, downloadedRows;
        read(false, &fromFile, &fileRows);
        read(true, &downloaded, &downloadedRows);
        QVERIFY2(fromFile == steps, qPrintable(fromFile.join(QStringLiteral(" | "))));
        QVERIFY2(downloaded == steps, qPrintable(downloaded.join(QStringLiteral(" | "))));
        // The steps say which tables arrived, and this says that they arrived with the same number
        // of rows. The first is open_positions with its 20 rows in each case; `value(0)` gives 0
        // if there is none.
        QCOMPARE(downloadedRows, fileRows);
        QCOMPARE(fileRows.value(0), 20);
    }

    void undecodableBytesEndTheDocumentThere_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // in the second table's cell
        QTest::addColumn<QByteArray>("prolog");
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<QString>("end");
        const QByteArray utf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        const QStringList first{"a"};
        QTest::newRow("0xFF") << QByteArray("x\xFFy") << utf8 << first << "XML error, oops";
        // Without a declaration XML is read as UTF-8, so the same byte is just as invalid.
        QTest::newRow("0xFF, no declaration") << QByteArray("x\xFFy") << QByteArray() << first << "XML error, oops";
        QTest::newRow("a lone continuation byte") << QByteArray("x\x80y") << utf8 << first << "XML error, oops";
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << utf8 << first << "XML error, oops";
        QTest::newRow("overlong in three bytes") << QByteArray("\xE0\x80\xAF") << utf8 << first << "XML error, oops";
        QTest::newRow("a surrogate") << QByteArray("\xED\xA0\x80") << utf8 << first << "XML error, oops";
        // These four bytes would give 0x110000, one past the last code point.
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << utf8 << first << "XML error, oops";
        // The first two bytes of a three-byte character: the "<" of the end tag stands where the
        // third should be.
        QTest::newRow("cut short before a tag") << QByteArray("\xE2\x82") << utf8 << first << "XML error, oops";
        // The last of these is U+FFFD, the replacement character, properly encoded. Decoders also
        // put it in place of bad bytes, so finding it in decoded text is no proof of an error, and
        // the document must end with "Done".
        QTest::newRow("two, three and four bytes")
            << QByteArray("\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E \xEF\xBF\xBD") << utf8 << QStringList{"a", "b", "c"}
            << "Done";
        // In ISO-8859-1 each byte is a character, so 0xFF is ordinary text once that encoding is
        // declared.
        QTest::newRow("Latin-1 declared") << QByteArray("x\xFFy") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")
                                          << QStringList{"a", "b", "c"} << "Done";
    }

    // Bytes that do not decode end the document where they stand, however close to the tables
    // before them: those are delivered, the one that holds the bytes and those after are not.
    void undecodableBytesEndTheDocumentThere()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, prolog);
        QFETCH(QStringList, tables);
        QFETCH(QString, end);
        const auto table = [](const QByteArray &name, const QByteArray &text) {
            return "<table name=\"" + name + "\"><head><column name=\"v\"/></head><row><cell name=\"v\">" + text
                   + "</cell></row></table>\n";
        };
        // The whole document is a few hundred bytes long, so table a and the bad bytes can reach
        // the reader in one portion, and a must still be delivered.
        const QByteArray doc = prolog + "<report>" + table("a", "1") + table("b", bytes) + table("c", "3") + "</report>";
        ReportAnalyticDownloader downloader;
        Spies s(&downloader);
        auto channel = std::make_shared<ReportParseChannel>(&downloader);
        ReportParser parser(channel, doc);
        parser.run();
        // The parser has finished by now, but what it queued reaches the downloader only when
        // events are processed.
        QCoreApplication::processEvents();
        QCOMPARE(texts(s.tables), tables);
        QCOMPARE(texts(s.status).last(), end);
        QCOMPARE(s.loaded.count(), 1);
        if (end == QLatin1String("Done") && !prolog.contains("ISO-8859-1"))
            QCOMPARE(s.tables.at(1).at(1).value<QList<VariantCell>>().first().value("v").toString(),
                     QString::fromUtf8(bytes));
        if (prolog.contains("ISO-8859-1"))
            QCOMPARE(s.tables.at(1).at(1).value<QList<VariantCell>>().first().value("v").toString(),
                     QString::fromLatin1(bytes));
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
        // Cutting the big document at its first table drops its prolog and its `<report>` tag,
        // which `doc` already has.
        doc += big.mid(big.indexOf("<table"));
        // The 3000 rows take about 78 bytes each, some 230,000 in all, so 60,000 bytes in is well
        // inside the table.
        const qint64 middle = doc.indexOf("<table name=\"closed_trades\"") + 60000;
        // The cancel comes from within one of the parser's own reads, on the same thread, so the
        // moment does not depend on timing. The lambda holds its own share of the channel.
        ReportParser parser(channel, std::make_unique<TrippingDevice>(doc, middle, [channel] { channel->cancel(); }));
        parser.run();
        QCoreApplication::processEvents();
        // Later tables still say they are read, but none after the cancel is delivered.
        QCOMPARE(texts(s.tables), QStringList{"account_summary"});
        QCOMPARE(texts(s.status), (QStringList{"Reading table account_summary", "Reading table closed_trades",
                                               "Reading table orders", "Cancelled"}));
        // A cancelled document still closes with one `tablesLoaded`; "Cancelled" stands where
        // "Done" would.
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
        // No events are processed between the two loads, so signals of the first parse may already
        // be queued when the second takes over. The second document has no tables, so a table in
        // the spies could only come from the first.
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
        // Nothing is compared. The parse gets time to run on and announce its tables although
        // their receiver is gone, and the test passes if that does no harm.
        reporttest::settle();
    }

    void httpAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("lastStatus");
        // An empty table name in a row means that the download is expected to fail.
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
        // Either signal ends the wait: an HTTP error is reported by `failed` and brings neither
        // `documentStarted` nor `tablesLoaded`.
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
            // The probe is destroyed at the end of the block, which frees its port before the
            // download tries it. Its handler is there for the constructor; no request is made to
            // it.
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
        // Only the prefix is compared, as the rest describes the network error and may differ
        // between systems.
        QVERIFY(texts(s.status).last().startsWith(QLatin1String("Download failed: ")));
        QCOMPARE(s.loaded.count(), 0);
    }

    void withoutNetworkOrAddressNothingHappens()
    {
        ReportAnalyticDownloader downloader;
        Spies s(&downloader);
        // No network manager is set yet, so the call is dropped without even a "Starting
        // download". The second call has a manager but an empty address.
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
        // A total of -1 is how QNetworkReply says that the size is not known. Emitting the signal
        // directly tests its wording without a transfer.
        emit downloader.downloadProgress(1234, -1);
        emit downloader.downloadProgress(10, 20);
        QCOMPARE(texts(status), (QStringList{"<b>1234</b> of <b>Unknown</b> bytes", "<b>10</b> of <b>20</b> bytes"}));
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the moc output has to be included below for its
// meta-object to be defined.
VANTOREL_TEST_CLASS(tst_ReportParser)
#include "tst_ReportParser.moc"

// Big statements are read in pieces on several threads: which documents qualify, and that the
// outcome is the one of a single pass, for good, broken and cancelled documents alike.

#include "common/TestMain.h"
#include "ReportTestUtil.h"

#include "reports/ReportDocumentLayout.h"
#include "reports/ReportParseChannel.h"
#include "reports/ReportParser.h"

#include <QFile>
#include <QTest>

namespace {

// Gives an empty array when the file cannot be opened, so a missing data file shows up as a
// failing case and not as a crash.
QByteArray fileBytes(const QString &name)
{
    QFile f(reporttest::dataFile(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A statement with two big tables, account details and a nameless table between them, and
// the parameters after the tables.
QByteArray twoTables(int rows)
{
    QByteArray d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report name=\"R\">\n"
                   "<table name=\"account_activity\">\n<head><column name=\"n\" type=\"INTEGER\"/>"
                   "<column name=\"t\" type=\"DATE\"/><column name=\"a\" type=\"DOUBLE\"/></head>\n";
    // The day digit is 1 + i % 9, from 1 to 9, so the fixed 0 before it always makes a valid date.
    // Column x is missing from the head and holds an entity, so its text has to be unescaped and
    // stays a string.
    for (int i = 0; i < rows; ++i)
        d += "<row><cell name=\"n\">" + QByteArray::number(i) + "</cell><cell name=\"t\">2025-03-0"
             + QByteArray::number(1 + i % 9) + " 10:00:00</cell><cell name=\"a\">" + QByteArray::number(i * 0.25)
             + "</cell><cell name=\"x\">a &amp; b</cell></row>\n";
    // closed_trades has no head, a space before the ">" of its start tag and another in its end
    // tag, so finding tables by exact tag text would miss it.
    d += "</table>\n<table name=\"account_info_user\"><head><column name=\"u\"/></head><row><cell name=\"u\">me</cell>"
         "</row></table>\n<table><row><cell name=\"z\">1</cell></row></table>\n"
         "<table name=\"closed_trades\" >\n<row><cell name=\"s\">EUR/USD</cell></row>\n";
    // Together with the EUR/USD row above, this makes rows / 2 + 1 rows: 1501 for 3000.
    for (int i = 0; i < rows / 2; ++i)
        d += "<row>\n <cell name=\"s\">USD/JPY</cell><cell name=\"q\">" + QByteArray::number(-i) + "</cell></row>\n";
    d += "</table >\n<parameters><parameter name=\"from\">2025-03-01</parameter></parameters>\n</report>\n";
    return d;
}

// Everything a parse announces, in order.
struct Outcome
{
    // The texts of all signals in the order they came. `tables` and `heads` run in parallel, one
    // entry for each "table ..." step.
    QStringList steps;
    QList<QList<VariantCell>> tables;
    QList<QList<StringCell>> heads;
    QList<StringCell> parameters;

    // Rows, heads and parameters are compared too, since two runs can announce the same steps and
    // still differ in cell values or types.
    bool operator==(const Outcome &o) const
    {
        return steps == o.steps && tables == o.tables && heads == o.heads && parameters == o.parameters;
    }
};

// QCOMPARE finds this overload for its failure message and frees the result with `delete[]`, hence
// `qstrdup`. The text holds the steps alone, so two equal texts in a failure mean that rows, heads
// or parameters differ.
char *toString(const Outcome &o)
{
    return qstrdup(o.steps.join(QStringLiteral(" | ")).toUtf8().constData());
}

// Runs one document on the calling thread and collects what the receiver announces. A `pieceBytes`
// of 0 asks for the single pass that the other sizes are measured against.
Outcome parse(const QByteArray &document, int pieceBytes, bool cancelled = false, int *readAhead = nullptr)
{
    ReportAnalyticDownloader receiver;
    Outcome out;
    QObject::connect(&receiver, &ReportAnalyticDownloader::statusUpdate, [&](QString s) { out.steps << s; });
    QObject::connect(&receiver, &ReportAnalyticDownloader::finishedTable,
                     [&](QString name, QList<VariantCell> rows, QList<StringCell> head) {
                         out.steps << QStringLiteral("table ") + name;
                         out.tables << rows;
                         out.heads << head;
                     });
    QObject::connect(&receiver, &ReportAnalyticDownloader::parameters, [&](StringCell p) {
        out.steps << QStringLiteral("parameters");
        out.parameters << p;
    });
    QObject::connect(&receiver, &ReportAnalyticDownloader::tablesLoaded, [&] { out.steps << QStringLiteral("loaded"); });
    auto channel = std::make_shared<ReportParseChannel>(&receiver);
    // Cancelling before `run` gives the same starting point at any piece size; a cancel during the
    // run would hit the two ways at different places.
    if (cancelled)
        channel->cancel();
    ReportParser parser(channel, document);
    // The size must be set before `run`, which decides how the document is read.
    parser.setPieceBytes(pieceBytes);
    parser.run();
    // Signals queued during the run are delivered here, while `receiver` and `out` still exist;
    // without this `out` could be returned incomplete.
    QCoreApplication::processEvents();
    if (readAhead)
        *readAhead = parser.rowsReadAhead();
    return out;
}

} // namespace

// The first two tests look at ReportDocumentLayout alone: whether it accepts a document and where
// it cuts. The others compare outcomes of `parse`, with the single pass as the reference. The last
// one makes sure that the piecewise way was really taken, since a document refused by the layout
// would match its reference trivially.
class tst_ReportPieces : public QObject
{
    Q_OBJECT

private slots:
    void whichDocumentsQualify_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("qualifies");
        QTest::addColumn<int>("tables");
        const QByteArray t = "<table name=\"t\"><head><column name=\"a\"/></head><row><cell name=\"a\">1</cell></row></table>";
        QTest::newRow("plain") << "<report>" + t + t + "</report>" << true << 2;
        QTest::newRow("utf-8 prolog") << "<?xml version=\"1.0\" encoding='utf-8'?><report>" + t + "</report>" << true << 1;
        QTest::newRow("other encoding") << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><report>" + t + "</report>" << false << 0;
        // A comment can hold text that looks like a table tag, so a document with one is refused
        // and left to the single pass. The same goes for CDATA sections and instructions.
        QTest::newRow("comment") << "<report><!-- <table> -->" + t + "</report>" << false << 0;
        QTest::newRow("cdata") << "<report>" + t + "<x><![CDATA[<table>]]></x></report>" << false << 0;
        QTest::newRow("instruction") << "<report><?pi <table>?>" + t + "</report>" << false << 0;
        // A row read apart from the report's start tag would not know a prefix declared there.
        QTest::newRow("namespace") << "<report xmlns:x=\"u\">" + t + "</report>" << false << 0;
        QTest::newRow("nested") << QByteArray("<report><table name=\"a\"><table name=\"b\"></table></table></report>") << false << 0;
        QTest::newRow("empty element") << QByteArray("<report><table name=\"a\"/></report>") << false << 0;
        QTest::newRow("unterminated") << QByteArray("<report><table name=\"a\"><row/>") << false << 0;
        // Rows before the head stay text and rows after it are typed. With the head first and only
        // once, one set of types holds for all rows of a table, wherever it is cut.
        QTest::newRow("rows before the head") << QByteArray("<report><table name=\"a\"><row/><head/></table></report>") << false << 0;
        QTest::newRow("two heads") << QByteArray("<report><table name=\"a\"><head/><row/><head/></table></report>") << false << 0;
        // A ">" inside a quoted attribute does not end the tag, so the table must be found with
        // its full start tag.
        QTest::newRow("quoted > in the start tag") << QByteArray("<report><table name=\"a>b\"><row/></table ></report>") << true << 1;
        // The element name only begins with "table". The document qualifies, with no tables to
        // read.
        QTest::newRow("tables element is no table") << QByteArray("<report><tables></tables></report>") << true << 0;
        QTest::newRow("the statement") << fileBytes(QStringLiteral("small-statement.xml")) << true << 5;
        QTest::newRow("cut short") << fileBytes(QStringLiteral("truncated.xml")) << false << 0;
        QTest::newRow("rows before head in a file") << fileBytes(QStringLiteral("types.xml")) << false << 0;
    }

    void whichDocumentsQualify()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, qualifies);
        QFETCH(int, tables);
        ReportDocumentLayout layout;
        QCOMPARE(ReportDocumentLayout::split(document, 64, &layout), qualifies);
        // The layout is looked at only when `split` accepted the document; the 0 in the refused
        // rows is a filler.
        if (qualifies)
            QCOMPARE(layout.tables.size(), tables);
    }

    void piecesAndSkeleton()
    {
        const QByteArray doc = twoTables(200);
        ReportDocumentLayout layout;
        // The 200 rows come to about 27,000 bytes, so pieces of about 1000 bytes give far more
        // than the five asked for below.
        QVERIFY(ReportDocumentLayout::split(doc, 1000, &layout));
        // The account details and the nameless table count as well, although their rows are never
        // delivered.
        QCOMPARE(layout.tables.size(), 4);
        QVERIFY(layout.tables.at(0).chunks.size() > 5);
        // Every piece but the first begins with a row; together they hold every row.
        int rows = 0;
        for (const auto &chunk : layout.tables.at(0).chunks) {
            // A chunk is a range of byte offsets in the document; `end` is the first byte after
            // it.
            const QByteArray piece = doc.mid(chunk.begin, chunk.end - chunk.begin);
            // The loop variable is a reference, so comparing addresses tells the first piece from
            // the others.
            if (&chunk != &layout.tables.at(0).chunks.first())
                QVERIFY(piece.startsWith("<row>"));
            rows += piece.count("<row>");
        }
        // A row lost at a cut would make the sum smaller, and one held by two pieces would make it
        // larger.
        QCOMPARE(rows, 200);
        // In the skeleton an empty element with a slot number stands for each table, and the text
        // between tables is kept. Parsing the skeleton therefore meets the tables in document
        // order and can put the rows in at the right place.
        QVERIFY(layout.skeleton.contains("<table slot=\"0\"/>\n<table slot=\"1\"/>\n<table slot=\"2\"/>"));
        QVERIFY(layout.skeleton.contains("<parameters><parameter name=\"from\">2025-03-01</parameter></parameters>"));
        QVERIFY(!layout.skeleton.contains("<row"));
    }

    void theOutcomeIsTheOneOfASinglePass_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("cancelled");
        for (const char *file : {"small-statement.xml", "types.xml", "truncated.xml", "three-tables.xml", "notreport.xml",
                                 "evil-name.xml", "closed-only.xml"})
            QTest::newRow(file) << fileBytes(QLatin1String(file)) << false;
        QTest::newRow("two big tables") << twoTables(3000) << false;
        QTest::newRow("cancelled") << twoTables(3000) << true;
        QByteArray broken = twoTables(3000);
        // Row 2500 gets a second, unclosed `<row>`. The error surfaces only at a later end tag,
        // after many pieces that are fine on their own.
        broken.replace(broken.indexOf("<row><cell name=\"n\">2500"), 5, "<row><row>");
        QTest::newRow("a broken row") << broken << false;
        QTest::newRow("broken after the tables") << twoTables(500).replace("</parameters>", "</parameter>") << false;
        // Tables in markup the pass never reads as tables: an instruction's text before the report
        // (also one whose name starts as the XML declaration does),
        // a comment, a CDATA section.
        QByteArray body = twoTables(3000);
        // An instruction ends at the first "?>", so the prolog has to go, or the wrapped text
        // would end right there.
        body.remove(0, body.indexOf("?>") + 2);
        const QByteArray report = "<report><table name=\"t\"><row><cell name=\"a\">1</cell></row></table></report>\n";
        QTest::newRow("tables within an instruction") << "<?note " + body + "?>\n" + report << false;
        QTest::newRow("tables within a first instruction named xml...") << "<?xml2 " + body + "?>\n" + report << false;
        // The offset of `<report` is taken from a document without rows, which has the same
        // prolog, so it fits the big one and leaves the prolog out.
        QTest::newRow("tables within a first instruction named xml..., a table after")
            << "<?xml-tables " + body + "?>\n" + twoTables(3000).mid(twoTables(0).indexOf("<report")) << false;
        QTest::newRow("tables within a comment") << "<!-- " + body + " -->\n" + report << false;
        QByteArray inText = report;
        inText.insert(inText.indexOf("<table"), "<![CDATA[" + body + "]]>");
        QTest::newRow("tables within a CDATA section") << inText << false;
        // A byte that does not decode ends the document there, far from the start or close to it
        // once the pieces before it are taken out.
        const QList<QPair<const char *, QByteArray>> badBytes{
            {"an undecodable byte deep in a big table", "<row><cell name=\"n\">2500"},
            {"an undecodable byte 40 kB into a big table", "<row><cell name=\"n\">400<"},
            {"an undecodable byte early in a big table", "<row><cell name=\"n\">5<"},
            {"an undecodable byte in the last table", "<cell name=\"q\">-1000<"},
            {"an undecodable byte in the parameters", "<parameters>"}};
        for (const auto &bad : badBytes) {
            QByteArray document = twoTables(3000);
            // A small finished table in front gives every case something that must be delivered
            // before the error.
            document.insert(document.indexOf("<table name=\"account_activity\">"),
                            "<table name=\"open_positions\"><row><cell name=\"p\">1</cell></row></table>\n");
            document.insert(document.indexOf(bad.second) + 5, '\xFF');
            QTest::newRow(bad.first) << document << false;
        }
    }

    void theOutcomeIsTheOneOfASinglePass()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, cancelled);
        const Outcome single = parse(document, 0, cancelled);
        const Outcome pieces = parse(document, 256, cancelled);
        // Two empty outcomes would be equal as well, so the single pass must have announced
        // something.
        QVERIFY(!single.steps.isEmpty());
        QCOMPARE(pieces, single);
    }

    // Whatever the size of the pieces, a document gives what one pass gives: the same tables,
    // parameters and end, and an error wherever it lies (also in tables that are not read).
    void everyPieceSizeGivesTheOnePassOutcome_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("end");
        // A sound table placed next to the odd part, so a wrong decision to go on or to stop shows
        // in the steps.
        const QByteArray t = "<table name=\"t\"><row><cell name=\"a\">1</cell></row></table>";
        QTest::newRow("bad end tag in a nameless table")
            << QByteArray("<report><table><head><column name=\"n\"/></head><row><cell name=\"n\">1</celll x=\"y\"></row>"
                          "</table>" + t + "</report>")
            << "XML error, oops";
        // Account details are not delivered, yet their markup still counts: one pass stops at the
        // wrong end tag, so pieces may not skip over it.
        QTest::newRow("bad end tag in account details")
            << QByteArray("<report><table name=\"account_info_user\"><row><cell name=\"u\">me</cel></row></table>" + t
                          + "</report>")
            << "XML error, oops";
        QTest::newRow("undeclared prefix in a nameless table")
            << QByteArray("<report><table><row><x:cell name=\"a\">1</x:cell></row></table>" + t + "</report>")
            << "XML error, oops";
        QTest::newRow("repeated attribute in account details")
            << QByteArray("<report><table name=\"account_info_office\"><row a=\"1\" a=\"2\"/></table>" + t + "</report>")
            << "XML error, oops";
        // XML itself defines just amp, lt, gt, quot and apos; any other entity is an error unless
        // the document declares it.
        QTest::newRow("unknown entity in a nameless table")
            << QByteArray("<report><table><row><cell name=\"a\">&nbsp;</cell></row></table>" + t + "</report>")
            << "XML error, oops";
        // The table is passed over, but parameters lie inside it. The pieces have to treat them as
        // one pass does, which a skipped table's content could easily hide.
        QTest::newRow("parameters inside a nameless table")
            << QByteArray("<report><table><parameters><parameter name=\"from\">2025-03-01</parameter></parameters>"
                          "<row/></table>" + t + "</report>")
            << "Done";
        QTest::newRow("parameters inside account details")
            << QByteArray("<report><table name=\"account_info_parameters\"><row/><parameters><parameter name=\"till\">"
                          "2025-03-31</parameter></parameters></table>" + t + "</report>")
            << "Done";
        QTest::newRow("bad end tag in a table that is read")
            << QByteArray("<report>" + t + "<table name=\"u\"><row><cell name=\"a\">1</cel></row><row/></table></report>")
            << "XML error, oops";
        QTest::newRow("row inside a row")
            << QByteArray("<report><table name=\"t\"><head><column name=\"a\" type=\"INTEGER\"/></head><row><row><cell "
                          "name=\"a\">1</cell></row><cell name=\"a\">2</cell></row><row><cell name=\"a\">3</cell></row>"
                          "</table></report>")
            << "Done";
        QTest::newRow("other elements and text between rows")
            << QByteArray("<report><table name=\"t\"><head><column name=\"a\" type=\"DOUBLE\"/></head>text<x><row><cell "
                          "name=\"a\">1.5</cell></row></x><row><cell name=\"a\">2.5</cell><cell>no name</cell></row>"
                          "</table></report>")
            << "Done";
        QTest::newRow("text beyond ASCII")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><report><table name=\"t\"><row><cell name=\"a\">"
                          "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC</cell></row><row><cell name=\"b\">\xE6\x97\xA5</cell></row>"
                          "</table></report>")
            << "Done";
        QTest::newRow("an undecodable byte in a table that is read")
            << QByteArray("<report>" + t + "<table name=\"u\"><row><cell name=\"a\">1\xFF</cell></row></table>" + t
                          + "</report>")
            << "XML error, oops";
        // The first byte announces a two-byte character, and "(" cannot be its second byte.
        QTest::newRow("an undecodable byte in account details")
            << QByteArray("<report>" + t + "<table name=\"account_info_user\"><row><cell name=\"u\">\xC3(</cell></row>"
                          "</table>" + t + "</report>")
            << "XML error, oops";
        QTest::newRow("cut short inside a row")
            << QByteArray("<report>" + t + "<table name=\"u\"><row><cell name=\"a\">1</cell></row><row><cell name=\"a\">2")
            << "XML error, oops";
        QTest::newRow("broken after the tables")
            << QByteArray("<report>" + t + t + "<parameters><parameter name=\"from\">x</parameters></report>")
            << "XML error, oops";
        QTest::newRow("the statement") << fileBytes(QStringLiteral("small-statement.xml")) << "Done";
        QTest::newRow("two tables") << twoTables(40) << "Done";
    }

    void everyPieceSizeGivesTheOnePassOutcome()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, end);
        const Outcome single = parse(document, 0);
        QVERIFY(single.steps.size() >= 2);
        // The last step is "loaded", so the one before it is the closing status. The size check
        // above keeps the index from going negative.
        QCOMPARE(single.steps.at(single.steps.size() - 2), end);
        // A size of 1 asks for a cut at every possible place, and the document's own size for no
        // more than one piece per table.
        for (int pieceBytes : {1, 2, 3, 7, 16, 17, 64, 216, int(document.size())}) {
            const Outcome pieces = parse(document, pieceBytes);
            QVERIFY2(pieces == single, qPrintable(QStringLiteral("pieces of %1 bytes: %2").arg(pieceBytes).arg(
                                           pieces.steps.join(QStringLiteral(" | ")))));
        }
    }

    // Documents with small damage anywhere, or with whole elements added between tags: pieces
    // and one pass never disagree.
    void changedDocumentsGiveTheOnePassOutcome_data()
    {
        QTest::addColumn<bool>("wellFormed");
        QTest::newRow("damage") << false;
        QTest::newRow("elements added") << true;
    }

    void changedDocumentsGiveTheOnePassOutcome()
    {
        QFETCH(bool, wellFormed);
        // One of each kind: parameters, a nameless table, account details, a table with typed
        // columns and one without a head. The edits below thus strike every way of handling a
        // table.
        const QByteArray base =
            "<report><parameters><parameter name=\"from\">2025-03-01</parameter></parameters>"
            "<table><head><column name=\"n\"/></head><row><cell name=\"n\">1</cell></row></table>"
            "<table name=\"account_info_user\"><row><cell name=\"u\">me</cell></row></table>"
            "<table name=\"t\"><head><column name=\"a\" type=\"INTEGER\"/><column name=\"d\" type=\"DATE\"/></head>"
            "<row><cell name=\"a\">1</cell><cell name=\"d\">2025-03-01 10:00:00</cell></row>"
            "<row><cell name=\"a\">2</cell><cell name=\"x\">a &amp; b</cell></row>"
            "<row><cell name=\"a\">3</cell></row></table>"
            "<table name=\"u\"><row><cell name=\"b\">4</cell></row><row><cell name=\"b\">5</cell></row></table>"
            "</report>";
        // Mostly fragments that open or close something, so that one edit can shift where a tag, a
        // value or a table seems to end.
        const QByteArray damage[] = {"<", ">", "/", "\"", "=", "&", ";", " ", "x", "</row>", "<row>", "</cell>",
                                     "<cell name=\"a\">", "<table>", "</table>", "<parameters>", "&amp;", "x:",
                                     "<?vantorel-rows 0?>"};
        // Each entry is balanced or plain text, so inserting it in content keeps the document well
        // formed, though a second head or a nested table may still rule out pieces.
        const QByteArray elements[] = {
            "<row/>", "<row><cell name=\"a\">9</cell></row>", "<row><row/><cell name=\"a\">8</cell></row>", "<head/>",
            "<parameters><parameter name=\"till\">2025-03-31</parameter></parameters>", "<x>text</x>", "text",
            "<table name=\"z\"><row><cell name=\"c\">1</cell></row></table>", "<table/>",
            "<table><parameters><parameter name=\"q\">w</parameter></parameters></table>",
            "<head><column name=\"a\" type=\"DOUBLE\"/></head>", "<cell name=\"a\">5</cell>"};
        // A fixed seed gives the same documents in every run, so a disagreement can be repeated.
        quint32 seed = 20250301;
        // A linear congruential generator whose product wraps at 32 bits. The lowest bits of such
        // a sequence repeat quickly, so 8 are dropped before the remainder is taken. `bound` must
        // not be 0.
        auto next = [&seed](quint32 bound) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % bound;
        };
        int disagreements = 0;
        for (int i = 0; i < 250; ++i) {
            QByteArray doc = base;
            // One to three edits. Each position is drawn from the current size, which stays far
            // above 0 as a removal takes at most 6 bytes.
            for (int edits = 1 + int(next(3)); edits > 0; --edits) {
                const int at = int(next(quint32(doc.size())));
                if (wellFormed) {
                    // Between two tags, where content may stand.
                    const int after = doc.indexOf('>', at);
                    // The last ">" closes the report. Nothing is inserted after it, because
                    // content behind the root element would break the document.
                    if (after >= 0 && after + 1 < doc.size())
                        doc.insert(after + 1, elements[next(sizeof(elements) / sizeof(elements[0]))]);
                    continue;
                }
                switch (next(3)) {
                case 0:
                    doc.remove(at, 1 + int(next(6)));
                    break;
                case 1:
                    doc.insert(at, damage[next(sizeof(damage) / sizeof(damage[0]))]);
                    break;
                default:
                    doc.replace(at, 1, damage[next(sizeof(damage) / sizeof(damage[0]))]);
                    break;
                }
            }
            const Outcome single = parse(doc, 0);
            for (int pieceBytes : {1, 64}) {
                // Disagreements are counted and printed, not failed on at once, so one run shows
                // all documents concerned. The `break` counts a document once even if both sizes
                // differ.
                if (!(parse(doc, pieceBytes) == single)) {
                    ++disagreements;
                    qWarning("pieces of %d bytes disagree on %s", pieceBytes, doc.constData());
                    break;
                }
            }
        }
        QCOMPARE(disagreements, 0);
    }

    void bigTablesAreReadInPieces()
    {
        // The two-table document qualifies, so the comparison above did read it in pieces.
        ReportDocumentLayout layout;
        QVERIFY(ReportDocumentLayout::split(twoTables(3000), 256, &layout));
        int readAhead = 0;
        const Outcome o = parse(twoTables(3000), 256, false, &readAhead);
        // All 3000 rows of the first table and 1501 of the second: 3000 / 2 from the loop and the
        // EUR/USD row. The account details and the nameless table add nothing.
        QCOMPARE(readAhead, 3000 + 1501);
        QCOMPARE(o.steps, (QStringList{"Reading table account_activity", "table account_activity",
                                       "Reading table closed_trades", "table closed_trades", "parameters", "Done",
                                       "loaded"}));
        QCOMPARE(o.tables.at(0).size(), 3000);
        // The last row sits at its own index, so the pieces were joined in document order.
        QCOMPARE(o.tables.at(0).at(2999).value("n"), QVariant(2999));
        QCOMPARE(o.tables.at(0).at(7).value("x"), QVariant(QStringLiteral("a & b")));
        // The rows of the second table before any head stay text.
        QCOMPARE(o.tables.at(1).size(), 1501);
        // Row 0 is EUR/USD, so row 1 is the loop's first, where -i is 0.
        QCOMPARE(o.tables.at(1).at(1).value("q"), QVariant(QStringLiteral("0")));
    }
};

VANTOREL_TEST_CLASS(tst_ReportPieces)
#include "tst_ReportPieces.moc"

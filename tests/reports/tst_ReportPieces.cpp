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
    for (int i = 0; i < rows; ++i)
        d += "<row><cell name=\"n\">" + QByteArray::number(i) + "</cell><cell name=\"t\">2025-03-0"
             + QByteArray::number(1 + i % 9) + " 10:00:00</cell><cell name=\"a\">" + QByteArray::number(i * 0.25)
             + "</cell><cell name=\"x\">a &amp; b</cell></row>\n";
    d += "</table>\n<table name=\"account_info_user\"><head><column name=\"u\"/></head><row><cell name=\"u\">me</cell>"
         "</row></table>\n<table><row><cell name=\"z\">1</cell></row></table>\n"
         "<table name=\"closed_trades\" >\n<row><cell name=\"s\">EUR/USD</cell></row>\n";
    for (int i = 0; i < rows / 2; ++i)
        d += "<row>\n <cell name=\"s\">USD/JPY</cell><cell name=\"q\">" + QByteArray::number(-i) + "</cell></row>\n";
    d += "</table >\n<parameters><parameter name=\"from\">2025-03-01</parameter></parameters>\n</report>\n";
    return d;
}

// Everything a parse announces, in order.
struct Outcome
{
    QStringList steps;
    QList<QList<VariantCell>> tables;
    QList<QList<StringCell>> heads;
    QList<StringCell> parameters;

    bool operator==(const Outcome &o) const
    {
        return steps == o.steps && tables == o.tables && heads == o.heads && parameters == o.parameters;
    }
};

char *toString(const Outcome &o)
{
    return qstrdup(o.steps.join(QStringLiteral(" | ")).toUtf8().constData());
}

Outcome parse(const QByteArray &document, int pieceBytes, bool cancelled = false)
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
    if (cancelled)
        channel->cancel();
    ReportParser parser(channel, document);
    parser.setPieceBytes(pieceBytes);
    parser.run();
    QCoreApplication::processEvents();
    return out;
}

} // namespace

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
        QTest::newRow("comment") << "<report><!-- <table> -->" + t + "</report>" << false << 0;
        QTest::newRow("cdata") << "<report>" + t + "<x><![CDATA[<table>]]></x></report>" << false << 0;
        QTest::newRow("instruction") << "<report><?pi <table>?>" + t + "</report>" << false << 0;
        QTest::newRow("namespace") << "<report xmlns:x=\"u\">" + t + "</report>" << false << 0;
        QTest::newRow("nested") << QByteArray("<report><table name=\"a\"><table name=\"b\"></table></table></report>") << false << 0;
        QTest::newRow("empty element") << QByteArray("<report><table name=\"a\"/></report>") << false << 0;
        QTest::newRow("unterminated") << QByteArray("<report><table name=\"a\"><row/>") << false << 0;
        QTest::newRow("rows before the head") << QByteArray("<report><table name=\"a\"><row/><head/></table></report>") << false << 0;
        QTest::newRow("two heads") << QByteArray("<report><table name=\"a\"><head/><row/><head/></table></report>") << false << 0;
        QTest::newRow("quoted > in the start tag") << QByteArray("<report><table name=\"a>b\"><row/></table ></report>") << true << 1;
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
        if (qualifies)
            QCOMPARE(layout.tables.size(), tables);
    }

    void piecesAndSkeleton()
    {
        const QByteArray doc = twoTables(200);
        ReportDocumentLayout layout;
        QVERIFY(ReportDocumentLayout::split(doc, 1000, &layout));
        QCOMPARE(layout.tables.size(), 4);
        QVERIFY(layout.tables.at(0).chunks.size() > 5);
        // Every piece but the first begins with a row; together they hold every row.
        int rows = 0;
        for (const auto &chunk : layout.tables.at(0).chunks) {
            const QByteArray piece = doc.mid(chunk.begin, chunk.end - chunk.begin);
            if (&chunk != &layout.tables.at(0).chunks.first())
                QVERIFY(piece.startsWith("<row>"));
            rows += piece.count("<row>");
        }
        QCOMPARE(rows, 200);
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
        broken.replace(broken.indexOf("<row><cell name=\"n\">2500"), 5, "<row><row>");
        QTest::newRow("a broken row") << broken << false;
        QTest::newRow("broken after the tables") << twoTables(500).replace("</parameters>", "</parameter>") << false;
    }

    void theOutcomeIsTheOneOfASinglePass()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, cancelled);
        const Outcome single = parse(document, 0, cancelled);
        const Outcome pieces = parse(document, 256, cancelled);
        QVERIFY(!single.steps.isEmpty());
        QCOMPARE(pieces, single);
    }

    void bigTablesAreReadInPieces()
    {
        // The two-table document qualifies, so the comparison above did read it in pieces.
        ReportDocumentLayout layout;
        QVERIFY(ReportDocumentLayout::split(twoTables(3000), 256, &layout));
        const Outcome o = parse(twoTables(3000), 256);
        QCOMPARE(o.steps, (QStringList{"Reading table account_activity", "table account_activity",
                                       "Reading table closed_trades", "table closed_trades", "parameters", "Done",
                                       "loaded"}));
        QCOMPARE(o.tables.at(0).size(), 3000);
        QCOMPARE(o.tables.at(0).at(2999).value("n"), QVariant(2999));
        QCOMPARE(o.tables.at(0).at(7).value("x"), QVariant(QStringLiteral("a & b")));
        // The rows of the second table before any head stay text.
        QCOMPARE(o.tables.at(1).size(), 1501);
        QCOMPARE(o.tables.at(1).at(1).value("q"), QVariant(QStringLiteral("0")));
    }
};

VANTOREL_TEST_CLASS(tst_ReportPieces)
#include "tst_ReportPieces.moc"

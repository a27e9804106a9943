/*
 * Renders a finished AccountStatement as XML, HTML, a spreadsheet or PDF, and maps format names to
 * formats, content types and file suffixes. The XML carries every table, while the HTML and the
 * spreadsheet leave out those marked internal. The PDF is printed from the HTML, so a change to
 * that page changes both. The renderers keep no state between calls and take cell texts as they
 * stand, using the column types only to tell numbers from text.
 */
#include "platform/simbroker/StatementWriter.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QXmlStreamWriter>

namespace simbroker {

namespace {

// Also escapes double quotes, so the result can stand inside a quoted attribute such as the table
// id.
QString escaped(const QString &text) { return text.toHtmlEscaped(); }

// Worksheet names: at most 31 characters, none of : \ / ? * [ ].
QString sheetName(const QString &title)
{
    // Each forbidden character becomes one space, so the length is unchanged before the cut: "P/L
    // [USD]" becomes "P L  USD ".
    QString name = title;
    for (QChar &c : name)
        if (QStringLiteral(":\\/?*[]").contains(c))
            c = QLatin1Char(' ');
    return name.left(31);
}

} // namespace

// Ignores case, so "PDF" and "pdf" are the same. *format is written only on success, and a null
// pointer just tests the name.
bool StatementWriter::formatFromName(const QByteArray &name, Format *format)
{
    const QByteArray n = name.toLower();
    Format f;
    if (n == "xml")
        f = Xml;
    else if (n == "html")
        f = Html;
    else if (n == "xls")
        f = Spreadsheet;
    else if (n == "pdf")
        f = Pdf;
    else
        return false;
    if (format)
        *format = f;
    return true;
}

QByteArray StatementWriter::contentType(Format format)
{
    switch (format) {
    case Xml: return "text/xml; charset=utf-8";
    case Html: return "text/html; charset=utf-8";
    case Spreadsheet: return "application/vnd.ms-excel";
    case Pdf: return "application/pdf";
    }
    // Reached only for a value outside the enumeration, as each format returns above.
    return "application/octet-stream";
}

QString StatementWriter::fileSuffix(Format format)
{
    // These suffixes are the same words formatFromName() accepts, so a suffix leads back to its
    // format.
    switch (format) {
    case Xml: return QStringLiteral("xml");
    case Html: return QStringLiteral("html");
    case Spreadsheet: return QStringLiteral("xls");
    case Pdf: return QStringLiteral("pdf");
    }
    return QString();
}

// The device must already be open for writing. Internal tables are written too, with their column
// types and descriptions in the head.
void StatementWriter::writeXml(const AccountStatement &statement, QIODevice *device)
{
    QXmlStreamWriter w(device);
    w.setAutoFormatting(true);
    // Elements start on new lines but are not indented, which keeps long statements smaller.
    w.setAutoFormattingIndent(0);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("name"), statement.reportName);
    w.writeStartElement(QStringLiteral("parameters"));
    for (const auto &p : statement.parameters) {
        w.writeStartElement(QStringLiteral("parameter"));
        w.writeAttribute(QStringLiteral("name"), p.first);
        w.writeCharacters(p.second);
        w.writeEndElement();
    }
    w.writeEndElement();
    const QString cell = QStringLiteral("cell");
    const QString nameKey = QStringLiteral("name");
    for (const StatementTable &t : statement.tables) {
        w.writeStartElement(QStringLiteral("table"));
        w.writeAttribute(nameKey, t.name);
        w.writeStartElement(QStringLiteral("head"));
        for (const StatementColumn &c : t.columns) {
            // Attributes may still follow an empty element; the writer closes it when the next
            // element starts or the head ends.
            w.writeEmptyElement(QStringLiteral("column"));
            w.writeAttribute(nameKey, c.name);
            w.writeAttribute(QStringLiteral("type"), c.type);
            w.writeAttribute(QStringLiteral("description"), c.description);
        }
        w.writeEndElement();
        for (const QStringList &row : t.rows) {
            w.writeStartElement(QStringLiteral("row"));
            // Bounded by both lengths: a short row ends early, and cells beyond the last column
            // are dropped because they have no name.
            for (int i = 0; i < row.size() && i < t.columns.size(); ++i) {
                // Empty cells are left out, so a reader must match cells by their name and not by
                // position.
                if (row.at(i).isEmpty())
                    continue;
                w.writeStartElement(cell);
                w.writeAttribute(nameKey, t.columns.at(i).name);
                w.writeCharacters(row.at(i));
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
}

QByteArray StatementWriter::xml(const AccountStatement &statement)
{
    QByteArray out;
    // The buffer writes straight into `out`, which therefore has to outlive it.
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    writeXml(statement, &buffer);
    return out;
}

QByteArray StatementWriter::html(const AccountStatement &statement)
{
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Account Statement</title>\n"
                        "<style>body{font-family:sans-serif;font-size:10pt}table{border-collapse:collapse;"
                        "margin-bottom:16px}th,td{border:1px solid #999;padding:2px 6px}th{background:#ddd}"
                        "td.n{text-align:right}tr.total td{font-weight:bold}</style></head><body>\n");
    h += QStringLiteral("<h1>Account Statement</h1>\n<table class=\"parameters\">\n");
    // Both texts go into one arg() call; with chained calls, a "%2" inside a parameter name would
    // be taken for a placeholder.
    for (const auto &p : statement.parameters)
        h += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n").arg(escaped(p.first), escaped(p.second));
    h += QStringLiteral("</table>\n");
    for (const StatementTable &t : statement.tables) {
        if (t.internal)
            continue;
        // This column steers the layout and is not shown: header and rows both skip its index. A
        // table without it shows all its columns.
        const int grouping = t.column(QStringLiteral("grouping_type"));
        h += QStringLiteral("<h2>%1</h2>\n<table id=\"%2\">\n<tr>").arg(escaped(t.title), escaped(t.name));
        for (int i = 0; i < t.columns.size(); ++i)
            if (i != grouping)
                h += QStringLiteral("<th>%1</th>").arg(escaped(t.columns.at(i).description));
        h += QStringLiteral("</tr>\n");
        for (const QStringList &row : t.rows) {
            // A grouping value of "3" marks a total row, which the style sheet sets in bold.
            // value() gives an empty text for a row too short to hold the column.
            const bool total = grouping >= 0 && row.value(grouping) == QLatin1String("3");
            h += total ? QStringLiteral("<tr class=\"total\">") : QStringLiteral("<tr>");
            // Runs over the columns and not the row, so a short row is filled up with empty cells
            // and the grid stays aligned.
            for (int i = 0; i < t.columns.size(); ++i) {
                if (i == grouping)
                    continue;
                const QString &type = t.columns.at(i).type;
                const bool number = type == QLatin1String("DOUBLE") || type == QLatin1String("INTEGER");
                h += number ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>");
                h += escaped(row.value(i));
                h += QStringLiteral("</td>");
            }
            h += QStringLiteral("</tr>\n");
        }
        h += QStringLiteral("</table>\n");
    }
    h += QStringLiteral("</body></html>\n");
    return h.toUtf8();
}

// Writes Excel's XML workbook format as text, not a binary file. The parameters come first on a
// sheet of their own, followed by one sheet per table that is not internal.
QByteArray StatementWriter::spreadsheet(const AccountStatement &statement)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter w(&buffer);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    // Tells Windows which Office program opens this XML file.
    w.writeProcessingInstruction(QStringLiteral("mso-application"), QStringLiteral("progid=\"Excel.Sheet\""));
    const QString ns = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
    // The same namespace is declared twice because a default namespace does not apply to
    // attributes: ss:Name and ss:Type need the prefix. Both declarations precede the first
    // element, so they land on Workbook.
    w.writeNamespace(ns, QStringLiteral("ss"));
    w.writeDefaultNamespace(ns);
    w.writeStartElement(ns, QStringLiteral("Workbook"));
    auto cell = [&](const QString &type, const QString &text) {
        w.writeStartElement(ns, QStringLiteral("Cell"));
        w.writeStartElement(ns, QStringLiteral("Data"));
        w.writeAttribute(ns, QStringLiteral("Type"), type);
        w.writeCharacters(text);
        w.writeEndElement();
        w.writeEndElement();
    };
    auto sheet = [&](const QString &title, const QStringList &head, const QVector<QStringList> &rows,
                     const QVector<bool> &numeric) {
        w.writeStartElement(ns, QStringLiteral("Worksheet"));
        w.writeAttribute(ns, QStringLiteral("Name"), sheetName(title));
        w.writeStartElement(ns, QStringLiteral("Table"));
        w.writeStartElement(ns, QStringLiteral("Row"));
        for (const QString &h : head)
            cell(QStringLiteral("String"), h);
        w.writeEndElement();
        for (const QStringList &row : rows) {
            w.writeStartElement(ns, QStringLiteral("Row"));
            for (int i = 0; i < row.size(); ++i) {
                // An empty cell is still written, to keep the later cells in their columns. It has
                // no Data element, as an empty text is not a valid Number.
                if (row.at(i).isEmpty()) {
                    w.writeEmptyElement(ns, QStringLiteral("Cell"));
                    continue;
                }
                // value() gives false past the end of `numeric`, so a cell without a column is
                // written as text.
                cell(numeric.value(i) ? QStringLiteral("Number") : QStringLiteral("String"), row.at(i));
            }
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
    };
    QVector<QStringList> parameterRows;
    for (const auto &p : statement.parameters)
        parameterRows.append({p.first, p.second});
    sheet(QStringLiteral("Parameters"), {QStringLiteral("Parameter"), QStringLiteral("Value")}, parameterRows,
          {false, false});
    for (const StatementTable &t : statement.tables) {
        if (t.internal)
            continue;
        QStringList head;
        QVector<bool> numeric;
        for (const StatementColumn &c : t.columns) {
            // `head` and `numeric` get one entry per column in the same order, so their indexes
            // match those of the row cells. The grouping column stays in here, unlike in the HTML.
            head.append(c.description.isEmpty() ? c.name : c.description);
            numeric.append(c.type == QLatin1String("DOUBLE") || c.type == QLatin1String("INTEGER"));
        }
        sheet(t.title, head, t.rows, numeric);
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool StatementWriter::pdf(const AccountStatement &statement, QByteArray *out, QString *error)
{
    // Laying out text needs the font system that comes with QGuiApplication. In a console process,
    // or with no application object, the cast gives null and the call is refused before `out` is
    // touched.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (error)
            *error = QStringLiteral("PDF statements need the fonts of the program; this process has none.");
        return false;
    }
    out->clear();
    QBuffer buffer(out);
    buffer.open(QIODevice::WriteOnly);
    // The writer draws into the buffer, so the buffer is declared first and destroyed last.
    QPdfWriter writer(&buffer);
    writer.setTitle(QStringLiteral("Account Statement"));
    writer.setCreator(QStringLiteral("Simulated broker"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                     QPageLayout::Millimeter));
    QTextDocument document;
    // Qt's rich text supports only part of HTML and CSS, so markup added to html() has to be
    // checked in the PDF as well.
    document.setHtml(QString::fromUtf8(html(statement)));
    document.print(&writer);
    // print() ends its painting before it returns, so the document is already in `out` here.
    return !out->isEmpty();
}

} // namespace simbroker

#include "reports/ReportParser.h"

#include "reports/ReportParseChannel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QXmlStreamReader>

#include <cmath>

namespace {

const QString kReport = QStringLiteral("report");
const QString kTable = QStringLiteral("table");
const QString kHead = QStringLiteral("head");
const QString kColumn = QStringLiteral("column");
const QString kRow = QStringLiteral("row");
const QString kCell = QStringLiteral("cell");
const QString kParameters = QStringLiteral("parameters");
const QString kParameter = QStringLiteral("parameter");
const QString kName = QStringLiteral("name");
const QString kType = QStringLiteral("type");
const QString kDescription = QStringLiteral("description");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// An own copy of exactly the text. QStringRef::toString() hands out the reader's whole buffer
// when the text fills it, which then stays alive (hundreds of bytes) with every cell kept.
QString copyOf(const QStringRef &text)
{
    return QString(text.unicode(), text.size());
}

QString tr(const char *text)
{
    return QCoreApplication::translate("ReportParser", text);
}

int digits(const QChar *p, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const ushort c = p[i].unicode();
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "yyyy-MM-dd hh:mm:ss" exactly, without the general format parser; other shapes go to it.
QDateTime parseDate(const QStringRef &text)
{
    const QChar *p = text.unicode();
    if (text.size() == 19 && p[4] == QLatin1Char('-') && p[7] == QLatin1Char('-') && p[10] == QLatin1Char(' ')
        && p[13] == QLatin1Char(':') && p[16] == QLatin1Char(':')) {
        const int y = digits(p, 4), mo = digits(p + 5, 2), d = digits(p + 8, 2);
        const int h = digits(p + 11, 2), mi = digits(p + 14, 2), s = digits(p + 17, 2);
        if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0)
            return QDateTime();
        const QDate date(y, mo, d);
        const QTime time(h, mi, s);
        if (!date.isValid() || !time.isValid())
            return QDateTime();
        return QDateTime(date, time, Qt::LocalTime);
    }
    return QDateTime::fromString(copyOf(text), kDateFormat);
}

QVariant convertRef(const QStringRef &text, ReportParser::CellType type)
{
    switch (type) {
    case ReportParser::DoubleCell: {
        bool ok = false;
        const double v = text.toDouble(&ok);
        return ok && std::isfinite(v) ? v : 0.0;
    }
    case ReportParser::IntegerCell: {
        bool ok = false;
        const int v = text.toInt(&ok, 10);
        return ok ? v : 0;
    }
    case ReportParser::DateCell:
        return parseDate(text);
    case ReportParser::TextCell:
        break;
    }
    return copyOf(text);
}

} // namespace

// The head as the rows read it: per column its name (shared by every row's key) and type.
struct ReportParser::Head
{
    QVector<QString> names;
    QVector<CellType> types;

    // The first column of that name in head order decides.
    int find(const QStringRef &name) const
    {
        for (int i = 0; i < names.size(); ++i)
            if (name == names.at(i))
                return i;
        return -1;
    }
};

ReportParser::ReportParser(std::shared_ptr<ReportParseChannel> channel, QByteArray document)
    : m_channel(std::move(channel))
    , m_document(std::move(document))
{
    registerReportMetaTypes();
}

ReportParser::ReportParser(std::shared_ptr<ReportParseChannel> channel, QString fileName)
    : m_channel(std::move(channel))
    , m_fileName(std::move(fileName))
{
    registerReportMetaTypes();
}

ReportParser::ReportParser(std::shared_ptr<ReportParseChannel> channel, std::unique_ptr<QIODevice> device)
    : m_channel(std::move(channel))
    , m_device(std::move(device))
{
    registerReportMetaTypes();
}

ReportParser::~ReportParser() = default;

const QStringList &ReportParser::skippedTables()
{
    static const QStringList names = {QStringLiteral("account_info_office"), QStringLiteral("account_info_user"),
                                      QStringLiteral("account_info_parameters")};
    return names;
}

ReportParser::CellType ReportParser::cellType(const QString &typeName)
{
    if (typeName == QLatin1String("DOUBLE"))
        return DoubleCell;
    if (typeName == QLatin1String("INTEGER"))
        return IntegerCell;
    if (typeName == QLatin1String("DATE"))
        return DateCell;
    return TextCell;
}

QVariant ReportParser::convert(const QString &text, CellType type)
{
    return convertRef(QStringRef(&text), type);
}

void ReportParser::run()
{
    if (m_channel->isDetached())
        return;
    if (!m_fileName.isEmpty()) {
        QFile file(m_fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            m_channel->failed(tr("Cannot open %1: %2").arg(m_fileName, file.errorString()).toHtmlEscaped());
            return;
        }
        QXmlStreamReader reader(&file);
        parseReport(reader);
        return;
    }
    if (m_device) {
        QXmlStreamReader reader(m_device.get());
        parseReport(reader);
        return;
    }
    // Through a device the reader decodes the document a block at a time; given the whole
    // array it would hold all of it decoded, and grow its buffers over and over.
    QBuffer buffer(&m_document);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&buffer);
    parseReport(reader);
}

void ReportParser::parseReport(QXmlStreamReader &reader)
{
    if (reader.readNextStartElement() && reader.name() == kReport) {
        while (!reader.atEnd() && !reader.hasError()) {
            if (m_channel->isDetached())
                return;
            reader.readNext();
            if (!reader.isStartElement())
                continue;
            if (reader.name() == kTable)
                parseTable(reader);
            else if (reader.name() == kParameters)
                parseParameters(reader);
        }
    }
    if (m_channel->isDetached())
        return;
    if (reader.hasError())
        m_channel->statusUpdate(QStringLiteral("XML error, oops"));
    else if (m_channel->isCancelled())
        m_channel->statusUpdate(tr("Cancelled"));
    else
        m_channel->statusUpdate(QStringLiteral("Done"));
    m_channel->tablesLoaded();
}

void ReportParser::parseTable(QXmlStreamReader &reader)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    if (!attributes.hasAttribute(kName))
        return;
    const QString name = copyOf(attributes.value(kName));
    if (skippedTables().contains(name))
        return;
    // The name comes from the document and is shown as rich text with live links.
    m_channel->statusUpdate(QStringLiteral("Reading table %1").arg(name.toHtmlEscaped()));

    Head head;
    QList<StringCell> headCells;
    QList<VariantCell> rows;
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.isEndElement() && reader.name() == kTable) {
            m_channel->finishedTable(name, rows, headCells);
            return;
        }
        if (m_channel->isCancelled() || m_channel->isDetached())
            return;
        if (reader.isStartElement()) {
            if (reader.name() == kRow) {
                rows.append(parseRow(reader, head));
            } else if (reader.name() == kHead) {
                headCells = parseHead(reader);
                head = Head();
                for (const StringCell &column : qAsConst(headCells)) {
                    head.names.append(column.value(kName));
                    head.types.append(cellType(column.value(kType)));
                }
            }
        }
        reader.readNext();
    }
}

QList<StringCell> ReportParser::parseHead(QXmlStreamReader &reader)
{
    QList<StringCell> head;
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (reader.isEndElement() && reader.name() == kHead)
            break;
        if (!reader.isStartElement() || reader.name() != kColumn)
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        StringCell column;
        for (const QString &key : {kName, kType, kDescription})
            if (attributes.hasAttribute(key))
                column.insert(key, copyOf(attributes.value(key)));
        head.append(column);
    }
    return head;
}

VariantCell ReportParser::parseRow(QXmlStreamReader &reader, const Head &head)
{
    VariantCell row;
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (reader.isEndElement() && reader.name() == kRow)
            break;
        if (!reader.isStartElement() || reader.name() != kCell)
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (!attributes.hasAttribute(kName))
            continue;
        // Attribute texts point into the reader's buffer: take what is needed before reading on.
        const int column = head.find(attributes.value(kName));
        const QString key = column >= 0 ? head.names.at(column) : copyOf(attributes.value(kName));
        reader.readNext();
        const QStringRef text = reader.isCharacters() ? reader.text() : QStringRef();
        row.insert(key, column >= 0 ? convertRef(text, head.types.at(column)) : QVariant(copyOf(text)));
    }
    return row;
}

void ReportParser::parseParameters(QXmlStreamReader &reader)
{
    StringCell parameters;
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (reader.isEndElement() && reader.name() == kParameters)
            break;
        if (!reader.isStartElement() || reader.name() != kParameter)
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (!attributes.hasAttribute(kName))
            continue;
        const QString name = copyOf(attributes.value(kName));
        reader.readNext();
        parameters.insert(name, reader.isCharacters() ? copyOf(reader.text()) : QString());
    }
    m_channel->parameters(parameters);
}

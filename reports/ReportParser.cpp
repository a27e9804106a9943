#include "reports/ReportParser.h"

#include "reports/ReportDocumentLayout.h"
#include "reports/ReportParseChannel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileDevice>
#include <QThread>
#include <QThreadPool>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <vector>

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

// A table read in pieces: its name (when it has one), head and rows.
struct ReportParser::Piece
{
    bool named = false;
    QString name;
    QList<StringCell> head;
    QList<VariantCell> rows;
};

// Where the reading steps put what they find.
class ReportParser::Output
{
public:
    virtual ~Output() = default;
    virtual void status(const QString &text) = 0;
    virtual void table(const QString &name, const QList<VariantCell> &rows, const QList<StringCell> &head) = 0;
    virtual void parameters(const StringCell &parameters) = 0;
    virtual void loaded() = 0;
};

class ReportParser::ChannelOutput : public Output
{
public:
    explicit ChannelOutput(ReportParseChannel *channel) : m_channel(channel) {}
    void status(const QString &text) override { m_channel->statusUpdate(text); }
    void table(const QString &name, const QList<VariantCell> &rows, const QList<StringCell> &head) override
    {
        m_channel->finishedTable(name, rows, head);
    }
    void parameters(const StringCell &parameters) override { m_channel->parameters(parameters); }
    void loaded() override { m_channel->tablesLoaded(); }

private:
    ReportParseChannel *m_channel;
};

// Keeps what a pass finds, to be handed on once the pass is known to have gone well.
class ReportParser::Recorder : public Output
{
public:
    void status(const QString &text) override
    {
        m_steps.push_back([text](Output &o) { o.status(text); });
    }
    void table(const QString &name, const QList<VariantCell> &rows, const QList<StringCell> &head) override
    {
        m_steps.push_back([name, rows, head](Output &o) { o.table(name, rows, head); });
    }
    void parameters(const StringCell &parameters) override
    {
        m_steps.push_back([parameters](Output &o) { o.parameters(parameters); });
    }
    void loaded() override
    {
        m_steps.push_back([](Output &o) { o.loaded(); });
    }
    void replay(Output &to)
    {
        for (const auto &step : m_steps)
            step(to);
        m_steps.clear();
    }

private:
    std::vector<std::function<void(Output &)>> m_steps;
};

ReportParser::ReportParser(std::shared_ptr<ReportParseChannel> channel, QByteArray document)
    : m_channel(std::move(channel))
    , m_document(std::move(document))
{
    registerReportMetaTypes();
    m_channelOutput.reset(new ChannelOutput(m_channel.get()));
    m_out = m_channelOutput.get();
}

ReportParser::ReportParser(std::shared_ptr<ReportParseChannel> channel, std::unique_ptr<QIODevice> device)
    : m_channel(std::move(channel))
    , m_device(std::move(device))
{
    registerReportMetaTypes();
    m_channelOutput.reset(new ChannelOutput(m_channel.get()));
    m_out = m_channelOutput.get();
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
    if (m_device && !qobject_cast<QFileDevice *>(m_device.get())) {
        QXmlStreamReader reader(m_device.get());
        parseReport(reader);
        return;
    }
    if (m_device) {
        read(m_device->readAll());
        return;
    }
    read(m_document);
}

void ReportParser::read(const QByteArray &document)
{
    if (m_pieceBytes > 0 && document.size() >= 2 * m_pieceBytes && readInPieces(document))
        return;
    // Through a device the reader decodes the document a block at a time; given the whole
    // array it would hold all of it decoded, and grow its buffers over and over.
    QByteArray bytes = document;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&buffer);
    parseReport(reader);
}

bool ReportParser::readInPieces(const QByteArray &document)
{
    ReportDocumentLayout layout;
    if (!ReportDocumentLayout::split(document, m_pieceBytes, &layout))
        return false;

    // Each table's name and head, from its start tag and head alone.
    QVector<Piece> pieces(layout.tables.size());
    QVector<Head> heads(layout.tables.size());
    for (int i = 0; i < layout.tables.size(); ++i) {
        const ReportDocumentLayout::Range start = layout.tables.at(i).start;
        QXmlStreamReader reader(document.mid(start.begin, start.end - start.begin) + "</table>");
        if (!reader.readNextStartElement())
            return false;
        const QXmlStreamAttributes attributes = reader.attributes();
        pieces[i].named = attributes.hasAttribute(kName);
        pieces[i].name = copyOf(attributes.value(kName));
        while (!reader.atEnd() && !reader.hasError()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == kHead)
                pieces[i].head = parseHead(reader);
        }
        if (reader.hasError())
            return false;
        heads[i] = headOf(pieces[i].head);
    }

    // The rows of the tables that are read, a piece per thread.
    struct Job
    {
        int table = 0;
        ReportDocumentLayout::Range range;
        QList<VariantCell> rows;
        bool ok = false;
    };
    std::vector<Job> jobs;
    for (int i = 0; i < layout.tables.size(); ++i) {
        if (!pieces.at(i).named || skippedTables().contains(pieces.at(i).name))
            continue;
        for (const ReportDocumentLayout::Range &range : layout.tables.at(i).chunks)
            jobs.push_back({i, range, {}, false});
    }
    // Half the cores: the GUI thread and the rest of the program keep theirs.
    QThreadPool pool;
    pool.setMaxThreadCount(qMax(1, QThread::idealThreadCount() / 2));
    QVector<QFuture<void>> running;
    for (Job &job : jobs) {
        running.append(QtConcurrent::run(&pool, [this, &job, &document, &heads] {
            QXmlStreamReader reader("<rows>" + document.mid(job.range.begin, job.range.end - job.range.begin)
                                    + "</rows>");
            reader.readNextStartElement();
            while (!reader.atEnd() && !reader.hasError() && !m_channel->isDetached()) {
                reader.readNext();
                if (reader.isStartElement() && reader.name() == kRow)
                    job.rows.append(parseRow(reader, heads.at(job.table)));
            }
            job.ok = !reader.hasError();
        }));
    }
    for (QFuture<void> &f : running)
        f.waitForFinished();
    if (m_channel->isDetached())
        return true;
    for (const Job &job : jobs) {
        if (!job.ok)
            return false;
        pieces[job.table].rows += job.rows;
    }

    // The rest of the document in one pass, the tables taken from the pieces; handed on only
    // when that pass went well (else the whole document is read again in one pass).
    Recorder recorder;
    m_out = &recorder;
    m_pieces = &pieces;
    QXmlStreamReader reader(layout.skeleton);
    parseReport(reader);
    m_out = m_channelOutput.get();
    m_pieces = nullptr;
    if (reader.hasError())
        return false;
    recorder.replay(*m_out);
    return true;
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
        m_out->status(QStringLiteral("XML error, oops"));
    else if (m_channel->isCancelled())
        m_out->status(tr("Cancelled"));
    else
        m_out->status(QStringLiteral("Done"));
    m_out->loaded();
}

void ReportParser::parseTable(QXmlStreamReader &reader)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    const Piece *piece = nullptr;
    if (m_pieces && attributes.hasAttribute(QLatin1String("slot"))) {
        const int slot = attributes.value(QLatin1String("slot")).toInt();
        if (slot < 0 || slot >= m_pieces->size())
            return;
        piece = &m_pieces->at(slot);
        if (!piece->named)
            return;
    } else if (!attributes.hasAttribute(kName)) {
        return;
    }
    const QString name = piece ? piece->name : copyOf(attributes.value(kName));
    if (skippedTables().contains(name))
        return;
    // The name comes from the document and is shown as rich text with live links.
    m_out->status(QStringLiteral("Reading table %1").arg(name.toHtmlEscaped()));
    if (piece) {
        if (!m_channel->isCancelled())
            m_out->table(name, piece->rows, piece->head);
        return;
    }

    Head head;
    QList<StringCell> headCells;
    QList<VariantCell> rows;
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.isEndElement() && reader.name() == kTable) {
            m_out->table(name, rows, headCells);
            return;
        }
        if (m_channel->isCancelled() || m_channel->isDetached())
            return;
        if (reader.isStartElement()) {
            if (reader.name() == kRow) {
                rows.append(parseRow(reader, head));
            } else if (reader.name() == kHead) {
                headCells = parseHead(reader);
                head = headOf(headCells);
            }
        }
        reader.readNext();
    }
}

ReportParser::Head ReportParser::headOf(const QList<StringCell> &cells)
{
    Head head;
    for (const StringCell &column : cells) {
        head.names.append(column.value(kName));
        head.types.append(cellType(column.value(kType)));
    }
    return head;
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
    row.reserve(head.names.size());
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
    m_out->parameters(parameters);
}

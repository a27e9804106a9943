#include "reports/ReportParser.h"

#include "reports/ReportDocumentLayout.h"
#include "reports/ReportParseChannel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileDevice>
#include <QTextCodec>
#include <QTextDecoder>
#include <QThread>
#include <QThreadPool>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <vector>

#include <algorithm>
#include <cmath>
#include <cstring>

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

// Whether the reader decodes the document as UTF-8: no byte-order mark or zero bytes of UTF-16
// or UTF-32 at its start, and no encoding declared but UTF-8.
bool readAsUtf8(const QByteArray &d)
{
    if (d.startsWith("\xFE\xFF") || d.startsWith("\xFF\xFE") || d.left(4).contains('\0'))
        return false;
    const int start = d.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (d.mid(start, 5) != "<?xml")
        return true;
    const int end = d.indexOf("?>", start);
    const QByteArray prolog = d.mid(start, end < 0 ? 200 : end - start);
    const int encoding = prolog.indexOf("encoding");
    if (encoding < 0)
        return true;
    const int open = prolog.indexOf('=', encoding);
    QByteArray name = open < 0 ? QByteArray() : prolog.mid(open + 1).trimmed();
    if (name.isEmpty() || (name.at(0) != '"' && name.at(0) != '\''))
        return false;
    const int close = name.indexOf(name.at(0), 1);
    return close > 0 && name.mid(1, close - 1).toLower() == "utf-8";
}

// The length of a UTF-8 sequence that starts at `p` (at most `left` bytes there), or 0 when the
// bytes are no well-formed UTF-8.
int sequenceLength(const unsigned char *p, qsizetype left)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0; // overlong
        else if (c == 0xED)
            high = 0x9F; // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90; // overlong
        else if (c == 0xF4)
            high = 0x8F; // beyond U+10FFFF
    } else {
        return 0;
    }
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    return length;
}

// The bytes of a document up to its first one that does not decode (its size when all do).
// The reader rejects a whole block of bytes around such a byte, so where it stops would depend
// on how the bytes are handed to it; read up to the byte, the document ends exactly there.
qsizetype decodableLength(const QByteArray &document)
{
    if (!readAsUtf8(document))
        return document.size();
    const auto *p = reinterpret_cast<const unsigned char *>(document.constData());
    const qsizetype size = document.size();
    qsizetype i = 0;
    while (i < size) {
        // Plain ASCII 32 bytes at a time.
        if (i + 32 <= size) {
            quint64 words[4];
            std::memcpy(words, p + i, sizeof words);
            if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL) == 0) {
                i += 32;
                continue;
            }
        }
        const int length = sequenceLength(p + i, size - i);
        if (length == 0)
            break;
        i += length;
    }
    if (i >= size)
        return size;
    // The reader's own decoder must reject the sequence too (one cut short by the document's
    // end it does not: that is left to the reader).
    QTextDecoder decoder(QTextCodec::codecForName("UTF-8"));
    decoder.toUnicode(document.constData() + i, int(std::min<qsizetype>(4, size - i)));
    return decoder.hasFailure() ? i : size;
}

// The threads that read pieces, one pool for every document: a thread started and ended for
// each document would cost more than a small document's whole read.
QThreadPool *piecePool()
{
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(qMax(1, QThread::idealThreadCount() / 2));
        // Made on a pool thread that may end before the program does.
        if (QCoreApplication::instance())
            made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return pool;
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

// The rows of a big plain document's tables, read in pieces by other threads before the one
// pass reads the document. A piece that reads well on its own is balanced content without
// error, read in the same context as the pass would read it (a plain document declares no
// namespaces, entities or other encodings); the pass then reads the document with each such
// piece cut out and a processing instruction in its place, which no plain document has of its
// own, and takes the piece's rows there. Everything else, every table that is not read and
// every byte of a piece that did not read well (and of those after it in its table), the pass
// reads itself.
class ReportParser::RowsAhead
{
public:
    // Null when the document does not qualify for pieces.
    static std::unique_ptr<RowsAhead> read(const QByteArray &document, int pieceBytes,
                                           const ReportParseChannel *channel);

    // The document as the pass reads it.
    const QByteArray &skeleton() const { return m_skeleton; }

    // The pass is on the start tag of the next table, whether it reads it or not.
    void enterTable(bool named, const QString &name);
    // The pass is on a processing instruction of the current table under `head`: appends the
    // rows of the piece in its place; false when it is none of ours or does not fit.
    bool takePiece(const QXmlStreamReader &reader, const QList<StringCell> &head, QList<VariantCell> *rows);
    // The pass read the current table's end tag.
    void leaveTable();
    // False when the pass did not take the pieces as they were cut, every one of them (a pass
    // that never reaches a table, as where the layout took text within markup for one, takes none).
    bool matched() const { return m_matched && m_takenInAll == m_cutInAll; }

    static const QString &instruction();

private:
    struct Table
    {
        bool known = false; // its start tag and head read on their own
        bool named = false;
        QString name;
        QList<StringCell> head;
        QVector<int> pieces;
        int cut = 0; // pieces taken out of the skeleton, the first ones
    };
    struct Piece
    {
        int table = 0;
        ReportDocumentLayout::Range range;
        QList<VariantCell> rows;
        bool ok = false;
    };

    RowsAhead() = default;

    QVector<Table> m_tables;
    std::vector<Piece> m_pieces;
    QByteArray m_skeleton;
    int m_table = -1;
    int m_taken = 0;
    int m_cutInAll = 0;
    int m_takenInAll = 0;
    bool m_matched = true;
};

const QString &ReportParser::RowsAhead::instruction()
{
    static const QString target = QStringLiteral("vantorel-rows");
    return target;
}

std::unique_ptr<ReportParser::RowsAhead> ReportParser::RowsAhead::read(const QByteArray &document, int pieceBytes,
                                                                       const ReportParseChannel *channel)
{
    ReportDocumentLayout layout;
    if (!ReportDocumentLayout::split(document, pieceBytes, &layout))
        return nullptr;
    std::unique_ptr<RowsAhead> ahead(new RowsAhead);

    // Each table's name and head, from its start tag and head alone.
    ahead->m_tables.resize(layout.tables.size());
    QVector<Head> heads(layout.tables.size());
    for (int i = 0; i < layout.tables.size(); ++i) {
        Table &table = ahead->m_tables[i];
        const ReportDocumentLayout::Range start = layout.tables.at(i).start;
        QXmlStreamReader reader(document.mid(start.begin, start.end - start.begin) + "</table>");
        if (!reader.readNextStartElement())
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        table.named = attributes.hasAttribute(kName);
        table.name = copyOf(attributes.value(kName));
        while (!reader.atEnd() && !reader.hasError()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == kHead)
                table.head = parseHead(reader);
        }
        table.known = !reader.hasError();
        if (!table.known || !table.named || skippedTables().contains(table.name))
            continue;
        heads[i] = headOf(table.head);
        for (const ReportDocumentLayout::Range &range : layout.tables.at(i).chunks) {
            table.pieces.append(int(ahead->m_pieces.size()));
            Piece piece;
            piece.table = i;
            piece.range = range;
            ahead->m_pieces.push_back(piece);
        }
    }

    // The rows, a piece per task on half the cores: the GUI thread and the rest of the program
    // keep theirs.
    {
        QVector<QFuture<void>> running;
        running.reserve(int(ahead->m_pieces.size()));
        for (Piece &piece : ahead->m_pieces) {
            const Head &head = heads.at(piece.table);
            running.append(QtConcurrent::run(piecePool(), [&piece, &head, &document, channel] {
                QXmlStreamReader reader("<rows>" + document.mid(piece.range.begin, piece.range.end - piece.range.begin)
                                        + "</rows>");
                reader.readNextStartElement();
                while (!reader.atEnd() && !reader.hasError() && !channel->isDetached()) {
                    reader.readNext();
                    if (reader.isStartElement() && reader.name() == kRow)
                        piece.rows.append(parseRow(reader, head));
                }
                piece.ok = !reader.hasError() && reader.atEnd();
            }));
        }
        for (QFuture<void> &f : running)
            f.waitForFinished();
    }

    // The pieces that read well, up to the first one of its table that did not, make way for
    // their instructions.
    int copied = 0;
    for (Table &table : ahead->m_tables) {
        for (const int index : qAsConst(table.pieces)) {
            const Piece &piece = ahead->m_pieces[size_t(index)];
            if (!piece.ok)
                break;
            ahead->m_skeleton += document.mid(copied, piece.range.begin - copied);
            ahead->m_skeleton += "<?" + instruction().toLatin1() + ' ' + QByteArray::number(index) + "?>";
            copied = piece.range.end;
            ++table.cut;
            ++ahead->m_cutInAll;
        }
    }
    ahead->m_skeleton += document.mid(copied);
    return ahead;
}

void ReportParser::RowsAhead::enterTable(bool named, const QString &name)
{
    ++m_table;
    m_taken = 0;
    if (m_table >= m_tables.size()) {
        // The layout found fewer tables than the pass: it did not see this document right.
        m_matched = false;
        return;
    }
    const Table &table = m_tables.at(m_table);
    if (table.cut > 0 && !(table.known && table.named == named && table.name == name))
        m_matched = false;
}

bool ReportParser::RowsAhead::takePiece(const QXmlStreamReader &reader, const QList<StringCell> &head,
                                        QList<VariantCell> *rows)
{
    if (reader.processingInstructionTarget() != instruction())
        return false;
    bool number = false;
    const int index = reader.processingInstructionData().toInt(&number);
    // Only the next piece of this table, read under the head the pass has.
    if (!number || m_table < 0 || m_table >= m_tables.size() || m_taken >= m_tables.at(m_table).cut
        || m_tables.at(m_table).pieces.at(m_taken) != index || head != m_tables.at(m_table).head) {
        m_matched = false;
        return false;
    }
    ++m_taken;
    ++m_takenInAll;
    *rows += m_pieces[size_t(index)].rows;
    return true;
}

void ReportParser::RowsAhead::leaveTable()
{
    if (m_table >= 0 && m_table < m_tables.size() && m_taken != m_tables.at(m_table).cut)
        m_matched = false;
}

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

void ReportParser::read(const QByteArray &whole)
{
    const qsizetype decodable = decodableLength(whole);
    const QByteArray document =
        decodable < whole.size() ? QByteArray::fromRawData(whole.constData(), int(decodable)) : whole;
    std::unique_ptr<RowsAhead> ahead;
    if (m_pieceBytes > 0 && document.size() >= 2 * m_pieceBytes)
        ahead = RowsAhead::read(document, m_pieceBytes, m_channel.get());
    if (m_channel->isDetached())
        return;
    if (!ahead) {
        readOnce(document, nullptr);
        return;
    }
    // What the pass finds is handed on only once it is known to have taken the pieces as they
    // were cut; else the document is read again without them.
    Recorder recorder;
    m_out = &recorder;
    const bool matched = readOnce(ahead->skeleton(), ahead.get());
    m_out = m_channelOutput.get();
    if (m_channel->isDetached())
        return;
    if (matched)
        recorder.replay(*m_out);
    else
        readOnce(document, nullptr);
}

bool ReportParser::readOnce(const QByteArray &document, RowsAhead *ahead)
{
    // Through a device the reader decodes the document a block at a time; given the whole
    // array it would hold all of it decoded, and grow its buffers over and over.
    QByteArray bytes = document;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&buffer);
    m_ahead = ahead;
    m_rowsReadAhead = 0;
    parseReport(reader);
    m_ahead = nullptr;
    return !ahead || ahead->matched();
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
    const bool named = attributes.hasAttribute(kName);
    const QString name = copyOf(attributes.value(kName));
    if (m_ahead)
        m_ahead->enterTable(named, name);
    if (!named || skippedTables().contains(name))
        return;
    // The name comes from the document and is shown as rich text with live links.
    m_out->status(QStringLiteral("Reading table %1").arg(name.toHtmlEscaped()));

    Head head;
    QList<StringCell> headCells;
    QList<VariantCell> rows;
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.isEndElement() && reader.name() == kTable) {
            if (m_ahead)
                m_ahead->leaveTable();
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
        } else if (m_ahead && reader.isProcessingInstruction()) {
            const int before = rows.size();
            if (m_ahead->takePiece(reader, headCells, &rows))
                m_rowsReadAhead += rows.size() - before;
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

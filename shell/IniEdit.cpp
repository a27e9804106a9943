#include "shell/IniEdit.h"

#include "shell/SettingsFileCheck.h"

#include <QAtomicInteger>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QStringList>
#include <QTextCodec>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

namespace {

const char kHex[] = "0123456789ABCDEF";
const QByteArray kByteOrderMark("\xef\xbb\xbf");

// Qt's reading of an escaped key or section name ("a\\b%20c" is "a/b c").
QString unescapedKey(const QByteArray &key, int from, int to)
{
    const char *const k = key.constData();
    QString result;
    result.reserve(to - from);
    int i = from;
    while (i < to) {
        const char ch = k[i];
        if (ch == '\\') {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch != '%' || i == to - 1) {
            result += QLatin1Char(ch);
            ++i;
            continue;
        }
        int digits = 2;
        int first = i + 1;
        if (k[i + 1] == 'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        const int code = first + digits > to ? 0 : key.mid(first, digits).toInt(&ok, 16);
        if (!ok) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

// Whether QSettings looks a key up by the name it lists: none empty, no slash first or last,
// none doubled.
bool isLookupName(const QString &key)
{
    return !key.isEmpty() && !key.startsWith(QLatin1Char('/')) && !key.endsWith(QLatin1Char('/'))
           && !key.contains(QLatin1String("//"));
}

enum Traits { Space = 1, Special = 2, LineEnd = 4 };

// A byte's traits by table: the reader looks at every byte of a file, most of them plain.
struct TraitTable
{
    unsigned char of[256] = {};
    constexpr TraitTable()
    {
        of[uchar('\t')] = of[uchar(' ')] = Space;
        of[uchar('\n')] = of[uchar('\r')] = Space | Special | LineEnd;
        of[uchar('"')] = of[uchar(';')] = of[uchar('=')] = of[uchar('\\')] = Special;
    }
};
constexpr TraitTable kTraits;

int traitsOf(char c)
{
    return kTraits.of[uchar(c)];
}

bool isLineEnd(char c)
{
    return kTraits.of[uchar(c)] & LineEnd;
}

// The first byte from `from` on that is special to the reader, or `to`. Most of a file is plain
// bytes, and a run of them is passed eight at a time: a word holds one of the special bytes when
// its exclusive or with that byte in every lane has a zero lane.
int nextSpecial(const char *d, int from, int to)
{
    int i = from;
    if (i < to && (traitsOf(d[i]) & Special))
        return i; // escapes come close together
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    const auto zeroLane = [](quint64 v, unsigned char c) {
        const quint64 x = v ^ (ones * c);
        return (x - ones) & ~x & highs;
    };
    while (to - i >= 8) {
        quint64 v;
        std::memcpy(&v, d + i, sizeof v);
        if (zeroLane(v, '\n') | zeroLane(v, '\r') | zeroLane(v, '"') | zeroLane(v, ';') | zeroLane(v, '=')
            | zeroLane(v, '\\'))
            break;
        i += 8;
    }
    while (i < to && !(traitsOf(d[i]) & Special))
        ++i;
    return i;
}

// One line of the file as Qt's INI reader cuts it: it may run over several lines of text (a
// backslash before the line end, or a line end within quotes) and ends before a line end or a
// ';' comment. '#' first on such a line starts a comment as ';' does (Qt knows only the second;
// its position goes to *hashes).
bool readIniLine(const QByteArray &data, int &dataPos, int &lineStart, int &lineLen, int &equalsPos,
                 QVector<int> *hashes, bool hashComments = true)
{
    const char *const d = data.constData();
    const int dataLen = data.size();
    bool inQuotes = false;
    equalsPos = -1;
    lineStart = dataPos;
    while (lineStart < dataLen && (traitsOf(d[lineStart]) & Space))
        ++lineStart;
    int i = lineStart;
    while (i < dataLen) {
        char ch = d[i];
        if (i == lineStart && ((ch == '#' && hashComments) || ch == ';')) {
            if (ch == '#' && hashes)
                hashes->append(i);
            ++i;
            while (i < dataLen && !isLineEnd(d[i]))
                ++i;
            while (i < dataLen && (traitsOf(d[i]) & Space))
                ++i;
            lineStart = i;
            continue;
        }
        i = nextSpecial(d, i, dataLen);
        if (i == dataLen)
            goto out;
        ch = d[i++];
        switch (ch) {
        case '=':
            if (!inQuotes && equalsPos == -1)
                equalsPos = i - 1;
            break;
        case '\n':
        case '\r':
            if (i == lineStart + 1) {
                ++lineStart;
            } else if (!inQuotes) {
                --i;
                goto out;
            }
            break;
        case '\\':
            // An escaped line end takes the other line end after it too ("\\\r\n").
            if (i < dataLen) {
                const char escaped = d[i++];
                if (i < dataLen && isLineEnd(escaped) && isLineEnd(d[i]) && d[i] != escaped)
                    ++i;
            }
            break;
        case '"':
            inQuotes = !inQuotes;
            break;
        default: // ';' within a line: the rest of it is a comment
            if (!inQuotes) {
                --i;
                goto out;
            }
        }
    }
out:
    dataPos = i;
    lineLen = i - lineStart;
    return lineLen > 0;
}

// A line of the file as Qt reads it (see readIniLine), by its bytes.
struct Record
{
    int start = 0;     // its first byte
    int end = 0;       // one past its last
    int equals = -1;   // its '=', or -1
    bool header = false;
    QString section;   // its group as Qt keys groups: "" for General, else "name/"
    QString key;       // a key line's full key as QSettings looks it up; empty when it has none
    int index = 0;     // its place in the file
};

} // namespace
Q_DECLARE_TYPEINFO(Record, Q_MOVABLE_TYPE);
namespace {

struct Parse
{
    int from = 0; // after a byte-order mark
    QVector<Record> records;
    QVector<int> hashes;
};

// How much of a parse is wanted: where the text starts and its '#' comments are; its lines
// too; its lines with their groups; or every line's key as well, which cost most of a parse.
enum class Detail { Comments, Lines, Groups, Keys };

// The group of the header line [start, end) as Qt keys groups: "" for General, else "name/".
QString sectionOf(const QByteArray &data, int start, int end)
{
    const int close = data.indexOf(']', start);
    QByteArray name = close < 0 || close >= end ? data.mid(start + 1, end - start - 1)
                                                : data.mid(start + 1, close - start - 1);
    name = name.trimmed();
    if (name.compare("general", Qt::CaseInsensitive) == 0)
        return QString();
    QString section = name.compare("%general", Qt::CaseInsensitive) == 0 ? QString::fromLatin1(name.mid(1))
                                                                         : unescapedKey(name, 0, name.size());
    section += QLatin1Char('/');
    return section;
}

// With `hashComments` false, a '#' line is a line like any other, as Qt reads a file it opens
// itself.
Parse parsed(const QByteArray &data, Detail detail = Detail::Keys, bool hashComments = true)
{
    const char *const d = data.constData();
    Parse parse;
    if (data.startsWith(kByteOrderMark))
        parse.from = kByteOrderMark.size();
    QString section;
    int pos = parse.from;
    int lineStart = 0;
    int lineLen = 0;
    int equals = -1;
    while (readIniLine(data, pos, lineStart, lineLen, equals, &parse.hashes, hashComments)) {
        if (detail == Detail::Comments)
            continue;
        Record record;
        record.start = lineStart;
        record.end = lineStart + lineLen;
        record.equals = equals;
        record.index = parse.records.size();
        if (detail == Detail::Lines) {
            record.header = d[lineStart] == '[';
        } else if (d[lineStart] == '[') {
            section = sectionOf(data, lineStart, record.end);
            record.header = true;
            record.section = section;
        } else {
            record.section = section;
            if (detail == Detail::Keys && equals >= 0) {
                int keyEnd = equals;
                while (keyEnd > lineStart && (d[keyEnd - 1] == ' ' || d[keyEnd - 1] == '\t'))
                    --keyEnd;
                const QString key = section + unescapedKey(data, lineStart, keyEnd);
                // A key QSettings cannot look up ("a//b", "g/") is never the program's.
                if (isLookupName(key))
                    record.key = key;
            }
        }
        parse.records.append(record);
    }
    return parse;
}

// Where the line of text holding `at` starts (after the line end before it).
int lineStartOf(const QByteArray &data, int at, int floor)
{
    while (at > floor && !isLineEnd(data.at(at - 1)))
        --at;
    return at;
}

// Past the line end after `at` (a comment after a key goes with its line).
int lineEndAfter(const QByteArray &data, int at)
{
    const int n = data.size();
    while (at < n && !isLineEnd(data.at(at)))
        ++at;
    if (at < n && data.at(at) == '\r' && at + 1 < n && data.at(at + 1) == '\n')
        return at + 2;
    return at < n ? at + 1 : at;
}

// The line end the file uses most, as written first; "\n" for a file without one.
QByteArray lineEndOf(const QByteArray &data)
{
    const int at = data.indexOf('\n');
    const int cr = data.indexOf('\r');
    if (cr >= 0 && (at < 0 || cr < at))
        return cr + 1 < data.size() && data.at(cr + 1) == '\n' ? QByteArray("\r\n") : QByteArray("\r");
    return "\n";
}

QByteArray keyLine(const QString &key, const QByteArray &value)
{
    const int slash = key.indexOf(QLatin1Char('/'));
    return IniEdit::keyText(slash < 0 ? key : key.mid(slash + 1)) + '=' + value;
}

QByteArray sectionLine(const QString &section)
{
    if (section.isEmpty())
        return "[General]";
    // "[General]" is the group of keys without one; a group of that name is written with a '%',
    // in its own case, which is how Qt reads it back.
    if (section.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
        return "[%" + section.toLatin1() + ']';
    return '[' + IniEdit::keyText(section) + ']';
}

// "\x" and the code in lowercase hex digits, as QByteArray::number(code, 16) spells it; a
// stored value is mostly such escapes, so no string is made for one.
void appendHexEscape(QByteArray &result, uint code)
{
    char digits[8];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[code & 0xf];
        code >>= 4;
    } while (code);
    result += "\\x";
    while (n)
        result += digits[--n];
}

// Qt's escapes of a value; beyond ASCII the text is written as UTF-8 in a file that says it is
// UTF-8 (a byte-order mark first), as Qt's writer does with that codec, else escaped.
void escapedString(const QString &text, QByteArray &result, bool utf8)
{
    const bool raw = utf8 && !text.startsWith(QLatin1String("@ByteArray(")) && !text.startsWith(QLatin1String("@Variant("));
    bool quotes = false;
    bool escapeDigit = false;
    const int start = result.size();
    for (const QChar c : text) {
        const uint ch = c.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            quotes = true;
        if (escapeDigit && ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) {
            appendHexEscape(result, ch);
            continue;
        }
        escapeDigit = false;
        switch (ch) {
        case '\0':
            result += "\\0";
            escapeDigit = true;
            break;
        case '\a': result += "\\a"; break;
        case '\b': result += "\\b"; break;
        case '\f': result += "\\f"; break;
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        case '\t': result += "\\t"; break;
        case '\v': result += "\\v"; break;
        case '"':
        case '\\':
            result += '\\';
            result += char(ch);
            break;
        default:
            if (raw && ch >= 0x80 && !c.isSurrogate()) {
                result += QString(c).toUtf8();
            } else if (ch <= 0x1F || ch >= 0x7F) {
                appendHexEscape(result, ch);
                escapeDigit = true;
            } else {
                result += char(ch);
            }
        }
    }
    if (quotes || (start < result.size() && (result.at(start) == ' ' || result.at(result.size() - 1) == ' '))) {
        result.insert(start, '"');
        result += '"';
    }
}

// Whether two values are written the same for certain, known without writing them: of one
// type whose equal values have one text (a double has two zeros, and NaN is equal to none).
bool sameText(const QVariant &a, const QVariant &b)
{
    if (a.userType() != b.userType())
        return false;
    switch (a.userType()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QStringList:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return a == b;
    default:
        return false;
    }
}

QString variantText(const QVariant &v)
{
    switch (v.userType()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray a = v.toByteArray();
        return QStringLiteral("@ByteArray(") + QLatin1String(a.constData(), a.size()) + QLatin1Char(')');
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QKeySequence: {
        QString result = v.toString();
        if (result.contains(QChar::Null))
            result = QStringLiteral("@String(") + result + QLatin1Char(')');
        else if (result.startsWith(QLatin1Char('@')))
            result.prepend(QLatin1Char('@'));
        return result;
    }
    case QMetaType::QRect: {
        const QRect r = v.toRect();
        return QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
    }
    case QMetaType::QSize: {
        const QSize s = v.toSize();
        return QString::asprintf("@Size(%d %d)", s.width(), s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = v.toPoint();
        return QString::asprintf("@Point(%d %d)", p.x(), p.y());
    }
    default: {
        QByteArray a;
        {
            QDataStream s(&a, QIODevice::WriteOnly);
            s.setVersion(QDataStream::Qt_4_0);
            s << v;
        }
        return QStringLiteral("@Variant(") + QLatin1String(a.constData(), a.size()) + QLatin1Char(')');
    }
    }
}

// A QSettings that keeps its values in memory: its file would lie in /dev/null, where no folder
// and so no file can ever be made.
std::unique_ptr<QSettings> settingsInMemory()
{
    static QAtomicInteger<quint64> serial;
    return std::make_unique<QSettings>(QStringLiteral("/dev/null/vantorel-edit-%1.ini").arg(serial.fetchAndAddRelaxed(1)),
                                       QSettings::IniFormat);
}

bool unescapedValue(const QByteArray &str, int from, int to, QTextCodec *codec, QStringList *parts);

// Whether the value of a text's last line reads the same in `probe`, the text with more after it.
bool lastValueKept(const QByteArray &text, const QByteArray &probe, bool hashComments)
{
    const Parse before = parsed(text, Detail::Lines, hashComments);
    if (before.records.isEmpty())
        return true;
    const Record &last = before.records.last();
    const Parse after = parsed(probe, Detail::Lines, hashComments);
    for (const Record &record : after.records) {
        if (record.start != last.start)
            continue;
        if (record.equals != last.equals || record.header != last.header)
            return false;
        if (last.equals < 0)
            return record.end == last.end;
        QStringList was;
        QStringList is;
        const bool wasList = unescapedValue(text, last.equals + 1, last.end, nullptr, &was);
        const bool isList = unescapedValue(probe, record.equals + 1, record.end, nullptr, &is);
        return wasList == isList && was == is;
    }
    return false;
}

// What must follow the text so that a line after it is a line of its own: the last value may
// still be open at the end (a quote not closed, a backslash before the last line end), and would
// take in what comes next. A closing quote on a line of its own ends it with the value as Qt
// read it; so does an empty line after a backslash. *kept is false where only a quote closes it
// (a line of the user's would change), or where the last value would read otherwise in either
// reading of '#' lines: what was to follow then goes elsewhere.
QByteArray closingOf(const QByteArray &text, const QByteArray &eol, bool *kept = nullptr)
{
    const QByteArray open = text.isEmpty() || isLineEnd(text.at(text.size() - 1)) ? QByteArray() : eol;
    // Only quotes and a backslash run a line over its line end: without them a text that ends
    // in one is closed in both readings, and its last value stays.
    if (open.isEmpty() && !text.contains('"') && !text.contains('\\')) {
        if (kept)
            *kept = true;
        return QByteArray();
    }
    // Closed both where '#' lines are comments and where a reader that opens the file itself
    // takes them for keys, whose open quotes would swallow what comes after. Each reading's lines
    // before its last are cut where they are whatever follows: only its last line is read again.
    QByteArray tails[2];
    for (const bool hashComments : {true, false}) {
        const Parse parse = parsed(text, Detail::Lines, hashComments);
        int from = parse.records.isEmpty() ? parse.from : parse.records.last().start;
        // Read alone, a line starting with the bytes of a byte-order mark would lose them.
        if (text.mid(from, kByteOrderMark.size()) == kByteOrderMark)
            from = 0;
        tails[hashComments] = text.mid(from);
    }
    // A backslash last within quotes would escape a closing quote right after it: the quote then
    // goes on a line of its own, the line end before it taken by the backslash. A backslash before
    // a line end of another kind takes one of the file's own with it ("\\\n\r" is one line end).
    // Where the two readings differ (a '#' comment holding an open quote), ";\"" is a comment to
    // the one and the end of the quotes to the other, which then reads a ';' more.
    for (const QByteArray &closing : {open, open + eol, open + eol + eol, "\"" + eol, "\"" + eol + eol,
                                      open + "\"" + eol, open + "\"" + eol + eol, open + ";\"" + eol,
                                      open + eol + ";\"" + eol}) {
        bool closes = true;
        for (const bool hashComments : {true, false}) {
            const QByteArray &tail = tails[hashComments];
            const int at = tail.size() + closing.size();
            const Parse parse = parsed(tail + closing + "x=1" + eol, Detail::Lines, hashComments);
            closes = closes && !parse.records.isEmpty() && parse.records.last().start == at
                     && parse.records.last().equals == at + 1;
        }
        if (closes) {
            if (kept) {
                // Line ends alone leave the last value as it was; they are checked all the same.
                const QByteArray probe = text + closing + "x=1" + eol;
                *kept = !closing.contains('"')
                        && (closing.isEmpty() || (lastValueKept(text, probe, true) && lastValueKept(text, probe, false)));
            }
            return closing;
        }
    }
    if (kept)
        *kept = false;
    return QByteArray();
}

struct Edit
{
    int from;
    int to;
    QByteArray text;
    bool ownLine = false; // starts a line of its own: a line end goes first where none is
    bool keys = false;    // new keys of a group that is there, without its header
    QString group = {};   // that group: "" for General
};

} // namespace

IniEdit::IniEdit(const QString &path, Start start) : m_path(path), m_settings(settingsInMemory())
{
    m_anew = start == Anew;
    if (m_anew)
        return;
    const QFileInfo info(path);
    m_existed = info.exists();
    if (!m_existed)
        return;
    if (!info.isFile() || info.size() > SettingsFileCheck::maximumSize) {
        m_problem = SettingsFileCheck::problem(path);
        if (m_problem.isEmpty())
            m_problem = QStringLiteral("it is no file");
        return;
    }
    // Read once: what is checked is what is read and what the change is made to.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_problem = QStringLiteral("it cannot be opened (%1)").arg(file.errorString());
        return;
    }
    m_original = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_problem = QStringLiteral("it cannot be read (%1)").arg(file.errorString());
        m_original.clear();
        return;
    }
    m_problem = SettingsFileCheck::problemOfFile(path, m_original, nullptr, &m_before);
    if (!m_problem.isEmpty()) {
        m_before.clear();
        return;
    }
    for (auto it = m_before.cbegin(); it != m_before.cend(); ++it)
        m_settings->setValue(it.key(), it.value());
}

IniEdit::~IniEdit() = default;

QByteArray IniEdit::text() const
{
    return merged(m_original, m_before, values(*m_settings));
}

FileWriteResult IniEdit::commit(FileWriter::Permissions permissions)
{
    if (!m_problem.isEmpty()) {
        FileWriteResult result;
        result.reason = QFileInfo(m_path).isDir()
                            ? FileWriter::reasonFor(EISDIR, m_path)
                            : QStringLiteral("%1 cannot be read whole (%2), so it is not written back").arg(m_path, m_problem);
        return result;
    }
    // The file as it is now: a user who edited it since it was read keeps those edits, and only
    // what the program changed is merged in.
    if (!m_anew && (m_existed || QFileInfo::exists(m_path))) {
        QFile file(m_path);
        QByteArray now;
        if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && file.size() <= SettingsFileCheck::maximumSize)
            now = file.readAll();
        if (file.isOpen() && file.error() == QFileDevice::NoError && now != m_original) {
            QMap<QString, QVariant> values;
            const QString problem = SettingsFileCheck::problemOfFile(m_path, now, nullptr, &values);
            if (!problem.isEmpty()) {
                FileWriteResult result;
                result.reason = QStringLiteral("%1 was changed meanwhile and cannot be read whole (%2), so it is not "
                                               "written back").arg(m_path, problem);
                return result;
            }
            const QMap<QString, QVariant> after = IniEdit::values(*m_settings);
            QMap<QString, QVariant> wanted = values;
            for (auto it = after.cbegin(); it != after.cend(); ++it) {
                const auto old = m_before.constFind(it.key());
                if (old == m_before.cend() || valueText(old.value()) != valueText(it.value()))
                    wanted.insert(it.key(), it.value());
            }
            for (auto it = m_before.cbegin(); it != m_before.cend(); ++it) {
                if (!after.contains(it.key()))
                    wanted.remove(it.key());
            }
            m_original = now;
            m_existed = true;
            m_before = values;
            m_settings->clear();
            for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
                m_settings->setValue(it.key(), it.value());
        }
    }
    const QMap<QString, QVariant> after = values(*m_settings);
    const QByteArray content = merged(m_original, m_before, after);
    if (m_existed && content == m_original) {
        FileWriteResult result;
        result.ok = true;
        return result;
    }
    // A text the check would refuse is not written: the next read would set the file aside.
    // A change in place can do that where a reader that takes '#' lines for keys holds the
    // changed line within quotes, which the new value pairs otherwise.
    const QString refused = SettingsFileCheck::problemOfFile(m_path, content);
    if (!refused.isEmpty()) {
        FileWriteResult result;
        result.reason = QStringLiteral("%1 is not written: the change would leave it unreadable (%2)").arg(m_path, refused);
        return result;
    }
    const FileWriteResult result = FileWriter::write(m_path, content, permissions);
    if (result.ok) {
        m_original = content;
        m_existed = true;
        m_before = after;
    }
    return result;
}

QMap<QString, QVariant> IniEdit::values(const QSettings &settings)
{
    QMap<QString, QVariant> values;
    for (const QString &key : settings.allKeys()) {
        // Qt lists a key such as "a//b" as it stands in the file but looks up "a/b": the first
        // is no key the program can read or change.
        if (isLookupName(key))
            values.insert(key, settings.value(key));
    }
    return values;
}

namespace {

// A value's escapes by table, as its bytes are by traits: what "\\c" gives (0 for none of
// these), and the digits of a number's escape (-1 for none).
struct EscapeTable
{
    char of[256] = {};
    signed char octal[256] = {};
    signed char hex[256] = {};
    constexpr EscapeTable()
    {
        of[uchar('a')] = '\a';
        of[uchar('b')] = '\b';
        of[uchar('f')] = '\f';
        of[uchar('n')] = '\n';
        of[uchar('r')] = '\r';
        of[uchar('t')] = '\t';
        of[uchar('v')] = '\v';
        of[uchar('"')] = '"';
        of[uchar('?')] = '?';
        of[uchar('\'')] = '\'';
        of[uchar('\\')] = '\\';
        for (int c = 0; c < 256; ++c)
            octal[c] = hex[c] = -1;
        for (int d = 0; d < 10; ++d)
            hex['0' + d] = static_cast<signed char>(d);
        for (int d = 0; d < 8; ++d)
            octal['0' + d] = static_cast<signed char>(d);
        for (int d = 0; d < 6; ++d)
            hex['a' + d] = hex['A' + d] = static_cast<signed char>(10 + d);
    }
};
constexpr EscapeTable kEscapes;

// Qt's reading of a value's bytes [from, to): its parts into *parts; true when it is a list. A
// part is never longer than its bytes, so each is read into one buffer of that size and copied
// out at its own size.
bool unescapedValue(const QByteArray &str, int from, int to, QTextCodec *codec, QStringList *parts)
{
    const char *const s = str.constData();
    QString buffer(to - from, Qt::Uninitialized);
    QChar *out = buffer.data();
    int n = 0; // the part's length so far
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    int i = from;
    int chopLimit = 0;
    // Trailing spaces go, down to what an escape or a quote gave.
    const auto chopTrailingSpaces = [&] {
        while (n > chopLimit && (out[n - 1] == QLatin1Char(' ') || out[n - 1] == QLatin1Char('\t')))
            --n;
    };
    // An escape of a number: its value kept to 16 bits, as QChar keeps it.
    const auto number = [&](int base, int value) {
        const signed char *const digits = base == 8 ? kEscapes.octal : kEscapes.hex;
        int digit;
        while (i < to && (digit = digits[uchar(s[i])]) >= 0) {
            value = int(uint(value) * uint(base) + uint(digit));
            ++i;
        }
        out[n++] = QChar(ushort(value & 0xffff));
        chopLimit = n;
    };
    const auto skipSpaces = [&] {
        while (i < to && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        chopLimit = n;
    };
    skipSpaces();
    while (i < to) {
        const char c = s[i];
        if (c == '\\') {
            ++i;
            if (i >= to) {
                chopLimit = -1; // the end: nothing chopped
                break;
            }
            const char ch = s[i++];
            if (const char code = kEscapes.of[uchar(ch)]) {
                out[n++] = QLatin1Char(code);
                chopLimit = n; // what an escape gives is never chopped
                continue;
            }
            if (ch == 'x') {
                if (i >= to) {
                    chopLimit = -1;
                    break;
                }
                if (kEscapes.hex[uchar(s[i])] >= 0) {
                    number(16, 0);
                    continue;
                }
            } else if (kEscapes.octal[uchar(ch)] >= 0) {
                number(8, kEscapes.octal[uchar(ch)]);
                continue;
            } else if (ch == '\n' || ch == '\r') {
                if (i < to) {
                    const char ch2 = s[i];
                    if ((ch2 == '\n' || ch2 == '\r') && ch2 != ch)
                        ++i;
                }
            }
            chopLimit = n;
            continue;
        }
        if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipSpaces();
            continue;
        }
        if (c == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingSpaces();
            isList = true;
            parts->append(QString(out, n));
            n = 0;
            chopLimit = 0;
            quoted = false;
            ++i;
            skipSpaces();
            continue;
        }
        int j = i + 1;
        bool ascii = uchar(c) < 0x80;
        while (j < to && s[j] != '\\' && s[j] != '"' && s[j] != ',') {
            ascii = ascii && uchar(s[j]) < 0x80;
            ++j;
        }
        if (codec && !ascii) {
            const QString text = codec->toUnicode(s + i, j - i);
            // Bytes beyond ASCII decode to no more characters than they are; should a codec
            // give more, the buffer grows.
            if (n + text.size() + (to - j) > buffer.size()) {
                buffer.resize(n + text.size() + (to - j));
                out = buffer.data();
            }
            std::copy(text.cbegin(), text.cend(), out + n);
            n += text.size();
        } else {
            for (int k = i; k < j; ++k)
                out[n++] = QLatin1Char(s[k]);
        }
        i = j;
    }
    if (i >= to && chopLimit >= 0 && !quoted)
        chopTrailingSpaces();
    if (isList || parts->isEmpty()) {
        if (isList || n < buffer.size()) {
            parts->append(QString(out, n));
        } else {
            parts->append(buffer);
        }
    }
    return isList;
}

} // namespace

namespace {

// Whether a value's bytes may give a part that starts with an '@': one written as it is, or as
// an escape of a number (any whose low 16 bits are 0x40).
bool mayGiveAt(const char *from, const char *to)
{
    if (std::find(from, to, '@') != to)
        return true;
    for (const char *c = std::find(from, to, '\\'); c != to; c = std::find(c + 1, to, '\\')) {
        if (c + 1 == to)
            break;
        const char next = c[1];
        if (next == 'x' || (next >= '0' && next <= '7'))
            return true;
        ++c; // an escaped character, a backslash too, is no escape's start
    }
    return false;
}

} // namespace

QVector<IniEdit::LineValue> IniEdit::lineValues(const QByteArray &text, bool utf8, bool onlyWithAt,
                                                HashLines hashLines, const WantedLine &wanted)
{
    const char *const t = text.constData();
    QTextCodec *codec = utf8 ? QTextCodec::codecForName("UTF-8") : nullptr;
    QVector<LineValue> out;
    // Lines are read one by one; a group's name only where one of its lines is given.
    int header = -1;
    int headerEnd = 0;
    bool sectionRead = true;
    QString section;
    int pos = text.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0;
    int start = 0;
    int length = 0;
    int equals = -1;
    while (readIniLine(text, pos, start, length, equals, nullptr, hashLines == HashComments)) {
        const int end = start + length;
        if (t[start] == '[') {
            header = start;
            headerEnd = end;
            sectionRead = false;
            continue;
        }
        if (equals < 0)
            continue;
        if (onlyWithAt && !mayGiveAt(t + equals + 1, t + end))
            continue;
        LineValue value;
        const auto readKey = [&] {
            if (!sectionRead) {
                section = sectionOf(text, header, headerEnd);
                sectionRead = true;
            }
            int keyEnd = equals;
            while (keyEnd > start && (t[keyEnd - 1] == ' ' || t[keyEnd - 1] == '\t'))
                --keyEnd;
            value.key = section + unescapedKey(text, start, keyEnd);
            value.written = text.mid(equals + 1, end - equals - 1);
        };
        if (wanted) {
            readKey();
            if (!wanted(value.key, value.written))
                continue;
        }
        value.list = unescapedValue(text, equals + 1, end, codec, &value.parts);
        // Asked for values that may be stored ones: a line whose value has no part that starts
        // with an '@' is none.
        if (onlyWithAt && std::none_of(value.parts.cbegin(), value.parts.cend(),
                                       [](const QString &part) { return part.startsWith(QLatin1Char('@')); }))
            continue;
        if (!wanted)
            readKey();
        out.append(value);
    }
    return out;
}

namespace {

// Whether a '#' of the text starts a line of it (first, or after a line end and spaces): only
// such a one may be a comment. A walk back stops at the '#' before, so the text is seen once.
bool mayHoldHashComment(const QByteArray &text)
{
    const char *const t = text.constData();
    const int from = text.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0;
    for (int at = text.indexOf('#', from); at >= 0; at = text.indexOf('#', at + 1)) {
        int before = at - 1;
        while (before >= from && (t[before] == ' ' || t[before] == '\t'))
            --before;
        if (before < from || isLineEnd(t[before]))
            return true;
    }
    return false;
}

} // namespace

QByteArray IniEdit::qtReadable(const QByteArray &text, bool *utf8)
{
    if (!mayHoldHashComment(text)) {
        // No comment to change: only the mark goes.
        const bool mark = text.startsWith(kByteOrderMark);
        if (utf8)
            *utf8 = mark;
        return mark ? text.mid(kByteOrderMark.size()) : text;
    }
    const Parse parse = parsed(text, Detail::Comments);
    if (utf8)
        *utf8 = parse.from > 0;
    QByteArray result = text.mid(parse.from);
    for (const int at : parse.hashes)
        result[at - parse.from] = ';';
    return result;
}

namespace {

// The first line of the text, from `pos`, that Qt's reader cannot read: a group without its ']'
// before the line's end, or a line without a key. False when there is none.
bool firstUnreadLine(const QByteArray &text, int pos, bool hashComments, int *start, int *length, bool *header)
{
    const char *const t = text.constData();
    int equals = -1;
    while (readIniLine(text, pos, *start, *length, equals, nullptr, hashComments)) {
        *header = t[*start] == '[';
        if (*header ? !std::memchr(t + *start, ']', size_t(*length)) : equals < 0)
            return true;
    }
    return false;
}

} // namespace

bool IniEdit::qtRefusesForm(const QByteArray &readable)
{
    if (readable.startsWith(kByteOrderMark))
        return false;
    int start = 0;
    int length = 0;
    bool header = false;
    // Qt knows no '#' comment: such a line is one like any other to it.
    return firstUnreadLine(readable, 0, false, &start, &length, &header);
}

QString IniEdit::unreadLine(const QByteArray &text)
{
    const char *const t = text.constData();
    int start = 0;
    int length = 0;
    bool header = false;
    if (!firstUnreadLine(text, text.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0, true, &start, &length,
                         &header))
        return QString();
    int line = 1;
    for (int i = 0; i < start; ++i) {
        const char c = t[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || t[i + 1] != '\n')))
            ++line;
    }
    QByteArray shown = text.mid(start, std::min(length, 40));
    const int end = shown.indexOf('\n') >= 0 ? shown.indexOf('\n') : shown.indexOf('\r');
    if (end >= 0)
        shown.truncate(end);
    for (char &c : shown) {
        if (uchar(c) < 0x20 || uchar(c) >= 0x7f)
            c = '?';
    }
    return QStringLiteral("line %1 (\"%2\") is %3")
        .arg(line)
        .arg(QString::fromLatin1(shown),
             header ? QStringLiteral("a group without its ']'") : QStringLiteral("no key, group nor comment"));
}

QByteArray IniEdit::merged(const QByteArray &original, const QMap<QString, QVariant> &before,
                           const QMap<QString, QVariant> &after)
{
    const Parse parse = parsed(original);
    const QVector<Record> &records = parse.records;
    const bool utf8 = parse.from > 0;
    const QByteArray eol = lineEndOf(original);
    const int n = original.size();

    QMap<QString, QByteArray> changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto old = before.constFind(it.key());
        if (old != before.cend() && sameText(old.value(), it.value()))
            continue;
        const QByteArray value = valueText(it.value(), utf8);
        if (old == before.cend() || valueText(old.value(), utf8) != value)
            changed.insert(it.key(), value);
    }

    // The line Qt reads of a key written more than once: the last of the group last in Qt's
    // order (groups sorted by name, each in the file's order).
    QHash<QString, int> readLine;
    for (const Record &record : records) {
        if (record.key.isEmpty())
            continue;
        const auto it = readLine.find(record.key);
        if (it == readLine.end())
            readLine.insert(record.key, record.index);
        else if (!(record.section < records.at(it.value()).section))
            it.value() = record.index;
    }

    QVector<Edit> edits;
    // Changed in place: the value's text only, so a comment after it and the spaces around it stay.
    QMap<QString, QVector<QByteArray>> added; // by group: "" for General
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        const auto line = readLine.constFind(it.key());
        if (line == readLine.cend()) {
            const int slash = it.key().indexOf(QLatin1Char('/'));
            added[slash < 0 ? QString() : it.key().left(slash)].append(keyLine(it.key(), it.value()));
            continue;
        }
        const Record &record = records.at(line.value());
        int from = record.equals + 1;
        while (from < record.end && (original.at(from) == ' ' || original.at(from) == '\t'))
            ++from;
        int to = record.end;
        while (to > from && (original.at(to - 1) == ' ' || original.at(to - 1) == '\t'))
            --to;
        edits.append({from, to, it.value()});
    }

    // Removed keys go with every line of theirs, a comment after them included.
    QVector<QPair<int, int>> removed;
    QSet<int> removedRecords;
    for (const Record &record : records) {
        if (!record.key.isEmpty() && before.contains(record.key) && !after.contains(record.key)) {
            removed.append({lineStartOf(original, record.start, parse.from), lineEndAfter(original, record.end)});
            removedRecords.insert(record.index);
        }
    }

    // Where the new keys of a group go: after the last line of its last block, or nowhere (-1).
    const auto insertionPoint = [&](const QString &group) {
        const QString section = group.isEmpty() ? QString() : group + QLatin1Char('/');
        int at = -1;
        if (section.isEmpty()) {
            for (const Record &record : records) {
                if (record.header)
                    break;
                at = lineEndAfter(original, record.end);
            }
            if (at >= 0)
                return at;
        }
        for (int i = records.size() - 1; i >= 0; --i) {
            if (!records.at(i).header || records.at(i).section != section)
                continue;
            at = lineEndAfter(original, records.at(i).end);
            for (int j = i + 1; j < records.size() && !records.at(j).header; ++j)
                at = lineEndAfter(original, records.at(j).end);
            return at;
        }
        return at;
    };

    // Groups whose keys the program removed, with nothing of the user's left, go with them.
    if (!removedRecords.isEmpty()) {
        for (int i = 0; i < records.size(); ++i) {
            const Record &header = records.at(i);
            if (!header.header)
                continue;
            const QString group = header.section.isEmpty() ? QString() : header.section.left(header.section.size() - 1);
            int next = i + 1;
            bool anyRemoved = false;
            bool allRemoved = true;
            for (; next < records.size() && !records.at(next).header; ++next) {
                if (removedRecords.contains(next))
                    anyRemoved = true;
                else
                    allRemoved = false;
            }
            if (!anyRemoved || !allRemoved || added.contains(group))
                continue;
            const int from = lineStartOf(original, header.start, parse.from);
            const int to = next < records.size() ? lineStartOf(original, records.at(next).start, parse.from) : n;
            // Nothing but the removed lines and blanks: no comment of the user's.
            bool onlyRemoved = true;
            for (int at = lineEndAfter(original, header.end); at < to && onlyRemoved; ++at) {
                bool inRemoved = false;
                for (const auto &range : removed) {
                    if (at >= range.first && at < range.second) {
                        inRemoved = true;
                        at = range.second - 1;
                        break;
                    }
                }
                if (!inRemoved && !(traitsOf(original.at(at)) & Space))
                    onlyRemoved = false;
            }
            if (onlyRemoved)
                removed.append({from, to});
        }
    }
    std::sort(removed.begin(), removed.end());
    for (int i = 0; i < removed.size(); ++i) {
        int to = removed.at(i).second;
        int j = i + 1;
        while (j < removed.size() && removed.at(j).first <= to)
            to = std::max(to, removed.at(j++).second);
        edits.append({removed.at(i).first, to, QByteArray()});
        i = j - 1;
    }

    // New keys at the end of the last block of their group; a new General group first, as Qt
    // writes it; other new groups at the end.
    const bool endsOpen = n > parse.from && !isLineEnd(original.at(n - 1));
    QByteArray appended;
    bool somethingBefore = n > parse.from;
    bool lastLineBlank = true;
    if (somethingBefore) {
        const int lastLine = lineStartOf(original, n, parse.from);
        for (int at = lastLine; at < n; ++at) {
            if (!(traitsOf(original.at(at)) & Space))
                lastLineBlank = false;
        }
        if (lastLine == n && n > parse.from && !endsOpen) {
            // The file ends with a line end: its last line is the one before.
            const int previous = lineStartOf(original, n - (original.endsWith("\r\n") ? 2 : 1), parse.from);
            lastLineBlank = true;
            for (int at = previous; at < n; ++at) {
                if (!(traitsOf(original.at(at)) & Space))
                    lastLineBlank = false;
            }
        }
    }
    for (auto it = added.cbegin(); it != added.cend(); ++it) {
        QByteArray lines;
        for (const QByteArray &line : it.value())
            lines += line + eol;
        const int at = insertionPoint(it.key());
        if (at >= 0) {
            edits.append({at, at, lines, true, true, it.key()});
            continue;
        }
        if (it.key().isEmpty()) {
            edits.append({parse.from, parse.from,
                          sectionLine(QString()) + eol + lines + (n > parse.from ? eol : QByteArray())});
            somethingBefore = true;
            lastLineBlank = n <= parse.from ? false : lastLineBlank;
            continue;
        }
        if (somethingBefore && !lastLineBlank)
            appended += eol;
        appended += sectionLine(it.key()) + eol + lines;
        somethingBefore = true;
        lastLineBlank = false;
    }
    if (!appended.isEmpty())
        edits.append({n, n, appended, true});

    // Text put where a removed range starts goes before it, not into it (a new General group where
    // a removed group was first); one that would fall within a range removed goes after it.
    std::stable_sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) {
        if (a.from != b.from)
            return a.from < b.from;
        return a.from == a.to && b.from != b.to;
    });
    // Where a reader that takes '#' lines for keys reads a line over the lines after it (quotes
    // open in a '#' line), new keys put there would be part of that line's value; where such a
    // line hides a group's header, or its quotes close over one the other reading hides, they
    // would fall in another group.
    const Parse hashReading = parse.hashes.isEmpty() ? Parse() : parsed(original, Detail::Groups, false);
    const auto outOfPlace = [&](int at, const QString &group) {
        if (parse.hashes.isEmpty())
            return false;
        const QVector<Record> &lines = hashReading.records;
        const auto after = std::lower_bound(lines.cbegin(), lines.cend(), at,
                                            [](const Record &record, int at) { return record.start < at; });
        if (after == lines.cbegin())
            return !group.isEmpty();
        const Record &before = *(after - 1);
        return at < before.end || before.section != (group.isEmpty() ? QString() : group + QLatin1Char('/'));
    };
    QByteArray text;
    text.reserve(n + 256);
    int at = 0;
    // What was to go at the end where nothing can follow the last value without changing it in
    // one of the readings (a '#' line holding a quote that is open to the end), or where the
    // readings differ: first instead.
    QByteArray first;
    for (const Edit &edit : edits) {
        if (edit.from > at)
            text += original.mid(at, edit.from - at);
        const bool within = edit.keys && outOfPlace(edit.from, edit.group);
        if (within || (edit.ownLine && edit.from == n && edit.to == n && text.size() > parse.from)) {
            bool kept = true;
            const QByteArray closing = first.isEmpty() && !within ? closingOf(text, eol, &kept) : QByteArray();
            if (within || !kept || !first.isEmpty()) {
                int from = 0;
                while (from < edit.text.size() && isLineEnd(edit.text.at(from)))
                    ++from;
                first += (edit.keys ? sectionLine(edit.group) + eol : QByteArray()) + edit.text.mid(from);
                at = std::max(at, edit.to);
                continue;
            }
            text += closing;
        } else if (edit.ownLine && text.size() > parse.from && !isLineEnd(text.at(text.size() - 1)))
            text += eol;
        text += edit.text;
        at = std::max(at, edit.to);
    }
    text += original.mid(at);
    if (!first.isEmpty()) {
        // The keys before the first group stay in no group where either reading has any, unless
        // a group of the program's comes first already.
        bool general = false;
        if (parse.from >= text.size() || text.at(parse.from) != '[') {
            for (const bool hashComments : {true, false}) {
                const Parse lines = parsed(original, Detail::Lines, hashComments);
                general = general || (!lines.records.isEmpty() && !lines.records.first().header);
            }
        }
        text.insert(parse.from, first + (general ? sectionLine(QString()) + eol : QByteArray()));
    }
    // A line of the user's that starts with the bytes of a byte-order mark stays a line: with the
    // lines before it gone, it would be taken for the mark of the file.
    if (parse.from == 0 && text.startsWith(kByteOrderMark))
        text.prepend(eol);
    return text;
}

QByteArray IniEdit::valueText(const QVariant &value)
{
    return valueText(value, false);
}

QByteArray IniEdit::valueText(const QVariant &value, bool utf8)
{
    QByteArray result;
    if (value.userType() == QMetaType::QStringList
        || (value.userType() == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QVariantList list = value.toList();
        if (list.isEmpty())
            return "@Invalid()";
        for (int i = 0; i < list.size(); ++i) {
            if (i != 0)
                result += ", ";
            escapedString(variantText(list.at(i)), result, utf8);
        }
        return result;
    }
    escapedString(variantText(value), result, utf8);
    return result;
}

QByteArray IniEdit::keyText(const QString &key)
{
    QByteArray result;
    for (const QChar c : key) {
        const uint ch = c.unicode();
        if (ch == '/') {
            result += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'
                   || ch == '-' || ch == '.') {
            result += char(ch);
        } else if (ch <= 0xFF) {
            result += '%';
            result += kHex[ch / 16];
            result += kHex[ch % 16];
        } else {
            result += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                result += kHex[(ch >> shift) & 0xF];
        }
    }
    return result;
}

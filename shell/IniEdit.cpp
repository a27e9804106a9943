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
#include <QVariant>

#include <cerrno>
#include <exception>

namespace {

const char kHex[] = "0123456789ABCDEF";

// A line of the file as Qt reads it: a key line may go on over several lines (a backslash before
// the line's end).
struct Line
{
    enum Kind { Other, Section, Key };
    QByteArray text; // without the last line end
    Kind kind = Other;
    QString section; // a section's name as Qt reads it ("" for General)
    QString key;     // a key line's full key ("group/name")
};

// Qt's reading of an escaped key or section name ("a\\b%20c" is "a/b c").
QString unescapedKey(const QByteArray &key)
{
    QString result;
    int i = 0;
    const int to = key.size();
    while (i < to) {
        const char ch = key.at(i);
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
        if (key.at(i + 1) == 'U') {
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

bool isBlank(const QByteArray &text)
{
    return text.trimmed().isEmpty();
}

QVector<Line> linesOf(const QByteArray &data)
{
    QVector<Line> lines;
    QString section;
    int pos = 0;
    const int n = data.size();
    while (pos < n) {
        int i = pos;
        while (i < n && (data.at(i) == ' ' || data.at(i) == '\t'))
            ++i;
        const char first = i < n ? data.at(i) : '\n';
        Line line;
        if (first == '[' || first == ';' || first == '#' || first == '\n' || first == '\r') {
            while (i < n && data.at(i) != '\n')
                ++i;
        } else {
            // A key line ends at a line end that no backslash escapes.
            while (i < n && data.at(i) != '\n') {
                if (data.at(i) == '\\' && i + 1 < n)
                    i += data.at(i + 1) == '\r' && i + 2 < n && data.at(i + 2) == '\n' ? 3 : 2;
                else
                    ++i;
            }
        }
        line.text = data.mid(pos, i - pos);
        pos = i + 1;
        const QByteArray trimmed = line.text.trimmed();
        if (first == '[') {
            const int close = trimmed.indexOf(']');
            const QByteArray name = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
            line.kind = Line::Section;
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                section.clear();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QString::fromLatin1(name.mid(1));
            else
                section = unescapedKey(name);
            line.section = section;
        } else if (first != ';' && first != '#' && trimmed.contains('=')) {
            line.kind = Line::Key;
            line.section = section;
            const QString name = unescapedKey(trimmed.left(trimmed.indexOf('=')).trimmed());
            line.key = section.isEmpty() ? name : section + QLatin1Char('/') + name;
        }
        lines.append(line);
    }
    return lines;
}

QString sectionOf(const QString &key)
{
    const int slash = key.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : key.left(slash);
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
    if (section.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
        return "[%General]";
    return '[' + IniEdit::keyText(section) + ']';
}

void escapedString(const QString &text, QByteArray &result)
{
    bool quotes = false;
    bool escapeDigit = false;
    const int start = result.size();
    for (const QChar c : text) {
        const uint ch = c.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            quotes = true;
        if (escapeDigit && ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) {
            result += "\\x" + QByteArray::number(ch, 16);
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
            if (ch <= 0x1F || ch >= 0x7F) {
                result += "\\x" + QByteArray::number(ch, 16);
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

QMap<QString, QVariant> valuesOf(const QSettings &settings)
{
    QMap<QString, QVariant> values;
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

// A QSettings that keeps its values in memory: its file would lie in /dev/null, where no folder
// and so no file can ever be made.
std::unique_ptr<QSettings> settingsInMemory()
{
    static QAtomicInteger<quint64> serial;
    return std::make_unique<QSettings>(QStringLiteral("/dev/null/vantorel-edit-%1.ini").arg(serial.fetchAndAddRelaxed(1)),
                                       QSettings::IniFormat);
}

} // namespace

IniEdit::IniEdit(const QString &path, Start start) : m_path(path), m_settings(settingsInMemory())
{
    if (start == Anew)
        return;
    QFile file(path);
    m_existed = QFileInfo::exists(path);
    if (!m_existed)
        return;
    m_problem = SettingsFileCheck::problem(path);
    if (!m_problem.isEmpty())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_problem = file.errorString();
        return;
    }
    m_original = file.readAll();
    try {
        const QSettings current(path, QSettings::IniFormat);
        m_before = valuesOf(current);
    } catch (const std::exception &) {
        m_problem = QStringLiteral("a stored value cannot be built");
        m_before.clear();
        return;
    }
    for (auto it = m_before.cbegin(); it != m_before.cend(); ++it)
        m_settings->setValue(it.key(), it.value());
}

IniEdit::~IniEdit() = default;

QByteArray IniEdit::text() const
{
    return merged(m_original, m_before, valuesOf(*m_settings));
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
    const QByteArray content = text();
    if (m_existed && content == m_original) {
        FileWriteResult result;
        result.ok = true;
        return result;
    }
    const FileWriteResult result = FileWriter::write(m_path, content, permissions);
    if (result.ok) {
        m_original = content;
        m_existed = true;
        m_before = valuesOf(*m_settings);
    }
    return result;
}

QByteArray IniEdit::merged(const QByteArray &original, const QMap<QString, QVariant> &before,
                           const QMap<QString, QVariant> &after)
{
    QVector<Line> lines = linesOf(original);
    QMap<QString, QByteArray> changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const QByteArray value = valueText(it.value());
        const auto old = before.constFind(it.key());
        if (old == before.cend() || valueText(old.value()) != value)
            changed.insert(it.key(), value);
    }

    // Changed in place on the line Qt reads (the last of a key written twice); removed keys go.
    QVector<Line> kept;
    QHash<QString, int> lastLine;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).kind == Line::Key)
            lastLine.insert(lines.at(i).key, i);
    }
    QSet<QString> sectionsEmptied;
    for (int i = 0; i < lines.size(); ++i) {
        Line line = lines.at(i);
        if (line.kind == Line::Key) {
            if (before.contains(line.key) && !after.contains(line.key)) {
                sectionsEmptied.insert(line.section);
                continue;
            }
            const auto change = changed.find(line.key);
            if (change != changed.end() && lastLine.value(line.key) == i) {
                const int equals = line.text.indexOf('=');
                QByteArray prefix = line.text.left(equals + 1);
                if (line.text.mid(equals + 1).startsWith(' '))
                    prefix += ' ';
                line.text = prefix + change.value() + (line.text.endsWith('\r') ? "\r" : "");
                changed.erase(change);
            }
        }
        kept.append(line);
    }

    // Sections whose keys the program removed, with nothing of the user's left, go with them.
    for (int i = 0; i < kept.size(); ++i) {
        if (kept.at(i).kind != Line::Section || !sectionsEmptied.contains(kept.at(i).section))
            continue;
        int end = i + 1;
        while (end < kept.size() && kept.at(end).kind != Line::Section && isBlank(kept.at(end).text))
            ++end;
        if (end == kept.size() || kept.at(end).kind == Line::Section) {
            kept.remove(i, end - i);
            --i;
        }
    }

    // New keys at the end of the last block of their section, or in a new section at the end.
    QMap<QString, QVector<QByteArray>> added;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        added[sectionOf(it.key())].append(keyLine(it.key(), it.value()));
    for (auto it = added.cbegin(); it != added.cend(); ++it) {
        const QString &section = it.key();
        int at = -1;
        bool header = false; // a "[General]" header goes first, as Qt writes it
        if (section.isEmpty()) {
            int firstSection = 0;
            while (firstSection < kept.size() && kept.at(firstSection).kind != Line::Section)
                ++firstSection;
            at = 0;
            header = true;
            for (int i = 0; i < firstSection; ++i) {
                if (kept.at(i).kind == Line::Key) {
                    at = i + 1;
                    header = false;
                }
            }
            for (int i = kept.size() - 1; i >= firstSection; --i) {
                if (kept.at(i).kind == Line::Section && kept.at(i).section.isEmpty()) {
                    at = i + 1;
                    header = false;
                    for (int j = i + 1; j < kept.size() && kept.at(j).kind != Line::Section; ++j) {
                        if (kept.at(j).kind == Line::Key)
                            at = j + 1;
                    }
                    break;
                }
            }
        } else {
            for (int i = kept.size() - 1; i >= 0; --i) {
                if (kept.at(i).kind == Line::Section && kept.at(i).section == section) {
                    at = i + 1;
                    for (int j = i + 1; j < kept.size() && kept.at(j).kind != Line::Section; ++j) {
                        if (kept.at(j).kind == Line::Key)
                            at = j + 1;
                    }
                    break;
                }
            }
        }
        QVector<Line> block;
        for (const QByteArray &text : it.value()) {
            Line line;
            line.kind = Line::Key;
            line.text = text;
            block.append(line);
        }
        if (at < 0) {
            if (!kept.isEmpty() && !isBlank(kept.last().text))
                kept.append(Line());
            Line header;
            header.kind = Line::Section;
            header.section = section;
            header.text = sectionLine(section);
            kept.append(header);
            kept += block;
        } else {
            if (header) {
                Line line;
                line.kind = Line::Section;
                line.text = sectionLine(section);
                block.prepend(line);
            }
            if (header && !kept.isEmpty())
                block.append(Line());
            for (int i = 0; i < block.size(); ++i)
                kept.insert(at + i, block.at(i));
        }
    }

    QByteArray text;
    for (const Line &line : kept)
        text += line.text + '\n';
    // The file's last line as it was, with or without its line end.
    if (!original.isEmpty() && !original.endsWith('\n') && text.endsWith('\n') && !kept.isEmpty()
        && kept.last().text == lines.last().text)
        text.chop(1);
    return text;
}

QByteArray IniEdit::valueText(const QVariant &value)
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
            escapedString(variantText(list.at(i)), result);
        }
        return result;
    }
    escapedString(variantText(value), result);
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

QByteArray IniEdit::withSemicolonComments(const QByteArray &text)
{
    QByteArray result = text;
    bool lineStart = true;
    for (int i = 0; i < result.size(); ++i) {
        const char ch = result.at(i);
        if (lineStart && ch == '#')
            result[i] = ';';
        if (ch == '\n')
            lineStart = true;
        else if (ch != ' ' && ch != '\t')
            lineStart = false;
    }
    return result;
}

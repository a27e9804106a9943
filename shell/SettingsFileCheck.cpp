#include "shell/SettingsFileCheck.h"

#include "shell/ContainedFileRemoval.h"
#include "shell/FileWriter.h"
#include "shell/IniEdit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QQueue>
#include <QSettings>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>

namespace {

const QByteArray kByteOrderMark("\xef\xbb\xbf");

bool writeFile(const QString &path, const QByteArray &data)
{
    return FileWriter::write(path, data).ok;
}

// A folder of one check's scratch copy. It goes with its copy by name (a walk of the folder
// costs more than the check of a small file); whatever else is in it, by a walk.
class ScratchFolder
{
public:
    explicit ScratchFolder(const QString &pattern) : m_dir(pattern) { m_dir.setAutoRemove(false); }
    ~ScratchFolder()
    {
        if (!m_dir.isValid())
            return;
        for (const QString &file : qAsConst(m_files))
            QFile::remove(file);
        if (!QDir().rmdir(m_dir.path()))
            m_dir.remove();
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // The path of a file in the folder, which goes with it.
    QString filePath(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        m_files.append(path);
        return path;
    }

private:
    QTemporaryDir m_dir;
    QStringList m_files;
};

// A scratch copy of `data`, named `name`: in the temporary folder, else the runtime folder,
// else in the folder of `nearPath`. The checks parse only such copies: a full or missing
// temporary folder must not let a file reach Qt's reader unchecked.
struct ScratchCopy {
    std::unique_ptr<ScratchFolder> dir;
    QString path;
};

ScratchCopy scratchCopy(const QString &name, const QByteArray &data, const QString &nearPath)
{
    // Each place is looked up only when the one before it failed: the first nearly always serves.
    for (int at = 0; at < 3; ++at) {
        const QString place = at == 0   ? QDir::tempPath()
                              : at == 1 ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                              : nearPath.isEmpty() ? QString()
                                                   : QFileInfo(nearPath).absolutePath();
        if (place.isEmpty())
            continue;
        ScratchCopy copy{std::make_unique<ScratchFolder>(place + QStringLiteral("/.vantorel-check-XXXXXX")), QString()};
        if (!copy.dir->isValid())
            continue;
        const QString path = copy.dir->filePath(name);
        if (writeFile(path, data)) {
            copy.path = path;
            return copy;
        }
    }
    return {};
}

// Whether every line of text that Qt cannot read is a '#' comment, which Qt does not know.
bool onlyHashCommentsUnread(const QByteArray &text)
{
    QByteArray lines = text;
    lines.replace('\r', '\n');
    for (const QByteArray &raw : lines.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith('[') && !line.startsWith(';') && !line.startsWith('#')
            && !line.contains('='))
            return false;
    }
    return true;
}

// Qt builds a stored variant (its INI "@Variant(...)" and "@DateTime(...)" values) by streaming
// it, and trusts the counts in it: a pen whose dash list says a billion entries makes Qt's own
// reader write past a failed allocation. So every such value is walked first, for the types
// the program writes, every count measured against the bytes that are left; any other type is
// refused. The walk follows Qt's stream of version 4.0, in which QSettings keeps them.
class StoredVariantWalk
{
public:
    explicit StoredVariantWalk(const QByteArray &data) : m_data(data) {}

    bool whole()
    {
        return variant(0);
    }

private:
    bool take(qint64 n)
    {
        if (n < 0 || n > m_data.size() - m_at)
            return false;
        m_at += int(n);
        return true;
    }
    bool u32(quint32 *v)
    {
        if (m_data.size() - m_at < 4)
            return false;
        const auto *p = reinterpret_cast<const uchar *>(m_data.constData()) + m_at;
        *v = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
        m_at += 4;
        return true;
    }
    bool u8(quint8 *v)
    {
        if (m_at >= m_data.size())
            return false;
        *v = quint8(m_data.at(m_at++));
        return true;
    }
    bool string()
    {
        quint32 bytes = 0;
        if (!u32(&bytes))
            return false;
        return bytes == 0xffffffffu || (bytes % 2 == 0 && take(bytes));
    }
    bool color()
    {
        // Qt takes a colour's kind as it stands: one past the last it knows (ExtendedRgb, 5) is
        // no value of its enum, and the colour no colour.
        quint8 spec = 0;
        return u8(&spec) && spec <= 5 && take(5 * 2);
    }
    bool brush()
    {
        quint8 style = 0;
        // Solid and pattern brushes only: the program writes no gradient nor texture.
        return u8(&style) && style <= Qt::DiagCrossPattern && color();
    }
    bool variant(int depth)
    {
        quint32 type = 0;
        if (depth > 8 || !u32(&type))
            return false;
        quint32 count = 0;
        switch (type) {
        case 1: // bool
            return take(1);
        case 2: // int
        case 3: // uint
            return take(4);
        case 4: // qlonglong
        case 5: // qulonglong
        case 6: // double
            return take(8);
        case 8: // map of string to variant
            if (!u32(&count) || count > quint32(m_data.size() - m_at))
                return false;
            for (quint32 i = 0; i < count; ++i)
                if (!string() || !variant(depth + 1))
                    return false;
            return true;
        case 9: // list of variants
            if (!u32(&count) || count > quint32(m_data.size() - m_at))
                return false;
            for (quint32 i = 0; i < count; ++i)
                if (!variant(depth + 1))
                    return false;
            return true;
        case 10: // string
            return string();
        case 11: // string list
            if (!u32(&count) || count > quint32(m_data.size() - m_at))
                return false;
            for (quint32 i = 0; i < count; ++i)
                if (!string())
                    return false;
            return true;
        case 12: // byte array
        case 17: // url, as its encoded bytes
            if (!u32(&count))
                return false;
            return count == 0xffffffffu || take(count);
        case 7: // character
            return take(2);
        case 14: // date and time of day, as numbers of version 4.0
        case 15:
            return take(4);
        case 18: // locale, as its name
            return string();
        case 19: // rect
        case 23: // line
            return take(16);
        case 20: // rectf
        case 24: // linef
            return take(32);
        case 21: // size
        case 25: // point
            return take(8);
        case 22: // sizef
        case 26: // pointf
            return take(16);
        case 64: // font: family, point and pixel size, hint, strategy, char set, weight, bits
            return string() && take(8 + 4 + 5);
        case 66: // brush
            return brush();
        case 67: // color
            return color();
        case 77: // pen: style, width, brush, miter limit, dash pattern
            if (!take(1 + 8) || !brush() || !take(8) || !u32(&count))
                return false;
            return count <= quint32(m_data.size() - m_at) / 8 && take(qint64(count) * 8);
        default:
            return false;
        }
    }

    const QByteArray m_data;
    int m_at = 0;
};

// Why a part of a value, as Qt's reader takes it from the file, cannot be built; `written` is the
// value as it stands in the file. Qt builds a part that starts with one of its prefixes and ends
// with ')'.
QString storedValueProblem(const QString &part, const QByteArray &written)
{
    if (!part.endsWith(QLatin1Char(')')))
        return QString();
    if (part.startsWith(QLatin1String("@DateTime(")))
        return QStringLiteral("it holds a stored date, which is none of ours");
    if (!part.startsWith(QLatin1String("@Variant(")))
        return QString();
    // The program writes the prefix as it is: one spelt otherwise (escapes, quotes, a line
    // continued) is none of its own.
    if (!written.contains("@Variant("))
        return QStringLiteral("a stored value is written in escapes");
    if (!StoredVariantWalk(part.midRef(9).toLatin1()).whole())
        return QStringLiteral("a stored value cannot be built");
    return QString();
}

// Whether QSettings gives back the value of the key by this name: it drops slashes at either
// end and doubled ones, and refuses an empty name.
bool nameable(const QString &key)
{
    return !key.isEmpty() && !key.startsWith(QLatin1Char('/')) && !key.endsWith(QLatin1Char('/'))
           && !key.contains(QLatin1String("//"));
}

// Values walked whole, by their bytes as written and the codec they were read in, on which alone
// the walk depends. A file is walked again where the program writes it and reads it back, and a
// changed file holds mostly the values it had: each is walked once. Whether it holds a stored
// value, which a key without a name may not, goes with it.
class WalkedValues
{
public:
    // Whether `written`, read with `utf8`, is known whole; *stored then says whether it holds a
    // stored value.
    bool known(const QByteArray &written, bool utf8, bool *stored)
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_values[utf8].constFind(written);
        if (found == m_values[utf8].cend())
            return false;
        *stored = found.value();
        return true;
    }
    void add(const QByteArray &written, bool utf8, bool stored)
    {
        if (written.size() > kLargest)
            return;
        QMutexLocker lock(&m_mutex);
        // Bounded: full, it starts again.
        if (m_bytes + written.size() > kBytes) {
            m_values[0].clear();
            m_values[1].clear();
            m_bytes = 0;
        }
        if (!m_values[utf8].contains(written)) {
            m_values[utf8].insert(written, stored);
            m_bytes += written.size();
        }
    }

private:
    static constexpr int kLargest = 64 * 1024;
    static constexpr qint64 kBytes = 4 * 1024 * 1024;
    QMutex m_mutex;
    QHash<QByteArray, bool> m_values[2];
    qint64 m_bytes = 0;
};

WalkedValues walkedValues;

// Every stored variant of the INI text (as Qt is given it; UTF-8 beyond ASCII with `utf8`)
// walked before Qt is let build any; empty when all can be. The values are read as Qt's reader
// reads them ('#' lines are key lines to it), line by line: every line's, also of a key written
// twice (in a group written twice, or spelt in two ways) of which Qt keeps only the last, and
// however the '@' is spelt.
QString storedVariantsProblem(const QByteArray &text, bool utf8)
{
    // Without an '@' or an escape that could spell one, no value starts with one.
    if (!text.contains('@') && !text.contains('\\'))
        return QString();
    // A value walked whole before is not walked again, unless a key without a name holds it.
    const auto wanted = [utf8](const QString &key, const QByteArray &written) {
        bool stored = false;
        return !walkedValues.known(written, utf8, &stored) || (stored && !nameable(key));
    };
    for (const IniEdit::LineValue &line : IniEdit::lineValues(text, utf8, true, IniEdit::HashKeys, wanted)) {
        bool stored = false;
        for (const QString &part : line.parts) {
            if (!part.startsWith(QLatin1Char('@')) || !part.endsWith(QLatin1Char(')')))
                continue;
            const bool built = part.startsWith(QLatin1String("@Variant(")) || part.startsWith(QLatin1String("@DateTime("));
            stored = stored || built;
            // Qt builds the value of a key it cannot name back ("=x" at the top, "[g]" then "=x",
            // "a//b") as any other, but hands it to nobody.
            if (!nameable(line.key) && built)
                return QStringLiteral("a stored value may stand under a key without a name (line \"%1=\")")
                    .arg(line.key);
            const QString problem = storedValueProblem(part, line.written);
            if (!problem.isEmpty())
                return problem;
        }
        walkedValues.add(line.written, utf8, stored);
    }
    return QString();
}

// Whether no '#' comment of `text` holds a quote or a backslash; `readable` is its form for Qt
// (qtReadable). Then a reader that takes '#' lines for key lines cuts every other line as Qt
// cuts `readable`: the '#' lines are only lines of their own.
bool hashCommentsPlain(const QByteArray &text, const QByteArray &readable)
{
    const int from = text.size() - readable.size(); // a byte-order mark
    const char *const t = text.constData() + from;
    const char *const r = readable.constData();
    const int size = readable.size();
    for (int i = 0; i < size; ++i) {
        if (t[i] == r[i])
            continue;
        // A '#' made a ';': its comment runs to the line end.
        for (++i; i < size && r[i] != '\n' && r[i] != '\r'; ++i) {
            if (r[i] == '"' || r[i] == '\\')
                return false;
        }
    }
    return true;
}

// Qt's own reading of the INI file at path, whose text is `text` (UTF-8 beyond ASCII with `utf8`):
// a scratch copy of the text as Qt must be given it, or with `inPlace` the user's file itself;
// empty when it reads whole. Its values into *values. With `variantsWalked`, the stored values
// of the text are known to be whole already.
QString parseProblem(const QString &path, int *keyCount, const QByteArray &text, bool inPlace, bool utf8,
                     QMap<QString, QVariant> *values, bool variantsWalked = false)
{
    try {
        const QString stored = variantsWalked ? QString() : storedVariantsProblem(text, utf8);
        if (!stored.isEmpty())
            return stored;
        QSettings settings(path, QSettings::IniFormat);
        if (utf8)
            settings.setIniCodec("UTF-8");
        const int keys = settings.allKeys().size(); // parses every group, and so builds every stored variant
        // Read where it lies, '#' comments are lines Qt cannot read.
        if (settings.status() != QSettings::NoError && (!inPlace || !onlyHashCommentsUnread(text)))
            return QStringLiteral("it is not in the INI form");
        if (keyCount)
            *keyCount = keys;
        if (values)
            *values = IniEdit::values(settings);
    } catch (const std::exception &) {
        if (values)
            values->clear();
        return QStringLiteral("a stored value cannot be built");
    }
    return QString();
}

// A problem of the INI form said with the line that has it.
QString withUnreadLine(const QString &problem, const QByteArray &data)
{
    if (!problem.endsWith(QLatin1String("INI form")))
        return problem;
    const QString line = IniEdit::unreadLine(data);
    return line.isEmpty() ? problem : problem + QStringLiteral(": ") + line;
}

// What the last checks on a copy found, by the texts checked. A file is checked where it is
// taken (at the start, a workspace opened) and again, with the same bytes, by the first that
// writes it; a text the program writes is checked before it is written and again where it is
// read; a document saved again unchanged (a chart at every save) gives the same text. The answer
// depends on the bytes alone. Texts found sound are kept, and the last refused one: a refused
// file is set aside, not read again. The values read, asked for where a file is changed in
// place, are kept with the newest answer that has them only.
class RecentChecks
{
public:
    struct Answer
    {
        QString problem;
        int keyCount = 0;
        bool hasValues = false;
        QMap<QString, QVariant> values;
    };

    bool find(const QByteArray &data, bool wantValues, Answer *answer)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_refused.isNull() && m_refused == data) {
            *answer = m_refusal;
            return true;
        }
        const auto found = m_answers.constFind(data);
        if (found == m_answers.cend() || (wantValues && !found.value().hasValues))
            return false;
        *answer = found.value();
        return true;
    }

    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_answers.clear();
        m_order.clear();
        m_refused.clear();
        m_withValues.clear();
        m_bytes = 0;
    }

    void add(const QByteArray &data, const Answer &answer)
    {
        if (data.size() > kLargest)
            return;
        // A copy of its own: the caller's bytes may be borrowed (fromRawData) and go.
        const QByteArray text(data.constData(), data.size());
        QMutexLocker lock(&m_mutex);
        if (!answer.problem.isEmpty()) {
            m_refused = text;
            m_refusal = answer;
            return;
        }
        if (answer.hasValues) {
            const auto holder = m_answers.find(m_withValues);
            if (holder != m_answers.end()) {
                holder.value().hasValues = false;
                holder.value().values.clear();
            }
            m_withValues = text;
        }
        if (m_answers.contains(text)) {
            m_answers.insert(text, answer);
            return;
        }
        // Bounded in count and bytes: the oldest go first.
        while (!m_order.isEmpty() && (m_order.size() >= kTexts || m_bytes + text.size() > kBytes)) {
            const QByteArray oldest = m_order.dequeue();
            m_bytes -= oldest.size();
            m_answers.remove(oldest);
        }
        m_answers.insert(text, answer);
        m_order.enqueue(text);
        m_bytes += text.size();
    }

private:
    static constexpr int kTexts = 256;
    static constexpr int kLargest = 1024 * 1024; // larger texts are not kept
    static constexpr qint64 kBytes = 4 * 1024 * 1024;
    QMutex m_mutex;
    QHash<QByteArray, Answer> m_answers;
    QQueue<QByteArray> m_order; // oldest first
    QByteArray m_withValues;
    qint64 m_bytes = 0;
    QByteArray m_refused; // null for none
    Answer m_refusal;
};

RecentChecks recentChecks;

bool checkOnCopyOnce(const QByteArray &data, int *keyCount, QString *problem, const QString &nearPath,
                     QMap<QString, QVariant> *values);

// The check on a scratch copy of data; false when no copy could be made (no temporary folder,
// or a full one), which says nothing of the text.
bool checkOnCopy(const QByteArray &data, int *keyCount, QString *problem, const QString &nearPath = QString(),
                 QMap<QString, QVariant> *values = nullptr)
{
    RecentChecks::Answer check;
    if (!recentChecks.find(data, values != nullptr, &check)) {
        // Values are read only where they are asked for.
        if (!checkOnCopyOnce(data, &check.keyCount, &check.problem, nearPath, values ? &check.values : nullptr))
            return false;
        check.hasValues = values != nullptr;
        recentChecks.add(data, check);
    }
    *problem = check.problem;
    if (keyCount)
        *keyCount = check.keyCount;
    if (values)
        *values = check.values;
    return true;
}

bool checkOnCopyOnce(const QByteArray &data, int *keyCount, QString *problem, const QString &nearPath,
                     QMap<QString, QVariant> *values)
{
    // Parse everything on a scratch copy: a value that throws leaves Qt's cached state of
    // that file broken, and the copy is never used again. Qt reports lines it cannot parse
    // (and would drop at the next write) as a format error once every group is parsed.
    // What Qt is given is the text as the user meant it: '#' lines are comments as much as ';'
    // lines, and text behind a byte-order mark is UTF-8.
    bool utf8 = false;
    const QByteArray readable = IniEdit::qtReadable(data, &utf8);
    // A reader that opens the file itself takes a '#' line for a key line, and text behind a
    // byte-order mark for Latin-1 unless it says otherwise: the values it would build are walked too.
    bool walked = false;
    if (readable.size() != data.size() || readable != data) {
        for (const bool codec : {false, true}) {
            if (codec && !utf8)
                continue;
            const QString stored = storedVariantsProblem(data, codec);
            if (!stored.isEmpty()) {
                *problem = stored;
                return true;
            }
        }
        // That walk, in the codec Qt is given, holds every value of Qt's own reading where the
        // '#' lines cut no line otherwise.
        walked = hashCommentsPlain(data, readable);
    }
    if (!walked) {
        const QString stored = storedVariantsProblem(readable, utf8);
        if (!stored.isEmpty()) {
            *problem = stored;
            return true;
        }
    }
    // A line Qt cannot read is found without a copy, once every value is known to be sound.
    if (IniEdit::qtRefusesForm(readable)) {
        *problem = withUnreadLine(QStringLiteral("it is not in the INI form"), data);
        return true;
    }
    const ScratchCopy copy = scratchCopy(QStringLiteral("check.ini"), readable, nearPath);
    if (copy.path.isEmpty())
        return false;
    *problem = withUnreadLine(parseProblem(copy.path, keyCount, readable, false, utf8, values, true), data);
    return true;
}

// INI text in UTF-8 as Qt writes it without a codec, everything beyond ASCII escaped; null
// when Qt cannot read it whole.
QByteArray asQtIniText(const QByteArray &utf8, const QString &nearPath)
{
    const ScratchCopy copy = scratchCopy(QStringLiteral("in.ini"), utf8, nearPath);
    if (copy.path.isEmpty())
        return QByteArray();
    const QString in = copy.path;
    ScratchFolder &scratch = *copy.dir;
    try {
        QSettings source(in, QSettings::IniFormat);
        source.setIniCodec("UTF-8");
        const QStringList keys = source.allKeys();
        if (source.status() != QSettings::NoError)
            return QByteArray();
        IniEdit target(scratch.filePath(QStringLiteral("out.ini")), IniEdit::Anew);
        for (const QString &key : keys)
            target.settings()->setValue(key, source.value(key));
        const QByteArray text = target.text();
        return text.isNull() ? QByteArray("") : text;
    } catch (const std::exception &) {
        return QByteArray();
    }
}

} // namespace

QString SettingsFileCheck::problem(const QString &path)
{
    return problem(path, maximumSize);
}

namespace {

// The problem of the file at path, its values into *values where given.
QString fileProblem(const QString &path, qint64 sizeLimit, QMap<QString, QVariant> *values)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    if (info.size() > sizeLimit)
        return QStringLiteral("it is larger than %1 MiB").arg(sizeLimit / (1024 * 1024));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QStringLiteral("it cannot be opened (%1)").arg(file.errorString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("it cannot be read (%1)").arg(file.errorString());
    return SettingsFileCheck::problemOfFile(path, data, nullptr, values);
}

} // namespace

QString SettingsFileCheck::problem(const QString &path, qint64 sizeLimit)
{
    return fileProblem(path, sizeLimit, nullptr);
}

QString SettingsFileCheck::problemOfText(const QByteArray &data, int *keyCount)
{
    QString problem;
    if (!checkOnCopy(data, keyCount, &problem))
        return QStringLiteral("no scratch copy to check it on");
    return problem;
}

QString SettingsFileCheck::problemOfFile(const QString &path, const QByteArray &data, int *keyCount,
                                         QMap<QString, QVariant> *values)
{
    QString problem;
    if (checkOnCopy(data, keyCount, &problem, path, values))
        return problem;
    // No copy could be made anywhere (every folder full): that is no fault of the file, which
    // is checked where it lies instead.
    return withUnreadLine(parseProblem(path, keyCount, data, true, false, values), data);
}

void SettingsFileCheck::forgetCheckedTexts()
{
    recentChecks.clear();
}

bool SettingsFileCheck::mayRewrite(const QString &path)
{
    const QString why = problem(path);
    if (why.isEmpty())
        return true;
    qWarning("%s cannot be read whole (%s); settings are not written to it", qPrintable(QDir::toNativeSeparators(path)),
             qPrintable(why));
    return false;
}

bool SettingsFileCheck::dropByteOrderMark(const QString &path, QString *reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason) {
            const QFileInfo info(path);
            *reason = info.isDir() ? FileWriter::reasonFor(EISDIR, path)
                      : !QFileInfo(info.absolutePath()).isDir() ? FileWriter::reasonFor(ENOENT, path)
                                                                : file.errorString();
        }
        return false;
    }
    if (file.peek(kByteOrderMark.size()) != kByteOrderMark)
        return false;
    // Not read whole when every check would refuse the file anyway.
    if (file.size() > maximumDocumentSize)
        return false;
    QByteArray text = file.readAll().mid(kByteOrderMark.size());
    file.close();
    // Qt reads bytes beyond ASCII as Latin-1 when no mark says otherwise: such text is
    // written again in Qt's own escapes, so that it keeps the meaning the mark gave it.
    if (std::any_of(text.cbegin(), text.cend(), [](char c) { return uchar(c) >= 0x80; })) {
        text = asQtIniText(text, path);
        if (text.isNull())
            return false;
    }
    const FileWriteResult written = FileWriter::write(path, text);
    if (!written.ok && reason)
        *reason = written.reason;
    return written.ok;
}

QString SettingsFileCheck::keepAside(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    // Renamed beside itself, by its exact path, in its own folder.
    const QString full = info.absoluteFilePath();
    const QString stem = full + QStringLiteral(".unreadable-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = stem;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    return ContainedFileRemoval::rename(full, aside, info.absolutePath()) ? aside : QString();
}

bool SettingsFileCheck::isKeptAside(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral("\\.unreadable-\\d{8}-\\d{6}(-\\d+)?$"));
    return pattern.match(fileName).hasMatch();
}

QString SettingsFileCheck::keepAsideIfUnusable(const QString &path)
{
    // A byte-order mark stays: the file is read as it says (UTF-8), and kept as the user wrote it.
    // Its values are read with the check, whose answer the reader that follows is then given.
    QMap<QString, QVariant> values;
    const QString reason = fileProblem(path, maximumSize, &values);
    if (reason.isEmpty())
        return QString();
    const QString name = QFileInfo(path).fileName();
    const QString aside = keepAside(path);
    if (aside.isEmpty())
        return QStringLiteral("%1 cannot be used (%2) and could not be moved aside; defaults are used and it is "
                              "not rewritten")
            .arg(name, reason);
    return QStringLiteral("%1 cannot be used (%2); it was kept as %3 and defaults are used")
        .arg(name, reason, QFileInfo(aside).fileName());
}

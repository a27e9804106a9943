// Any INI text as a user's file, and a change the program makes to it (keys set, added and
// removed): the text IniEdit writes is read back by Qt with exactly the values wanted, and the
// user's own lines (comments, blank lines, keys the change does not touch) are still there in
// their order. A file Qt cannot read whole is not changed at all.
//
// The input: its first byte says how many changes (one to three), the next nine describe them
// (three bytes each: what, which key, which value); the rest is the file.

#include "FuzzSupport.h"

#include "shell/IniEdit.h"
#include "shell/SettingsFileCheck.h"

#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QStringList>
#include <QVariant>

namespace {

const int kHeader = 10;

// Keys the program may add, in the shapes that are hard to write.
QString newKey(int which)
{
    static const QStringList keys{
        QStringLiteral("new"),
        QStringLiteral("a/new"),
        QStringLiteral("g/sub/key"),
        QStringLiteral("General/x"),
        QStringLiteral("general/y"),
        QStringLiteral("a b/c=d"),
        QString::fromUtf8("Z\xc3\xbcrich/x"),
        QStringLiteral("x;y/#h"),
        QStringLiteral("dataFeed/username"),
        QString::fromUtf8("g/\xe2\x82\xac"),
    };
    return keys.at(which % keys.size());
}

QVariant valueOf(int which, const QByteArray &text)
{
    switch (which % 14) {
    case 0: return QStringLiteral("plain");
    case 1: return QString();
    case 2: return QStringLiteral(" spaced ");
    case 3: return QStringLiteral("a;b=c");
    case 4: return QStringList{QStringLiteral("x"), QStringLiteral("y, z")};
    case 5: return 42;
    case 6: return QByteArray("\x01@\xff", 3);
    case 7: return QString::fromUtf8("Z\xc3\xbcrich");
    case 8: return QStringLiteral("line\nbreak\r");
    case 9: return QStringLiteral("#not a comment");
    case 10: return QStringLiteral("\"q\" \\");
    case 11: return QStringLiteral("@at");
    case 12: return QStringList();
    default: return QString::fromLatin1(text.left(12));
    }
}

// Qt's reading of an INI text, checked as the program checks it; false when it cannot be read.
// A text in which Qt can build no stored value (no '@', no escape that could spell one) is read
// directly, from a file in memory: the same reading without the check's scratch folders.
bool readBack(const QString &folder, const QByteArray &text, QMap<QString, QVariant> *values)
{
    // One file rewritten in place, a new time of change each time: Qt caches INI files by name.
    const QString path = folder + QStringLiteral("/edit.ini");
    if (text.contains('@') || text.contains('\\'))
        return SettingsFileCheck::problemOfFile(path, text, nullptr, values).isEmpty();
    bool utf8 = false;
    fuzz::check(fuzz::rewriteFile(path, IniEdit::qtReadable(text, &utf8)), "no scratch file");
    bool ok = false;
    {
        QSettings settings(path, QSettings::IniFormat);
        if (utf8)
            settings.setIniCodec("UTF-8");
        settings.allKeys();
        ok = settings.status() == QSettings::NoError;
        // The program finds the lines Qt cannot read as Qt finds them.
        if (!text.startsWith("\xef\xbb\xbf"))
            fuzz::check(IniEdit::qtRefusesForm(IniEdit::qtReadable(text)) == (settings.status() == QSettings::FormatError),
                        "a line Qt cannot read is found otherwise", QString::fromLatin1(text.toPercentEncoding(" =;#[]")));
        *values = ok ? IniEdit::values(settings) : QMap<QString, QVariant>();
    }
    return ok;
}

QList<QByteArray> linesOf(const QByteArray &text)
{
    QList<QByteArray> lines;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == '\n' || (text.at(i) == '\r' && (i + 1 == text.size() || text.at(i + 1) != '\n'))) {
            lines.append(text.mid(start, i - start + 1));
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QByteArray withoutLineEnd(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

QString describe(const QMap<QString, QVariant> &values)
{
    QStringList out;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        out << QString::fromLatin1(it.key().toUtf8().toPercentEncoding("/ ")) + QLatin1Char('=')
                   + QString::fromLatin1(IniEdit::valueText(it.value()).toPercentEncoding(" ,\\\"@()=*"));
    return out.join(QLatin1String(" | "));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < size_t(kHeader) || size > 64 * 1024)
        return 0;
    // Scratch copies of the check in memory where there is a file system in memory.
    static const bool inMemory = [] {
        if (qEnvironmentVariableIsEmpty("TMPDIR") && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            qputenv("TMPDIR", "/dev/shm");
        return true;
    }();
    Q_UNUSED(inMemory);
    fuzz::application();
    static const QString folder = [] {
        const QString f = fuzz::scratch() + QStringLiteral("/edits");
        QDir().mkpath(f);
        return f;
    }();

    const QByteArray input = fuzz::bytes(data, size);
    const QByteArray original = input.mid(kHeader);
    QMap<QString, QVariant> before;
    if (!readBack(folder, original, &before))
        return 0; // not the program's to change

    // The change.
    QMap<QString, QVariant> after = before;
    const QStringList keys = before.keys();
    QStringList touched;
    const int count = 1 + uchar(input.at(0)) % 3;
    for (int i = 0; i < count; ++i) {
        const uchar what = uchar(input.at(1 + 3 * i));
        const uchar which = uchar(input.at(2 + 3 * i));
        const uchar value = uchar(input.at(3 + 3 * i));
        QString key = (what % 3 == 0 || keys.isEmpty()) ? newKey(which) : keys.at(which % keys.size());
        if (what % 3 == 2 && !keys.isEmpty())
            after.remove(key);
        else
            after.insert(key, valueOf(value, original.mid(which % qMax(1, original.size()))));
        touched << key;
    }

    const QByteArray text = IniEdit::merged(original, before, after);

    // Nothing changed: not a byte either.
    bool same = before.size() == after.size();
    for (auto it = after.cbegin(); same && it != after.cend(); ++it)
        same = before.contains(it.key()) && IniEdit::valueText(before.value(it.key())) == IniEdit::valueText(it.value());
    if (same)
        fuzz::check(text == original, "a change that changed nothing changed the text");

    // Qt reads exactly the values wanted.
    QMap<QString, QVariant> read;
    fuzz::check(readBack(folder, text, &read), "the changed file cannot be read",
                [&] { return QString::fromLatin1(text.toPercentEncoding(" =;#[]\\\"")); });
    fuzz::check(read.keys() == after.keys(), "the changed file has other keys",
                [&] { return describe(read) + QStringLiteral("\n  wanted: ") + describe(after); });
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        fuzz::check(IniEdit::valueText(read.value(it.key())) == IniEdit::valueText(it.value()),
                    "a value reads back otherwise", [&] {
                        return it.key() + QStringLiteral("\n") + describe(read) + QStringLiteral("\n  wanted: ")
                               + describe(after);
                    });

    // Written again with nothing changed, the text stays.
    fuzz::check(IniEdit::merged(text, read, read) == text, "a second write without a change changed the text");

    // The user's lines stay, in their order: comments, and keys the change does not name.
    // Lines within a value that runs over lines (quotes, a backslash at the end) may be part of
    // a changed value: such texts are left to the check of the values above.
    const QByteArray mark("\xef\xbb\xbf");
    fuzz::check(original.startsWith(mark) == text.startsWith(mark), "the byte-order mark was not kept");
    if (original.contains('"') || original.contains('\\'))
        return 0;
    QList<QByteArray> names; // each as written escaped, and as it may stand unescaped
    for (const QString &key : touched) {
        const QString name = key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
        names << IniEdit::keyText(name) << name.toLatin1() << name.toUtf8();
    }
    const QList<QByteArray> out = linesOf(text.startsWith(mark) ? text.mid(mark.size()) : text);
    int at = 0;
    for (const QByteArray &line : linesOf(original.startsWith(mark) ? original.mid(mark.size()) : original)) {
        // Only spaces and tabs go before what Qt reads of a line: a form feed first makes a key of
        // a line that would otherwise be a comment.
        QByteArray bare = withoutLineEnd(line);
        while (!bare.isEmpty() && (bare.at(0) == ' ' || bare.at(0) == '\t'))
            bare.remove(0, 1);
        if (bare.isEmpty() || bare.startsWith('['))
            continue; // blank lines and groups go with a group emptied
        if (bare.contains('=') && !bare.startsWith(';') && !bare.startsWith('#')) {
            // The key as it stands on the line: trimmed() also takes control characters that
            // Qt keeps in the key's name.
            const QByteArray whole = withoutLineEnd(line);
            const QByteArray key = whole.left(whole.indexOf('='));
            bool named = false;
            for (const QByteArray &name : names)
                named = named || key.contains(name);
            // Or spelt in escapes another way ("%44" is "D"; "%\tb", read as a number, is "\x0b"):
            // the key as Qt reads the line. Read alone, a line that starts with the bytes of a
            // byte-order mark would lose them, which are part of its key within the file.
            const QVector<IniEdit::LineValue> read =
                IniEdit::lineValues(whole.startsWith(mark) ? "\n" + whole : whole, false);
            for (const QString &key : touched) {
                for (const IniEdit::LineValue &line : read)
                    named = named || key == line.key || key.endsWith(QLatin1Char('/') + line.key);
            }
            if (named || key.contains(';'))
                continue;
        }
        const QByteArray wanted = withoutLineEnd(line);
        while (at < out.size() && withoutLineEnd(out.at(at)) != wanted)
            ++at;
        fuzz::check(at < out.size(), "a line of the user's is gone",
                    [&] {
                        return QString::fromLatin1(wanted.toPercentEncoding(" =;#[]")) + QStringLiteral("\n")
                               + QString::fromLatin1(text.toPercentEncoding(" =;#[]"));
                    });
        ++at;
    }
    return 0;
}

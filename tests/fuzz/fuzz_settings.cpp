// Any INI text as a settings file of the user's (config.ini, accounts.ini): the check the
// program runs before it reads one. A file the check refuses is set aside whole, with a reason
// in words; a file it takes keeps every setting when the program rewrites it (IniEdit, the one
// way the program changes an INI file), and is taken again after.

#include "FuzzSupport.h"

#include "shell/IniEdit.h"
#include "shell/SettingsFileCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QDataStream>
#include <QMap>
#include <QSettings>

#include <new>

namespace {

// A value's text: a list's parts joined (a list with a part that starts with '@' is a list of
// variants, others one of strings).
QString valueText(const QVariant &value)
{
    if (value.userType() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant &part : value.toList())
            parts.append(valueText(part));
        return parts.join(QLatin1Char(','));
    }
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// Values as bytes to compare (NaN included), through one stream for all of them.
class Serial
{
public:
    QByteArray bytes(const QVariant &value)
    {
        const int from = m_all.size();
        m_stream << value;
        return m_all.mid(from);
    }

private:
    QByteArray m_all;
    QDataStream m_stream{&m_all, QIODevice::WriteOnly};
};

// Every key of the file with its value, as bytes to compare (NaN included). QSettings takes a
// file's byte-order mark for UTF-8 values but reads it into the name of a first line that is no
// group (the spaces after it then stay in the name), and that name may be another line's: such a
// file is read without the mark, in UTF-8, as the first line reads once a group of the program's
// goes first. Keys that hold the program's own line within their name or value (a '#' line whose
// quotes run over it, for a reader that takes '#' lines for keys) go to *holding instead where it
// is given.
QMap<QString, QByteArray> contents(const QString &path, QStringList *holding = nullptr)
{
    Serial serial;
    QMap<QString, QByteArray> out;
    const QByteArray file = fuzz::readFile(path);
    const bool marked = file.startsWith("\xef\xbb\xbf");
    QString readPath = path;
    if (marked) {
        readPath = fuzz::inPlacePath(QStringLiteral("settings-unmarked.ini"));
        fuzz::check(fuzz::rewriteFile(readPath, file.mid(3)), "no scratch file");
    }
    QSettings settings(readPath, QSettings::IniFormat);
    if (marked)
        settings.setIniCodec("UTF-8");
    for (const QString &name : settings.allKeys()) {
        // A name QSettings lists but cannot look up ("/d", "a//b", "g/") holds nothing anybody reads.
        if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('/'))
            || name.contains(QLatin1String("//")))
            continue;
        if (holding && name != QLatin1String("save/autoSave")) {
            // Without its first letters: a '%' just before the line takes them for its escape.
            const QLatin1String own("toSave");
            if (name.contains(own) || valueText(settings.value(name)).contains(own)) {
                holding->append(name);
                continue;
            }
        }
        out.insert(name, serial.bytes(settings.value(name)));
    }
    return out;
}

// Key names to show, control characters escaped.
QString shown(const QMap<QString, QByteArray> &map)
{
    QString out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        for (const QChar c : it.key())
            out += c.unicode() < 0x20 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
        out += QStringLiteral(" (%1) ").arg(QString::fromLatin1(it.value().toHex().left(40)));
    }
    return out;
}

// The values as the program reads them.
QMap<QString, QByteArray> ownContents(const QSettings &settings)
{
    Serial serial;
    QMap<QString, QByteArray> out;
    for (const QString &key : settings.allKeys()) {
        out.insert(key, serial.bytes(settings.value(key)));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray text = fuzz::bytes(data, size);
    // The file in a folder of its own, rewritten in place: a refused file is set aside beside it.
    static const QString folder = [] {
        const QString f = fuzz::inPlaceFolder() + QStringLiteral("/settings");
        QDir().mkpath(f);
        return f;
    }();
    const QString path = fuzz::inPlaceFile(QStringLiteral("settings/config.ini"), text);

    const QString notice = SettingsFileCheck::keepAsideIfUnusable(path);
    if (!notice.isEmpty()) {
        // Refused: the file is gone from its place and kept whole beside it.
        fuzz::check(!QFileInfo::exists(path), "a refused file stayed in place", notice);
        const QStringList aside = QDir(folder).entryList(QDir::Files);
        fuzz::check(aside.size() == 1 && aside.first().startsWith(QStringLiteral("config.ini.unreadable-")),
                    "a refused file was not kept beside itself", aside.join(QLatin1Char(' ')));
        const QString asidePath = folder + QLatin1Char('/') + aside.first();
        fuzz::check(fuzz::readFile(asidePath) == text, "a refused file was changed", notice);
        QFile::remove(asidePath);
        // Refused for a line Qt cannot read, found by the program's own reading or by Qt's: Qt
        // refuses it too. Every stored value is sound by then, so Qt may build them.
        if (notice.contains(QLatin1String("not in the INI form"))) {
            bool utf8 = false;
            const QString readable = fuzz::inPlacePath(QStringLiteral("settings-readable.ini"));
            fuzz::check(fuzz::rewriteFile(readable, IniEdit::qtReadable(text, &utf8)), "no scratch file");
            try {
                QSettings settings(readable, QSettings::IniFormat);
                if (utf8)
                    settings.setIniCodec("UTF-8");
                settings.allKeys();
                fuzz::check(settings.status() == QSettings::FormatError, "a file Qt reads whole is refused for its form",
                            notice);
            } catch (const std::bad_alloc &) {
            }
        }
        return 0;
    }
    // Taken: it reads whole, and the program's own rewrite (a setting changed) keeps every
    // setting of the user's and is taken again. The check every writer asks first says the same
    // of the same file.
    // Where the program's reading holds the key already, its value changes where it stands; a
    // reader that takes a '#' line for a key whose quotes run over that line reads the change
    // into that key, as it must. Such keys are not compared.
    QStringList holdingBefore; // two where the program's key is written twice, one after
    bool inPlace = false;
    bool ownOnly = false;
    QMap<QString, QByteArray> before;
    {
        IniEdit edit(path);
        fuzz::check(edit.problem().isEmpty(), "a taken file may not be rewritten (a second check differs)",
                    edit.problem());
        inPlace = edit.settings()->contains(QStringLiteral("save/autoSave"));
        before = contents(path, inPlace ? &holdingBefore : nullptr);
        // A value of the program's whose quotes run over lines holds those lines, and its quotes
        // pair the rest of the file: where a reader that takes '#' lines for keys pairs them
        // otherwise, a change of that value changes what it reads of the rest. The program's own
        // reading is compared then.
        if (inPlace && text.contains('#')) {
            for (const IniEdit::LineValue &line : IniEdit::lineValues(text, text.startsWith("\xef\xbb\xbf"))) {
                if (line.key == QLatin1String("save/autoSave")
                    && (line.written.contains('\n') || line.written.contains('\r'))) {
                    ownOnly = true;
                    before = ownContents(*edit.settings());
                    break;
                }
            }
        }
        edit.settings()->setValue(QStringLiteral("save/autoSave"), true);
        const FileWriteResult written = edit.commit();
        if (!written.ok) {
            // Refused only where the change must change what a reader that takes '#' lines for
            // keys reads around the program's line, and then with a reason and the file as it was.
            fuzz::check(!holdingBefore.isEmpty() || ownOnly, "a taken file could not be rewritten", written.reason);
            fuzz::check(written.reason.contains(QLatin1String("unreadable")), "a rewrite refused for no reason",
                        written.reason);
            fuzz::check(fuzz::readFile(path) == text, "a refused rewrite changed the file", written.reason);
            return 0;
        }
    }
    const QString problem = SettingsFileCheck::problem(path);
    fuzz::check(problem.isEmpty(), "a taken file rewritten by the program is refused", problem);
    QStringList holdingAfter;
    QMap<QString, QByteArray> after = contents(path, inPlace ? &holdingAfter : nullptr);
    if (ownOnly)
        after = ownContents(*IniEdit(path).settings());
    after.remove(QStringLiteral("save/autoSave"));
    before.remove(QStringLiteral("save/autoSave"));
    fuzz::check(after == before, "a rewrite lost or changed a setting of the user's",
                [&] { return shown(before) + QStringLiteral(" / ") + shown(after); });
    return 0;
}

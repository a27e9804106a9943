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

namespace {

// Every key of the file with its value, as bytes to compare (NaN included).
QMap<QString, QByteArray> contents(const QString &path)
{
    QMap<QString, QByteArray> out;
    QSettings settings(path, QSettings::IniFormat);
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys) {
        // QSettings reads a byte-order mark into the name of a first line that is no group, and
        // the spaces after it; a group of the program's put first takes the line from there, its
        // spaces then first (a key of no name then has none).
        QString name = key;
        if (name.startsWith(QStringLiteral("\u00ef\u00bb\u00bf"))) {
            int from = 3;
            while (from < name.size() && (name.at(from) == QLatin1Char(' ') || name.at(from) == QLatin1Char('\t')))
                ++from;
            name = name.mid(from);
        }
        if (name.isEmpty())
            continue;
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << settings.value(key);
        out.insert(name, bytes);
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
        return 0;
    }
    // Taken: it reads whole, and the program's own rewrite (a setting changed) keeps every
    // setting of the user's and is taken again. The check every writer asks first says the same
    // of the same file.
    QMap<QString, QByteArray> before = contents(path);
    {
        IniEdit edit(path);
        fuzz::check(edit.problem().isEmpty(), "a taken file may not be rewritten (a second check differs)",
                    edit.problem());
        edit.settings()->setValue(QStringLiteral("save/autoSave"), true);
        const FileWriteResult written = edit.commit();
        fuzz::check(written.ok, "a taken file could not be rewritten", written.reason);
    }
    const QString problem = SettingsFileCheck::problem(path);
    fuzz::check(problem.isEmpty(), "a taken file rewritten by the program is refused", problem);
    QMap<QString, QByteArray> after = contents(path);
    after.remove(QStringLiteral("save/autoSave"));
    before.remove(QStringLiteral("save/autoSave"));
    fuzz::check(after == before, "a rewrite lost or changed a setting of the user's",
                QStringList(before.keys()).join(QLatin1Char(' ')) + QStringLiteral(" / ")
                    + QStringList(after.keys()).join(QLatin1Char(' ')));
    return 0;
}

/*
 * Keeps names usable as single file names: one set of forbidden characters drives the input
 * validator, the check and the replacing, while boundedName() separately limits the length in
 * bytes.
 */
#include "shell/FileNameValidator.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace {

// The characters of forbiddenCharacters(), escaped to stand inside a bracket expression; a change
// to one list must be made in the other.
const QString &forbiddenClass()
{
    static const QString chars = QStringLiteral("\\\\./:*?\"<>|\\[\\]");
    return chars;
}

} // namespace

FileNameValidator::FileNameValidator(QObject *parent)
    : QRegExpValidator(QRegExp(QStringLiteral("([^%1]+)").arg(forbiddenClass()), Qt::CaseSensitive), parent)
{
}

QString FileNameValidator::forbiddenCharacters()
{
    return QStringLiteral("\\./:*?\"<>|[]");
}

bool FileNameValidator::isValidName(const QString &name)
{
    if (name.isEmpty())
        return false;
    const QString forbidden = forbiddenCharacters();
    for (const QChar c : name)
        if (forbidden.contains(c))
            return false;
    return true;
}

QString FileNameValidator::cleanedName(const QString &name, QChar replacement)
{
    static const QRegularExpression runs(QStringLiteral("[%1]+").arg(forbiddenClass()));
    QString cleaned = name;
    // A whole run becomes one replacement: with '_', "a/:b" turns into "a_b".
    cleaned.replace(runs, QString(replacement));
    return cleaned;
}

QString FileNameValidator::boundedName(const QString &name, int maximumBytes)
{
    const QByteArray utf8 = name.toUtf8();
    if (utf8.size() <= maximumBytes)
        return name;
    // The digest covers the whole name, so long names that share a beginning still end
    // differently.
    const QByteArray digest = QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex().left(16);
    const QString tail = QLatin1Char('~') + QString::fromLatin1(digest);
    // The tail is 17 ASCII characters, hence 17 bytes: a maximum of 255 leaves 238 for the
    // beginning.
    const int budget = maximumBytes - tail.size();
    int end = 0;
    int bytes = 0;
    while (end < name.size()) {
        // A character outside the basic plane is two UTF-16 units and is kept whole.
        const int units = name.at(end).isHighSurrogate() && end + 1 < name.size() && name.at(end + 1).isLowSurrogate()
                              ? 2
                              : 1;
        // Counted in UTF-8, as the limit is: at 236 of 238 bytes, a three-byte character no longer
        // fits and the cut falls before it.
        const int size = name.mid(end, units).toUtf8().size();
        if (bytes + size > budget)
            break;
        bytes += size;
        end += units;
    }
    return name.left(end) + tail;
}

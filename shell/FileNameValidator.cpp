#include "shell/FileNameValidator.h"

#include <QRegularExpression>

namespace {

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
    cleaned.replace(runs, QString(replacement));
    return cleaned;
}

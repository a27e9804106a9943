/*
 * Each typed read runs its private counterpart, which checks the stored value's type and text, and
 * passes the outcome through taking(), which records it under its key. A value that does not fit
 * goes to reject(), which remembers the default used and adds a line to the problems. A key that
 * is absent gives the default without counting as rejected. The two hashes and the problem list
 * grow with the reads, so they cover only the keys asked for so far.
 */
#include "shell/CheckedSettings.h"

#include <QSettings>

#include <cmath>

namespace {

// Text is quoted and cut after 40 characters, so a 50-character value shows its first 40 and three
// dots; other types are named by type only.
QString textOf(const QVariant &value)
{
    if (value.userType() != QMetaType::QString)
        return QStringLiteral("a stored %1").arg(QString::fromLatin1(value.typeName()));
    const QString text = value.toString();
    return QLatin1Char('"') + (text.size() > 40 ? text.left(40) + QStringLiteral("...") : text) + QLatin1Char('"');
}

} // namespace

CheckedSettings::CheckedSettings(const QSettings *settings)
    : m_settings(settings)
{
}

// Null settings make every key absent. The private reads ask this first, so they use m_settings
// only once it is known to be there.
bool CheckedSettings::contains(const QString &key) const
{
    return m_settings && m_settings->contains(key);
}

QString CheckedSettings::stringValue(const QString &key, const QString &defaultValue)
{
    return taking(key, readString(key, defaultValue)).toString();
}

QString CheckedSettings::readString(const QString &key, const QString &defaultValue)
{
    if (!contains(key))
        return defaultValue;
    const QVariant value = m_settings->value(key);
    // Lists and stored variants are no text the program wrote.
    if (value.userType() != QMetaType::QString) {
        reject(key, value, QStringLiteral("text"), defaultValue);
        return defaultValue;
    }
    return value.toString();
}

bool CheckedSettings::boolValue(const QString &key, bool defaultValue)
{
    return taking(key, readBool(key, defaultValue)).toBool();
}

bool CheckedSettings::readBool(const QString &key, bool defaultValue)
{
    if (!contains(key))
        return defaultValue;
    const QVariant value = m_settings->value(key);
    if (value.userType() == QMetaType::Bool)
        return value.toBool();
    if (value.userType() == QMetaType::QString) {
        // Spaces around the word and its case do not matter: " TRUE " is true, while "yes" or "2"
        // falls through to reject().
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0"))
            return false;
    }
    reject(key, value, QStringLiteral("true or false"), defaultValue);
    return defaultValue;
}

int CheckedSettings::intValue(const QString &key, int defaultValue, int minimum, int maximum)
{
    return taking(key, readInt(key, defaultValue, minimum, maximum)).toInt();
}

int CheckedSettings::readInt(const QString &key, int defaultValue, int minimum, int maximum)
{
    if (!contains(key))
        return defaultValue;
    const QVariant value = m_settings->value(key);
    bool ok = false;
    // Read in 64 bits so that the range check sees the number as written: 999999 against a maximum
    // of 65535 is refused here instead of being narrowed first. Text beyond 64 bits leaves ok
    // false.
    qlonglong number = 0;
    if (value.userType() == QMetaType::QString)
        number = value.toString().trimmed().toLongLong(&ok);
    else if (value.userType() == QMetaType::Int || value.userType() == QMetaType::UInt
             || value.userType() == QMetaType::LongLong || value.userType() == QMetaType::ULongLong)
        number = value.toLongLong(&ok);
    if (ok && number >= minimum && number <= maximum)
        return int(number);
    reject(key, value, QStringLiteral("a whole number from %1 to %2").arg(minimum).arg(maximum), defaultValue);
    return defaultValue;
}

double CheckedSettings::doubleValue(const QString &key, double defaultValue)
{
    return taking(key, readDouble(key, defaultValue)).toDouble();
}

double CheckedSettings::readDouble(const QString &key, double defaultValue)
{
    if (!contains(key))
        return defaultValue;
    const QVariant value = m_settings->value(key);
    bool ok = false;
    double number = 0;
    if (value.userType() == QMetaType::QString)
        number = value.toString().trimmed().toDouble(&ok);
    else if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Float
             || value.userType() == QMetaType::Int)
        number = value.toDouble(&ok);
    // The conversion accepts "inf" and "nan" as numbers, so ok alone is not enough.
    if (ok && std::isfinite(number))
        return number;
    reject(key, value, QStringLiteral("a number"), defaultValue);
    return defaultValue;
}

QVariant CheckedSettings::taking(const QString &key, const QVariant &value)
{
    // Defaults are recorded too, and a second read of a key replaces its first entry.
    m_taken.insert(key, value);
    return value;
}

bool CheckedSettings::keepsUserText(const QHash<QString, QVariant> &rejected, const QString &key,
                                    const QVariant &value)
{
    // With 5 used in place of a bad text, the value 5 gives true and 7 gives false. A key that was
    // not rejected gives false for any value.
    const auto it = rejected.constFind(key);
    return it != rejected.constEnd() && it.value() == value;
}

void CheckedSettings::reject(const QString &key, const QVariant &value, const QString &expected,
                             const QVariant &used)
{
    // A key rejected twice has one entry here but two lines in the problems.
    m_rejected.insert(key, used);
    QString usedText = used.toString();
    // Only text is quoted, and an empty default reads as "nothing" so that the message does not
    // show bare quotes.
    if (used.userType() == QMetaType::QString)
        usedText = usedText.isEmpty() ? QStringLiteral("nothing") : QLatin1Char('"') + usedText + QLatin1Char('"');
    m_problems << QStringLiteral("%1: %2 is not %3; %4 is used").arg(key, textOf(value), expected, usedText);
}

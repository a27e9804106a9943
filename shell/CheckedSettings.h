#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSettings;

// Typed reading of the user's settings files. A value whose text is not of the key's type or
// range is not turned into some other value (Qt reads "maybe" as true and port 999999 as
// 16959): the default is used for this run, the problem is reported, and the key is
// remembered, so that the writer leaves the user's text alone unless the user changes that
// setting. Keys are full paths ("save/saveInterval").
class CheckedSettings
{
public:
    // Without settings (a file that cannot be used) every read gives its default.
    explicit CheckedSettings(const QSettings *settings);

    bool contains(const QString &key) const;
    QString stringValue(const QString &key, const QString &defaultValue = QString());
    // "true" or "false" as Qt writes them, or 1 and 0, in any case.
    bool boolValue(const QString &key, bool defaultValue);
    int intValue(const QString &key, int defaultValue, int minimum, int maximum);
    // Finite numbers only.
    double doubleValue(const QString &key, double defaultValue);

    // One line per rejected value, in reading order.
    QStringList problems() const { return m_problems; }
    // The rejected keys, each with the value used instead.
    QHash<QString, QVariant> rejected() const { return m_rejected; }

    // Every key read, with the value used (the file's, or the default): a writer writes back only
    // what changed since, so a user's edit made meanwhile stays.
    QHash<QString, QVariant> taken() const { return m_taken; }

    // True when `value` is what was used instead of the user's text under `key`: writing it
    // would replace text the user never changed.
    static bool keepsUserText(const QHash<QString, QVariant> &rejected, const QString &key, const QVariant &value);

private:
    QString readString(const QString &key, const QString &defaultValue);
    bool readBool(const QString &key, bool defaultValue);
    int readInt(const QString &key, int defaultValue, int minimum, int maximum);
    double readDouble(const QString &key, double defaultValue);
    QVariant taking(const QString &key, const QVariant &value);
    void reject(const QString &key, const QVariant &value, const QString &expected, const QVariant &used);

    const QSettings *m_settings;
    QStringList m_problems;
    QHash<QString, QVariant> m_rejected;
    QHash<QString, QVariant> m_taken;
};

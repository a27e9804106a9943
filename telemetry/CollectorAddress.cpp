#include "telemetry/CollectorAddress.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>

namespace tlm {

bool CollectorAddress::isAcceptable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QString CollectorAddress::withoutUserInfo(const QString &text)
{
    // A text that is no address cannot be parsed into its parts ("user:secret@host", a
    // password holding "/" or "#"): cut to the last "@", keeping only a leading scheme.
    const int at = text.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return text;
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const QRegularExpressionMatch match = scheme.match(text);
    const int kept = match.hasMatch() && match.capturedEnd() <= at ? match.capturedEnd() : 0;
    return text.left(kept) + text.mid(at + 1);
}

QString CollectorAddress::withoutUserInfo(const QString &message, const QUrl &url)
{
    if (url.userInfo().isEmpty())
        return message;
    QString shown = message;
    for (const QUrl::ComponentFormattingOption format : {QUrl::PrettyDecoded, QUrl::FullyEncoded, QUrl::FullyDecoded})
        shown.replace(url.toString(format), url.toString(format | QUrl::RemoveUserInfo));
    // Should the password show in some other form, it goes all the same.
    for (const QUrl::ComponentFormattingOption format : {QUrl::PrettyDecoded, QUrl::FullyEncoded, QUrl::FullyDecoded}) {
        const QString password = url.password(format);
        if (!password.isEmpty())
            shown.replace(password, QStringLiteral("…"));
    }
    return shown;
}

QUrl CollectorAddress::fromSettings(const QSettings &settings, const QString &key, const QUrl &fallback,
                                    const char *owner, const char *what)
{
    if (!settings.contains(key))
        return fallback;
    // An unquoted comma makes a list of the text.
    const QVariant value = settings.value(key);
    const QString text = value.userType() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                    : value.toString();
    const QUrl url(text, QUrl::StrictMode);
    if (isAcceptable(url))
        return url;
    // Reports hold what the user did: they go to no other kind of address.
    qWarning("%s: the %s \"%s\" in %s is not an http or https address; %s is used", owner, what,
             qPrintable(withoutUserInfo(text)), qPrintable(QDir::toNativeSeparators(settings.fileName())),
             qPrintable(fallback.toString(QUrl::RemoveUserInfo)));
    return fallback;
}

} // namespace tlm

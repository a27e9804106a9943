/*
 * Turns a numeric session state into display text, colour and login switch, and a server time into
 * rich text.
 */
#include "app/SessionStatusPresentation.h"

#include <QCoreApplication>

// Colours are shared: 1, 4 and 5 give colour 1, while 0 and 6 give 0 and log out. A state without
// a case, such as 2, gives empty text and its own number as colour.
SessionStatusPresentation::Display SessionStatusPresentation::forState(int state)
{
    switch (state) {
    case 0:
        return {QStringLiteral("Disconnected"), 0, LoginActions::LoggedOut};
    case 1:
        return {QStringLiteral("Connecting"), 1, LoginActions::Unchanged};
    case 3:
        return {QStringLiteral("Connected"), 3, LoginActions::LoggedIn};
    case 4:
        return {QStringLiteral("Reconnecting"), 1, LoginActions::Unchanged};
    case 5:
        return {QStringLiteral("Disconnecting"), 1, LoginActions::Unchanged};
    case 6:
        return {QStringLiteral("Session lost"), 0, LoginActions::LoggedOut};
    case 7:
        return {QStringLiteral("Price session reconnecting"), 7, LoginActions::Unchanged};
    default:
        return {QString(), state, LoginActions::Unchanged};
    }
}

// At UTC+2, 14:05 UTC gives 16:05 as the local part.
QString SessionStatusPresentation::serverTimeText(const QDateTime &serverTime, const QLocale &locale)
{
    return QCoreApplication::translate("VantorelMainWindow", "Server Time: <u><big>%1</big></u> Local, <u>%2</u> UTC")
        .arg(locale.toString(serverTime.toLocalTime().time(), QLocale::LongFormat),
             locale.toString(serverTime.toUTC().time(), QLocale::ShortFormat));
}

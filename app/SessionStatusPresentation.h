#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// What the status bar makes of a session state and of the server time, kept apart from the
// widgets so that it can be checked without a window.
class SessionStatusPresentation
{
public:
    // Which way the Login, Logout and Change Password actions go for a state.
    enum class LoginActions { Unchanged, LoggedOut, LoggedIn };

    struct Display {
        QString text;
        int colourState = 0; // the status bar's "connectionStatus" value
        LoginActions loginActions = LoginActions::Unchanged;
    };

    // The colour state that paints the bar red while an alert message is shown.
    static constexpr int alertColourState = -1;

    // The text (untranslated), colour state and action switch for a session state value.
    static Display forState(int state);

    // "Server Time: ..." with the time of day in local time (long format) and in UTC (short
    // format) of the given locale.
    static QString serverTimeText(const QDateTime &serverTime, const QLocale &locale = QLocale());
};

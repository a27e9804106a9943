/*
 * Translates the SDK's numeric session status into the application's smaller set of states, and
 * those states into log text. Several SDK values share a state: 3 and 8 both become Connected,
 * which sessionStateText() then writes as "Connected".
 */
#include "marketdata/SessionState.h"

namespace hvdata::session {

SessionState sessionStateFromSdkStatus(int sdkStatus)
{
    switch (sdkStatus) {
    case 1:
    case 2:
        return Connecting;
    case 3:
    case 8:
        return Connected;
    case 4:
    case 9:
        return Reconnecting;
    case 5:
        return Disconnecting;
    case 6:
        return SessionLost;
    case 7:
        return PriceSessionReconnecting;
    default:
        return Disconnected;
    }
}

const char *sessionStateText(SessionState state)
{
    switch (state) {
    case Connecting:
        return "Connecting";
    case Connected:
        return "Connected";
    case Reconnecting:
        return "Reconnecting";
    case Disconnecting:
        return "Disconnecting";
    case SessionLost:
        return "Session lost";
    case PriceSessionReconnecting:
        return "Price session reconnecting";
    // Leaves the switch for the final return, which also gives a text for a value outside the
    // enum. With no default label, compilers can warn when a new state is not handled.
    case Disconnected:
        break;
    }
    return "Disconnected";
}

} // namespace hvdata::session

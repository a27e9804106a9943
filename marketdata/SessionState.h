#pragma once

#include <QMetaType>

namespace hvdata::session {

// The application-level session state. Value 2 is not used.
enum SessionState {
    Disconnected = 0,
    Connecting = 1,
    Connected = 3,
    Reconnecting = 4,
    Disconnecting = 5,
    SessionLost = 6,
    PriceSessionReconnecting = 7
};

// Maps an SDK session status: 1, 2 -> Connecting; 3, 8 -> Connected; 4, 9 -> Reconnecting;
// 5, 6, 7 as they are; 0 and every other value -> Disconnected.
SessionState sessionStateFromSdkStatus(int sdkStatus);

// The log text of a state ("Session lost" ...).
const char *sessionStateText(SessionState state);

} // namespace hvdata::session

Q_DECLARE_METATYPE(hvdata::session::SessionState)

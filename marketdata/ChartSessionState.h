#pragma once

#include <QMetaType>

namespace hvdata {
namespace session {

// Readiness of a data feed for charts; for the broker "connected" means logged in with its
// tables loaded. 2 is not used.
enum ChartSessionState : int {
    ChartDisconnected = 0,
    ChartConnecting = 1,
    ChartConnected = 3,
    ChartReconnecting = 4,
    ChartDisconnecting = 5,
    ChartSessionLost = 6
};

} // namespace session
} // namespace hvdata

Q_DECLARE_METATYPE(hvdata::session::ChartSessionState)

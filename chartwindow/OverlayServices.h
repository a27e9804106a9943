#pragma once

class ChartSession;
class ClosedTradeTableProxyModel;
class DailyBarSource;
class PriceAlertModel;

namespace hvdata {
class IPriceHistoryMediator;
namespace trading {
class OrdersMediator;
class PositionsMediator;
} // namespace trading
} // namespace hvdata

// What the chart overlays and the alert panes need of the program. The application fills
// one set; every member may be null, and what needs it then draws or offers nothing.
struct OverlayServices
{
    // Open positions and pending orders, and the edits a dropped line asks for.
    hvdata::trading::OrdersMediator *orders = nullptr;
    hvdata::trading::PositionsMediator *positions = nullptr;
    // The broker's closed-trade table, kept for the session's life.
    ClosedTradeTableProxyModel *closedTrades = nullptr;
    // Whether the broker tables are loaded, and the instruments (alert dialog).
    ChartSession *session = nullptr;
    // The daily bars behind the pivots.
    DailyBarSource *dailyBars = nullptr;
    // The program's price alerts.
    PriceAlertModel *alerts = nullptr;
    // Instrument precision for the alert dialog.
    hvdata::IPriceHistoryMediator *mediator = nullptr;
};

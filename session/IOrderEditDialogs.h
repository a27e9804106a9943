#pragma once

#include <QString>

class QObject;

namespace hvdata::trading {

// The order-entry side of a drag on a chart: opens the edit dialog of the dragged line with
// the dropped price and accepts it at once, exactly as its OK button would. The mediators
// call it; the order-entry dialogs implement it (they need widgets, which this layer has not).
class IOrderEditDialogs
{
public:
    enum Target {
        EntryOrder,      // the rate of an entry order
        EntryOrderLimit, // the limit of an entry order
        EntryOrderStop,  // the stop of an entry order
        PositionLimit,   // the limit of an open position
        PositionStop     // the stop of an open position
    };

    virtual ~IOrderEditDialogs() = default;

    // `id` is the order id (entry-order targets) or the trade id (position targets); a price
    // of -1.0 keeps the value the dialog reads from the order or position. `parent` is the
    // widget the drag came from, or null.
    virtual void editAndAccept(Target target, const QString &id, const QString &accountId, double price,
                               QObject *parent) = 0;
};

} // namespace hvdata::trading

#pragma once

#include <QMetaType>

namespace hvdata {
namespace marketdata {

// Why a chart's bars changed.
enum PriceUpdateReason : int {
    LastBarUpdated = 0, // a live price updated the newest bar
    BarsAdded = 1       // bars were added: a history page, or a new bar opened by a live price
};

} // namespace marketdata
} // namespace hvdata

Q_DECLARE_METATYPE(hvdata::marketdata::PriceUpdateReason)

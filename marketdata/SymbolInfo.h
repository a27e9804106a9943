#pragma once

#include <QMetaType>
#include <QString>

namespace hvdata {
namespace marketdata {

// One instrument of a feed.
struct SymbolInfo
{
    QString symbol;
    QString name;            // display name; the broker feed gives the symbol again
    double pointSize = 0.0;  // the instrument's point (pip) size
    double tickSize = 0.0;   // smallest price step: 10^-digits
};

} // namespace marketdata
} // namespace hvdata

Q_DECLARE_METATYPE(hvdata::marketdata::SymbolInfo)

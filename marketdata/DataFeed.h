#pragma once

#include <QString>

namespace fx {

// The name of a data source; the broker's feed is "FXCM".
using DataFeed = QString;

// The broker's own feed, also the mediator's default.
inline DataFeed brokerDataFeed()
{
    return QStringLiteral("FXCM");
}

} // namespace fx

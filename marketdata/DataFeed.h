#pragma once

#include <QString>

namespace fx {

// The name of a data source; the broker's feed is "Haverlund".
using DataFeed = QString;

// The broker's own feed, also the mediator's default.
inline DataFeed brokerDataFeed()
{
    return QStringLiteral("Haverlund");
}

} // namespace fx

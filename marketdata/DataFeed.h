#pragma once

#include <QString>

namespace fx {

// The name of a data source; the broker's feed is "FXCM".
using DataFeed = QString;

} // namespace fx

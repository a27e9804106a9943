#pragma once

// Conversion of OLE dates between time zones. Thread-safe and cheap (plain arithmetic with
// the US daylight-saving rules), meant for per-row use in hot loops.

#include "platform/brokerconnect/BCPtr.h"
#include "platform/brokerconnect/BCDateUtils.h"

class IBCTimeConverter : public IAddRef
{
public:
    enum TimeZone
    {
        UTC = 0,
        Local = 1, // the computer's own zone
        EST = 2,   // New York time (Eastern time with US daylight saving)
        Server = 3 // the broker's server time (UTC here)
    };

    // An unknown zone, NaN or an infinite date gives the date unchanged.
    virtual DATE convert(DATE date, TimeZone from, TimeZone to) = 0;
};

// The process's converter without a session (the session's getTimeConverter gives the
// same object). Carries a reference for the caller.
IBCTimeConverter *createBCTimeConverter();

#pragma once

// The SDK's time converter (IBCTimeConverter): UTC and New York time by plain arithmetic
// with the US daylight-saving rules, the computer's own zone through Qt.

#include "platform/brokerconnect/IBCTimeConverter.h"

#include <cstdint>

namespace brokerconnect {

class TimeConverter : public TThreadSafeAddRefImpl<IBCTimeConverter>
{
public:
    DATE convert(DATE date, TimeZone from, TimeZone to) override;

    // New York time of a UTC instant and back, both as ms since the OLE epoch.
    static std::int64_t utcToNewYork(std::int64_t utcMs);
    static std::int64_t newYorkToUtc(std::int64_t localMs);
    // Whether US daylight saving is in force at the UTC instant.
    static bool isUsDaylightSaving(std::int64_t utcMs);
};

} // namespace brokerconnect

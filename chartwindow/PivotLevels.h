#pragma once

#include "marketdata/TACandle.h"

#include <array>

// The daily pivot levels of one bar, in drawing order: the pivot P, the supports S1-S3, the
// resistances R1-R3 and the six mid-levels between S3 and R3 (M1-M6).
struct PivotLevels
{
    enum Level { P, S1, S2, S3, R1, R2, R3, M1, M2, M3, M4, M5, M6, Count };

    std::array<double, Count> values{};

    // From the high, low and close: P = (H + L + C) / 3, R1 = 2P - L, S1 = 2P - H, R2 = P + D,
    // S2 = P - D, R3 = H + 2D, S3 = L - 2D with D = H - L; each M halfway between neighbours.
    static PivotLevels fromBar(double high, double low, double close);
    // A bar that can carry pivots: a real bar (time and high above 0) whose open and close lie
    // within its range.
    static bool usable(const TACandle &bar);
};

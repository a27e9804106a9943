#pragma once

#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>

// Walks the pixel columns that samples [from, to] fall in, on a linear, non-inverted x map where
// sample i sits at x = i + offset: visit(column, a, b) gets the samples [a, b) of each column.
// Returns false (and visits nothing) for maps it cannot walk this way.
template <typename Visit>
bool forEachPixelColumn(const QwtScaleMap &map, int offset, int from, int to, Visit visit)
{
    const double p1 = map.p1(), s1 = map.s1();
    const double f = map.pDist() / map.sDist();
    if (map.transformation() || !(f > 0) || !std::isfinite(f))
        return false;
    auto column = [&](int i) { return int(std::floor(p1 + (double(i + offset) - s1) * f)); };
    int a = from;
    while (a <= to) {
        const int c = column(a);
        const double estimate = s1 + (double(c) + 1.0 - p1) / f - offset;
        int b = int(std::min(double(to) + 1.0, std::max(double(a) + 1.0, std::ceil(estimate))));
        while (b > a + 1 && column(b - 1) > c)
            --b;
        while (b <= to && column(b) <= c)
            ++b;
        visit(c, a, b);
        a = b;
    }
    return true;
}

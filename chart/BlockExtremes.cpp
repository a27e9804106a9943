/*
 * Summarises columns of values in blocks of 64, so that extremes and gaps over a long span can be
 * found without reading every value. build() stores the lowest, the highest and a gap flag for
 * each block; range() and hasGap() read raw values at the ragged ends of a span and the summaries
 * in between. The arrays themselves are not kept, so a query must be given the ones last built
 * from, and changed values need a new build().
 */
#include "chart/BlockExtremes.h"

#include <algorithm>
#include <cmath>
#include <limits>

void BlockExtremes::clear()
{
    // The vectors keep their old contents, but a size of 0 clamps every later query to an empty
    // span.
    m_built = false;
    m_n = 0;
}

void BlockExtremes::build(const double *lows, const double *highs, int n)
{
    const double *cols[2] = {lows, highs};
    build(cols, 2, lows, highs, n);
}

void BlockExtremes::build(const double *const *columns, int columnCount, const double *lows, const double *highs, int n)
{
    m_n = n;
    // Rounded up, so a short last block counts too: 130 values make 3 blocks, the last holding 2.
    const int blocks = (n + Block - 1) / Block;
    m_low.assign(size_t(blocks), std::numeric_limits<double>::quiet_NaN());
    m_high.assign(size_t(blocks), std::numeric_limits<double>::quiet_NaN());
    m_gap.assign(size_t(blocks), 0);
    for (int b = 0; b < blocks; ++b) {
        const int s = b * Block, e = std::min(s + Block, n);
        double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
        bool any = false;
        for (int i = s; i < e; ++i) {
            const double l = lows[i], h = highs[i];
            // Only NaN differs from itself, so this skips missing values.
            if (l == l) {
                lo = l < lo ? l : lo;
                any = true;
            }
            if (h == h) {
                hi = h > hi ? h : hi;
                any = true;
            }
        }
        unsigned char gap = 0;
        for (int c = 0; c < columnCount && !gap; ++c)
            for (int i = s; i < e; ++i)
                if (std::isnan(columns[c][i])) {
                    gap = 1;
                    break;
                }
        if (any) {
            // A side still at its starting infinity becomes NaN, which range() skips.
            m_low[size_t(b)] = lo == std::numeric_limits<double>::infinity() ? std::numeric_limits<double>::quiet_NaN() : lo;
            m_high[size_t(b)] = hi == -std::numeric_limits<double>::infinity() ? std::numeric_limits<double>::quiet_NaN() : hi;
        }
        m_gap[size_t(b)] = gap;
    }
    m_built = true;
}

void BlockExtremes::range(const double *lows, const double *highs, int from, int to, double &low, bool &hasLow,
                          double &high, bool &hasHigh) const
{
    from = std::max(from, 0);
    to = std::min(to, m_n);
    bool anyLow = false, anyHigh = false;
    // An end that is not found is returned as 0, so callers must check its flag before using it.
    double lo = 0, hi = 0;
    auto takeLow = [&](double v) {
        if (v == v && (!anyLow || v < lo)) {
            lo = v;
            anyLow = true;
        }
    };
    auto takeHigh = [&](double v) {
        if (v == v && (!anyHigh || v > hi)) {
            hi = v;
            anyHigh = true;
        }
    };
    int i = from;
    // Head up to the first block boundary, whole blocks, then the tail.
    const int headEnd = std::min(to, ((from + Block - 1) >> Shift) << Shift);
    // From 70 to 300, the head reads 70 to 127, blocks 2 and 3 cover 128 to 255, and the tail
    // reads 256 to 299.
    for (; i < headEnd; ++i) {
        takeLow(lows[i]);
        takeHigh(highs[i]);
    }
    for (; i + Block <= to; i += Block) {
        takeLow(m_low[size_t(i >> Shift)]);
        takeHigh(m_high[size_t(i >> Shift)]);
    }
    for (; i < to; ++i) {
        takeLow(lows[i]);
        takeHigh(highs[i]);
    }
    low = lo;
    high = hi;
    hasLow = anyLow;
    hasHigh = anyHigh;
}

// The columns must be those given to build(), since the stored flags cover them. Partly covered
// blocks are read raw, because their flag may come from a NaN outside the span.
bool BlockExtremes::hasGap(int from, int to, const double *const *columns, int columnCount) const
{
    from = std::max(from, 0);
    to = std::min(to, m_n);
    int i = from;
    auto rawGap = [&](int k) {
        for (int c = 0; c < columnCount; ++c)
            if (std::isnan(columns[c][k]))
                return true;
        return false;
    };
    const int headEnd = std::min(to, ((from + Block - 1) >> Shift) << Shift);
    for (; i < headEnd; ++i)
        if (rawGap(i))
            return true;
    for (; i + Block <= to; i += Block)
        if (m_gap[size_t(i >> Shift)])
            return true;
    for (; i < to; ++i)
        if (rawGap(i))
            return true;
    return false;
}

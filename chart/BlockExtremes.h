#pragma once

#include <vector>

// Lowest and highest value of every block of 64 consecutive values (NaN skipped), so that the
// extremes of a long span cost a few block look-ups instead of a scan of every value.
class BlockExtremes
{
public:
    static constexpr int Shift = 6;
    static constexpr int Block = 1 << Shift;

    bool isBuilt() const { return m_built; }
    void clear();
    // lows and highs may be the same array (a line); a NaN in either leaves a gap.
    void build(const double *lows, const double *highs, int n);
    void build(const double *const *columns, int columnCount, const double *lows, const double *highs, int n);
    // Extremes over [from, to), NaN skipped; each flag tells whether that end was found.
    void range(const double *lows, const double *highs, int from, int to, double &low, bool &hasLow, double &high,
               bool &hasHigh) const;
    // Whether any value in [from, to) leaves a gap.
    bool hasGap(int from, int to, const double *const *columns, int columnCount) const;
    int size() const { return m_n; }

private:
    std::vector<double> m_low;
    std::vector<double> m_high;
    std::vector<unsigned char> m_gap;
    int m_n = 0;
    bool m_built = false;
};

#pragma once

#include "chart/LineData.h"

// A line worked out value by value from two others, their difference or their mean, so that it
// needs no storage of its own. Value i is a[i] - b[i], or (a[i] + b[i]) * 0.5: the same bits a
// stored line of those values would hold. Drawn through sample(), not a stored array.
class CombinedLineData : public LineData
{
public:
    enum Combination { Difference, Mean };

    CombinedLineData(const QVector<double> &a, const QVector<double> &b, Combination how, int xOffset);

    size_t size() const override;
    QPointF sample(size_t i) const override;
    QRectF boundingRect() const override;
    QVariantMap valuesAt(int index) const override;
    double value(int index) const override;
    double maxValue(int from, int to) const override;
    double minValue(int from, int to) const override;
    std::pair<double, double> valueRange(int from, int to) const override;
    const double *storedValues() const override { return nullptr; }

    // Lets go of both lines (the first is handed out), so their owner can change them in place.
    QVector<double> takeValues() override;
    void setLines(const QVector<double> &a, const QVector<double> &b);
    // The combined values, worked out afresh.
    QVector<double> combined() const;

private:
    int combinedCount() const { return std::min(yValues.size(), m_other.size()); }
    double at(int j) const
    {
        return m_how == Difference ? yValues[j] - m_other[j] : (yValues[j] + m_other[j]) * 0.5;
    }
    // Lowest and highest value over value indexes [from, to), NaN skipped.
    void scan(int from, int to, double &lo, bool &hasLo, double &hi, bool &hasHi) const;

    QVector<double> m_other;
    Combination m_how;
};

/*
 * Overrides the lookups of LineData for values stored in the opposite order to the bars.
 */
#pragma once

#include "chart/LineData.h"

// Values newest first: the first value is drawn at the highest bar index.
class ReverseLineData : public LineData
{
public:
    ReverseLineData(const QVector<double> &values, int xOffset, int limit);

    size_t size() const override;
    QPointF sample(size_t i) const override;
    QRectF boundingRect() const override;
    double timestamp(int i) const override;
    QVariantMap valuesAt(int index) const override;
    double value(int index) const override;
    double maxValue(int from, int to) const override;
    double minValue(int from, int to) const override;
    std::pair<double, double> valueRange(int from, int to) const override;
    // Gives out no array, since its order runs against the bars and a bar index would read the
    // wrong value.
    const double *storedValues() const override { return nullptr; }

private:
    // The result is not checked and may lie outside the values.
    int valueIndex(int bar) const;
};

#pragma once

#include "chart/AbstractLineData.h"

// Values in bar order: sample i is drawn at bar i + xOffset with value yValues[i + firstIndex];
// only the first `limit` values are in use (-1: all).
class LineData : public AbstractLineData
{
public:
    LineData();
    LineData(const QVector<double> &values, int xOffset, int limit);

    size_t size() const override;
    QPointF sample(size_t i) const override;

    double timestamp(int i) const override;
    void setSamples(QSharedPointer<TACandles> samples) override;
    QVariantMap valuesAt(int index) const override;
    double value(int index) const override;
    double maxValue(int from, int to) const override;
    double minValue(int from, int to) const override;
    std::pair<double, double> valueRange(int from, int to) const override;
    int indexShift() const override;
    virtual void setValues(const QVector<double> &values);

    void setXOffset(int offset);
    void setFirstIndex(int index);
    int xOffset() const { return m_xOffset; }
    int firstIndex() const { return m_firstIndex; }
    int limit() const { return m_limit; }

    // Number of values in use: the limit bounded by the values actually held.
    int usedCount() const;
    // Hands the values out and leaves the series empty, so that the caller can change them in
    // place without a copy and give them back with setValues.
    virtual QVector<double> takeValues();
    // The values as drawn in bar order, for readers that go through them directly; null where
    // the drawn values are not stored that way.
    virtual const double *storedValues() const { return yValues.constData(); }

private:
    int m_xOffset = 0;
    int m_firstIndex = 0;
    int m_limit = -1;
};

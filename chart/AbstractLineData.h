#pragma once

#include "chart/BlockExtremes.h"

#include <QPointF>
#include <QRectF>
#include <QSharedPointer>
#include <QVariantMap>
#include <QVector>
#include <qwt_series_data.h>

#include <utility>

class TACandles;

// A line over the bar index: sample x is a bar index, NaN means no value. Answers the panes'
// questions by bar index (value, values map, extremes of a span of bars).
class AbstractLineData : public QwtSeriesData<QPointF>
{
public:
    AbstractLineData() = default;
    explicit AbstractLineData(const QVector<double> &values);
    ~AbstractLineData() override;

    QRectF boundingRect() const override;
    void setRectOfInterest(const QRectF &rect) override;

    virtual double timestamp(int i) const;
    virtual void setSamples(QSharedPointer<TACandles> samples) = 0;
    virtual QVariantMap valuesAt(int index) const;
    virtual double value(int index) const;
    virtual double maxValue(int from, int to) const;
    virtual double minValue(int from, int to) const;
    virtual std::pair<double, double> valueRange(int from, int to) const;
    virtual int indexShift() const;

    const QVector<double> &values() const { return yValues; }
    // Block extremes of the values, built on first use after a change of the values.
    const BlockExtremes &blocks() const;
    // Whether a span is long enough for the block extremes to pay off (building them scans all
    // values once; afterwards any long span is cheap).
    bool useBlocks(int from, int to) const;

protected:
    void resetCache() const { d_boundingRect = QRectF(0, 0, -1, -1); }
    // The values changed: drop the cached rectangle and the block extremes.
    void valuesChanged() const { resetCache(); m_blocks.clear(); }
    // Extremes over value indexes [from, to), clamped to the values.
    double maxOverValues(int from, int to) const;
    double minOverValues(int from, int to) const;
    std::pair<double, double> rangeOverValues(int from, int to) const;
    void boundingRectOverValues(int from, int to) const;

    QVector<double> yValues;
    QVector<double> timestamps;
    int roiFrom = 0;
    int roiTo = 0;

private:
    mutable BlockExtremes m_blocks;
};

#pragma once

#include "chart/BlockExtremes.h"

#include <QRectF>
#include <QSharedPointer>
#include <QVariantMap>
#include <QVector>
#include <qwt_samples.h>
#include <qwt_series_data.h>

#include <utility>

class TACandles;

// Bars over the bar index: sample x is the bar index. A bar with a NaN price reads as an
// all-zero sample (the curve does not draw it).
class AbstractBarData : public QwtSeriesData<QwtOHLCSample>
{
public:
    AbstractBarData();
    ~AbstractBarData() override;

    size_t size() const override;
    QwtOHLCSample sample(size_t i) const override;
    QRectF boundingRect() const override;
    void setRectOfInterest(const QRectF &rect) override;

    // Time of a bar; 0 outside the bars.
    virtual double timeAt(int index) const;
    virtual void setSamples(QSharedPointer<TACandles> samples) = 0;
    virtual QVariantMap valuesAt(int index) const;
    virtual double maxHigh(int from, int to) const;
    virtual double minLow(int from, int to) const;
    virtual std::pair<double, double> priceRange(int from, int to) const;

    // Raw columns, for drawing without a virtual call per bar.
    const QVector<double> &opens() const { return open; }
    const QVector<double> &highs() const { return high; }
    const QVector<double> &lows() const { return low; }
    const QVector<double> &closes() const { return close; }
    const QVector<double> &volumes() const { return volume; }
    // Block extremes of lows and highs (a block with a NaN price marks a gap).
    const BlockExtremes &blocks() const;
    bool useBlocks(int from, int to) const;

protected:
    void resetCache() const { d_boundingRect = QRectF(0, 0, -1, -1); }
    void barsChanged() const { resetCache(); m_blocks.clear(); }

    QVector<double> open, high, low, close;
    QVector<double> time;
    QVector<double> volume;
    int roiFrom = 0;
    int roiTo = 0;
    bool skipInvalid = true;

private:
    mutable BlockExtremes m_blocks;
};

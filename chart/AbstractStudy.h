#pragma once

#include "chart/ColorScheme.h"

#include <QSharedPointer>
#include <QVariantMap>

#include <utility>

class QwtPlotItem;
class TACandles;

// The price series of one chart type: owns its plot item and the series behind it.
class AbstractStudy
{
public:
    AbstractStudy() = default;
    virtual ~AbstractStudy();

    virtual std::pair<double, double> yRange(int from, int to) const = 0;
    virtual double timeAt(int index) const = 0;
    virtual int size() const = 0;
    virtual bool isBarStudy() const = 0;
    virtual QVariantMap valuesAt(int index) const = 0;
    virtual void setSamples(QSharedPointer<TACandles> samples) = 0;
    virtual QwtPlotItem *plotItem() const = 0;
    virtual void setColorScheme(const ColorScheme &scheme);
    virtual void setStyle(int style);
    virtual int lastIndex() const;

    ColorScheme colorScheme() const { return m_colorScheme; }

private:
    ColorScheme m_colorScheme;

    AbstractStudy(const AbstractStudy &) = delete;
    AbstractStudy &operator=(const AbstractStudy &) = delete;
};

// A study drawing open, high, low and close.
class AbstractBarStudy : public AbstractStudy
{
public:
    bool isBarStudy() const override { return true; }
    virtual bool ohlcAt(int index, double &open, double &high, double &low, double &close) const = 0;
};

// A study drawing one value per bar.
class AbstractTickStudy : public AbstractStudy
{
public:
    bool isBarStudy() const override { return false; }
    virtual double valueAt(int index) const = 0;
};

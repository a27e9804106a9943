#include "chart/AbstractLineData.h"

#include "chart/NaNExtremes.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

AbstractLineData::AbstractLineData(const QVector<double> &values)
    : yValues(values)
{
    resetCache();
}

AbstractLineData::~AbstractLineData() = default;

void AbstractLineData::setRectOfInterest(const QRectF &rect)
{
    const int from = qRound(rect.left());
    const int to = qRound(rect.right());
    if (from == roiFrom && to == roiTo)
        return;
    roiFrom = from;
    roiTo = to;
    resetCache();
}

double AbstractLineData::timestamp(int i) const
{
    return (i >= 0 && i < timestamps.size()) ? timestamps[i] : 0.0;
}

QVariantMap AbstractLineData::valuesAt(int j) const
{
    QVariantMap map;
    if (j < 0 || j >= yValues.size())
        return map;
    map.insert(QStringLiteral("value"), yValues[j]);
    if (j > 0 && j < timestamps.size())
        map.insert(QStringLiteral("timestamp"), QDateTime::fromMSecsSinceEpoch(qint64(timestamp(j))));
    return map;
}

double AbstractLineData::value(int j) const
{
    return (j >= 0 && j < yValues.size()) ? yValues[j] : std::numeric_limits<double>::quiet_NaN();
}

double AbstractLineData::maxOverValues(int from, int to) const
{
    if (size() == 0)
        return 0;
    from = std::max(from, 0);
    to = std::min(to, yValues.size());
    if (from > to)
        return 0;
    const double *b = yValues.constData();
    const double *p = maxElementSkippingNaN(b + from, b + to);
    return p == b + to ? 0 : *p;
}

double AbstractLineData::minOverValues(int from, int to) const
{
    if (size() == 0)
        return 0;
    from = std::max(from, 0);
    to = std::min(to, yValues.size());
    if (from > to)
        return 0;
    const double *b = yValues.constData();
    const double *p = minElementSkippingNaN(b + from, b + to);
    return p == b + to ? 0 : *p;
}

std::pair<double, double> AbstractLineData::rangeOverValues(int from, int to) const
{
    if (size() == 0)
        return {0, 0};
    from = std::max(from, 0);
    to = std::min(to, yValues.size());
    if (from >= to)
        return {0, 0};
    const double *b = yValues.constData();
    const auto mm = minMaxElementSkippingNaN(b + from, b + to);
    return {mm.first == b + to ? 0 : *mm.first, mm.second == b + to ? 0 : *mm.second};
}

double AbstractLineData::maxValue(int from, int to) const
{
    return maxOverValues(from, to);
}

double AbstractLineData::minValue(int from, int to) const
{
    return minOverValues(from, to);
}

std::pair<double, double> AbstractLineData::valueRange(int from, int to) const
{
    return rangeOverValues(from, to);
}

int AbstractLineData::indexShift() const
{
    return 0;
}

void AbstractLineData::boundingRectOverValues(int from, int to) const
{
    from = std::max(from, 0);
    to = std::min(to, std::min(int(size()), yValues.size()));
    if (from >= to)
        return;
    d_boundingRect.setRight(from);
    d_boundingRect.setLeft(to);
    const double *b = yValues.constData();
    const auto mm = minMaxElementSkippingNaN(b + from, b + to);
    if (mm.first != b + to) {
        d_boundingRect.setBottom(*mm.second);
        d_boundingRect.setTop(*mm.first);
    }
}

QRectF AbstractLineData::boundingRect() const
{
    if (d_boundingRect.width() < 0 && size() != 0)
        boundingRectOverValues(roiFrom - indexShift(), roiTo - indexShift());
    return d_boundingRect;
}

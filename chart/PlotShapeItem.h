/*
 * Declares a Qwt shape item that stores, beside its path, the times and bar indexes of its left
 * and right edges and the time axis it was built with.
 */
#pragma once

#include <QPainterPath>
#include <qwt_plot_shapeitem.h>

class TimeScaleDraw;

// A filled path anchored by the bar times of its left and right edges.
class PlotShapeItem : public QwtPlotShapeItem
{
public:
    PlotShapeItem(TimeScaleDraw *timeAxis, const QPainterPath &path, double leftTime, double rightTime);
    ~PlotShapeItem() override;

    int pointCount() const;
    void setPointLimit(int limit) { m_pointLimit = limit; }
    int pointLimit() const { return m_pointLimit; }
    void setShapeWithTimes(const QPainterPath &path);
    void reindex();

    double leftTime() const { return m_leftTime; }
    double rightTime() const { return m_rightTime; }
    int leftIndex() const { return m_leftIndex; }
    int rightIndex() const { return m_rightIndex; }
    QPainterPath basePath() const { return m_basePath; }
    TimeScaleDraw *timeAxis() const { return m_timeAxis; }

private:
    TimeScaleDraw *m_timeAxis;
    double m_leftTime;
    double m_rightTime;
    // Both indexes start at 0, which is also a real bar's index, so 0 alone does not show that
    // reindex() has run.
    int m_leftIndex = 0;
    int m_rightIndex = 0;
    // Starts at -1, and setPointLimit() stores its number unchecked, so code that reads the limit
    // must cope with negative values.
    int m_pointLimit = -1;
    QPainterPath m_basePath;
};

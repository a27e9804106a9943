#pragma once

#include <QObject>
#include <QPoint>

class QMouseEvent;
class QwtPlot;

// Dragging on an axis widget stretches or compresses that axis about its anchor: the centre
// (both ends move), the left or top (the lower end moves) or the right or bottom.
class PlotAxisScaler : public QObject
{
    Q_OBJECT
public:
    explicit PlotAxisScaler(QwtPlot *plot);
    ~PlotAxisScaler() override;

    QwtPlot *plot() const;
    void setAxisEnabled(int axis, bool on);
    bool isAxisEnabled(int axis) const;
    void setAxisAnchor(int axis, int alignment);
    int axisAnchor(int axis) const;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void axisScaled(int axis);

protected:
    virtual void axisMousePressEvent(QMouseEvent *event);
    virtual void axisMouseReleaseEvent(QMouseEvent *event);
    virtual void axisMouseMoveEvent(QMouseEvent *event);

private:
    // Whether a range is one the axis can show: finite, not inverted, not collapsed.
    bool acceptable(int axis, double lower, double upper) const;

    bool m_enabled[4] = {false, false, false, false};
    int m_anchor[4];
    bool m_dragging = false;
    bool m_mouseTracking = false;
    QPoint m_lastPosition;
    int m_axis = 0;
};

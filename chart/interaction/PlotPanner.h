#pragma once

#include <QPointF>
#include <qwt_plot_panner.h>

class QWheelEvent;

// The hand tool: dragging moves the visible ranges; the wheel scrolls the time axis. On the price
// pane the time range never leaves the bars entirely.
class PlotPanner : public QwtPlotPanner
{
    Q_OBJECT
public:
    explicit PlotPanner(QWidget *canvas);
    ~PlotPanner() override;

    // Scrolls an axis by the negated wheel delta in pixels, whether or not the panner is on.
    void wheelScroll(int axis, QWheelEvent *event);
    void scrollAxis(int axis, int delta);
    // The time-range limit of the price pane; other axes and panes are left alone.
    void limitRange(int axis, double &lower, double &upper) const;
    bool isDragging() const { return m_dragging; }

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void slotMoveCanvas(int dx, int dy);

signals:
    void activated(bool on);

private:
    bool matchesButton(const QMouseEvent *event) const;
    void setScales(const QVector<QPair<int, QPair<double, double>>> &scales);

    QPointF m_lastPosition;
    bool m_dragging = false;
};

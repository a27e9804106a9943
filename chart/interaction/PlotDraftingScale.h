#pragma once

#include <QObject>
#include <QPen>
#include <QPointer>

class QEvent;
class QMouseEvent;
class QPainter;
class QwtPlot;
class QwtPlotMarker;
class PlotDraftingScaleOverlay;

// While the mouse is over an enabled axis widget, announces the axis position under it and,
// when visible, draws a line across the canvas there (horizontal for a value axis, vertical for
// the time axis).
class PlotDraftingScale : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible NOTIFY visibleChanged)
public:
    explicit PlotDraftingScale(QwtPlot *plot);
    ~PlotDraftingScale() override;

    QwtPlot *plot() const;
    void setAxisEnabled(int axis, bool on);
    bool isAxisEnabled(int axis) const;
    void setLinePen(const QPen &pen);
    QPen linePen() const;
    bool isVisible() const { return m_visible; }
    bool isLineShown() const { return !m_overlay.isNull(); }
    void drawLine(QPainter *painter) const;

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void setVisible(bool arg);

signals:
    void cursorLocationChanged(double x, double y);
    void visibleChanged(bool arg);

protected:
    virtual void showLine();
    virtual void updateLine(const QPoint &pos);
    virtual void hideLine();
    virtual void axisMousePressEvent(QMouseEvent *event);
    virtual void axisMouseReleaseEvent(QMouseEvent *event);
    virtual void axisMouseMoveEvent(QMouseEvent *event);
    virtual void axisEnterEvent(QEvent *event);
    virtual void axisLeaveEvent(QEvent *event);

private:
    bool m_enabled[4] = {false, false, false, false};
    bool m_visible = true;
    bool m_mouseTracking = false;
    int m_axis = 0;
    QwtPlotMarker *m_marker;
    QPointer<PlotDraftingScaleOverlay> m_overlay;
};

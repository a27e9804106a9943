/*
 * Shows a line on the plot canvas that follows the mouse over an enabled axis widget, and reports
 * the axis position under it. Events arrive through the filter, which records the axis in m_axis
 * before calling a handler, so the handlers rely on it. Entering the widget creates the overlay,
 * moving updates the marker, and pressing or leaving deletes the overlay. The overlay calls back
 * into drawLine, which paints the marker directly; the marker is never attached to the plot.
 */
#include "chart/interaction/PlotDraftingScale.h"

#include "chart/interaction/PlotDraftingScaleOverlay.h"

#include <QMouseEvent>
#include <qwt_plot.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_widget.h>

namespace {
bool isYAxis(int axis)
{
    return axis == QwtPlot::yLeft || axis == QwtPlot::yRight;
}
} // namespace

PlotDraftingScale::PlotDraftingScale(QwtPlot *plot)
    : QObject(plot), m_marker(new QwtPlotMarker)
{
}

PlotDraftingScale::~PlotDraftingScale()
{
    // The overlay paints with m_marker, so it goes first. The QPointer is null if the canvas has
    // already deleted it.
    delete m_overlay.data();
    delete m_marker;
}

QwtPlot *PlotDraftingScale::plot() const
{
    return qobject_cast<QwtPlot *>(parent());
}

void PlotDraftingScale::setAxisEnabled(int axis, bool on)
{
    QwtPlot *p = plot();
    if (!p || axis < 0 || axis >= QwtPlot::axisCnt)
        return;
    m_enabled[axis] = on;
    if (on)
        p->axisWidget(axis)->installEventFilter(this);
    else
        p->axisWidget(axis)->removeEventFilter(this);
}

bool PlotDraftingScale::isAxisEnabled(int axis) const
{
    return axis >= 0 && axis < QwtPlot::axisCnt && m_enabled[axis];
}

void PlotDraftingScale::setLinePen(const QPen &pen)
{
    m_marker->setLinePen(pen);
    if (m_overlay)
        m_overlay->updateOverlay();
}

QPen PlotDraftingScale::linePen() const
{
    return m_marker->linePen();
}

// Hiding keeps the overlay alive, so positions are still announced; only drawLine stops painting.
void PlotDraftingScale::setVisible(bool arg)
{
    if (arg == m_visible)
        return;
    m_visible = arg;
    if (m_overlay)
        m_overlay->updateOverlay();
    emit visibleChanged(arg);
}

bool PlotDraftingScale::eventFilter(QObject *watched, QEvent *event)
{
    QwtPlot *p = plot();
    if (!p)
        return false;
    int axis = -1;
    for (int i = 0; i < QwtPlot::axisCnt; ++i)
        if (m_enabled[i] && watched == p->axisWidget(i))
            axis = i;
    if (axis < 0)
        return false;
    m_axis = axis;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        axisMousePressEvent(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseButtonRelease:
        axisMouseReleaseEvent(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseMove:
        axisMouseMoveEvent(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::Enter:
        axisEnterEvent(event);
        break;
    case QEvent::Leave:
        axisLeaveEvent(event);
        break;
    default:
        break;
    }
    // Returning false passes the event on, so the axis widget's own handling still runs.
    return false;
}

void PlotDraftingScale::axisEnterEvent(QEvent *)
{
    QWidget *w = plot()->axisWidget(m_axis);
    // Without tracking, a widget gets move events only while a button is down. The old setting is
    // kept for axisLeaveEvent to restore.
    m_mouseTracking = w->hasMouseTracking();
    w->setMouseTracking(true);
    showLine();
}

void PlotDraftingScale::axisLeaveEvent(QEvent *)
{
    plot()->axisWidget(m_axis)->setMouseTracking(m_mouseTracking);
    hideLine();
}

void PlotDraftingScale::axisMousePressEvent(QMouseEvent *)
{
    hideLine();
}

void PlotDraftingScale::axisMouseReleaseEvent(QMouseEvent *event)
{
    showLine();
    updateLine(event->pos());
}

void PlotDraftingScale::axisMouseMoveEvent(QMouseEvent *event)
{
    updateLine(event->pos());
}

void PlotDraftingScale::showLine()
{
    QwtPlot *p = plot();
    if (isYAxis(m_axis)) {
        m_marker->setLineStyle(QwtPlotMarker::HLine);
        m_marker->setYAxis(m_axis);
    } else {
        m_marker->setLineStyle(QwtPlotMarker::VLine);
        m_marker->setXAxis(m_axis);
    }
    if (!m_overlay)
        m_overlay = new PlotDraftingScaleOverlay(p->canvas(), this);
    m_overlay->show();
}

void PlotDraftingScale::updateLine(const QPoint &pos)
{
    // A press deletes the overlay, so a drag on the axis neither moves the line nor emits
    // positions until the release.
    if (!m_overlay)
        return;
    QwtPlot *p = plot();
    // The coordinate of the other direction stays 0: over a y axis at value 25 the signal carries
    // (0, 25).
    double x = 0, y = 0;
    if (isYAxis(m_axis)) {
        y = p->invTransform(m_axis, pos.y());
        m_marker->setYValue(y);
    } else {
        x = p->invTransform(m_axis, pos.x());
        m_marker->setXValue(x);
    }
    m_overlay->updateOverlay();
    emit cursorLocationChanged(x, y);
}

void PlotDraftingScale::hideLine()
{
    delete m_overlay.data();
    m_overlay.clear();
}

void PlotDraftingScale::drawLine(QPainter *painter) const
{
    const QwtPlot *p = plot();
    if (!p || !m_visible)
        return;
    m_marker->draw(painter, p->canvasMap(m_marker->xAxis()), p->canvasMap(m_marker->yAxis()),
                   p->canvas()->contentsRect());
}

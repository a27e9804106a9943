/*
 * Pans by changing the axis scales while the mouse moves, instead of shifting a picture of the
 * canvas as the base panner does. A matching press starts the drag, each move turns the pixel step
 * into plot units and shifts the enabled axes, and the release ends it. Drags and wheel scrolls
 * both pass their new bounds through limitRange and then setScales. Events handled here skip the
 * base class but still reach the canvas.
 */
#include "chart/interaction/PlotPanner.h"

#include "chart/AutoReplotGuard.h"
#include "chart/CandlePlot.h"
#include <QMouseEvent>
#include <QWheelEvent>
#include <qwt_plot.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>

#include <cmath>

PlotPanner::PlotPanner(QWidget *canvas)
    : QwtPlotPanner(canvas)
{
    // The canvas now reports moves with no button held as well; the event filter acts on them only
    // while m_dragging is set.
    canvas->setMouseTracking(true);
}

PlotPanner::~PlotPanner() = default;

void PlotPanner::limitRange(int axis, double &lower, double &upper) const
{
    if (axis != QwtPlot::xBottom)
        return;
    if (const auto *pane = qobject_cast<const CandlePlot *>(plot()))
        pane->limitTimeRange(lower, upper);
}

void PlotPanner::setScales(const QVector<QPair<int, QPair<double, double>>> &scales)
{
    QwtPlot *p = plot();
    if (!p || scales.isEmpty())
        return;
    AutoReplotGuard batch(p);
    for (const auto &s : scales)
        p->setAxisScale(s.first, s.second.first, s.second.second);
}

void PlotPanner::scrollAxis(int axis, int delta)
{
    QwtPlot *p = plot();
    if (!p || axis < 0 || axis >= QwtPlot::axisCnt || !isAxisEnabled(axis))
        return;
    const QwtScaleMap map = p->canvasMap(axis);
    const QwtScaleDiv div = p->axisScaleDiv(axis);
    // The bounds are shifted in pixels and mapped back, so one wheel step covers the same distance
    // on screen at every zoom. If 0 to 100 spans 800 pixels, a delta of 120 gives -15 to 85 before
    // the limit is applied.
    const double d = -delta;
    double lower = map.invTransform(map.transform(div.lowerBound()) + d);
    double upper = map.invTransform(map.transform(div.upperBound()) + d);
    if (!std::isfinite(lower) || !std::isfinite(upper))
        return;
    limitRange(axis, lower, upper);
    setScales({{axis, {lower, upper}}});
}

void PlotPanner::wheelScroll(int axis, QWheelEvent *event)
{
    if (event)
        scrollAxis(axis, event->angleDelta().y());
}

void PlotPanner::slotMoveCanvas(int dx, int dy)
{
    moveCanvas(dx, dy);
}

bool PlotPanner::matchesButton(const QMouseEvent *event) const
{
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    getMouseButton(button, modifiers);
    // The modifiers must be equal, not just included: with a plain left button configured, Ctrl
    // and left does not match.
    return event->button() == button && event->modifiers() == modifiers;
}

bool PlotPanner::eventFilter(QObject *watched, QEvent *event)
{
    QwtPlot *p = plot();
    if (!p || watched != parentWidget())
        return QwtPlotPanner::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (matchesButton(static_cast<QMouseEvent *>(event))) {
            m_lastPosition = static_cast<QMouseEvent *>(event)->pos();
            m_dragging = true;
            emit activated(true);
            // Returning false keeps the press from the base panner, which would start its own
            // drag, and lets the canvas have it.
            return false;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (matchesButton(static_cast<QMouseEvent *>(event))) {
            m_dragging = false;
            emit activated(false);
            return false;
        }
        break;
    case QEvent::MouseMove:
        if (m_dragging) {
            const QPointF pos = static_cast<QMouseEvent *>(event)->pos();
            const QwtScaleMap xMap = p->canvasMap(QwtPlot::xBottom);
            const QwtScaleMap yMap = p->canvasMap(QwtPlot::yRight);
            // The step is the pointer's travel in axis units. Subtracting it from both bounds
            // keeps the content under the pointer: going from 40 to 43 turns a range of 10 to 60
            // into 7 to 57.
            const double dx = xMap.invTransform(pos.x()) - xMap.invTransform(m_lastPosition.x());
            const double dy = yMap.invTransform(pos.y()) - yMap.invTransform(m_lastPosition.y());
            QVector<QPair<int, QPair<double, double>>> scales;
            for (int axis = 0; axis < QwtPlot::axisCnt; ++axis) {
                if (!isAxisEnabled(axis))
                    continue;
                const QwtScaleDiv div = p->axisScaleDiv(axis);
                const bool xAxis = axis == QwtPlot::xBottom || axis == QwtPlot::xTop;
                const double shift = xAxis ? dx : dy;
                double lower = div.lowerBound() - shift, upper = div.upperBound() - shift;
                // An axis whose bounds are not finite is left out of this step; the others still
                // move.
                if (!std::isfinite(lower) || !std::isfinite(upper))
                    continue;
                limitRange(axis, lower, upper);
                scales.append({axis, {lower, upper}});
            }
            setScales(scales);
            // Steps are incremental: the next move is measured from here, with the scale maps as
            // this move left them.
            m_lastPosition = pos;
            return false;
        }
        break;
    case QEvent::Wheel: {
        auto *we = static_cast<QWheelEvent *>(event);
        // Just a plain vertical wheel scrolls time. With a modifier such as Ctrl, or with sideways
        // movement, the event goes on to the base class.
        if (we->angleDelta().y() != 0 && we->angleDelta().x() == 0 && we->modifiers() == Qt::NoModifier) {
            scrollAxis(QwtPlot::xBottom, we->angleDelta().y());
            return false;
        }
        break;
    }
    default:
        break;
    }
    return QwtPlotPanner::eventFilter(watched, event);
}

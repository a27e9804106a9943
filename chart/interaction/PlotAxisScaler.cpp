/*
 * Lets the user stretch or squeeze an axis by dragging on its scale. An event filter on each
 * enabled axis widget finds which axis an event belongs to and passes it on: the press stores the
 * start, each move turns the mouse's path into new bounds, and the release ends the drag. Bounds
 * go to the plot only if acceptable() agrees.
 */
#include "chart/interaction/PlotAxisScaler.h"

#include <QMouseEvent>
#include <qwt_plot.h>
#include <qwt_scale_div.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>
#include <qwt_transform.h>

#include <algorithm>
#include <cmath>

namespace {
const int kCentred = Qt::AlignHCenter | Qt::AlignVCenter;
// The narrowest time range, in bars, and value range, relative to its magnitude.
const double kMinimumBars = 2.0;
const double kMinimumRelativeWidth = 1e-6;

bool isXAxis(int axis)
{
    return axis == QwtPlot::xBottom || axis == QwtPlot::xTop;
}
} // namespace

PlotAxisScaler::PlotAxisScaler(QwtPlot *plot)
    : QObject(plot)
{
    // An axis for which no anchor was set scales about its centre.
    std::fill(m_anchor, m_anchor + 4, kCentred);
}

PlotAxisScaler::~PlotAxisScaler() = default;

QwtPlot *PlotAxisScaler::plot() const
{
    return qobject_cast<QwtPlot *>(parent());
}

void PlotAxisScaler::setAxisEnabled(int axis, bool on)
{
    QwtPlot *p = plot();
    // The axis indexes the arrays, so it is checked before use.
    if (!p || axis < 0 || axis >= QwtPlot::axisCnt)
        return;
    m_enabled[axis] = on;
    QWidget *w = p->axisWidget(axis);
    if (on) {
        w->installEventFilter(this);
        w->setCursor(isXAxis(axis) ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    } else {
        w->removeEventFilter(this);
        w->setCursor(Qt::ArrowCursor);
    }
}

bool PlotAxisScaler::isAxisEnabled(int axis) const
{
    return axis >= 0 && axis < QwtPlot::axisCnt && m_enabled[axis];
}

void PlotAxisScaler::setAxisAnchor(int axis, int alignment)
{
    if (axis >= 0 && axis < QwtPlot::axisCnt)
        m_anchor[axis] = alignment;
}

int PlotAxisScaler::axisAnchor(int axis) const
{
    return axis >= 0 && axis < QwtPlot::axisCnt ? m_anchor[axis] : 0;
}

bool PlotAxisScaler::eventFilter(QObject *watched, QEvent *event)
{
    QwtPlot *p = plot();
    if (!p)
        return QObject::eventFilter(watched, event);
    int axis = -1;
    for (int i = 0; i < QwtPlot::axisCnt; ++i)
        if (watched == p->axisWidget(i))
            axis = i;
    if (axis < 0)
        return QObject::eventFilter(watched, event);
    // The move handler reads the axis from here, so it must be set before the event is passed on.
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
    default:
        break;
    }
    // The event goes on to the scale widget as well.
    return false;
}

void PlotAxisScaler::axisMousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    QwtPlot *p = plot();
    // Saved before it is overridden, so that the release can put the plot's own setting back.
    m_mouseTracking = p->hasMouseTracking();
    p->setMouseTracking(true);
    m_lastPosition = event->pos();
    m_dragging = true;
}

void PlotAxisScaler::axisMouseReleaseEvent(QMouseEvent *)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    plot()->setMouseTracking(m_mouseTracking);
}

bool PlotAxisScaler::acceptable(int axis, double lower, double upper) const
{
    if (!std::isfinite(lower) || !std::isfinite(upper) || !(upper > lower))
        return false;
    const QwtScaleEngine *engine = plot()->axisScaleEngine(axis);
    if (engine && engine->transformation()) {
        // A logarithmic axis has no place for values at or below zero.
        const QwtTransform *t = engine->transformation();
        // Recognised by its transform, since the logarithm of 0 is not finite; this needs no
        // knowledge of the engine's class.
        const bool log = !std::isfinite(t->transform(0.0));
        // transformation() returns a copy that belongs to the caller.
        delete t;
        if (log && !(lower > 0))
            return false;
    }
    if (isXAxis(axis))
        return upper - lower >= kMinimumBars;
    const double magnitude = std::max(std::abs(lower), std::abs(upper));
    // Relative, so that it suits large and small values: around 50000 the narrowest range is 0.05.
    // The fixed floor covers ranges close to 0.
    return upper - lower >= std::max(magnitude * kMinimumRelativeWidth, 1e-12);
}

void PlotAxisScaler::axisMouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    QwtPlot *p = plot();
    const int axis = m_axis;
    // Sent before the bounds are worked out, so it also comes for a move that is then refused.
    emit axisScaled(axis);
    const bool x = isXAxis(axis);
    // Both positions go through the current scale, so this must come before setAxisScale changes
    // it.
    const double now = p->invTransform(axis, x ? event->pos().x() : event->pos().y());
    const double last = p->invTransform(axis, x ? m_lastPosition.x() : m_lastPosition.y());
    const double delta = now - last;
    const QwtScaleDiv div = p->axisScaleDiv(axis);
    double lower = div.lowerBound(), upper = div.upperBound();
    const int anchor = m_anchor[axis];
    // Each anchor changes the width by twice the delta. With 0 to 100 and a drag from 40 to 50,
    // the centre gives 10 to 90, left or top 20 to 100, right or bottom 0 to 80.
    if ((anchor & Qt::AlignHCenter) && (anchor & Qt::AlignVCenter)) {
        lower += delta;
        upper -= delta;
    } else if (anchor & (Qt::AlignLeft | Qt::AlignTop)) {
        lower += 2 * delta;
    } else if (anchor & (Qt::AlignRight | Qt::AlignBottom)) {
        upper -= 2 * delta;
    }
    // Past the narrowest range the drag stops, so the axis never inverts or collapses.
    if (acceptable(axis, lower, upper))
        p->setAxisScale(axis, lower, upper);
    // Updated even after a refused move, so dragging back widens the range at once instead of
    // first making up the refused distance.
    m_lastPosition = event->pos();
}

/*
 * Lets the user grab a drawing's handle on the canvas and drag it. While enabled, an event filter
 * on the canvas turns a left press into pickHandle, moves into dragHandle and the release into the
 * end of the drag. The picked drawing and handle outlive the release, so the drawing stays
 * selected until another press, a disable or its removal from the plot.
 */
#include "chart/interaction/DrawingEditor.h"

#include "chart/PlotItemTypes.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/interaction/Magnet.h"
#include "chart/interaction/PlotItemEditor.h"

#include <QMouseEvent>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_scale_map.h>

#include <cmath>

using drawingobjects::AbstractDrawing;

namespace {
// A handle is picked within this many pixels.
const double kPickRadius = 10.0;
}

DrawingEditor::DrawingEditor(QwtPlot *plot)
    : QObject(plot)
{
    QWidget *canvas = plot->canvas();
    canvas->setFocusPolicy(Qt::StrongFocus);
    // The canvas may be another kind of widget, which has no focus indicator to set.
    if (auto *c = qobject_cast<QwtPlotCanvas *>(canvas))
        c->setFocusIndicator(QwtPlotCanvas::ItemFocusIndicator);
    canvas->setFocus();
    connect(plot, &QwtPlot::itemAttached, this, &DrawingEditor::onItemAttached);
}

DrawingEditor::~DrawingEditor() = default;

QwtPlot *DrawingEditor::plot() const
{
    return qobject_cast<QwtPlot *>(parent());
}

void DrawingEditor::setItemEditor(PlotItemEditor *editor)
{
    m_itemEditor = editor;
}

void DrawingEditor::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    QwtPlot *p = plot();
    if (!p)
        return;
    m_enabled = on;
    if (on) {
        p->canvas()->installEventFilter(this);
    } else {
        p->canvas()->removeEventFilter(this);
        // Deselect before forget() drops the pointer, or the drawing would stay marked as selected
        // with nothing left to unmark it.
        if (m_drawing) {
            m_drawing->setSelected(false);
            p->replot();
        }
        forget();
        // With the filter gone the release will not be seen here, so the drag has to end now.
        m_dragging = false;
    }
}

void DrawingEditor::forget()
{
    m_drawing = nullptr;
    m_handle = -1;
}

void DrawingEditor::onItemAttached(QwtPlotItem *plotItem, bool on)
{
    // The pointer to the drawing is not owned. Qwt also detaches an item while destroying it, so
    // just drop the pointer here and call nothing on the drawing.
    if (!on && plotItem == m_drawing)
        forget();
}

void DrawingEditor::pickHandle(const QPoint &pos)
{
    QwtPlot *p = plot();
    AbstractDrawing *best = nullptr;
    int bestHandle = -1;
    double bestDistance = 1e11;
    const QwtPlotItemList items = p->itemList();
    // Qwt keeps the items in ascending z order, so going backwards meets the topmost drawing
    // first.
    for (int i = items.size() - 1; i >= 0; --i) {
        if (items.at(i)->rtti() != PlotItemRtti::Drawing)
            continue;
        auto *drawing = dynamic_cast<AbstractDrawing *>(items.at(i));
        if (!drawing || !(drawing->drawingAttributes() & AbstractDrawing::Movable))
            continue;
        const QwtScaleMap xMap = p->canvasMap(drawing->xAxis());
        const QwtScaleMap yMap = p->canvasMap(drawing->yAxis());
        // A drawing may have more handles than points so far; those without a point are left out.
        const int n = std::min(drawing->handleCount(), int(drawing->dataSize()));
        for (int h = 0; h < n; ++h) {
            const QPointF point = drawing->handlePoint(h);
            // Measured in pixels, since bars and prices have no common unit and each drawing may
            // use its own axes.
            const double d = std::hypot(xMap.transform(point.x()) - pos.x(), yMap.transform(point.y()) - pos.y());
            // On equal distances the higher drawing, found first, stays.
            if (d < bestDistance) {
                bestDistance = d;
                best = drawing;
                bestHandle = h;
            }
        }
    }
    const auto *previous = m_drawing;
    if (m_drawing)
        m_drawing->setSelected(false);
    forget();
    // The radius itself is excluded: of handles 6 and 9 pixels away the first is taken, while one
    // at exactly 10 is not. A press near no handle leaves nothing selected.
    if (best && bestDistance < kPickRadius) {
        m_drawing = best;
        m_handle = bestHandle;
        best->setSelected(true);
    }
    // One replot for the deselection and the selection together.
    if (previous != m_drawing)
        p->replot();
}

void DrawingEditor::dragHandle(const QPoint &pos)
{
    QwtPlot *p = plot();
    // Not checked for null here: eventFilter calls this with a picked drawing, and m_handle
    // belongs to that drawing.
    AbstractDrawing *drawing = m_drawing;
    const QwtScaleMap xMap = p->canvasMap(drawing->xAxis());
    const QwtScaleMap yMap = p->canvasMap(drawing->yAxis());
    const QPointF point = snapToCandle(QPointF(xMap.invTransform(pos.x()), yMap.invTransform(pos.y())), p);
    drawing->moveHandle(m_handle, point.x(), point.y());
    // The item editor paints the drawing while it is dragged; take it there when it is not yet.
    if (m_itemEditor && m_itemEditor->isEnabled()
        && (m_itemEditor->movedItem() == drawing || m_itemEditor->grabItem(drawing, pos)))
        m_itemEditor->updateOverlay();
    else
        p->replot();
}

bool DrawingEditor::eventFilter(QObject *watched, QEvent *event)
{
    QwtPlot *p = plot();
    if (!p || watched != p->canvas())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton) {
            m_dragging = true;
            pickHandle(me->pos());
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_dragging = false;
        break;
    case QEvent::MouseMove:
        if (m_dragging && m_drawing)
            dragHandle(static_cast<QMouseEvent *>(event)->pos());
        break;
    default:
        break;
    }
    // Never consumes the event, so the canvas and its pickers still get it.
    return false;
}

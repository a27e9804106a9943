/*
 * Lets the user select, erase, move, reshape, restack and recolour plot items with the mouse on
 * the canvas, according to the current mode. A press finds the topmost item hit; a move then hides
 * that item and paints it in an overlay until the release shows it again. m_movedItem and
 * m_overlay describe the move in progress, and m_lastPosition turns mouse positions into steps.
 * Items enter m_selection through itemSelectionChanged, and compound changes are bracketed by
 * noteSelection and endSelectionChange so that listeners get one signal. Detached items are
 * dropped from both selection and move.
 */
#include "chart/interaction/PlotItemEditor.h"

#include "chart/AutoReplotGuard.h"
#include "chart/PlotItemTypes.h"
#include "chart/PlotMarker.h"
#include "chart/PlotShapeItem.h"
#include "chart/PlotTextLabel.h"
#include "chart/QTAChartPlot.h"
#include "chart/TimeScaleDraw.h"
#include "chart/TradePlotMarker.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/interaction/Magnet.h"
#include "chart/interaction/PlotItemEditorOverlay.h"

#include <QAction>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <qwt_graphic.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_shapeitem.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>

#include <cmath>

using drawingobjects::AbstractDrawing;

namespace {

// Pixels around a path point within which a reshape grabs it.
const double kReshapeRadius = 50.0;

// The rtti value is tested before the cast, and a null item gives null. Callers can therefore try
// these four helpers one after another to find an item's kind.
AbstractDrawing *asDrawing(QwtPlotItem *item)
{
    return item && item->rtti() == PlotItemRtti::Drawing ? dynamic_cast<AbstractDrawing *>(item) : nullptr;
}

PlotMarker *asMarker(QwtPlotItem *item)
{
    return item && item->rtti() == PlotItemRtti::Marker ? dynamic_cast<PlotMarker *>(item) : nullptr;
}

QwtPlotShapeItem *asShape(QwtPlotItem *item)
{
    return item && item->rtti() == PlotItemRtti::Shape ? dynamic_cast<QwtPlotShapeItem *>(item) : nullptr;
}

PlotTextLabel *asTextLabel(QwtPlotItem *item)
{
    return item && item->rtti() == PlotItemRtti::TextLabel ? dynamic_cast<PlotTextLabel *>(item) : nullptr;
}

// Plot units covered by t pixels at a pixel coordinate.
double widthOf(const QwtScaleMap &map, double pixel, double t)
{
    // The absolute value matters because y values usually grow upwards while pixels grow
    // downwards. With 100 pixels spanning 50 units, a t of 3 gives 1.5 units.
    return std::abs(map.invTransform(pixel) - map.invTransform(pixel + t));
}

// Maps every element in place, so curve control points are converted like end points and the path
// keeps its structure.
QPainterPath toPixels(const QPainterPath &path, const QwtScaleMap &xMap, const QwtScaleMap &yMap)
{
    QPainterPath out = path;
    for (int i = 0; i < out.elementCount(); ++i) {
        const QPainterPath::Element e = out.elementAt(i);
        out.setElementPositionAt(i, xMap.transform(e.x), yMap.transform(e.y));
    }
    return out;
}

// Tries the symbol box, then the label boxes in pixels, and last the line itself in plot units.
// The tolerances dx and dy grow with the pen and the symbol. A marker coordinate of exactly 0
// counts as unset, which is how a line marker can be hit anywhere along its length.
bool hitMarker(const PlotMarker *marker, const QPoint &mouse, const QwtScaleMap &xMap, const QwtScaleMap &yMap)
{
    const double xv = marker->xValue(), yv = marker->yValue();
    const double px = xMap.transform(xv), py = yMap.transform(yv);
    const double x = xMap.invTransform(mouse.x()), y = yMap.invTransform(mouse.y());
    double dx = 0, dy = 0;
    const bool hasLine = marker->lineStyle() != QwtPlotMarker::NoLine;
    if (hasLine) {
        const double w = marker->linePen().widthF();
        // Thin pens get their full width on each side so that they can still be grabbed: a 3 pixel
        // pen reaches 3 pixels either way, and so does a 6 pixel pen.
        const double t = w < 4 ? w : w / 2;
        dx = widthOf(xMap, mouse.x(), t);
        dy = widthOf(yMap, mouse.y(), t);
    }
    const QwtSymbol *symbol = marker->symbol();
    if (symbol && symbol->style() != QwtSymbol::NoSymbol) {
        const QSize s = symbol->size();
        const QRect box(int(px - s.width() / 2.0), int(py - s.height() / 2.0), s.width(), s.height());
        if (box.contains(mouse))
            return true;
        dx += widthOf(xMap, mouse.x(), s.height() / 2.0);
        dy += widthOf(yMap, mouse.y(), s.width() / 2.0);
    }
    const QwtText label = marker->label();
    if (!label.isEmpty() || hasLine) {
        const QSizeF size = label.textSize(label.font());
        const QRect box(int(px - size.width() / 2), int(py - size.height() / 2), int(size.width()),
                        int(size.height()));
        if (box.contains(mouse))
            return true;
    }
    if (!label.isEmpty()) {
        // The text block is estimated from the line with the most characters and the number of
        // lines: three lines with 14 pixel bounds give a height of 42.
        const QStringList lines = label.text().split(QLatin1Char('\n'));
        QString longest;
        for (const QString &line : lines)
            if (line.size() > longest.size())
                longest = line;
        const QFontMetrics fm(label.font());
        const QRect bounds = fm.boundingRect(longest);
        const int width = bounds.width(), height = bounds.height() * lines.size();
        QPoint origin;
        if (marker->lineStyle() == QwtPlotMarker::HLine && (marker->labelAlignment() & Qt::AlignLeft))
            origin = QPoint(0, int(py));
        else if (marker->lineStyle() == QwtPlotMarker::VLine && (marker->labelAlignment() & Qt::AlignLeft))
            origin = QPoint(int(px) - width, int(py) - height);
        // A null origin means there is no extra label box to test. Vertical labels swap width and
        // height below.
        if (!origin.isNull()) {
            const QSize size = marker->labelOrientation() == Qt::Horizontal ? QSize(width, height) : QSize(height, width);
            if (QRect(origin, size).contains(mouse))
                return true;
        }
    }
    // A vertical line with y unset accepts any mouse y within dx of its x; the return below does
    // the same for a horizontal line with x unset.
    if (x >= xv - dx && x <= xv + dx && (y == yv || yv == 0))
        return true;
    return (x == xv || xv == 0) && y >= yv - dy && y <= yv + dy;
}

// Moves the first of `count` path points lying within the reshape radius of the mouse; only
// when `count` covers the whole path.
bool movePathPoint(QPainterPath &path, int count, const QPointF &delta, const QPointF &mouse,
                   const QwtScaleMap &xMap, const QwtScaleMap &yMap)
{
    if (count < path.elementCount())
        return false;
    for (int i = 0; i < count && i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const double px = xMap.transform(e.x), py = yMap.transform(e.y);
        // The distance is tested in pixels and per axis, so the reach is a square: a point 40
        // pixels off in both directions is still grabbed. The shift itself is in plot units, like
        // the path.
        if (std::abs(px - mouse.x()) <= kReshapeRadius && std::abs(py - mouse.y()) <= kReshapeRadius) {
            path.setElementPositionAt(i, e.x + delta.x(), e.y + delta.y());
            return true;
        }
    }
    return false;
}

void invalidateCanvas(QwtPlot *plot)
{
    // QwtPlotCanvas repaints from a cached image, so update() alone would show the old content.
    if (auto *canvas = qobject_cast<QwtPlotCanvas *>(plot->canvas()))
        canvas->invalidateBackingStore();
    plot->canvas()->update();
}

bool hasTimeAxis(const QwtPlot *plot)
{
    // Shapes are stored with times only when the bottom axis is drawn by a TimeScaleDraw; moving
    // and reshaping both ask here.
    return dynamic_cast<const TimeScaleDraw *>(plot->axisScaleDraw(QwtPlot::xBottom)) != nullptr;
}

} // namespace

PlotItemEditor::PlotItemEditor(QwtPlot *plot)
    : QObject(plot)
{
    // The signal also reports detaching, which is how pointers to departing items leave the
    // selection and the move.
    connect(plot, &QwtPlot::itemAttached, this, &PlotItemEditor::onItemAttached);
}

PlotItemEditor::~PlotItemEditor()
{
    // The overlay was created on the canvas, not under this object, so it is deleted here; if the
    // canvas went first, the QPointer is already null.
    delete m_overlay.data();
}

QwtPlot *PlotItemEditor::plot() const
{
    return qobject_cast<QwtPlot *>(parent());
}

void PlotItemEditor::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (QwtPlot *p = plot()) {
        if (on)
            p->canvas()->installEventFilter(this);
        else
            p->canvas()->removeEventFilter(this);
    }
}

void PlotItemEditor::setMode(Vantorel::ChartAction mode)
{
    m_mode = mode;
}

// ---- hit test ----

bool PlotItemEditor::hitTest(QwtPlotItem *item, const QPoint &pos) const
{
    // Callers must have checked that both the plot and the item exist. Each kind is tested in its
    // own units: markers and shapes get pixel maps, drawings get the mouse in plot units.
    const QwtPlot *p = plot();
    const QwtScaleMap xMap = p->canvasMap(item->xAxis());
    const QwtScaleMap yMap = p->canvasMap(item->yAxis());
    if (PlotMarker *marker = asMarker(item))
        return hitMarker(marker, pos, xMap, yMap);
    if (QwtPlotShapeItem *shape = asShape(item))
        // Six pixels square around the mouse: a square of plot units would span the pane.
        return toPixels(shape->shape(), xMap, yMap).intersects(QRectF(pos.x() - 3, pos.y() - 3, 6, 6));
    if (AbstractDrawing *drawing = asDrawing(item))
        return drawing->hitTest(QPointF(xMap.invTransform(pos.x()), yMap.invTransform(pos.y())));
    if (PlotTextLabel *label = asTextLabel(item)) {
        const QwtText text = label->text();
        // Text label positions are canvas pixels, so no scale map is involved.
        return QRect(label->position().toPoint(), text.textSize(text.font()).toSize()).contains(pos);
    }
    return false;
}

QwtPlotItem *PlotItemEditor::itemAt(const QPoint &pos) const
{
    const QwtPlot *p = plot();
    if (!p)
        return nullptr;
    const QwtPlotItemList items = p->itemList();
    // Qwt keeps the list sorted by rising z, so walking it backwards returns the item painted on
    // top.
    for (int i = items.size() - 1; i >= 0; --i) {
        QwtPlotItem *item = items.at(i);
        if (item->isVisible() && hitTest(item, pos))
            return item;
    }
    return nullptr;
}

QwtPlotItem *PlotItemEditor::movableItemAt(const QPoint &pos) const
{
    // Drawings and markers must carry their Movable attribute; shapes and text labels can always
    // be moved.
    auto movable = [](QwtPlotItem *item) {
        if (AbstractDrawing *d = asDrawing(item))
            return bool(d->drawingAttributes() & AbstractDrawing::Movable);
        if (PlotMarker *m = asMarker(item))
            return bool(m->attributes() & PlotMarker::Movable);
        return asShape(item) != nullptr || asTextLabel(item) != nullptr;
    };
    auto search = [&](const QList<QwtPlotItem *> &items) -> QwtPlotItem * {
        for (int i = items.size() - 1; i >= 0; --i) {
            QwtPlotItem *item = items.at(i);
            if (item->isVisible() && movable(item) && hitTest(item, pos))
                return item;
        }
        return nullptr;
    };
    QwtPlot *p = plot();
    if (QwtPlotItem *item = search(p->itemList()))
        return item;
    // The pane's own drawings are searched only when no item in the plot's list fits, so a listed
    // item wins whatever the z values are.
    if (auto *pane = qobject_cast<QTAChartPlot *>(p))
        return search(pane->drawings());
    return nullptr;
}

// ---- selection ----

void PlotItemEditor::noteSelection()
{
    // Only the outermost call takes the snapshot; nested calls just raise the counter. Each call
    // needs a matching endSelectionChange, or selection signals stay suppressed.
    if (m_suspend++ == 0)
        m_noted = m_selection;
}

void PlotItemEditor::endSelectionChange()
{
    if (--m_suspend > 0)
        return;
    m_suspend = 0;
    // Comparing sets ignores order and cancels out intermediate steps. Going from A to B emits
    // once, while deselecting and reselecting A in one bracket emits nothing.
    const QSet<QwtPlotItem *> before(m_noted.begin(), m_noted.end());
    const QSet<QwtPlotItem *> after(m_selection.begin(), m_selection.end());
    m_noted.clear();
    if (before != after)
        emit selectionChanged();
}

// The one place here that adds to m_selection, so setSelected on an item must lead back to this
// method for the item to be recorded. Repeated calls with the same state change nothing and emit
// nothing, and inside a bracket the signal is left to endSelectionChange.
void PlotItemEditor::itemSelectionChanged(QwtPlotItem *item, bool selected)
{
    bool changed = false;
    if (selected && !m_selection.contains(item)) {
        m_selection.append(item);
        changed = true;
    } else if (!selected) {
        changed = m_selection.removeAll(item) > 0;
    }
    if (changed && m_suspend == 0)
        emit selectionChanged();
}

// Returns false for kinds that have no selected state here, such as shapes and text labels.
bool PlotItemEditor::setItemSelected(QwtPlotItem *item, bool on)
{
    if (AbstractDrawing *d = asDrawing(item)) {
        d->setSelected(on);
        return true;
    }
    if (PlotMarker *m = asMarker(item)) {
        m->setSelected(on);
        return true;
    }
    return false;
}

void PlotItemEditor::clearSelection()
{
    if (m_selection.isEmpty())
        return;
    noteSelection();
    // Works on a copy, because deselecting an item can call itemSelectionChanged, which removes it
    // from m_selection during the loop.
    const QList<QwtPlotItem *> items = m_selection;
    for (QwtPlotItem *item : items)
        setItemSelected(item, false);
    m_selection.clear();
    endSelectionChange();
}

// Returns whether the item was selected before, which lets changeZ restore that state afterwards.
bool PlotItemEditor::deselectPlotItem(QwtPlotItem *item)
{
    if (AbstractDrawing *d = asDrawing(item)) {
        const bool was = d->isSelected();
        d->setSelected(false);
        return was;
    }
    if (PlotMarker *m = asMarker(item)) {
        const bool was = m->isSelected();
        m->setSelected(false);
        return was;
    }
    return false;
}

// With Shift the item is toggled and the others stay. Without it, an unselected item replaces the
// whole selection, while one already selected leaves a multiple selection untouched. A null item,
// or one that cannot be selected, clears the selection.
void PlotItemEditor::selectPlotItem(QwtPlotItem *item, Qt::KeyboardModifiers modifiers)
{
    noteSelection();
    AbstractDrawing *drawing = asDrawing(item);
    PlotMarker *marker = asMarker(item);
    if (drawing || marker) {
        const bool selected = drawing ? drawing->isSelected() : marker->isSelected();
        if (modifiers & Qt::ShiftModifier) {
            setItemSelected(item, !selected);
        } else if (!selected) {
            const QList<QwtPlotItem *> items = m_selection;
            for (QwtPlotItem *other : items)
                setItemSelected(other, false);
            m_selection.clear();
            setItemSelected(item, true);
        }
    } else {
        const QList<QwtPlotItem *> items = m_selection;
        for (QwtPlotItem *other : items)
            setItemSelected(other, false);
        m_selection.clear();
    }
    endSelectionChange();
}

void PlotItemEditor::selectPlotItem(QwtPlotItem *item)
{
    selectPlotItem(item, Qt::NoModifier);
}

void PlotItemEditor::select(const QPoint &pos, Qt::KeyboardModifiers modifiers)
{
    // A click that hits no item leaves the selection as it is.
    if (QwtPlotItem *item = itemAt(pos))
        selectPlotItem(item, modifiers);
}

void PlotItemEditor::select(const QPoint &pos)
{
    select(pos, Qt::NoModifier);
}

// Only the pointer is compared and the item is not called, as it may be on its way to destruction.
// If it was being moved, the overlay goes too, since it would otherwise go on painting for a move
// that has ended.
void PlotItemEditor::onItemAttached(QwtPlotItem *plotItem, bool on)
{
    if (on)
        return;
    if (m_selection.contains(plotItem)) {
        qDebug() << "PlotItemEditor::onItemAttached" << "Plot item detached while selected.";
        m_selection.removeAll(plotItem);
        if (m_suspend == 0)
            emit selectionChanged();
    }
    if (plotItem == m_movedItem) {
        m_movedItem = nullptr;
        deleteOverlay();
    }
}

void PlotItemEditor::requestEditAttributes(QwtPlotItem *item)
{
    if (item)
        emit editAttributes(item);
}

// ---- erase, arrange, pen, brush ----

bool PlotItemEditor::eraseItem(QwtPlotItem *item)
{
    if (!item)
        return false;
    // The item may be deleted by the steps below, so callers must not use it once this returns
    // true.
    item->setVisible(false);
    if (auto *pane = qobject_cast<QTAChartPlot *>(plot())) {
        if (pane->drawings().contains(item))
            pane->removeDrawing(item);
        else
            item->detach();
    } else {
        // Detaching makes the plot emit itemAttached with false, so onItemAttached forgets the
        // pointer before the item is deleted.
        item->detach();
        delete item;
    }
    return true;
}

void PlotItemEditor::eraseSelectedItems()
{
    // Erasing shrinks m_selection through onItemAttached, so the loop needs its own copy.
    const QList<QwtPlotItem *> items = m_selection;
    for (QwtPlotItem *item : items)
        eraseItem(item);
}

// Finds the item for a menu action, whose data holds the canvas point. It works only inside a slot
// called by that action, because sender() is null otherwise. The point (0, 0) is null to Qt and is
// treated like missing data.
QwtPlotItem *PlotItemEditor::itemOfActionPoint() const
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return nullptr;
    const QPoint point = action->data().toPoint();
    if (point.isNull())
        return nullptr;
    return itemAt(point);
}

void PlotItemEditor::eraseItem()
{
    if (QwtPlotItem *item = itemOfActionPoint())
        eraseItem(item);
}

void PlotItemEditor::changeZ(QwtPlotItem *item, double delta)
{
    // The item is deselected while its z changes and selected again afterwards. The reselection
    // uses no modifiers, so if other items were selected too, this one ends up as the sole
    // selection. Bringing an item at z 20 forward puts it at 30.
    const bool wasSelected = deselectPlotItem(item);
    if (auto *pane = qobject_cast<QTAChartPlot *>(plot()))
        pane->setDrawingZ(item, item->z() + delta);
    else
        item->setZ(item->z() + delta);
    if (wasSelected)
        selectPlotItem(item);
}

void PlotItemEditor::bringForward()
{
    if (QwtPlotItem *item = itemOfActionPoint())
        changeZ(item, 10);
}

void PlotItemEditor::sendBackward()
{
    if (QwtPlotItem *item = itemOfActionPoint())
        changeZ(item, -10);
}

void PlotItemEditor::setSelectedItemsPen(const QPen &pen)
{
    QwtPlot *p = plot();
    {
        // The inner scope ends the guard before autoRefresh is called, because autoRefresh replots
        // only while auto replot is on. The changes to all items then share one refresh.
        AutoReplotGuard quiet(p, false);
        for (QwtPlotItem *item : qAsConst(m_selection)) {
            if (!item->isVisible())
                continue;
            if (AbstractDrawing *d = asDrawing(item)) {
                d->setPen(pen);
            } else if (PlotMarker *m = asMarker(item)) {
                if (m->lineStyle() != QwtPlotMarker::NoLine) {
                    // A marker with a line takes the pen as it is. One with only text takes just
                    // the pen's colour, set on a copy of the label that must be stored back.
                    m->setLinePen(pen);
                } else if (!m->label().isEmpty()) {
                    QwtText label = m->label();
                    label.setColor(pen.color());
                    m->setLabel(label);
                }
            }
        }
    }
    p->autoRefresh();
}

void PlotItemEditor::setSelectedItemsBrush(const QBrush &brush)
{
    QwtPlot *p = plot();
    {
        AutoReplotGuard quiet(p, false);
        for (QwtPlotItem *item : qAsConst(m_selection)) {
            if (!item->isVisible())
                continue;
            if (AbstractDrawing *d = asDrawing(item)) {
                d->setBrush(brush);
            } else if (PlotMarker *m = asMarker(item)) {
                // Only the label background of a marker can take the brush, so markers without a
                // label are left alone.
                if (!m->label().isEmpty()) {
                    QwtText label = m->label();
                    label.setBackgroundBrush(brush);
                    m->setLabel(label);
                }
            }
        }
    }
    p->autoRefresh();
}

// ---- moving ----

void PlotItemEditor::startOverlay(QwtPlotItem *item, const QPoint &pos)
{
    QwtPlot *p = plot();
    // Set before the overlay exists, because drawOverlay and overlayRegion produce nothing without
    // a moved item.
    m_movedItem = item;
    m_lastPosition = pos;
    m_currentPosition = pos;
    if (PlotMarker *m = asMarker(item))
        m_startValue = m->value();
    // Hiding the item and dropping the cached canvas removes it from the plot image; otherwise it
    // would show twice, once at the old place and once in the overlay.
    item->setVisible(false);
    invalidateCanvas(p);
    m_overlay = new PlotItemEditorOverlay(p->canvas(), this);
    m_overlay->show();
    m_overlay->updateOverlay();
}

bool PlotItemEditor::beginMove(const QPoint &pos)
{
    // The selection is cleared even if nothing movable lies under the mouse.
    if (!m_selection.isEmpty())
        clearSelection();
    QwtPlotItem *item = movableItemAt(pos);
    if (!item)
        return false;
    startOverlay(item, pos);
    return true;
}

// Starts a move for a given item without hit testing and without touching the selection. It
// refuses while another move is running, so the current item is never left hidden.
bool PlotItemEditor::grabItem(QwtPlotItem *item, const QPoint &pos)
{
    if (!item || m_movedItem || m_overlay)
        return false;
    startOverlay(item, pos);
    return true;
}

// Subtracts two converted positions instead of scaling the pixel distance, so it also holds on
// scales that are not linear. With 10 pixels per unit, going from pixel 200 to 230 gives 3 units.
QPointF PlotItemEditor::plotDelta(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QPoint &pos) const
{
    return QPointF(xMap.invTransform(pos.x()) - xMap.invTransform(m_lastPosition.x()),
                   yMap.invTransform(pos.y()) - yMap.invTransform(m_lastPosition.y()));
}

// Markers jump to the mouse position passed through snapToCandle, while shapes and drawings shift
// by the step since the last call. Text labels take the pixel position directly.
bool PlotItemEditor::moveItem(const QPoint &pos)
{
    QwtPlotItem *item = m_movedItem;
    QwtPlot *p = plot();
    if (!item || !p)
        return false;
    m_currentPosition = pos;
    const QwtScaleMap xMap = p->canvasMap(item->xAxis());
    const QwtScaleMap yMap = p->canvasMap(item->yAxis());
    const QPointF now(xMap.invTransform(pos.x()), yMap.invTransform(pos.y()));
    const QPointF delta = plotDelta(xMap, yMap, pos);
    {
        AutoReplotGuard quiet(p, false);
        if (PlotMarker *marker = asMarker(item)) {
            const QPointF snapped = snapToCandle(now, p);
            // A coordinate of 0 means unset and stays so: a horizontal line with x at 0 changes
            // only its y.
            if (marker->xValue() != 0)
                marker->setXValue(snapped.x());
            if (marker->yValue() != 0)
                marker->setYValue(snapped.y());
            if (!marker->label().isEmpty()) {
                QwtText label = marker->label();
                if (marker->lineStyle() == QwtPlotMarker::HLine) {
                    // The label of a line marker shows its value as the axis would print it, so it
                    // is rebuilt after each step: from the right axis for horizontal lines, from
                    // the bottom axis for vertical ones.
                    label.setText(p->axisScaleDraw(QwtPlot::yRight)->label(marker->yValue()).text());
                    marker->setLabel(label);
                } else if (marker->lineStyle() == QwtPlotMarker::VLine) {
                    label.setText(p->axisScaleDraw(QwtPlot::xBottom)->label(marker->xValue()).text());
                    marker->setLabel(label);
                }
            }
        } else if (QwtPlotShapeItem *shape = asShape(item)) {
            const QPainterPath path = shape->shape().translated(delta);
            auto *withTimes = dynamic_cast<PlotShapeItem *>(shape);
            if (withTimes && hasTimeAxis(p))
                withTimes->setShapeWithTimes(path);
            else
                shape->setShape(path);
        } else if (AbstractDrawing *drawing = asDrawing(item)) {
            drawing->translate(delta);
        } else if (PlotTextLabel *label = asTextLabel(item)) {
            label->setPosition(QPointF(pos));
        }
    }
    // The next step is measured from here; without this, shapes and drawings would add the whole
    // distance again on every event.
    m_lastPosition = pos;
    return true;
}

bool PlotItemEditor::reshapeItem(const QPoint &pos)
{
    QwtPlotItem *item = m_movedItem;
    QwtPlot *p = plot();
    if (!item || !p)
        return false;
    if (PlotMarker *marker = asMarker(item)) {
        const QwtSymbol *symbol = marker->symbol();
        // A marker without a path symbol has no points to reshape, so it is moved instead, and
        // moveItem does its own position bookkeeping.
        if (!symbol || symbol->style() != QwtSymbol::Path)
            return moveItem(pos);
    }
    m_currentPosition = pos;
    const QwtScaleMap xMap = p->canvasMap(item->xAxis());
    const QwtScaleMap yMap = p->canvasMap(item->yAxis());
    const QPointF delta = plotDelta(xMap, yMap, pos);
    {
        AutoReplotGuard quiet(p, false);
        if (PlotMarker *marker = asMarker(item)) {
            QPainterPath path = marker->symbol()->path();
            if (movePathPoint(path, path.elementCount(), delta, pos, xMap, yMap)) {
                // The marker's symbol is read-only, so a replacement is built. Pen and brush are
                // copied before setSymbol, which takes ownership of the new symbol and deletes the
                // old one.
                auto *symbol = new QwtSymbol(QwtSymbol::Path);
                symbol->setPath(path);
                symbol->setPen(marker->symbol()->pen());
                symbol->setBrush(marker->symbol()->brush());
                marker->setSymbol(symbol);
            }
        } else if (QwtPlotShapeItem *shape = asShape(item)) {
            QPainterPath path = shape->shape();
            auto *withTimes = dynamic_cast<PlotShapeItem *>(shape);
            // A PlotShapeItem reports its own number of points; for other shapes every path
            // element counts as one.
            const int count = withTimes ? withTimes->pointCount() : path.elementCount();
            if (movePathPoint(path, count, delta, pos, xMap, yMap)) {
                if (withTimes && hasTimeAxis(p))
                    withTimes->setShapeWithTimes(path);
                else
                    shape->setShape(path);
            }
        }
    }
    m_lastPosition = pos;
    return true;
}

// Ends the move, shows the item in the plot again and leaves drawings and markers selected. The
// move state is reset first, so slots called from here find no move in progress.
void PlotItemEditor::endMove()
{
    QwtPlotItem *item = m_movedItem;
    QwtPlot *p = plot();
    m_movedItem = nullptr;
    deleteOverlay();
    if (!item || !p)
        return;
    item->setVisible(true);
    if (AbstractDrawing *drawing = asDrawing(item)) {
        drawing->setSelected(true);
    } else if (PlotMarker *marker = asMarker(item)) {
        marker->setSelected(true);
        if (auto *trade = dynamic_cast<TradePlotMarker *>(marker)) {
            // A click that moved nothing must not become an order change.
            if (trade->value() != m_startValue) {
                // Slots that receive the value change may delete the marker or take it off the
                // plot. In either case the item must not be used again, so the canvas is refreshed
                // and plotItemMoved is not emitted.
                QPointer<QObject> guard(trade);
                trade->emitValueChanged();
                if (!guard || trade->plot() != p) {
                    invalidateCanvas(p);
                    return;
                }
            }
        }
    }
    invalidateCanvas(p);
    emit plotItemMoved(item);
}

void PlotItemEditor::deleteOverlay()
{
    delete m_overlay.data();
    m_overlay.clear();
}

void PlotItemEditor::updateOverlay()
{
    if (m_overlay)
        m_overlay->updateOverlay();
}

QRegion PlotItemEditor::overlayRegion() const
{
    const QwtPlot *p = plot();
    if (!p || !m_movedItem)
        return QRegion();
    // Recorded, not rasterised: the bounds of what the item paints, pens included.
    QwtGraphic graphic;
    {
        QPainter painter(&graphic);
        drawOverlay(&painter);
    }
    // Rounds outwards and adds 2 pixels per side as a margin: bounds of 40 by 20 at (100, 50)
    // become 44 by 24 at (98, 48). The part beyond the canvas is cut off.
    const QRect bounds = graphic.boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2);
    return QRegion(bounds.intersected(p->canvas()->rect()));
}

void PlotItemEditor::drawOverlay(QPainter *painter) const
{
    const QwtPlot *p = plot();
    QwtPlotItem *item = m_movedItem;
    if (!p || !item)
        return;
    const QwtScaleMap xMap = p->canvasMap(item->xAxis());
    const QwtScaleMap yMap = p->canvasMap(item->yAxis());
    const QRectF rect = p->canvas()->contentsRect();
    painter->save();
    // The plot normally sets this hint from the item before drawing it. Here draw() is called
    // directly, which also paints the item although it is hidden.
    painter->setRenderHint(QPainter::Antialiasing, item->testRenderHint(QwtPlotItem::RenderAntialiased));
    item->draw(painter, xMap, yMap, rect);
    painter->restore();
    if (QwtPlotShapeItem *shape = asShape(item)) {
        auto *withTimes = dynamic_cast<PlotShapeItem *>(shape);
        const QPainterPath path = shape->shape();
        // Handles are drawn on the same points that reshapeItem considers, 8 pixels square and in
        // the palette's highlight colours.
        const int count = withTimes ? withTimes->pointCount() : path.elementCount();
        const QPalette palette = p->palette();
        QwtSymbol handle(QwtSymbol::Rect, QBrush(palette.color(QPalette::HighlightedText), Qt::SolidPattern),
                         QPen(palette.color(QPalette::Highlight)), QSize(8, 8));
        for (int i = 0; i < count && i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            handle.drawSymbol(painter, QPointF(xMap.transform(e.x), yMap.transform(e.y)));
        }
    }
}

// ---- input ----

bool PlotItemEditor::eventFilter(QObject *watched, QEvent *event)
{
    QwtPlot *p = plot();
    if (!p || watched != p->canvas())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            break;
        // The overlay doubles as the sign of a running move, so a second press cannot start
        // another one.
        if (m_mode == Vantorel::SelectionTool)
            select(me->pos(), me->modifiers());
        else if (m_mode == Vantorel::EraserTool)
            eraseItem(itemAt(me->pos()));
        else if ((m_mode == Vantorel::MoveTool || m_mode == Vantorel::PenTool) && !m_overlay)
            beginMove(me->pos());
        break;
    }
    case QEvent::MouseMove: {
        // Without an overlay there is nothing to drag, so plain hovering costs no work.
        if (!m_overlay)
            break;
        auto *me = static_cast<QMouseEvent *>(event);
        bool changed = false;
        if (m_mode == Vantorel::MoveTool)
            changed = moveItem(me->pos());
        else if (m_mode == Vantorel::PenTool)
            changed = reshapeItem(me->pos());
        if (changed)
            updateOverlay();
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        // Tests the overlay and not the mode, so a move still ends properly if the mode changed
        // during the drag.
        if (me->button() == Qt::LeftButton && m_overlay)
            endMove();
        break;
    }
    default:
        break;
    }
    // Events are observed but not consumed, so the canvas and other filters still receive them.
    return false;
}

/*
 * Works out how little of a chart pane must be drawn again and draws that part into the kept
 * backing store. A replot takes a snapshot of scales, items and visible samples, compares it with
 * the snapshot of the replot before, and turns the first difference into a rectangle. Rectangles
 * add up in m_dirty until a paint event draws them into the store and copies the store to the
 * widget. The comparison has to run before the new snapshot replaces the old one, and whatever
 * cannot be compared costs a full redraw.
 */
#include "chart/PlotCanvas.h"

#include "chart/AbstractBarData.h"
#include "chart/AbstractLineData.h"
#include "chart/PlotIntervalCurve.h"
#include "chart/PlotTradingCurve.h"

#include <QPaintEvent>
#include <QPainter>
#include <qwt_painter.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_intervalcurve.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_seriesitem.h>
#include <qwt_plot_textlabel.h>
#include <qwt_samples.h>
#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Series of other kinds are compared whole up to this many samples; longer ones end the tail
// replot (their samples need not be in x order).
const int kUnsortedLimit = 4096;
// Pixels redrawn left of the first changed sample's predecessor: pen widths, caps, joins.
const int kPad = 12;

double sampleX(const QPointF &s) { return s.x(); }
double sampleX(const QwtOHLCSample &s) { return s.time; }
double sampleX(const QwtIntervalSample &s) { return s.value; }

// The overloads write x first and return how many numbers they wrote. tailDamage relies on both:
// it finds a sample by that stride and reads its first number as the x position.
int appendSample(QVector<double> &out, const QPointF &s)
{
    out << s.x() << s.y();
    return 2;
}

int appendSample(QVector<double> &out, const QwtOHLCSample &s)
{
    out << s.time << s.open << s.high << s.low << s.close;
    return 5;
}

int appendSample(QVector<double> &out, const QwtIntervalSample &s)
{
    out << s.value << s.interval.minValue() << s.interval.maxValue();
    return 3;
}

// The chart's own series hold their samples in bar order.
bool inBarOrder(const QwtSeriesData<QPointF> *d) { return dynamic_cast<const AbstractLineData *>(d); }
bool inBarOrder(const QwtSeriesData<QwtOHLCSample> *d) { return dynamic_cast<const AbstractBarData *>(d); }
bool inBarOrder(const QwtSeriesData<QwtIntervalSample> *d) { return dynamic_cast<const BandData *>(d); }

// Equal numbers, NaN equal to NaN.
bool same(double a, double b)
{
    // Without the NaN case a gap in a line would count as a change at every replot.
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool same(const QRectF &a, const QRectF &b)
{
    return same(a.x(), b.x()) && same(a.y(), b.y()) && same(a.width(), b.width()) && same(a.height(), b.height());
}

bool same(const QVector<double> &a, const QVector<double> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i]))
            return false;
    return true;
}

} // namespace

PlotCanvas::PlotCanvas(QwtPlot *plot)
    : QwtPlotCanvas(plot)
{
}

PlotCanvas::~PlotCanvas() = default;

namespace {

// Copies the samples around [lo, hi] into plain numbers. A null or empty series leaves size 0 and
// no values. For series in bar order two binary searches find the range, and two more samples are
// kept on either side, because a line from a sample off the canvas still reaches into it. With
// samples at x = 0 to 99, lo = 10.5 and hi = 20.5, the searches end at 11 and 21, so samples 9 to
// 22 are kept.
template <typename T>
void captureSeries(const QwtSeriesData<T> *data, double lo, double hi, int *size, int *first, int *stride,
                   QVector<double> *values, bool *unknown)
{
    const int n = data ? int(data->size()) : 0;
    *size = n;
    if (n == 0)
        return;
    int from = 0, to = n;
    if (inBarOrder(data)) {
        int l = 0, h = n;
        while (l < h) {
            const int m = l + (h - l) / 2;
            if (sampleX(data->sample(size_t(m))) < lo) l = m + 1; else h = m;
        }
        from = std::max(0, l - 2);
        l = from;
        h = n;
        while (l < h) {
            const int m = l + (h - l) / 2;
            if (sampleX(data->sample(size_t(m))) <= hi) l = m + 1; else h = m;
        }
        to = std::min(n, l + 2);
    } else if (n > kUnsortedLimit) {
        *unknown = true;
        // No values are stored here; the unknown flag alone makes tailDamage ask for the whole
        // canvas.
        return;
    }
    *first = from;
    values->reserve((to - from) * 5);
    for (int i = from; i < to; ++i)
        *stride = appendSample(*values, data->sample(size_t(i)));
}

} // namespace

PlotCanvas::State PlotCanvas::capture() const
{
    State state;
    const QwtPlot *plot = this->plot();
    // A hidden canvas gives a state that is not valid, and a comparison with it ends in a full
    // redraw.
    if (!plot || !isVisible())
        return state;
    state.valid = true;
    state.size = size();
    state.contents = contentsRect();
    state.background = palette().brush(backgroundRole());
    QwtScaleMap maps[QwtPlot::axisCnt];
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis) {
        maps[axis] = plot->canvasMap(axis);
        state.maps[axis][0] = maps[axis].s1();
        state.maps[axis][1] = maps[axis].s2();
        state.maps[axis][2] = maps[axis].p1();
        state.maps[axis][3] = maps[axis].p2();
    }
    const QwtPlotItemList items = plot->itemList();
    state.items.reserve(items.size());
    for (const QwtPlotItem *item : items) {
        ItemPrint print;
        print.item = item;
        print.rtti = item->rtti();
        print.z = item->z();
        print.visible = item->isVisible();
        if (print.visible) {
            const QwtScaleMap &xMap = maps[item->xAxis()];
            const double a = xMap.invTransform(state.contents.left());
            const double b = xMap.invTransform(state.contents.right());
            // An inverted axis swaps the two ends, so they are sorted before the search.
            const double lo = std::min(a, b), hi = std::max(a, b);
            auto series = [&](const auto *data) {
                print.series = true;
                captureSeries(data, lo, hi, &print.size, &print.first, &print.stride, &print.values, &print.unknown);
            };
            // Through the item classes: Qwt does not always derive publicly from the store.
            if (const auto *curve = dynamic_cast<const QwtPlotCurve *>(item)) {
                series(curve->data());
            } else if (const auto *bars = dynamic_cast<const PlotTradingCurve *>(item)) {
                // Qwt keeps the bar series of a trading curve private; the chart's own keeps it.
                if (bars->barData())
                    series(static_cast<const QwtSeriesData<QwtOHLCSample> *>(bars->barData()));
                else
                    print.series = print.unknown = true;
            } else if (const auto *band = dynamic_cast<const QwtPlotIntervalCurve *>(item)) {
                series(band->data());
            } else if (dynamic_cast<const QwtPlotSeriesItem *>(item)) {
                // The samples of other series items cannot be read here, so a visible one rules
                // out a strip redraw.
                print.series = true;
                print.unknown = true;
            } else {
                print.bounds = item->boundingRect();
                if (const auto *label = dynamic_cast<const QwtPlotTextLabel *>(item)) {
                    print.text = label->text().text();
                } else if (const auto *marker = dynamic_cast<const QwtPlotMarker *>(item)) {
                    print.text = marker->label().text();
                    print.values << marker->xValue() << marker->yValue() << double(marker->lineStyle());
                } else if (const auto *grid = dynamic_cast<const QwtPlotGrid *>(item)) {
                    // The NaN after each tick list marks where it ends. Without it, a tick moving
                    // from the end of one list to the start of the next would leave the same row
                    // of numbers.
                    for (const QwtScaleDiv &div : {grid->xScaleDiv(), grid->yScaleDiv()})
                        for (int type = 0; type < QwtScaleDiv::NTickTypes; ++type)
                            print.values << div.ticks(type).toVector() << std::nan("");
                }
            }
        }
        state.items.append(print);
    }
    return state;
}

// Returns an empty rectangle when nothing changed, a strip when samples changed in place, and the
// whole contents otherwise.
QRect PlotCanvas::tailDamage(const State &before, const State &after) const
{
    const QRect whole = after.contents;
    if (!before.valid || !after.valid || before.size != after.size || before.contents != after.contents
        || before.background != after.background || before.items.size() != after.items.size())
        return whole;
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
        for (int k = 0; k < 4; ++k)
            if (!same(before.maps[axis][k], after.maps[axis][k]))
                return whole;
    double left = std::numeric_limits<double>::infinity();
    for (int i = 0; i < after.items.size(); ++i) {
        const ItemPrint &was = before.items.at(i);
        const ItemPrint &now = after.items.at(i);
        // Items are matched by position, so a changed drawing order counts as a difference. The
        // pointer from the earlier snapshot is only compared, never followed, since that item may
        // have been deleted.
        if (was.item != now.item || was.rtti != now.rtti || !same(was.z, now.z) || was.visible != now.visible
            || was.series != now.series)
            return whole;
        if (!now.visible)
            continue;
        if (!now.series) {
            if (!same(was.bounds, now.bounds) || was.text != now.text || !same(was.values, now.values))
                return whole;
            continue;
        }
        // An appended sample changes the size and so redraws everything; only samples changed in
        // place lead to a strip.
        if (was.unknown || now.unknown || was.size != now.size || was.first != now.first
            || was.values.size() != now.values.size())
            return whole;
        if (now.values.isEmpty())
            continue;
        const int stride = std::max(1, now.stride);
        int changed = -1;
        for (int k = 0; k < now.values.size(); ++k)
            if (!same(was.values[k], now.values[k])) {
                // Turns the position of a number into that of its sample: with 5 numbers per bar,
                // a difference at number 13 belongs to kept sample 2.
                changed = k / stride;
                break;
            }
        if (changed < 0)
            continue;
        // The first kept sample changed: the change may reach into the visible part from the
        // left, so nothing short of the whole canvas is safe.
        if (changed == 0)
            return whole;
        // The strip starts at the sample before the changed one, because the line joining the two
        // moves as well.
        const double x = now.values[(changed - 1) * stride];
        const double px = plot()->canvasMap(now.item->xAxis()).transform(x);
        if (!std::isfinite(px))
            return whole;
        // With several changed series the leftmost change decides.
        left = std::min(left, px);
    }
    if (std::isinf(left))
        return QRect();
    // A change at pixel 700.4 starts the strip at 688, but never left of the contents.
    const int from = std::max(whole.left(), int(std::floor(left)) - kPad);
    return QRect(QPoint(from, whole.top()), whole.bottomRight()) & whole;
}

// The store must match the widget in device pixels: a 400 by 300 canvas at ratio 2 needs 800 by
// 600. The background has to be opaque because it is painted over the old pixels to erase them; a
// translucent one would let them show through.
bool PlotCanvas::canReuseStore() const
{
    const QPixmap *store = backingStore();
    return testPaintAttribute(BackingStore) && store && !store->isNull()
           && store->size() == size() * store->devicePixelRatio() && !testAttribute(Qt::WA_StyledBackground)
           && borderRadius() <= 0.0 && autoFillBackground() && palette().brush(backgroundRole()).isOpaque();
}

void PlotCanvas::replot()
{
    // Only a canvas that has been offered a strip redraw keeps track of what it showed.
    m_tracking = m_tracking || m_tailAllowed;
    State state = m_tracking ? capture() : State();
    // When the whole canvas is already waiting to be painted, the comparison could save nothing
    // and is skipped. The old snapshot is needed here, so it is replaced only afterwards.
    const QRect damage = m_tailAllowed && m_dirty != contentsRect() ? tailDamage(m_state, state) : contentsRect();
    m_state = std::move(state);
    m_lastDamage = damage;
    // Nothing changed since the last replot. Areas still waiting in m_dirty stay there for the
    // next paint.
    if (damage.isEmpty())
        return;
    QRect area = damage;
    if (!canReuseStore()) {
        // Without a store to draw into, paintEvent lets Qwt draw everything, so the collected
        // areas no longer matter.
        m_dirty = QRect();
        invalidateBackingStore();
        area = contentsRect();
    } else {
        // Qt may merge several update requests into one paint event, so the areas are united
        // rather than replaced.
        m_dirty |= damage;
    }
    if (testPaintAttribute(ImmediatePaint))
        repaint(area);
    else
        update(area);
}

// With nothing dirty, as when a covered window is exposed, this only copies the store to the
// widget and draws no item.
void PlotCanvas::paintEvent(QPaintEvent *event)
{
    if (!canReuseStore()) {
        // A new or resized canvas, or one whose store was dropped: drawn whole as Qwt does.
        m_dirty = QRect();
        QwtPlotCanvas::paintEvent(event);
        return;
    }
    auto *store = const_cast<QPixmap *>(backingStore());
    if (!m_dirty.isEmpty()) {
        const QRect dirty = m_dirty & rect();
        // Cleared before the items are drawn, so a replot asked for meanwhile can record its own
        // area.
        m_dirty = QRect();
        if (dirty == rect()) {
            QwtPainter::fillPixmap(this, *store);
        } else {
            // The background is prepared in a pixmap of the strip's size and then copied over the
            // old pixels. Its size is in device pixels: 50 wide at ratio 2 makes 100.
            QPixmap strip(dirty.size() * store->devicePixelRatio());
            strip.setDevicePixelRatio(store->devicePixelRatio());
            QwtPainter::fillPixmap(this, strip, dirty.topLeft());
            QPainter p(store);
            p.drawPixmap(dirty.topLeft(), strip);
        }
        QPainter p(store);
        // The clip keeps the pixels outside the strip as they are, and it also tells the curves
        // which samples they may skip.
        p.setClipRect(contentsRect() & dirty, Qt::IntersectClip);
        plot()->drawCanvas(&p);
    }
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawPixmap(0, 0, *store);
    // Frame and focus mark go onto the widget, not into the store, so they are drawn again at each
    // paint.
    if (frameWidth() > 0)
        drawBorder(&painter);
    if (hasFocus() && focusIndicator() == CanvasFocusIndicator)
        drawFocusIndicator(&painter);
}

/*
 * Keeps an indicator's bars, curves and shared items, and fits the value axis after the curves
 * were recomputed. A study emits dataChanged() when its curves are ready, which runs updatePlot();
 * there m_flags tells panes from overlays and m_intraBar tells a live price from a larger change.
 * Additions and removals of shared items are announced by signals, at once or gathered until the
 * outermost ItemBatch ends. The series helpers rely on QVector's shared storage: a curve has to
 * let go of its line before the line is written, or the write copies it.
 */
#include "chart/IndicatorPlot.h"

#include "chart/AbstractLineData.h"
#include "chart/CandleColumns.h"
#include "chart/LineData.h"
#include "chart/LineMarkers.h"
#include "chart/MovingAverage.h"
#include "chart/PlotCurve.h"
#include "chart/PlotLevelsItem.h"
#include "chart/TimeScaleDraw.h"

#include <QSet>
#include <qwt_plot_grid.h>
#include <qwt_scale_div.h>
#include <qwt_scale_widget.h>

#include <cmath>
#include <limits>
#include <utility>

IndicatorPlot::IndicatorPlot(QWidget *parent)
    : QTAChartPlot(parent)
{
    setAutoReplot(true);
    enableAxis(QwtPlot::yRight, true);
    enableAxis(QwtPlot::yLeft, false);
    // In Qwt, setAxisScale() turns autoscaling off, so it has to come before the call that turns
    // it on. widenYAxisToVisibleSamples() later takes autoscaling still being on as the sign of an
    // axis not fitted yet.
    setAxisScale(QwtPlot::yRight, 0, 100, 0);
    setAxisAutoScale(QwtPlot::yRight, true);
    setAutoMaxMajor(QwtPlot::xBottom, true);
    setAutoMaxMajor(QwtPlot::yRight, true);
    connect(this, &IndicatorPlot::dataChanged, this, &IndicatorPlot::updatePlot);
    setAxisAutoScale(QwtPlot::xBottom, false);
    grid()->enableY(false);
    grid()->enableYMin(false);
}

IndicatorPlot::~IndicatorPlot()
{
    qDeleteAll(m_curves);
    m_curves.clear();
    // Called from a destructor, this runs this class's version even where a subclass overrides it.
    removeIndicatorPlotItems();
}

QSharedPointer<TACandles> IndicatorPlot::samples() const
{
    return m_samples;
}

bool IndicatorPlot::update(bool)
{
    return updateAll();
}

QVector<QPen> IndicatorPlot::pens() const
{
    return m_pens;
}

int IndicatorPlot::sampleCount() const
{
    return m_samples ? candleOpens(*m_samples).size() : 0;
}

void IndicatorPlot::setSamples(QSharedPointer<TACandles> samples)
{
    m_samples = samples;
    // The qualified call reaches the base plot's scale draw. Without the prefix it would be this
    // class's own timeScaleDraw(), which returns the separate m_timeScaleDraw pointer and may be
    // null.
    if (TimeScaleDraw *tsd = QTAChartPlot::timeScaleDraw())
        tsd->setCandles(samples);
}

QVector<double> IndicatorPlot::open() const { return m_samples ? candleOpens(*m_samples) : QVector<double>(); }
QVector<double> IndicatorPlot::high() const { return m_samples ? candleHighs(*m_samples) : QVector<double>(); }
QVector<double> IndicatorPlot::low() const { return m_samples ? candleLows(*m_samples) : QVector<double>(); }
QVector<double> IndicatorPlot::close() const { return m_samples ? candleCloses(*m_samples) : QVector<double>(); }
QVector<double> IndicatorPlot::volume() const { return m_samples ? candleVolumes(*m_samples) : QVector<double>(); }
QVector<double> IndicatorPlot::openInterest() const { return m_samples ? candleOpenInterests(*m_samples) : QVector<double>(); }
QVector<double> IndicatorPlot::timestamp() const { return m_samples ? candleTimes(*m_samples) : QVector<double>(); }

bool IndicatorPlot::updateIntraBar()
{
    const bool was = m_intraBar;
    // A dataChanged() emitted inside update() reaches updatePlot() while the flag is up, which
    // makes it widen the axis instead of refitting it. Afterwards the earlier state is put back
    // rather than false, so a nested call does not end the outer one's.
    m_intraBar = true;
    const bool done = update(true);
    m_intraBar = was;
    return done;
}

void IndicatorPlot::updatePlot()
{
    // A hidden widget keeps its old axis range until a later call finds it visible.
    if (!isVisible())
        return;
    ReplotBatch batch(this);
    // Before the range changes: a range set now is divided with these boxes.
    if (!(m_flags & Overlay))
        updateValueBoxes();
    if (m_flags & ScaleToVisible) {
        // A live price moves only the newest values: the axis widens when they leave it and
        // otherwise stays, so the pane redraws only its newest strip. Anything else fits the
        // axis to the visible values.
        if (m_intraBar)
            widenYAxisToVisibleSamples();
        else
            updateYAxisScaleToVisibleSamples();
    }
    // Several curves may share an axis, so the axes are gathered in a set and an axis widget is
    // updated once however many curves it serves.
    if (!(m_flags & Overlay)) {
        QSet<int> axes;
        const QwtPlotItemList items = itemList(PlotCurve::Rtti);
        for (QwtPlotItem *item : items)
            if (item->testItemAttribute(QwtPlotItem::Legend))
                axes.insert(item->yAxis());
        for (int axis : axes)
            axisWidget(axis)->update();
    }
}

bool IndicatorPlot::visibleValueRange(double *minimum, double *maximum) const
{
    const QwtScaleDiv div = axisScaleDiv(QwtPlot::xBottom);
    // Axis bounds are rounded to whole positions and the lower one is cut at 0: a view from -3.2
    // to 79.6 asks for 0 to 80. CombinedLineData treats the upper position as exclusive.
    int from = qRound(div.lowerBound());
    if (from < 0)
        from = 0;
    const int to = qRound(div.upperBound());
    if (m_curves.isEmpty())
        return false;
    double lo = std::numeric_limits<double>::max();
    double hi = std::numeric_limits<double>::lowest();
    for (PlotCurve *curve : m_curves) {
        const auto *line = dynamic_cast<const AbstractLineData *>(curve->data());
        if (!line)
            continue;
        const auto range = line->valueRange(from, to);
        lo = std::min(lo, range.first);
        hi = std::max(hi, range.second);
    }
    // The starting extremes still stand when no curve had a series that can report a range. The
    // outputs are then left untouched, so callers must check the result before using them.
    if (hi == std::numeric_limits<double>::lowest() || lo == std::numeric_limits<double>::max())
        return false;
    *minimum = lo;
    *maximum = hi;
    return true;
}

void IndicatorPlot::updateYAxisScaleToVisibleSamples()
{
    double minimum = 0, maximum = 0;
    if (visibleValueRange(&minimum, &maximum))
        setAxisScale(QwtPlot::yRight, minimum, maximum);
}

void IndicatorPlot::widenYAxisToVisibleSamples()
{
    // An axis never fitted yet is fitted now.
    if (axisAutoScale(QwtPlot::yRight)) {
        updateYAxisScaleToVisibleSamples();
        return;
    }
    double minimum = 0, maximum = 0;
    if (!visibleValueRange(&minimum, &maximum))
        return;
    const QwtScaleDiv &div = axisScaleDiv(QwtPlot::yRight);
    // An inverted axis has its lower bound above its upper one, so the two are put in order before
    // comparing.
    const double lower = std::min(div.lowerBound(), div.upperBound());
    const double upper = std::max(div.lowerBound(), div.upperBound());
    // An axis of 10 to 20 stays for visible values of 12 to 18 and becomes 10 to 21 for values of
    // 12 to 21. It does not narrow here; that is left to the full fit.
    if (minimum >= lower && maximum <= upper)
        return;
    setAxisScale(QwtPlot::yRight, std::min(lower, minimum), std::max(upper, maximum));
}

QVector<DataTipValue> IndicatorPlot::dataTipValues(int index)
{
    QVector<DataTipValue> rows;
    for (PlotCurve *curve : m_curves) {
        const auto *line = dynamic_cast<const AbstractLineData *>(curve->data());
        if (!line)
            continue;
        DataTipValue row;
        row.setName(curve->title().text());
        const double v = line->value(index);
        // NaN means the curve has nothing at this bar. The row is still added with its name and
        // colour, but its hasValue() stays false.
        if (!std::isnan(v)) {
            row.setValue(v);
            row.setPrecision(displayDigits());
        }
        row.setColor(curve->pen().color());
        rows.append(row);
    }
    return rows;
}

QVariantMap IndicatorPlot::valuesAt(int index)
{
    QVariantMap map;
    // Values are keyed by curve title, so of two curves with the same title the later one wins. A
    // line without a value at this index still gets its key, with an invalid QVariant.
    for (PlotCurve *curve : m_curves) {
        const QString key = curve->title().text();
        if (const auto *line = dynamic_cast<const AbstractLineData *>(curve->data())) {
            map.insert(key, line->valuesAt(index).value(QStringLiteral("value")));
        } else if (index >= 0 && size_t(index) < curve->dataSize()) {
            map.insert(key, curve->sample(size_t(index)).y());
        }
    }
    return map;
}

void IndicatorPlot::setLevels(const QString &levels)
{
    if (!m_levelsItem) {
        m_levelsItem = new PlotLevelsItem;
        m_levelsItem->setYAxis(QwtPlot::yRight);
        m_levelsItem->setPen(Qt::darkGray, 2, Qt::SolidLine);
        m_levelsItem->attach(this);
    }
    m_levelsItem->setLevels(levels);
}

QString IndicatorPlot::levels() const
{
    return m_levelsItem ? m_levelsItem->levels() : QString();
}

void IndicatorPlot::setPriceSource(Vantorel::AppliedPrice source)
{
    if (int(source) == m_priceSource)
        return;
    m_priceSource = int(source);
    emit priceSourceChanged(source);
}

void IndicatorPlot::setBarsOffset(int offset)
{
    if (offset == m_barsOffset)
        return;
    m_barsOffset = offset;
    emit barsOffsetChanged(offset);
}

void IndicatorPlot::setDirty(bool arg)
{
    // Only the step from not dirty to dirty is announced; clearing the flag is silent. As the flag
    // starts true, a new study emits nothing here until it has been cleared once.
    if (arg == m_isDirty)
        return;
    m_isDirty = arg;
    if (arg)
        emit dirtyChanged(true);
}

void IndicatorPlot::setDirty()
{
    setDirty(true);
}

IndicatorPlot::ItemBatch::ItemBatch(IndicatorPlot *indicator)
    : m_indicator(indicator)
{
    ++m_indicator->m_itemBatchDepth;
}

IndicatorPlot::ItemBatch::~ItemBatch()
{
    if (--m_indicator->m_itemBatchDepth == 0)
        m_indicator->flushItemBatch();
}

// Moves the gathered items out of the members before the first signal, so a slot that opens a
// batch of its own starts with empty lists and the same items are not announced twice.
void IndicatorPlot::flushItemBatch()
{
    // Removals first: an item taken off and added again within the batch ends up shown.
    const auto removed = std::exchange(m_batchRemoved, {});
    const auto added = std::exchange(m_batchAdded, {});
    m_batchAddedIndex.clear();
    if (!removed.isEmpty())
        emit indicatorPlotItemsRemoved(removed);
    if (!added.isEmpty())
        emit indicatorPlotItemsAdded(added);
}

void IndicatorPlot::addIndicatorPlotItem(QSharedPointer<QwtPlotItem> item)
{
    // m_itemIndex mirrors m_plotItems by raw pointer, which makes the duplicate check a hash
    // lookup instead of a walk through the list. The two have to change together. Adding a listed
    // item again does nothing, so a study may add its items on every run.
    if (!item || m_itemIndex.contains(item.data()))
        return;
    m_plotItems.append(item);
    m_itemIndex.insert(item.data());
    if (m_itemBatchDepth > 0) {
        m_batchAdded.append(item);
        m_batchAddedIndex.insert(item.data());
        return;
    }
    emit indicatorPlotItemAdded(item);
}

// The caller has already taken the item out of m_plotItems and m_itemIndex. The item is detached
// before anyone is told. Within a batch, an item listed beforehand that is removed, added and
// removed again ends up once in the removed list and not in the added one.
void IndicatorPlot::dropItem(const QSharedPointer<QwtPlotItem> &item)
{
    item->detach();
    if (m_itemBatchDepth == 0) {
        emit indicatorPlotItemRemoved(item);
        return;
    }
    // Added and removed within the batch: never announced at all.
    if (m_batchAddedIndex.remove(item.data()))
        m_batchAdded.removeOne(item);
    else
        m_batchRemoved.append(item);
}

void IndicatorPlot::removeIndicatorPlotItem(QSharedPointer<QwtPlotItem> item)
{
    if (!item || !m_itemIndex.remove(item.data()))
        return;
    m_plotItems.removeOne(item);
    dropItem(item);
}

void IndicatorPlot::removeIndicatorPlotItems()
{
    if (m_plotItems.isEmpty())
        return;
    // One pass, in the order the items came: the plots find them quickly that way.
    ItemBatch batch(this);
    // The list is moved out first, so code called while the items are dropped sees an empty list
    // and cannot change the one being walked.
    const auto items = std::exchange(m_plotItems, {});
    m_itemIndex.clear();
    for (const QSharedPointer<QwtPlotItem> &item : items)
        dropItem(item);
}

QVector<double> IndicatorPlot::movingAverage(const QVector<double> &values, int period, int type)
{
    // Types other than 0 and 1 give an empty line, not a default average.
    if (type == 0)
        return MovingAverage(period).sma(values);
    if (type == 1)
        return MovingAverage(period).ema(values);
    return QVector<double>();
}

QVector<double> IndicatorPlot::movingAverage(QSharedPointer<TACandles> samples, int period, int type, int priceSource)
{
    if (!samples)
        return QVector<double>();
    // A source other than open, high or low falls back to the close.
    switch (priceSource) {
    case Vantorel::PriceOpen: return movingAverage(candleOpens(*samples), period, type);
    case Vantorel::PriceHigh: return movingAverage(candleHighs(*samples), period, type);
    case Vantorel::PriceLow: return movingAverage(candleLows(*samples), period, type);
    default: return movingAverage(candleCloses(*samples), period, type);
    }
}

QPen IndicatorPlot::makePen(const QColor &color, qreal width, Qt::PenStyle style)
{
    return QPen(QBrush(color, Qt::SolidPattern), width, style, Qt::SquareCap, Qt::BevelJoin);
}

void IndicatorPlot::addLevelLine(double value)
{
    createHLineMarker(this, value, makePen(QColor("gray"), 2, Qt::SolidLine), QString());
}

void IndicatorPlot::setLineSeries(PlotCurve *curve, const QVector<double> &values, int first, int offset)
{
    auto *line = new LineData(values, offset, -1);
    line->setFirstIndex(first);
    // As usual in Qwt, the curve owns the series it is given and deletes the one it had, so a
    // pointer taken from curve->data() earlier is stale after this.
    curve->setData(line);
}

void IndicatorPlot::releaseSeries(const QList<PlotCurve *> &curves)
{
    // The arrays that takeValues() returns are dropped at once, which frees the shared storage for
    // writing. CombinedLineData is a LineData too, and its override lets go of both inputs. The
    // curves need a new series or new values afterwards.
    for (PlotCurve *curve : curves)
        if (auto *data = dynamic_cast<LineData *>(curve->data()))
            data->takeValues();
}

void IndicatorPlot::replaceLastValue(PlotCurve *curve, QVector<double> &line, double value)
{
    if (line.isEmpty())
        return;
    auto *data = dynamic_cast<LineData *>(curve->data());
    // Let go of the curve's reference first, so the line is changed in place, not copied.
    QVector<double> held = data ? data->takeValues() : QVector<double>();
    // The reference has only moved from the curve to held, so held must be emptied too; while it
    // shares storage with line, the write below would copy the whole array.
    held = QVector<double>();
    line.last() = value;
    if (data) {
        data->setValues(line);
        curve->itemChanged();
    }
}

bool IndicatorPlot::onlyLastBarChanged() const
{
    // Compares the bar count and the first and last time. After 500 remembered bars a tick leaves
    // all three equal, an added bar makes the count 501, and a window that slid on by one bar
    // keeps 500 but moves the times. Before the first rememberComputedBars() the count is -1,
    // which matches nothing.
    const int n = sampleCount();
    if (n == 0 || n != m_computedCount)
        return false;
    const QVector<double> &t = candleTimes(*m_samples);
    return t.first() == m_computedFirstTime && t.last() == m_computedLastTime;
}

void IndicatorPlot::rememberComputedBars()
{
    const int n = sampleCount();
    m_computedCount = n;
    // Without bars the old times stay, which has no effect because onlyLastBarChanged() returns
    // false for 0 bars before it looks at them.
    if (n > 0) {
        const QVector<double> &t = candleTimes(*m_samples);
        m_computedFirstTime = t.first();
        m_computedLastTime = t.last();
    }
}

void IndicatorPlot::applyValueAxisRange(const QString &yMin, const QString &yMax)
{
    const bool overlay = m_flags & Overlay;
    if (yMax.isEmpty() && yMin.isEmpty()) {
        if (overlay)
            m_flags &= ~uint(ScaleToVisible);
        else
            m_flags |= ScaleToVisible;
    } else if (!overlay) {
        // The flag has to go, or the next updatePlot() would fit the axis to the visible values
        // and lose the fixed range. If just one text is filled, the empty one reads as 0, so an
        // empty yMin with a yMax of 50 gives 0 to 50.
        m_flags &= ~uint(ScaleToVisible);
        setAxisScale(QwtPlot::yRight, yMin.toDouble(), yMax.toDouble());
    }
}

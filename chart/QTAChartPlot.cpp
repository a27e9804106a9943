/*
 * Builds a chart pane on a Qwt plot: time axis below, price axis at the right, grids, legend,
 * caption and watermark. Most property setters store a value and emit a signal, and slots
 * connected in the constructor do the work. Lent curves and shared items are detached but not
 * deleted, while drawings belong to the pane. Detaching an item calls back into onItemAttached(),
 * so drawings leave their list first. After each layout, tick counts and label room are worked out
 * again for the price axis. Mouse, wheel and key events of axes and canvas arrive in
 * eventFilter(), where the optional tools see them first.
 */
#include "chart/QTAChartPlot.h"

#include "chart/IndicatorPlot.h"
#include "chart/PlotCanvas.h"
#include "chart/PlotCurve.h"
#include "chart/PlotDisplayName.h"
#include "chart/PlotItemTypes.h"
#include "chart/PlotMarker.h"
#include "chart/ReindexPlotItem.h"
#include "chart/ScaleDraw.h"
#include "chart/TimeScaleDraw.h"
#include "chart/ValueScaleEngine.h"
#include "chart/WatermarkPlotItem.h"

#include <QAction>
#include <QDebug>
#include <QFontMetricsF>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_legenditem.h>
#include <qwt_plot_seriesitem.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>

#include <algorithm>
#include <cmath>

namespace {
// Pixels kept free between two time labels.
const int kMinimumLabelDistance = 8;
} // namespace

QTAChartPlot::QTAChartPlot(QWidget *parent)
    : QwtPlot(parent)
{
    // Registered types can travel through queued connections and be found by name at run time.
    qRegisterMetaType<Vantorel::AxisScaleType>("Vantorel::AxisScaleType");
    qRegisterMetaType<IndicatorPlot *>("IndicatorPlot*");
    qRegisterMetaType<QSharedPointer<QwtPlotItem>>("QSharedPointer<QwtPlotItem>");
    qRegisterMetaType<QList<QSharedPointer<QwtPlotItem>>>("QList<QSharedPointer<QwtPlotItem>>");
    setMinimumSize(1, 1);

    m_grid = new QwtPlotGrid;
    m_grid->setYAxis(QwtPlot::yRight);
    m_grid->setZ(1);
    m_grid->attach(this);

    m_sessionBreakGrid = new QwtPlotGrid;
    // Qwt would otherwise hand this grid the axis's own ticks at each scale change and overwrite
    // the breaks stored by setSessionBreaks().
    m_sessionBreakGrid->setItemInterest(QwtPlotItem::ScaleInterest, false);
    m_sessionBreakGrid->setYAxis(QwtPlot::yRight);
    m_sessionBreakGrid->setZ(2);
    m_sessionBreakGrid->enableY(false);
    m_sessionBreakGrid->enableYMin(false);
    m_sessionBreakGrid->enableXMin(false);
    m_sessionBreakGrid->setXDiv(QwtScaleDiv(0, 0));

    // Neither the session break grid nor the legend is attached here; the slots for their show
    // properties attach and detach them.
    m_legendItem = new QwtPlotLegendItem;
    m_legendItem->setMaxColumns(0);
    m_legendItem->setAlignment(Qt::AlignLeft | Qt::AlignBottom);

    // These connections carry the effect of the setters: without them a setter would store its
    // value and emit, but the pane would not change.
    connect(this, &QTAChartPlot::showGridChanged, this, &QTAChartPlot::onShowGridChanged);
    connect(this, &QTAChartPlot::showSessionBreaksChanged, this, &QTAChartPlot::onShowSessionBreaksChanged);
    connect(this, &QTAChartPlot::showLegendChanged, this, &QTAChartPlot::onShowLegendChanged);
    connect(this, &QTAChartPlot::showWatermarkChanged, this, &QTAChartPlot::onShowWatermarkChanged);
    connect(this, &QTAChartPlot::ensureLastVisibleChanged, this, &QTAChartPlot::onEnsureLastVisibleChanged);
    connect(this, &QTAChartPlot::autoScaleChanged, this, &QTAChartPlot::onAutoScaleChanged);
    connect(this, &QTAChartPlot::displayDigitsChanged, this, &QTAChartPlot::onDisplayDigitsChanged);

    // Keeps its backing store across replots; a live price redraws only the changed strip.
    setCanvas(new PlotCanvas(this));
    if (auto *c = qobject_cast<QwtPlotCanvas *>(canvas()))
        c->setFrameStyle(QFrame::NoFrame);

    auto *tsd = new TimeScaleDraw;
    setAxisScaleDraw(QwtPlot::xBottom, tsd);
    setAxisMaxMinor(QwtPlot::xBottom, 0);
    setAxisLabelAlignment(QwtPlot::xBottom, Qt::AlignRight | Qt::AlignBottom);
    tsd->setTickLength(QwtScaleDiv::MajorTick, 2);

    setAxisScaleEngine(QwtPlot::yRight, new ValueScaleEngine);
    auto *sd = new ScaleDraw(this);
    setAxisScaleDraw(QwtPlot::yRight, sd);
    setAxisMaxMinor(QwtPlot::yRight, 0);
    sd->setTickLength(QwtScaleDiv::MajorTick, 3);

    // Must follow the setAxisScaleDraw() calls, since a new scale draw starts with its labels
    // switched on.
    labelHiddenAxes();

    axisWidget(QwtPlot::yRight)->installEventFilter(this);
    axisWidget(QwtPlot::xBottom)->installEventFilter(this);
    canvas()->installEventFilter(this);
    canvas()->setMouseTracking(true);

    m_displayName = new PlotDisplayName(this);
    m_displayName->setVisible(false);

    connect(this, &QTAChartPlot::plotItemAdded, this, &QTAChartPlot::onPlotItemAdded);
    connect(this, &QwtPlot::itemAttached, this, &QTAChartPlot::onItemAttached);
}

// Takes ownership of the tools and destroys the former ones. Null is allowed and leaves the pane
// without tools, which is why the calls to them elsewhere test m_tools.
void QTAChartPlot::setTools(std::unique_ptr<ChartPaneTools> tools)
{
    m_tools = std::move(tools);
    if (!m_tools)
        return;
    // The slots pass on changes only, so new tools must be given the present state here.
    m_tools->setAutoScale(m_autoScale);
    m_tools->setDisplayDigits(m_displayDigits);
    m_tools->setColorScheme(m_colorScheme);
}

QTAChartPlot::~QTAChartPlot()
{
    // Set before anything is detached: onItemAttached() and itemSelectionChanged() then return at
    // once instead of working on lists and tools that are being taken apart.
    m_destroying = true;
    setAutoReplot(false);
    // The chart window owns the overlays and is itself being torn down when a pane dies: take
    // the overlays off quietly, so no signal reaches a half-destroyed window.
    const auto overlays = m_overlayIndicators;
    for (const QPointer<QObject> &indicator : overlays)
        if (indicator)
            detachOverlayIndicator(static_cast<IndicatorPlot *>(indicator.data()), false);
    // Lent curves and shared items belong to others: never let the plot delete them.
    const auto lent = m_curves;
    for (QwtPlotSeriesItem *curve : lent)
        curve->detach();
    m_curves.clear();
    const auto shared = m_plotItems;
    for (const QSharedPointer<QwtPlotItem> &item : shared)
        item->detach();
    m_plotItems.clear();
    m_plotItemIndex.clear();
    // The tools go while the canvas and the axis widgets still exist.
    m_tools.reset();
    // QwtPlot deletes just the items attached to it, and a hidden grid or legend is detached, so
    // these are deleted by hand. An item detaches itself when destroyed, so the base destructor
    // does not meet it again.
    delete m_grid;
    delete m_sessionBreakGrid;
    delete m_legendItem;
    m_displayName->detach();
    delete m_displayName;
    // QwtPlot's destructor detaches the remaining items; by then this is no QTAChartPlot.
    disconnect(this, &QwtPlot::itemAttached, this, &QTAChartPlot::onItemAttached);
}

// Qwt gives read access only, hence the const_cast. The result is null if the axis carries another
// kind of scale draw.
TimeScaleDraw *QTAChartPlot::timeScaleDraw() const
{
    return dynamic_cast<TimeScaleDraw *>(const_cast<QwtScaleDraw *>(axisScaleDraw(QwtPlot::xBottom)));
}

ScaleDraw *QTAChartPlot::priceScaleDraw() const
{
    return dynamic_cast<ScaleDraw *>(const_cast<QwtScaleDraw *>(axisScaleDraw(QwtPlot::yRight)));
}

// ---- properties ----

void QTAChartPlot::setShowGrid(bool b)
{
    // An unchanged value returns without a signal, here and in the setters below. This ends the
    // circle when a control and the pane are connected to each other in both directions.
    if (b == m_showGrid) return;
    m_showGrid = b;
    emit showGridChanged(b);
}

void QTAChartPlot::setShowSessionBreaks(bool arg)
{
    if (arg == m_showSessionBreaks) return;
    m_showSessionBreaks = arg;
    emit showSessionBreaksChanged(arg);
}

void QTAChartPlot::setShowLegend(bool b)
{
    if (b == m_showLegend) return;
    m_showLegend = b;
    emit showLegendChanged(b);
}

void QTAChartPlot::setShowWatermark(bool b)
{
    if (b == m_showWatermark) return;
    m_showWatermark = b;
    emit showWatermarkChanged(b);
}

void QTAChartPlot::setEnsureLastVisible(bool arg)
{
    if (arg == m_ensureLastVisible) return;
    m_ensureLastVisible = arg;
    emit ensureLastVisibleChanged(arg);
}

void QTAChartPlot::setAutoScale(bool arg)
{
    if (arg == m_autoScale) return;
    m_autoScale = arg;
    emit autoScaleChanged(arg);
}

void QTAChartPlot::setChartType(int type)
{
    if (type == m_chartType) return;
    m_chartType = type;
    emit chartTypeChanged(type);
}

void QTAChartPlot::setAxisScaleType(Vantorel::AxisScaleType scaleType)
{
    // Scale types other than linear and logarithmic are ignored, without a signal.
    if (scaleType == m_axisScaleType || (scaleType != Vantorel::Linear && scaleType != Vantorel::Logarithmic))
        return;
    // setAxisScaleEngine() deletes the engine in use, so its label room and attributes have to be
    // read before the new one is set. Coming from a logarithmic scale, before is null, and the
    // linear engine gets its room from the next setLabelRoom().
    const auto *before = dynamic_cast<const ValueScaleEngine *>(axisScaleEngine(QwtPlot::yRight));
    QwtScaleEngine *engine = nullptr;
    if (scaleType == Vantorel::Linear) {
        auto *linear = new ValueScaleEngine;
        if (before)
            linear->setLabelRoom(before->roomLength(), before->labelHeight(), before->labelSpacing());
        engine = linear;
    } else {
        engine = new QwtLogScaleEngine(10);
    }
    engine->setAttributes(axisScaleEngine(QwtPlot::yRight)->attributes());
    setAxisScaleEngine(QwtPlot::yRight, engine);
    m_axisScaleType = scaleType;
    emit axisScaleTypeChanged(scaleType);
}

void QTAChartPlot::setDisplayDigits(int digits)
{
    if (digits == m_displayDigits) return;
    m_displayDigits = digits;
    emit displayDigitsChanged(digits);
}

void QTAChartPlot::setChartShiftEnabled(bool chartShiftEnabled)
{
    if (chartShiftEnabled == m_chartShiftEnabled) return;
    m_chartShiftEnabled = chartShiftEnabled;
    emit chartShiftEnabledChanged(chartShiftEnabled);
}

void QTAChartPlot::setChartShiftAmount(int amount)
{
    // A negative shift is ignored and the former amount stays.
    if (amount < 0 || amount == m_chartShiftAmount) return;
    m_chartShiftAmount = amount;
    emit chartShiftAmountChanged(amount);
}

void QTAChartPlot::onShowGridChanged(bool on)
{
    m_grid->attach(on ? this : nullptr);
    autoRefresh();
}

void QTAChartPlot::onShowSessionBreaksChanged(bool on)
{
    m_sessionBreakGrid->attach(on ? this : nullptr);
    autoRefresh();
}

void QTAChartPlot::onShowLegendChanged(bool on)
{
    m_legendItem->attach(on ? this : nullptr);
    autoRefresh();
}

void QTAChartPlot::onShowWatermarkChanged(bool)
{
    // Passes the present text back in, because setWatermark() is where visibility is applied. If
    // there is no watermark yet, an empty one is made.
    setWatermark(m_watermark ? m_watermark->text().text() : QString(), false);
}

void QTAChartPlot::onEnsureLastVisibleChanged(bool on)
{
    if (on)
        scrollToEnd();
}

void QTAChartPlot::onAutoScaleChanged(bool on)
{
    if (m_tools)
        m_tools->setAutoScale(on);
    if (on)
        updateYAxisScaleToVisibleSamples();
}

void QTAChartPlot::disableAutoScale(int axis)
{
    // Called when the user takes over the price scale. The signal reaches onAutoScaleChanged(),
    // which tells the tools; the visible range is left as it is. For other axes nothing happens.
    if (axis == QwtPlot::yRight && m_autoScale) {
        m_autoScale = false;
        emit autoScaleChanged(false);
    }
}

void QTAChartPlot::onDisplayDigitsChanged(int digits)
{
    if (ScaleDraw *sd = priceScaleDraw()) {
        sd->setDisplayDigits(digits);
        axisWidget(QwtPlot::yRight)->update();
    }
    if (m_tools)
        m_tools->setDisplayDigits(digits);
    // Indicators that already show this many digits are skipped, so they are not set again
    // needlessly.
    for (IndicatorPlot *indicator : overlayIndicators())
        if (indicator->displayDigits() != digits)
            indicator->setDisplayDigits(digits);
}

// ---- virtual operations ----

QVariantMap QTAChartPlot::valuesAt(int)
{
    return QVariantMap();
}

QVector<DataTipValue> QTAChartPlot::dataTipValues(int)
{
    return QVector<DataTipValue>();
}

// This and scrollToEnd() are empty here, yet the pane calls both: after switching on auto scale,
// after handled keys, on canvas resizes and when the last bar is to stay visible.
void QTAChartPlot::updateYAxisScaleToVisibleSamples() {}

void QTAChartPlot::scrollToEnd() {}

void QTAChartPlot::autoScrollToEnd()
{
    if (m_ensureLastVisible)
        scrollToEnd();
}

void QTAChartPlot::setColorScheme(ColorScheme scheme)
{
    if (scheme == m_colorScheme)
        return;
    ReplotBatch batch(this);
    m_colorScheme = scheme;

    QPalette pal = palette();
    pal.setBrush(QPalette::Window, QBrush(scheme.color(ColorScheme::PlotBackground), Qt::SolidPattern));
    setPalette(pal);
    setAutoFillBackground(true);

    for (int axis : {int(QwtPlot::xBottom), int(QwtPlot::yRight)}) {
        QwtScaleWidget *w = axisWidget(axis);
        QPalette ap = w->palette();
        // Qwt draws an axis's line and ticks with WindowText and its labels with Text, so both
        // roles need the color.
        ap.setColor(QPalette::WindowText, scheme.color(ColorScheme::AxisText));
        ap.setColor(QPalette::Text, scheme.color(ColorScheme::AxisText));
        w->setPalette(ap);
    }
    QPalette cp = canvas()->palette();
    cp.setBrush(QPalette::Window, QBrush(scheme.color(ColorScheme::CanvasBackground), Qt::SolidPattern));
    canvas()->setPalette(cp);

    m_grid->setMajorPen(scheme.pen(ColorScheme::GridMajor));
    m_grid->setMinorPen(scheme.pen(ColorScheme::GridMinor));
    m_sessionBreakGrid->setMajorPen(scheme.pen(ColorScheme::SessionBreak));
    m_legendItem->setTextPen(QPen(scheme.color(ColorScheme::LegendText)));

    if (ScaleDraw *sd = priceScaleDraw())
        sd->setBoxBrush(scheme.brush(ColorScheme::AxisLabelBox));
    if (TimeScaleDraw *tsd = timeScaleDraw())
        tsd->setBoxBrush(scheme.brush(ColorScheme::AxisLabelBox));
    m_displayName->setBrush(scheme.brush(ColorScheme::CaptionBox));
    if (m_tools)
        m_tools->setColorScheme(scheme);
    axisWidget(QwtPlot::xBottom)->update();
    axisWidget(QwtPlot::yRight)->update();
}

// ---- overlays, curves, shared items ----

QVector<IndicatorPlot *> QTAChartPlot::overlayIndicators() const
{
    // Entries whose indicator is gone are left out, so positions in this list can differ from
    // those in m_overlayIndicators. The cast is valid because addOverlayIndicator() puts nothing
    // but IndicatorPlot objects into the list.
    QVector<IndicatorPlot *> out;
    out.reserve(m_overlayIndicators.size());
    for (const QPointer<QObject> &p : m_overlayIndicators)
        if (p)
            out.append(static_cast<IndicatorPlot *>(p.data()));
    return out;
}

QList<QwtPlotSeriesItem *> QTAChartPlot::curves() const
{
    return m_curves;
}

// Lends an indicator's curves and items to this pane. Null, or an indicator that is already an
// overlay here, changes nothing.
void QTAChartPlot::addOverlayIndicator(IndicatorPlot *indicator)
{
    if (!indicator || overlayIndicators().contains(indicator))
        return;
    ReplotBatch batch(this);
    m_overlayIndicators.append(indicator);
    connect(indicator, &QObject::destroyed, this, &QTAChartPlot::onOverlayDestroyed, Qt::UniqueConnection);
    indicator->setAxisScaleDiv(QwtPlot::xBottom, axisScaleDiv(QwtPlot::xBottom));
    // The indicator now points to this pane's scale draw without owning it;
    // detachOverlayIndicator() has to clear that pointer again.
    indicator->setTimeScaleDraw(timeScaleDraw());
    const auto curves = indicator->curves();
    for (PlotCurve *curve : curves) {
        if (!m_curves.contains(curve))
            m_curves.append(curve);
        // Attaching moves the curve to this plot, since a Qwt item sits on one plot at a time. The
        // indicator stays its owner.
        curve->attach(this);
        curve->setVisible(true);
    }
    updateIndicatorPlotItems(indicator);
}

void QTAChartPlot::onOverlayDestroyed(QObject *object)
{
    // The indicator is half destroyed here: compare addresses only, never cast to it.
    for (int i = m_overlayIndicators.size() - 1; i >= 0; --i) {
        // A QPointer is already null when destroyed() is emitted, so empty entries are removed
        // along with an exact match. Going backwards, a removal does not shift the entries still
        // to be visited.
        const QObject *held = m_overlayIndicators[i].data();
        if (!held || held == object)
            m_overlayIndicators.remove(i);
    }
}

// Undoes addOverlayIndicator(): curves and items go first, then the list entry, the connection and
// the shared scale draw. The signal comes last because its receiver may delete the indicator,
// which must not be touched afterwards. The destructor passes false for notify to stay silent.
void QTAChartPlot::detachOverlayIndicator(IndicatorPlot *indicator, bool notify)
{
    if (!indicator)
        return;
    // Happens even if the indicator is not an overlay of this pane.
    indicator->setEnabled(false);
    const bool wasOverlay = overlayIndicators().contains(indicator);
    if (wasOverlay) {
        const auto curves = indicator->curves();
        for (PlotCurve *curve : curves) {
            curve->detach();
            m_curves.removeOne(curve);
        }
        dropPlotItems(indicator->plotItems());
        for (int i = m_overlayIndicators.size() - 1; i >= 0; --i)
            if (m_overlayIndicators[i].data() == indicator)
                m_overlayIndicators.remove(i);
        disconnect(indicator, &QObject::destroyed, this, &QTAChartPlot::onOverlayDestroyed);
        // A scale draw from elsewhere is left alone; just a pointer to this pane's own one is
        // cleared.
        if (indicator->timeScaleDraw() == timeScaleDraw())
            indicator->setTimeScaleDraw(nullptr);
    }
    // Only an indicator that was an overlay here is announced: the chart window deletes what
    // it is told about.
    if (notify && wasOverlay)
        emit removingOverlayIndicator(indicator);
}

void QTAChartPlot::removeOverlayIndicator(IndicatorPlot *indicator)
{
    ReplotBatch batch(this);
    detachOverlayIndicator(indicator);
}

// Slot for a menu action whose data holds the position in overlayIndicators(). The number is
// looked up when the action fires, so it must have been taken from the same order. Data that is
// not a number, or is out of range, removes nothing.
void QTAChartPlot::removeOverlayIndicator()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    bool ok = false;
    const int index = action->data().toInt(&ok);
    const QVector<IndicatorPlot *> overlays = overlayIndicators();
    if (!ok || index < 0 || index >= overlays.size())
        return;
    removeOverlayIndicator(overlays.at(index));
}

void QTAChartPlot::addCurve(QwtPlotSeriesItem *curve)
{
    if (!curve || m_curves.contains(curve))
        return;
    m_curves.append(curve);
    curve->attach(this);
    curve->setVisible(true);
}

void QTAChartPlot::removeCurve(QwtPlotSeriesItem *curve)
{
    if (!curve)
        return;
    m_curves.removeOne(curve);
    // A curve that has since been attached to another plot stays there; it just leaves this list.
    if (curve->plot() == this)
        curve->detach();
}

void QTAChartPlot::attachPlotItem(const QSharedPointer<QwtPlotItem> &item)
{
    // The list holds the shared references and the order, the index holds bare addresses for a
    // quick test for duplicates. The two must change together. Callers have already ruled out null
    // and items that are present.
    m_plotItems.append(item);
    m_plotItemIndex.insert(item.data());
    item->attach(this);
    item->setVisible(true);
}

void QTAChartPlot::addPlotItem(QSharedPointer<QwtPlotItem> item)
{
    if (!item || m_plotItemIndex.contains(item.data()))
        return;
    ReplotBatch batch(this);
    attachPlotItem(item);
}

void QTAChartPlot::addPlotItems(QList<QSharedPointer<QwtPlotItem>> items)
{
    ReplotBatch batch(this);
    for (const QSharedPointer<QwtPlotItem> &item : qAsConst(items))
        if (item && !m_plotItemIndex.contains(item.data()))
            attachPlotItem(item);
}

void QTAChartPlot::removePlotItem(QSharedPointer<QwtPlotItem> item)
{
    // Removing from the index doubles as the membership test. The item was passed by value, so it
    // stays alive after the list lets go of it.
    if (!item || !m_plotItemIndex.remove(item.data()))
        return;
    ReplotBatch batch(this);
    item->detach();
    m_plotItems.removeOne(item);
}

void QTAChartPlot::removePlotItems(QList<QSharedPointer<QwtPlotItem>> items)
{
    ReplotBatch batch(this);
    dropPlotItems(items);
}

// Detaches the items first and then rebuilds the list in one pass: dropping 500 of 2000 items
// reads the list once instead of searching it 500 times. Null items, unknown ones and repeats
// within the argument are skipped, since the index no longer holds them.
void QTAChartPlot::dropPlotItems(const QList<QSharedPointer<QwtPlotItem>> &items)
{
    QSet<const QwtPlotItem *> dropped;
    for (const QSharedPointer<QwtPlotItem> &item : items) {
        if (!item || !m_plotItemIndex.remove(item.data()))
            continue;
        item->detach();
        dropped.insert(item.data());
    }
    if (dropped.isEmpty())
        return;
    QList<QSharedPointer<QwtPlotItem>> kept;
    kept.reserve(m_plotItems.size() - dropped.size());
    for (const QSharedPointer<QwtPlotItem> &item : qAsConst(m_plotItems))
        if (!dropped.contains(item.data()))
            kept.append(item);
    m_plotItems = kept;
}

void QTAChartPlot::updateIndicatorPlotItems(IndicatorPlot *indicator)
{
    if (indicator)
        addPlotItems(indicator->plotItems());
}

// ---- drawings ----

void QTAChartPlot::insertDrawing(QwtPlotItem *item)
{
    // Keeps m_drawings sorted by rising z, with a new item placed after those of equal z.
    // Inserting z 3 into 1, 3, 3, 5 starts at position 4, steps past the 5 and stops at 3, behind
    // both threes.
    int pos = m_drawings.size();
    while (pos > 0 && m_drawings.at(pos - 1)->z() > item->z())
        --pos;
    m_drawings.insert(pos, item);
}

void QTAChartPlot::addDrawing(QwtPlotItem *item)
{
    // Registers the drawing once, but does not attach it. The signal goes out even for a drawing
    // already listed, and through onPlotItemAdded() the item is reindexed.
    if (item && !m_drawings.contains(item))
        insertDrawing(item);
    emit plotItemAdded(item);
}

void QTAChartPlot::setDrawingZ(QwtPlotItem *item, double z)
{
    if (!item)
        return;
    // Qwt re-attaches an item to change its z: take it off the list first, or the detach would
    // drop it as removed and the next save would lose it.
    const bool registered = m_drawings.removeAll(item) > 0;
    item->setZ(z);
    if (registered)
        insertDrawing(item);
}

void QTAChartPlot::removeDrawing(QwtPlotItem *item)
{
    if (!item || !m_drawings.contains(item))
        return;
    ReplotBatch batch(this);
    // Taken off the list before the detach, or onItemAttached() would report it as detached
    // without being removed. The pane owns its drawings, hence the delete.
    m_drawings.removeAll(item);
    item->detach();
    delete item;
}

QwtPlotItem *QTAChartPlot::itemAt(const QPoint &pos) const
{
    if (!m_tools)
        return nullptr;
    // The position comes in the pane's coordinates, while the tools expect those of the canvas.
    return m_tools->itemAt(canvas()->mapFrom(const_cast<QTAChartPlot *>(this), pos));
}

void QTAChartPlot::itemSelectionChanged(QwtPlotItem *item, bool selected)
{
    if (m_tools && !m_destroying)
        m_tools->itemSelectionChanged(item, selected);
}

void QTAChartPlot::removeAllDrawingTools()
{
    // Works as a slot too: an action that carries data limits the removal to the drawings of that
    // symbol. Called directly, or by an action without data, it removes them all.
    if (auto *action = qobject_cast<QAction *>(sender())) {
        if (action->data().isValid()) {
            removeAllDrawingToolsForSymbol(action->data().toString());
            return;
        }
    }
    if (m_drawings.isEmpty())
        return;
    ReplotBatch batch(this);
    while (!m_drawings.isEmpty()) {
        // Each drawing leaves the list before its detach calls onItemAttached(), and the loop
        // reads the list afresh each time.
        QwtPlotItem *item = m_drawings.takeFirst();
        item->detach();
        delete item;
    }
}

void QTAChartPlot::removeAllDrawingToolsForSymbol(const QString &symbol)
{
    if (m_drawings.isEmpty())
        return;
    ReplotBatch batch(this);
    // The index moves on only when a drawing is kept; after a removal the next one has slid into
    // the same place.
    for (int i = 0; i < m_drawings.size();) {
        QwtPlotItem *item = m_drawings.at(i);
        bool match = false;
        // Without tools a drawing's symbol cannot be asked for, so such a drawing stays. A marker
        // knows its own symbol, and items of other kinds do not match.
        if (item->rtti() == PlotItemRtti::Drawing)
            match = m_tools && m_tools->drawingChartSymbol(item) == symbol;
        else if (item->rtti() == PlotItemRtti::Marker)
            if (auto *marker = dynamic_cast<PlotMarker *>(item))
                match = marker->chartSymbol() == symbol;
        if (match) {
            m_drawings.removeAt(i);
            item->detach();
            delete item;
        } else {
            ++i;
        }
    }
}

void QTAChartPlot::setTailReplotAllowed(bool allowed)
{
    if (auto *c = qobject_cast<PlotCanvas *>(canvas()))
        c->setTailReplotAllowed(allowed);
}

void QTAChartPlot::invalidateIndexCache()
{
    // Goes through everything attached to the plot, not just the registered drawings.
    const QwtPlotItemList items = itemList();
    for (QwtPlotItem *item : items)
        reindexPlotItem(item);
}

void QTAChartPlot::onPlotItemAdded(QwtPlotItem *item)
{
    if (item)
        reindexPlotItem(item);
}

void QTAChartPlot::onPlotItemMoved(QwtPlotItem *item)
{
    if (item)
        reindexPlotItem(item);
}

void QTAChartPlot::onItemAttached(QwtPlotItem *plotItem, bool on)
{
    // Attaching needs no work here. Qwt also sends the detach from an item's destructor, so the
    // code below compares addresses and calls nothing on the item.
    if (on || m_destroying)
        return;
    if (m_drawings.contains(plotItem)) {
        qDebug() << "QTAChartPlot::onItemAttached" << "Plot item detached without being removed.";
        m_drawings.removeAll(plotItem);
    }
    // A lent curve that goes away (its indicator deleted it) leaves no stale pointer here.
    for (int i = m_curves.size() - 1; i >= 0; --i)
        if (static_cast<QwtPlotItem *>(m_curves.at(i)) == plotItem)
            m_curves.removeAt(i);
}

// ---- axes, layout ----

void QTAChartPlot::setLinearAxisScaleType()
{
    setAxisScaleType(Vantorel::Linear);
}

void QTAChartPlot::setLogarithmicAxisScaleType()
{
    setAxisScaleType(Vantorel::Logarithmic);
}

void QTAChartPlot::setIntervalType(hvdata::marketdata::DataIntervalType type)
{
    if (TimeScaleDraw *tsd = timeScaleDraw())
        tsd->setIntervalType(type);
    axisWidget(QwtPlot::xBottom)->update();
}

void QTAChartPlot::setTimeSpec(Qt::TimeSpec spec)
{
    if (spec == m_timeSpec)
        return;
    m_timeSpec = spec;
    if (TimeScaleDraw *tsd = timeScaleDraw())
        tsd->setTimeSpec(spec);
    emit timeSpecChanged(spec);
}

void QTAChartPlot::setSessionBreaks(const QList<double> &indexes)
{
    // Just the ticks count: the grid draws a line at each major tick, given as a bar index. The
    // breaks are stored nowhere else, and sessionBreaks() reads them back from the grid.
    QwtScaleDiv div(0, 0);
    div.setTicks(QwtScaleDiv::MajorTick, indexes);
    m_sessionBreakGrid->setXDiv(div);
}

QList<double> QTAChartPlot::sessionBreaks() const
{
    return m_sessionBreakGrid->xScaleDiv().ticks(QwtScaleDiv::MajorTick);
}

void QTAChartPlot::setDisplayName(const QString &text, bool allCaps)
{
    m_displayName->setDisplayName(text, allCaps);
}

void QTAChartPlot::enableAxis(int axisId, bool on)
{
    QwtPlot::enableAxis(axisId, on);
    // Labels follow visibility, so an axis that is shown again needs them switched back on before
    // it is measured.
    labelHiddenAxes();
    if (on && (axisId == QwtPlot::xBottom || axisId == QwtPlot::xTop))
        setMinimumHeight(2 * axisWidget(axisId)->height());
}

void QTAChartPlot::labelHiddenAxes()
{
    // Every replot measures the end labels of every axis; a hidden one need not have labels.
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
        if (auto *draw = const_cast<QwtScaleDraw *>(axisScaleDraw(axis)))
            draw->enableComponent(QwtAbstractScaleDraw::Labels, axisEnabled(axis));
}

bool QTAChartPlot::setAutoMaxMajor(int axisId, bool on)
{
    if (axisId < 0 || axisId >= QwtPlot::axisCnt)
        return false;
    m_autoMaxMajor[axisId] = on;
    return true;
}

bool QTAChartPlot::autoMaxMajor(int axisId) const
{
    return axisId >= 0 && axisId < QwtPlot::axisCnt && m_autoMaxMajor[axisId];
}

// Adjusts the number of major ticks to what fits on the canvas, if setAutoMaxMajor() allowed it
// for this axis. A hidden axis is skipped unless forceUpdate is set; then it is shown for the
// measurement and hidden again at the end.
void QTAChartPlot::updateAxisMaxMajor(int axisId, bool forceUpdate)
{
    if (!autoMaxMajor(axisId))
        return;
    const bool enabled = axisEnabled(axisId);
    if (!enabled && !forceUpdate)
        return;
    if (!enabled) {
        // Calls the base method, so the label switching of this class's enableAxis() is left out
        // for the short time the axis is shown.
        QwtPlot::enableAxis(axisId, true);
        if (axisId == QwtPlot::xBottom || axisId == QwtPlot::xTop)
            setMinimumHeight(2 * axisWidget(axisId)->height());
    }
    const bool horizontal = axisId == QwtPlot::xBottom || axisId == QwtPlot::xTop;
    const int n = fittingMaxMajor(axisId, horizontal ? canvas()->width() : canvas()->height());
    // 0 means nothing could be measured, so the present number stays. It has to be set before
    // setLabelRoom(), which divides the scale with it.
    if (n > 0)
        setAxisMaxMajor(axisId, n);
    if (!horizontal)
        setLabelRoom(axisId, canvas()->height());
    if (!enabled)
        QwtPlot::enableAxis(axisId, false);
}

int QTAChartPlot::labelHeight(int axisId) const
{
    const QwtScaleDraw *sd = axisScaleDraw(axisId);
    if (!sd)
        return 0;
    // The tallest label of the present major ticks decides, rounded up to whole pixels.
    const QFont font = axisWidget(axisId)->font();
    int h = 0;
    for (double v : axisScaleDiv(axisId).ticks(QwtScaleDiv::MajorTick))
        h = std::max(h, int(std::ceil(sd->labelSize(font, v).height())));
    // A pane laid out a few pixels high gets a tick step wider than its range, often with no
    // tick in it: a label of the range is measured then, or the pane would keep that step
    // (and show no labels) once it has room.
    if (h == 0)
        h = int(std::ceil(sd->labelSize(font, axisScaleDiv(axisId).upperBound()).height()));
    return h;
}

double QTAChartPlot::labelSpacing(int axisId) const
{
    // Labels a line of their font apart, and some pixels between their digits, are told apart on
    // any device.
    const double line = QFontMetricsF(axisWidget(axisId)->font()).height();
    return std::ceil(std::max(line, labelHeight(axisId) + ValueScaleEngine::kLabelGap));
}

// Returns the height at which the pane has room for two labels on its price axis. With no contents
// margins, a time axis 20 high, canvas margins of 4 and 4 and a label spacing of 18, that is 20 +
// 8 + 36 = 64.
int QTAChartPlot::labelledHeight() const
{
    int other = contentsMargins().top() + contentsMargins().bottom();
    for (int axisId : {int(QwtPlot::xBottom), int(QwtPlot::xTop)}) {
        if (!axisEnabled(axisId))
            continue;
        const QwtScaleWidget *axis = axisWidget(axisId);
        other += axis->dimForLength(QWIDGETSIZE_MAX, axis->font());
    }
    // A box is a label and its padding high: a label's spacing each.
    const double room = plotLayout()->canvasMargin(QwtPlot::xBottom) + plotLayout()->canvasMargin(QwtPlot::xTop)
                        + 2 * labelSpacing(QwtPlot::yRight);
    return other + int(std::ceil(room));
}

// Tells the engine of a vertical axis how long the canvas is and how much room its labels need.
// Returns false if nothing changed, or if the axis is horizontal or has another engine, such as
// the logarithmic one.
bool QTAChartPlot::setLabelRoom(int axisId, int length)
{
    auto *engine = dynamic_cast<ValueScaleEngine *>(axisScaleEngine(axisId));
    if (!engine || axisId == QwtPlot::xBottom || axisId == QwtPlot::xTop)
        return false;
    const int height = labelHeight(axisId);
    const double spacing = labelSpacing(axisId);
    // A vertical scale keeps the top and bottom canvas margins from the canvas's edges.
    const int low = plotLayout()->canvasMargin(QwtPlot::xBottom);
    const int high = plotLayout()->canvasMargin(QwtPlot::xTop);
    // This test also ends a circle: the refresh below can cause a new layout, and each layout
    // leads back here through onLayoutChanged().
    if (engine->roomLength() == length && engine->labelHeight() == height && engine->labelSpacing() == spacing
        && engine->scaleMarginLow() == low && engine->scaleMarginHigh() == high)
        return false;
    engine->setLabelRoom(length, height, spacing);
    engine->setScaleMargins(low, high);
    // A scale worked out from the items is divided afresh on the next update; one that was set
    // keeps its range and is divided again now, when its ticks change.
    if (!axisAutoScale(axisId)) {
        const QwtScaleDiv div = axisScaleDiv(axisId);
        const QwtScaleDiv fresh = engine->divideScale(div.lowerBound(), div.upperBound(), axisMaxMajor(axisId),
                                                      axisMaxMinor(axisId), axisStepSize(axisId));
        // The new room is stored, but the ticks come out the same, so no redraw is needed.
        if (fresh == div)
            return true;
        // Setting the same range again marks the axis as out of date, which makes Qwt divide it
        // anew with the engine's changed settings.
        setAxisScale(axisId, div.lowerBound(), div.upperBound(), axisStepSize(axisId));
    }
    autoRefresh();
    return true;
}

// Tells the engine which boxes stand on the price axis so that it can take them into account when
// dividing. Returns true only if this changes the ticks of a fixed scale, and then also asks for a
// refresh.
bool QTAChartPlot::updateValueBoxes()
{
    auto *engine = dynamic_cast<ValueScaleEngine *>(axisScaleEngine(QwtPlot::yRight));
    const ScaleDraw *sd = priceScaleDraw();
    if (!engine || !sd)
        return false;
    engine->setBoxes(sd->valueBoxes(axisWidget(QwtPlot::yRight)->font()));
    // A scale worked out from the items is divided afresh on every update anyway.
    if (axisAutoScale(QwtPlot::yRight))
        return false;
    const QwtScaleDiv div = axisScaleDiv(QwtPlot::yRight);
    const QwtScaleDiv fresh = engine->divideScale(div.lowerBound(), div.upperBound(), axisMaxMajor(QwtPlot::yRight),
                                                  axisMaxMinor(QwtPlot::yRight), axisStepSize(QwtPlot::yRight));
    if (fresh == div)
        return false;
    // Divided again on the next update, over the range the axis has then: a range set since the
    // last update, not yet divided, is kept.
    {
        ReplotBatch batch(this, false);
        const int steps = axisMaxMajor(QwtPlot::yRight);
        // Qwt ignores a number equal to the present one, so it goes up by one and back, for
        // example 8, 9, 8. That marks the axis as out of date without touching its range.
        setAxisMaxMajor(QwtPlot::yRight, steps + 1);
        setAxisMaxMajor(QwtPlot::yRight, steps);
    }
    autoRefresh();
    return true;
}

// Returns how many major ticks fit on the given length, or 0 if no label could be measured. Once
// there is a label size, the result is at least 1, however short the canvas is.
int QTAChartPlot::fittingMaxMajor(int axisId, int canvasLength) const
{
    const QwtScaleDraw *sd = axisScaleDraw(axisId);
    if (!sd)
        return 0;
    const QFont font = axisWidget(axisId)->font();
    const QList<double> ticks = axisScaleDiv(axisId).ticks(QwtScaleDiv::MajorTick);
    if (axisId == QwtPlot::xBottom || axisId == QwtPlot::xTop) {
        int w = 0;
        for (double v : ticks)
            w = std::max(w, int(std::ceil(sd->labelSize(font, v).width())));
        // No bars yet, so no labels: space the ticks for the labels to come.
        if (w == 0 && timeScaleDraw())
            w = int(std::ceil(QwtText(timeScaleDraw()->typicalLabel()).textSize(font).width()));
        // With a widest label of 52 pixels and 8 kept free, a canvas of 800 pixels has room for
        // 800 / 60, so 13 ticks.
        return w != 0 ? std::max(1, canvasLength / (w + kMinimumLabelDistance)) : 0;
    }
    const int h = labelHeight(axisId);
    int e = 0;
    if (axisEnabled(QwtPlot::xBottom))
        e += int(axisScaleDraw(QwtPlot::xBottom)->extent(axisWidget(QwtPlot::xBottom)->font()));
    if (axisEnabled(QwtPlot::xTop))
        e += int(axisScaleDraw(QwtPlot::xTop)->extent(axisWidget(QwtPlot::xTop)->font()));
    // With a canvas of 400 pixels, 20 taken off for the time axis and labels 14 high, 380 / 30
    // gives 12 ticks.
    return h != 0 ? std::max(1, (canvasLength - e) / (h + 16)) : 0;
}

void QTAChartPlot::updateLayout()
{
    QwtPlot::updateLayout();
    // Put off to the event loop, because the handler may change the axis and start another layout,
    // which must not happen inside this one.
    QTimer::singleShot(0, this, &QTAChartPlot::onLayoutChanged);
}

void QTAChartPlot::onLayoutChanged()
{
    updateAxisMaxMajor(QwtPlot::yRight);
}

// ---- watermark ----

double QTAChartPlot::fitFontPointSize(const QString &text, int width, const QFont &font)
{
    // The longest line decides the size. It is measured as that many letters M, so the estimate
    // depends on the number of characters and not on the letters themselves.
    const QStringList lines = text.split(QLatin1Char('\n'));
    int n = 0;
    for (const QString &line : lines)
        n = std::max(n, line.size());
    const QFontMetrics fm(font);
    // An empty text is measured as a single M, which keeps the width from being 0.
    const int w = fm.horizontalAdvance(QString(n <= 1 ? 1 : n, QLatin1Char('M')));
    if (w <= 0)
        return font.pointSizeF();
    const float f = float(width) / float(w);
    // A text from exactly fitting up to a quarter narrower than the space keeps its size, so small
    // resizes do not change it. With 500 pixels of text, a width of 550 gives 1.1 and keeps the
    // size, and 1000 doubles it. A width of 250 would halve 9 points to 4.5, but 8 is the least.
    if (f < 1 || f > 1.25f)
        return std::max(font.pointSizeF() * double(f), 8.0);
    return font.pointSizeF();
}

void QTAChartPlot::applyWatermarkStyle(const QString &text)
{
    // The size is fitted to the present canvas width, so it has to be worked out again after a
    // resize; refitWatermark() does that.
    QFont font;
    font.setWeight(QFont::Black);
    font.setPointSizeF(fitFontPointSize(text, canvas()->width(), QFont()));
    QColor color(Qt::gray);
    color.setAlpha(155);
    QwtText t(text);
    t.setRenderFlags(Qt::AlignHCenter | Qt::AlignTop);
    t.setFont(font);
    t.setColor(color);
    m_watermark->setText(t);
}

void QTAChartPlot::setWatermark(const QString &text, bool force)
{
    // Made on first use and then kept, even while it is hidden. An attached item is deleted by the
    // plot.
    if (!m_watermark) {
        m_watermark = new WatermarkPlotItem;
        m_watermark->setZ(9);
    }
    m_watermark->detach();
    applyWatermarkStyle(text);
    // With force set, the watermark shows even while the property is off, until the next call
    // decides anew.
    m_watermark->setVisible(m_showWatermark || force);
    m_watermark->attach(this);
    // The refresh waits for the event loop; since the timer is tied to this object, it is dropped
    // if the pane is destroyed first.
    QTimer::singleShot(0, this, [this] { autoRefresh(); });
}

void QTAChartPlot::refitWatermark()
{
    // A hidden watermark keeps its old size; showing it goes through setWatermark(), which fits it
    // again.
    if (!m_watermark || !m_watermark->isVisible())
        return;
    applyWatermarkStyle(m_watermark->text().text());
    QTimer::singleShot(0, this, [this] { autoRefresh(); });
}

// ---- tools ----

void QTAChartPlot::setPointSize(double pointSize)
{
    // The calls in this section are handed on to the tools and do nothing while none are set.
    if (m_tools)
        m_tools->setPointSize(pointSize);
}

void QTAChartPlot::setRubberBand(int mode)
{
    if (m_tools)
        m_tools->setRubberBand(mode);
}

void QTAChartPlot::enableChartAction(Vantorel::ChartAction action)
{
    if (m_tools)
        m_tools->enableChartAction(action);
}

void QTAChartPlot::disablePicker(bool b)
{
    if (m_tools)
        m_tools->disablePicker(b);
}

void QTAChartPlot::enableTool(Vantorel::ChartAction action, bool on)
{
    if (m_tools)
        m_tools->enableTool(action, on);
}

void QTAChartPlot::enableSelectionTool(bool yes)
{
    // This switch and the ones after it differ just in the action they name; the work is done by
    // the tools behind enableTool().
    enableTool(Vantorel::SelectionTool, yes);
}

void QTAChartPlot::enableMoveTool(bool tf)
{
    enableTool(Vantorel::MoveTool, tf);
}

void QTAChartPlot::enableEraserTool(bool tf)
{
    enableTool(Vantorel::EraserTool, tf);
}

void QTAChartPlot::enableMeasureTool(bool tf)
{
    enableTool(Vantorel::MeasureTool, tf);
}

void QTAChartPlot::enableHandTool(bool tf)
{
    enableTool(Vantorel::HandTool, tf);
}

void QTAChartPlot::enableZoomTool(bool tf)
{
    enableTool(Vantorel::ZoomTool, tf);
}

void QTAChartPlot::enablePenTool(bool tf)
{
    enableTool(Vantorel::PenTool, tf);
}

void QTAChartPlot::setCursorValue(int axisId, double value)
{
    // An axis other than the right one sets the value of the time axis. The scale draw is not a
    // widget, so the axis widget has to be asked to repaint.
    if (axisId == QwtPlot::yRight) {
        if (ScaleDraw *sd = priceScaleDraw())
            sd->setCursorValue(value);
    } else if (TimeScaleDraw *tsd = timeScaleDraw()) {
        tsd->setCursorValue(value);
    }
    axisWidget(axisId)->update();
}

// Handles the events of the time axis, the price axis and the canvas. The tools see each event
// first, but their answer does not stop it. Only wheel turns over the axes are consumed; the rest
// goes on to QwtPlot, which watches the canvas itself to follow its size.
bool QTAChartPlot::eventFilter(QObject *watched, QEvent *event)
{
    if (m_tools)
        m_tools->filterEvent(watched, event);
    QWidget *timeAxis = axisWidget(QwtPlot::xBottom);
    QWidget *priceAxis = axisWidget(QwtPlot::yRight);
    ScaleDraw *sd = priceScaleDraw();

    if (watched == timeAxis) {
        switch (event->type()) {
        case QEvent::Wheel: {
            auto *we = static_cast<QWheelEvent *>(event);
            if (we->modifiers() == Qt::NoModifier) {
                if (m_tools)
                    m_tools->scrollAxis(QwtPlot::xBottom, we->angleDelta().y());
                // Consumed even without tools, so a plain wheel turn over the axis does not travel
                // on to a parent widget.
                return true;
            }
            break;
        }
        case QEvent::MouseMove: {
            const double x = invTransform(QwtPlot::xBottom, static_cast<QMouseEvent *>(event)->pos().x());
            setCursorValue(QwtPlot::xBottom, x);
            // Over an axis just one coordinate is known, so the other is sent as 0. Leaving sends
            // 0 for both.
            emit cursorLocationChanged(x, 0);
            break;
        }
        case QEvent::Leave:
            setCursorValue(QwtPlot::xBottom, 0);
            emit cursorLocationChanged(0, 0);
            break;
        default:
            break;
        }
    } else if (watched == priceAxis) {
        switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            // A double click on the price axis gives the scale back to auto scaling, which fits it
            // to the visible bars at once.
            if (!m_autoScale)
                setAutoScale(true);
            break;
        case QEvent::Resize: {
            auto *re = static_cast<QResizeEvent *>(event);
            if (sd && re->size().width() != re->oldSize().width()) {
                auto *sw = axisWidget(QwtPlot::yRight);
                // extent() is never below the minimum extent, so a difference means the labels
                // need more width than was set. Both are rounded up first: 47.2 against 47.9
                // counts as equal and sends no signal.
                if (int(std::ceil(sd->extent(sw->font()))) != int(std::ceil(sd->minimumExtent())))
                    emit yAxisWidgetWidthChanged();
            }
            break;
        }
        case QEvent::Wheel: {
            auto *we = static_cast<QWheelEvent *>(event);
            // A plain turn over the price axis scrolls the time axis as well; holding Ctrl acts on
            // the price axis itself.
            if (we->modifiers() == Qt::NoModifier) {
                if (m_tools)
                    m_tools->scrollAxis(QwtPlot::xBottom, we->angleDelta().y());
                return true;
            }
            if (we->modifiers() & Qt::ControlModifier) {
                // Auto scaling has to be off before the user's own scale is applied, or the next
                // automatic update would replace it.
                disableAutoScale(QwtPlot::yRight);
                if (m_tools)
                    m_tools->scrollAxis(QwtPlot::yRight, we->angleDelta().y());
                return true;
            }
            break;
        }
        case QEvent::MouseMove: {
            const double y = invTransform(QwtPlot::yRight, static_cast<QMouseEvent *>(event)->pos().y());
            setCursorValue(QwtPlot::yRight, y);
            emit cursorLocationChanged(0, y);
            break;
        }
        case QEvent::Leave:
            setCursorValue(QwtPlot::yRight, 0);
            emit cursorLocationChanged(0, 0);
            break;
        default:
            break;
        }
    } else if (watched == canvas()) {
        switch (event->type()) {
        case QEvent::Enter: {
            // The caption is shown only while the pointer is over the canvas.
            ReplotBatch batch(this);
            m_displayName->setVisible(true);
            break;
        }
        case QEvent::Leave: {
            {
                // The inner braces end the batch before the cursor signals go out.
                ReplotBatch batch(this);
                m_displayName->setVisible(false);
            }
            setCursorValue(QwtPlot::yRight, 0);
            emit cursorLocationChanged(0, 0);
            setCursorValue(QwtPlot::xBottom, 0);
            emit cursorLocationChanged(0, 0);
            break;
        }
        case QEvent::Resize:
            // A new width can push the last bar out of view, and the watermark's font depends on
            // the width too.
            if (m_ensureLastVisible)
                scrollToEnd();
            refitWatermark();
            break;
        case QEvent::MouseMove: {
            const QPoint p = static_cast<QMouseEvent *>(event)->pos();
            const double x = invTransform(QwtPlot::xBottom, p.x());
            const double y = invTransform(QwtPlot::yRight, p.y());
            setCursorValue(QwtPlot::xBottom, x);
            setCursorValue(QwtPlot::yRight, y);
            emit cursorLocationChanged(x, y);
            break;
        }
        case QEvent::KeyPress: {
            auto *ke = static_cast<QKeyEvent *>(event);
            const QwtScaleDiv div = axisScaleDiv(QwtPlot::xBottom);
            const double lo = div.lowerBound(), hi = div.upperBound();
            bool handled = true;
            // The page keys move the view by its own width, so the old edge becomes the opposite
            // one. From 500 to 700, Page Up shows 700 to 900 and Page Down shows 300 to 500.
            if (ke->key() == Qt::Key_End)
                scrollToEnd();
            else if (ke->key() == Qt::Key_PageUp)
                setAxisScale(QwtPlot::xBottom, hi, 2 * hi - lo);
            else if (ke->key() == Qt::Key_PageDown)
                setAxisScale(QwtPlot::xBottom, 2 * lo - hi, lo);
            else
                handled = false;
            if (handled) {
                ke->accept();
                // Run after this event, when the time axis has its new range, so that the price
                // scale is fitted to the bars now in view.
                QTimer::singleShot(0, this, &QTAChartPlot::updateYAxisScaleToVisibleSamples);
            }
            break;
        }
        default:
            break;
        }
    }
    return QwtPlot::eventFilter(watched, event);
}

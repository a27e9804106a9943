/*
 * Puts a price pane and any indicator panes into a real window, so tests can feed candles, use
 * chart tools and inspect the rendered image. Bars go to the price pane, the stacked panes and the
 * hidden overlays alike, and indicators are recalculated once all of them hold the new data. A
 * finished selection on a pane reaches onSelectionMade(), which turns it into a drawing if
 * setTool() supplied options. Drawings can also be added directly, or written to and read from
 * settings.
 */
#include "ChartHost.h"

#include "chart/CandlePlot.h"
#include "chart/IndicatorPlot.h"
#include "chart/MacdPlot.h"
#include "chart/RelativeStrengthIndexPlot.h"
#include "chart/StochasticOscillatorPlot.h"
#include "chart/PlotMarker.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/drawings/DrawingFactory.h"
#include "chart/drawings/DrawingType.h"
#include "chart/drawings/ElliottWave.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chart/interaction/ChartSelection.h"
#include "chart/interaction/PlotItemEditor.h"
#include "chart/interaction/PlotPicker.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QTextStream>
#include <QVBoxLayout>
#include <qwt_plot_canvas.h>
#include <qwt_scale_map.h>

#include <algorithm>
#include <random>

ChartHost::ChartHost(QSize size)
    : m_selection(new ChartSelection(this))
{
    resize(size);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_price = new CandlePlot(this);
    // The price pane gets stretch 3 and each indicator pane 1, so with one indicator the price
    // pane is given about three quarters of the height.
    m_layout->addWidget(m_price, 3);
    // The host hands its panes their tools, as the chart document does.
    if (ChartPaneToolSet *tools = ChartPaneToolSet::attach(m_price))
        m_selection->connectPicker(tools->picker());
    // Qt calls slots in the order of connection, so listeners of the host's own selectionMade hear
    // of a selection before onSelectionMade() makes a drawing from it.
    connect(m_selection, &ChartSelection::selectionMade, this, &ChartHost::selectionMade);
    connect(m_selection, &ChartSelection::selectionMade, this, &ChartHost::onSelectionMade);
    show();
    // Canvas sizes and scale maps are dependable only once the window is laid out and shown, so
    // construction waits for that. A timeout only warns.
    if (!QTest::qWaitForWindowExposed(this))
        qWarning("ChartHost: window not exposed");
    QApplication::processEvents();
}

ChartHost::~ChartHost() = default;

// Reads timestamp, open, high, low, close and volume, in that order, after skipping a header line.
// Rows with fewer than six fields are dropped, and text that is not a number becomes 0. A file
// that cannot be opened gives an empty set, not a null pointer.
QSharedPointer<TACandles> ChartHost::loadCsv(const QString &path)
{
    auto bars = QSharedPointer<TACandles>::create();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return bars;
    QTextStream in(&f);
    in.readLine();
    while (!in.atEnd()) {
        const QStringList p = in.readLine().split(QLatin1Char(','));
        if (p.size() < 6)
            continue;
        bars->timestamp.append(p[0].toDouble());
        bars->open.append(p[1].toDouble());
        bars->high.append(p[2].toDouble());
        bars->low.append(p[3].toDouble());
        bars->close.append(p[4].toDouble());
        bars->volume.append(p[5].toDouble());
        // The file has no open interest, but the column must stay as long as the others.
        bars->openInterest.append(0);
    }
    return bars;
}

// Builds hourly bars where each one opens at the previous close. The seed fixes the series, as
// does the order of the draws: step, upper wick, lower wick, volume. Reordering them changes the
// bars that a given seed produces.
QSharedPointer<TACandles> ChartHost::randomWalk(int n, unsigned seed, double start)
{
    auto bars = QSharedPointer<TACandles>::create();
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0, 0.001), wick(0, 0.0005);
    std::uniform_int_distribution<int> vol(100, 5000);
    double price = start;
    for (QVector<double> *c : {&bars->open, &bars->high, &bars->low, &bars->close, &bars->volume,
                               &bars->openInterest, &bars->timestamp})
        c->resize(n);
    for (int i = 0; i < n; ++i) {
        const double o = price, c = o + step(rng);
        bars->open[i] = o;
        bars->close[i] = c;
        // Wicks are added outside the body, so low <= open, close <= high holds. With open 1.1000,
        // close 1.1005 and a wick of -0.0002, the high is 1.1007.
        bars->high[i] = std::max(o, c) + std::abs(wick(rng));
        bars->low[i] = std::min(o, c) - std::abs(wick(rng));
        bars->volume[i] = vol(rng);
        bars->openInterest[i] = 0;
        bars->timestamp[i] = 1.6e12 + double(i) * 3600000.0;
        price = c;
    }
    return bars;
}

// The bar count comes from open alone, so the other three vectors must have the same length.
// Volume is a constant 1000 and the bars are one minute apart.
QSharedPointer<TACandles> ChartHost::fromPrices(const QVector<double> &open, const QVector<double> &high,
                                                const QVector<double> &low, const QVector<double> &close)
{
    auto bars = QSharedPointer<TACandles>::create();
    const int n = open.size();
    bars->open = open;
    bars->high = high;
    bars->low = low;
    bars->close = close;
    bars->volume = QVector<double>(n, 1000);
    bars->openInterest = QVector<double>(n, 0);
    bars->timestamp.resize(n);
    for (int i = 0; i < n; ++i)
        bars->timestamp[i] = 1.6e12 + double(i) * 60000.0;
    return bars;
}

ChartHost::Oscillators ChartHost::addOscillators()
{
    const Oscillators added{new MacdPlot, new StochasticOscillatorPlot, new RelativeStrengthIndexPlot};
    addIndicator(added.macd);
    addIndicator(added.stochastic);
    addIndicator(added.rsi);
    return added;
}

// The host becomes the pane's parent and so deletes it. The pane takes over the current tool,
// rubber band, colour scheme, bars and x scale, so one added late behaves like those already
// there.
void ChartHost::addIndicator(IndicatorPlot *pane)
{
    pane->setParent(this);
    m_layout->addWidget(pane, 1);
    m_panes.append(pane);
    if (ChartPaneToolSet *tools = ChartPaneToolSet::attach(pane)) {
        m_selection->connectPicker(tools->picker());
        const Vantorel::ChartAction tool = ChartPaneToolSet::of(m_price)->checkedTool();
        pane->enableChartAction(tool);
        pane->setRubberBand(m_rubberBand);
    }
    pane->setColorScheme(m_price->colorScheme());
    pane->setCandles(m_bars);
    pane->setSamples(m_bars);
    // Copying the price pane's x scale keeps the same bar at the same scale position in both
    // panes.
    pane->setAxisScaleDiv(QwtPlot::xBottom, m_price->axisScaleDiv(QwtPlot::xBottom));
    pane->show();
    pane->updateAll();
    QApplication::processEvents();
}

// The overlay itself stays hidden, and its plot items are shown on the price pane. It is kept in
// m_overlays, apart from m_panes, so it gets bars and updates but is not visited by setTool() or
// clearSelection().
void ChartHost::addOverlayIndicator(IndicatorPlot *overlay)
{
    overlay->setParent(this);
    overlay->hide();
    m_overlays.append(overlay);
    overlay->setCandles(m_bars);
    overlay->setSamples(m_bars);
    overlay->setDisplayDigits(m_price->displayDigits());
    m_price->addOverlayIndicator(overlay);
    // These connections must exist before updateAll() below, or items announced during that first
    // calculation would not reach the price pane.
    QObject::connect(overlay, &IndicatorPlot::indicatorPlotItemAdded, m_price, &QTAChartPlot::addPlotItem);
    QObject::connect(overlay, &IndicatorPlot::indicatorPlotItemRemoved, m_price, &QTAChartPlot::removePlotItem);
    QObject::connect(overlay, &IndicatorPlot::indicatorPlotItemsAdded, m_price, &QTAChartPlot::addPlotItems);
    QObject::connect(overlay, &IndicatorPlot::indicatorPlotItemsRemoved, m_price, &QTAChartPlot::removePlotItems);
    overlay->updateAll();
}

// Replaces the whole data set. Every plot gets the new bars before anything is recalculated, then
// cached indexes are dropped and the indicators marked dirty, since results from the old bars no
// longer apply.
void ChartHost::setBars(QSharedPointer<TACandles> bars)
{
    m_bars = bars;
    m_price->setCandles(bars);
    m_price->setSamples(bars);
    for (IndicatorPlot *p : m_panes) {
        p->setCandles(bars);
        p->setSamples(bars);
    }
    for (IndicatorPlot *o : m_overlays) {
        o->setCandles(bars);
        o->setSamples(bars);
    }
    m_price->invalidateIndexCache();
    for (IndicatorPlot *p : m_panes)
        p->setDirty(true);
    for (IndicatorPlot *o : m_overlays)
        o->setDirty(true);
    for (IndicatorPlot *p : m_panes)
        p->updateAll();
    for (IndicatorPlot *o : m_overlays)
        o->updateAll();
    // Scrolling changes the price pane's x scale, so it has to come before that scale is copied to
    // the indicator panes.
    m_price->autoScrollToEnd();
    for (IndicatorPlot *p : m_panes)
        p->setAxisScaleDiv(QwtPlot::xBottom, m_price->axisScaleDiv(QwtPlot::xBottom));
    QApplication::processEvents();
}

// The light counterpart of setBars(): indicators run only their intra-bar update. The index cache,
// the dirty flags and the x scroll position are not touched, and no events are processed.
void ChartHost::tick(QSharedPointer<TACandles> bars)
{
    m_bars = bars;
    m_price->setCandles(bars);
    m_price->setSamples(bars);
    for (IndicatorPlot *p : m_panes) {
        p->setCandles(bars);
        p->setSamples(bars);
    }
    for (IndicatorPlot *o : m_overlays) {
        o->setCandles(bars);
        o->setSamples(bars);
    }
    m_price->ensureYSampleVisible();
    for (IndicatorPlot *p : m_panes)
        p->updateIntraBar();
    for (IndicatorPlot *o : m_overlays)
        o->updateIntraBar();
}

void ChartHost::applyScheme(const ColorScheme &scheme)
{
    m_price->setColorScheme(scheme);
    for (IndicatorPlot *p : m_panes)
        p->setColorScheme(scheme);
}

// Grabs the whole pane, axes included, not just the canvas. mapToImage() adds the canvas offset
// for that reason.
QImage ChartHost::render(QTAChartPlot *pane)
{
    pane->replot();
    QApplication::processEvents();
    const QImage img = pane->grab().toImage();
    // For a look at what the tests check: VANTOREL_CHART_DUMP=<folder>.
    const QByteArray dump = qgetenv("VANTOREL_CHART_DUMP");
    if (!dump.isEmpty()) {
        // The counter is shared by all hosts in the process, giving pane-000.png, pane-001.png and
        // so on. The folder must already exist, because saving does not create it.
        static int n = 0;
        img.save(QString::fromLocal8Bit(dump) + QStringLiteral("/pane-%1.png").arg(n++, 3, 10, QLatin1Char('0')));
    }
    return img;
}

// Turns chart values into a pixel of the image from render(), using the right-hand price axis. If
// the canvas starts at (5, 3) and the scales give (100.4, 50.6), the result is (105, 54).
QPoint ChartHost::mapToImage(QTAChartPlot *pane, double x, double y)
{
    const QwtScaleMap xm = pane->canvasMap(QwtPlot::xBottom);
    const QwtScaleMap ym = pane->canvasMap(QwtPlot::yRight);
    const QPoint origin = pane->canvas()->geometry().topLeft();
    return QPoint(origin.x() + qRound(xm.transform(x)), origin.y() + qRound(ym.transform(y)));
}

DrawingFactory *ChartHost::drawingFactory(QTAChartPlot *pane)
{
    DrawingFactory *factory = DrawingFactory::of(pane);
    return factory ? factory : new DrawingFactory(pane);
}

QwtPlotItem *ChartHost::addDrawing(QTAChartPlot *pane, const QVariantMap &options)
{
    const bool replot = pane->autoReplot();
    // Automatic replots are held back while the item is made and attached. The earlier setting
    // returns even when the factory gives null, and one replot follows.
    pane->setAutoReplot(false);
    QwtPlotItem *item = drawingFactory(pane)->createDrawing(options);
    if (item) {
        if (auto *drawing = dynamic_cast<drawingobjects::AbstractDrawing *>(item))
            drawing->setChartSymbol(m_symbol);
        else if (auto *marker = dynamic_cast<PlotMarker *>(item))
            marker->setChartSymbol(m_symbol);
        pane->addDrawing(item);
    }
    pane->setAutoReplot(replot);
    pane->replot();
    return item;
}

void ChartHost::writeDrawings(QTAChartPlot *pane, QSettings &settings)
{
    settings.beginGroup(QStringLiteral("drawings"));
    // Removing the empty key clears the whole current group. Otherwise, saving two drawings over
    // five would leave groups 002 to 004 to be read back.
    settings.remove(QString());
    int n = 0;
    const auto items = pane->drawings();
    for (QwtPlotItem *item : items) {
        auto *drawing = dynamic_cast<drawingobjects::AbstractDrawing *>(item);
        if (!drawing)
            continue;
        // The number rises only for drawings that are written, so skipped items leave no gaps.
        settings.beginGroup(QStringLiteral("%1").arg(n++, 3, 10, QLatin1Char('0')));
        const QVariantMap record = drawing->toVariantMap(drawingobjects::AbstractDrawing::CurrentRecordVersion);
        for (auto it = record.constBegin(); it != record.constEnd(); ++it)
            settings.setValue(it.key(), it.value());
        settings.endGroup();
    }
    settings.endGroup();
}

// Adds the stored drawings to those already on the pane and returns how many were created. Records
// the factory turns down are skipped and not counted.
int ChartHost::readDrawings(QTAChartPlot *pane, QSettings &settings)
{
    int read = 0;
    settings.beginGroup(QStringLiteral("drawings"));
    QStringList groups = settings.childGroups();
    // Sorting by number keeps the saved order beyond three digits, where as text "1000" would come
    // before "999".
    std::sort(groups.begin(), groups.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    for (const QString &group : groups) {
        settings.beginGroup(group);
        QVariantMap record;
        const QStringList keys = settings.allKeys();
        for (const QString &key : keys)
            record.insert(key, settings.value(key));
        settings.endGroup();
        if (QwtPlotItem *item = drawingFactory(pane)->createFromMap(record)) {
            pane->addDrawing(item);
            ++read;
        }
    }
    settings.endGroup();
    return read;
}

// A negative rubberBand leaves the present one in place. Other values are also remembered for
// panes added later. Empty toolOptions mean that a selection creates no drawing.
void ChartHost::setTool(Vantorel::ChartAction action, int rubberBand, const QVariantMap &toolOptions)
{
    QList<QTAChartPlot *> all{m_price};
    for (IndicatorPlot *p : qAsConst(m_panes))
        all.append(p);
    for (QTAChartPlot *pane : all) {
        pane->enableChartAction(action);
        if (rubberBand >= 0)
            pane->setRubberBand(rubberBand);
    }
    if (rubberBand >= 0)
        m_rubberBand = rubberBand;
    m_toolOptions = toolOptions;
}

void ChartHost::clearSelection()
{
    QList<QTAChartPlot *> all{m_price};
    for (IndicatorPlot *p : qAsConst(m_panes))
        all.append(p);
    for (QTAChartPlot *pane : all)
        if (ChartPaneToolSet *tools = ChartPaneToolSet::of(pane))
            tools->plotItemEditor()->clearSelection();
}

QwtPlotItem *ChartHost::createDrawing(const QVariantMap &options)
{
    auto *pane = qobject_cast<QTAChartPlot *>(m_selection->plot());
    if (!pane)
        return nullptr;
    QVariantMap o = options;
    // Points from the selection replace any "points" entry already in the options.
    o.insert(QStringLiteral("points"), m_selection->pointsMap());
    return addDrawing(pane, o);
}

void ChartHost::onSelectionMade()
{
    if (m_toolOptions.isEmpty())
        return;
    // This clears the selected plot items in the panes' editors, not m_selection, whose points
    // createDrawing() still needs.
    clearSelection();
    QwtPlotItem *item = createDrawing(m_toolOptions);
    // Stored even when null, so a failed attempt does not leave the previous drawing looking like
    // the latest one.
    m_lastCreated = item;
    if (!item)
        return;
    auto *pane = qobject_cast<QTAChartPlot *>(item->plot());
    if (ChartPaneToolSet *tools = ChartPaneToolSet::of(pane))
        tools->plotItemEditor()->selectPlotItem(item);
    if (auto *wave = dynamic_cast<drawingobjects::ElliottWave *>(item)) {
        // Without a m_waveDegree callback the degree is -1, which counts as dismissed, so a test
        // that wants to keep a wave must set one.
        const int degree = m_waveDegree ? m_waveDegree() : -1;
        if (degree < 0) {
            // Dismissed: the wave goes through its pane, which also drops it from the selection.
            pane->removeDrawing(item);
            m_lastCreated = nullptr;
            return;
        }
        wave->setWaveSize(degree);
    }
    // Reached only for drawings that stay on the chart, so neither a failed creation nor a
    // dismissed wave is announced.
    emit drawingCreated(item);
}

// Drawings on a chart pane: re-indexing after history is prepended, repainting with many
// drawings, and the cost of a mouse move with the crosshair or while dragging a drawing.
// Run from a Release build: QT_QPA_PLATFORM=offscreen bench_chart --benchmark_filter=Drawings

#include "chart/BarTime.h"
#include "chart/CandlePlot.h"
#include "chart/PlotMarker.h"
#include "chart/TimeScaleDraw.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/drawings/DrawingFactory.h"
#include "chart/drawings/DrawingType.h"
#include "chart/drawings/Polyline.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chart/interaction/CrossHairPlotPicker.h"
#include "chart/interaction/PlotItemEditor.h"
#include "marketdata/TACandles.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <qwt_plot_canvas.h>
#include <qwt_scale_map.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

using drawingobjects::AbstractDrawing;

// Bars one minute apart whose first bar lies `older` bars before 1e12 ms.
QSharedPointer<TACandles> walk(int n, int older)
{
    auto bars = QSharedPointer<TACandles>::create();
    std::mt19937 rng(7);
    std::normal_distribution<double> step(0, 0.0005);
    double price = 1.1;
    for (QVector<double> *c : {&bars->open, &bars->high, &bars->low, &bars->close, &bars->volume,
                               &bars->openInterest, &bars->timestamp})
        c->resize(n);
    for (int i = 0; i < n; ++i) {
        const double o = price, c = o + step(rng);
        bars->open[i] = o;
        bars->close[i] = c;
        bars->high[i] = std::max(o, c) + 0.0002;
        bars->low[i] = std::min(o, c) - 0.0002;
        bars->volume[i] = 100;
        bars->openInterest[i] = 0;
        bars->timestamp[i] = 1.0e12 + double(i - older) * 60000.0;
        price = c;
    }
    return bars;
}

// The kinds a busy chart carries, drawn through the factory as the chart window does.
const int kKinds[] = {drawingobjects::TrendType,        drawingobjects::HLineType,
                      drawingobjects::FibType,          drawingobjects::RectangleType,
                      drawingobjects::EllipseType,      drawingobjects::ChannelType,
                      drawingobjects::TriangleType,     drawingobjects::RegressionType,
                      drawingobjects::PitchforkType,    drawingobjects::QuadrantLinesType,
                      drawingobjects::PolylineType,     drawingobjects::XabcdPatternType,
                      drawingobjects::ArrowType,        drawingobjects::FibExtensionType,
                      drawingobjects::VLineType,        drawingobjects::ElliottImpulseWaveType,
                      drawingobjects::CycleLinesType,   drawingobjects::SpeedResistanceLinesType};

// `count` drawings between bars `first` and `last`; every tenth item a text marker.
QList<QwtPlotItem *> addDrawings(CandlePlot &pane, int count, int first, int last)
{
    DrawingFactory *factory = DrawingFactory::of(&pane);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> bar(first, last - 40);
    std::uniform_real_distribution<double> price(1.08, 1.12);
    QList<QwtPlotItem *> items;
    for (int i = 0; i < count; ++i) {
        const int x = bar(rng);
        QwtPlotItem *item;
        if (i % 10 == 9) {
            item = factory->createTextMarker(QPointF(x, price(rng)), QStringLiteral("Note"), QFont(), QPen(Qt::black),
                                             QBrush(Qt::yellow));
        } else {
            QVariantMap points;
            for (int p = 0; p < 7; ++p)
                points.insert(QStringLiteral("p%1").arg(p + 1), QPointF(x + 5 * p, price(rng)));
            const int kind = kKinds[i % (sizeof(kKinds) / sizeof(kKinds[0]))];
            item = factory->createDrawing({{"drawingTool", kind}, {"points", points}, {"pen", QPen(Qt::darkBlue, 1)},
                                           {"brush", QBrush(QColor(0, 0, 255, 40))}});
        }
        pane.addDrawing(item);
        items.append(item);
    }
    return items;
}

// Drawings and markers whose bars no longer carry their stored times.
int misplaced(CandlePlot &pane, const QList<QwtPlotItem *> &items)
{
    const TimeScaleDraw *tsd = pane.timeScaleDraw();
    int wrong = 0;
    for (QwtPlotItem *item : items) {
        if (auto *line = dynamic_cast<drawingobjects::Polyline *>(item)) {
            const QVector<QPointF> points = line->pointList();
            for (int i = 0; i < points.size(); ++i)
                wrong += tsd->timeAt(qRound(points[i].x())) != line->pointTimes().value(i);
        } else if (auto *d = dynamic_cast<AbstractDrawing *>(item)) {
            for (int i = 0; i < std::min(d->anchorCount(), 2); ++i)
                wrong += tsd->timeAt(qRound(d->handlePoint(i).x())) != d->anchorTime(i);
        } else if (auto *m = dynamic_cast<PlotMarker *>(item)) {
            wrong += tsd->timeAt(qRound(m->xValue())) != m->time();
        }
    }
    return wrong;
}

// Counts full replots of the pane.
class CountingPane : public CandlePlot
{
public:
    int replots = 0;
    void replot() override
    {
        ++replots;
        CandlePlot::replot();
    }
};

// Counts how often the pane paints its items.
class PaintProbe : public QwtPlotItem
{
public:
    mutable int paints = 0;
    void draw(QPainter *, const QwtScaleMap &, const QwtScaleMap &, const QRectF &) const override { ++paints; }
};

void BM_DrawingsReindexAfterPrepend(benchmark::State &state)
{
    const int n = int(state.range(0));
    const auto recent = walk(n, 0);
    const auto longer = walk(n + 10000, 10000);
    CandlePlot pane;
    ChartPaneToolSet::attach(&pane);
    pane.resize(1600, 900);
    pane.setSamples(recent);
    const QList<QwtPlotItem *> items = addDrawings(pane, 500, 0, n);
    bool prepended = false;
    for (auto _ : state) {
        state.PauseTiming();
        prepended = !prepended;
        pane.setSamples(prepended ? longer : recent);
        state.ResumeTiming();
        pane.invalidateIndexCache();
    }
    state.counters["misplaced"] = misplaced(pane, items);
    state.SetLabel("500 drawings and markers, 10,000 bars prepended");
}

void BM_DrawingsRepaint(benchmark::State &state)
{
    const int n = int(state.range(0));
    const int count = int(state.range(1));
    CandlePlot pane;
    ChartPaneToolSet::attach(&pane);
    pane.resize(1600, 900);
    pane.show();
    QApplication::processEvents();
    pane.setColorScheme(ColorScheme(2));
    pane.setDisplayDigits(5);
    pane.setSamples(walk(n, 0));
    pane.setBarWidth(11);
    pane.scrollToEnd();
    pane.updateYAxisScaleToVisibleSamples();
    const QwtScaleDiv view = pane.axisScaleDiv(QwtPlot::xBottom);
    addDrawings(pane, count, int(view.lowerBound()), n);
    pane.replot();
    QApplication::processEvents();
    QImage image(pane.size(), QImage::Format_ARGB32_Premultiplied);
    auto *canvas = qobject_cast<QwtPlotCanvas *>(pane.canvas());
    for (auto _ : state) {
        canvas->invalidateBackingStore();
        pane.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(QStringLiteral("1600x900, %1 bars, %2 drawings in view").arg(n).arg(count).toStdString());
}

// One mouse move over the canvas, with what it repaints: the crosshair, or a drawing dragged
// with the move tool.
void BM_DrawingsMouseMove(benchmark::State &state)
{
    const bool dragging = state.range(0) != 0;
    const int n = 100000;
    CountingPane pane;
    ChartPaneToolSet::attach(&pane);
    pane.resize(1600, 900);
    pane.show();
    QApplication::processEvents();
    pane.setColorScheme(ColorScheme(2));
    pane.setSamples(walk(n, 0));
    pane.setBarWidth(11);
    pane.scrollToEnd();
    pane.updateYAxisScaleToVisibleSamples();
    const QwtScaleDiv view = pane.axisScaleDiv(QwtPlot::xBottom);
    const QList<QwtPlotItem *> items = addDrawings(pane, 200, int(view.lowerBound()), n);
    auto *probe = new PaintProbe;
    probe->attach(&pane);
    pane.replot();
    QApplication::processEvents();

    QWidget *canvas = pane.canvas();
    const QwtScaleMap xMap = pane.canvasMap(QwtPlot::xBottom), yMap = pane.canvasMap(QwtPlot::yRight);
    QPoint start = canvas->rect().center();
    if (dragging) {
        // A horizontal line across the middle of the view: press on it with the move tool.
        const double price = yMap.invTransform(start.y());
        QwtPlotItem *line = DrawingFactory::of(&pane)->createHLine(QPointF(view.lowerBound() + 20, price), QPen(Qt::red, 2));
        pane.addDrawing(line);
        pane.enableChartAction(Vantorel::MoveTool);
        QMouseEvent press(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &press);
        QApplication::processEvents();
    }
    if (state.range(0) == 2)
        ChartPaneToolSet::of(&pane)->crossHairPicker()->setEnabled(false);
    const int replotsBefore = pane.replots, paintsBefore = probe->paints;
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 200;
        const QPoint pos = start + QPoint(step - 100, (step % 7) - 3);
        QMouseEvent move(QEvent::MouseMove, pos, Qt::NoButton, dragging ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QApplication::processEvents();
    }
    const double moves = double(state.iterations());
    state.counters["replots/move"] = (pane.replots - replotsBefore) / moves;
    state.counters["itemPaints/move"] = (probe->paints - paintsBefore) / moves;
    if (dragging) {
        QMouseEvent release(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &release);
    }
    benchmark::DoNotOptimize(xMap.p1());
    state.SetLabel(!dragging ? "crosshair, 200 drawings, 100,000 bars"
                   : state.range(0) == 2 ? "dragging a drawing, crosshair off, 200 drawings, 100,000 bars"
                                         : "dragging a drawing, 200 drawings, 100,000 bars");
}

} // namespace

BENCHMARK(BM_DrawingsReindexAfterPrepend)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawingsRepaint)->ArgsProduct({{100000}, {0, 200}})->ArgNames({"bars", "drawings"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawingsMouseMove)->Arg(0)->Arg(1)->Arg(2)->ArgName("dragging")->Unit(benchmark::kMicrosecond);

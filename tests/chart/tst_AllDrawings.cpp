/*
 * Draws with the chart's drawing tools through simulated canvas input, then checks the item that
 * results: its registration, selection, moving, stacking, erasing, reshaping, record and painted
 * pixels. A table of tools drives the data rows; a row carries an index into it, and the table
 * gives the input script and the places to click or look at. Each row starts on a new host with
 * flat bars and a set view, since the scripts and hit points are plot coordinates that must lie
 * inside that view. One further test places a set of drawings directly on a host of its own and
 * renders them together.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "DrawingFixture.h"
#include "chart/CandlePlot.h"
#include "chart/PlotMarker.h"
#include "chart/PlotTextLabel.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/drawings/DrawingFactory.h"
#include "chart/drawings/DrawingType.h"
#include "chart/drawings/ElliottWave.h"
#include "chart/drawings/Polyline.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chart/interaction/ChartSelection.h"
#include "chart/interaction/DrawingEditor.h"
#include "chart/interaction/Magnet.h"
#include "chart/interaction/PlotItemEditor.h"

#include <QAction>
#include <QTest>
#include <qwt_symbol.h>

using namespace drawingtest;
using drawingobjects::AbstractDrawing;

namespace {

// Handed to the tools by toolOptions() and searched for by exact RGB value in
// rendersOnBothScales(), so nothing else near a checked point may be painted in either colour.
const QColor kPen(255, 0, 255);
const QColor kFill(0, 0, 200);

// One drawing tool as the main window offers it: its rubber-band code, the input that draws it
// (plot coordinates, away from the bars at 1.10 so the magnet only rounds the bar), a point that
// selects it, and a point it paints in its pen or brush when that is not the same.
struct Tool {
    // Tells the tools apart: it goes into the options as "drawingTool", while one rubber-band code
    // can serve several types, as 101 does for trend lines, arrows and others.
    int type;
    int code;
    // Not owned. It has to point at a string literal or at one of the static arrays in tools(),
    // because Tool values are copied and outlive the call that made them.
    const char *script;
    QPointF hit;
    // Left at (0, 0) it counts as null, and rendersOnBothScales() looks at `hit` instead.
    QPointF paint = QPointF();
};

// The .3 fractions let the magnet's effect be seen: a first point at 120.3 becomes 120 with the
// magnet on. The middle of the line is (130.3, 1.18), which is the hit point of many tools below.
const QString kDrag = QStringLiteral("p 120.3,1.14 m 130,1.18 m 140.3,1.22 r 140.3,1.22");
const QString kFive = QStringLiteral("c 110.3,1.14 c 120.3,1.22 c 130.3,1.17 c 140.3,1.21 c 150.3,1.15");
const QString kFour = QStringLiteral("c 110.3,1.14 c 120.3,1.22 c 130.3,1.17 c 140.3,1.21");
// Built from the string above it, as kSeven is from this one. Objects at namespace scope in one
// source file are initialised in the order they are defined, so these must keep their order.
const QString kSix = kFive + QStringLiteral(" c 160.3,1.23");
const QString kSeven = kSix + QStringLiteral(" c 170.3,1.18");

// Builds the table anew at each call but in the same order, so an index stored in a data row still
// names the same tool when the test runs.
QVector<Tool> tools()
{
    using namespace drawingobjects;
    // Static so that the constData() pointers placed in the table stay valid after the function
    // returns.
    static const QByteArray drag = kDrag.toLatin1(), five = kFive.toLatin1(), four = kFour.toLatin1(),
                            six = kSix.toLatin1(), seven = kSeven.toLatin1();
    // Hit points follow from the scripts. The polyline's first leg runs from (120.3, 1.14) to
    // (130.3, 1.20), so its middle is (125.3, 1.17). The horizontal line is placed at bar 150.3
    // but hit at 170, away from the click. The regression is hit at 1.10 whatever the prices
    // dragged over, because the bars it is fitted to are flat there. A changed script needs its
    // hit and paint points worked out again.
    return {
        {TrendType, 101, drag.constData(), {130.3, 1.18}},
        {VLineType, 2, "c 150.3,1.2", {150.3, 1.16}},
        {HLineType, 1, "c 150.3,1.2", {170, 1.2}},
        {FibType, 104, drag.constData(), {130.3, 1.18}},
        {RectangleType, 4, drag.constData(), {130.3, 1.18}},
        {EllipseType, 5, drag.constData(), {130.3, 1.18}},
        {TextMarkerType, 102, "c 150.3,1.2", {150.3, 1.2}},
        {TextLabelType, 102, "c 150.3,1.2", {150.3, 1.2}},
        {SymbolMarkerType, 102, "c 150.3,1.2", {150.3, 1.2}},
        {ChannelType, 103, "p 120.3,1.14 m 140.3,1.18 r 140.3,1.18 h 120.3,1.20 c 120.3,1.20", {130.3, 1.16}},
        {TriangleType, 105, "c 120.3,1.14 c 140.3,1.14 c 130.3,1.22", {130.3, 1.16}},
        {PolylineType, 6, "c 120.3,1.14 c 130.3,1.20 d 140.3,1.14", {125.3, 1.17}},
        {PitchforkType, 105, "c 120.3,1.15 c 130.3,1.20 c 130.3,1.16", {130.3, 1.18}},
        {SpeedResistanceLinesType, 101, drag.constData(), {130.3, 1.18}},
        {RegressionType, 101, drag.constData(), {130.3, 1.10}},
        {PolygonType, 6, "c 120.3,1.14 c 130.3,1.22 d 140.3,1.14", {130.3, 1.16}},
        {FibCircleType, 101, drag.constData(), {130.3, 1.18}},
        {FibExtensionType, 105, "c 120.3,1.14 c 130.3,1.20 c 140.3,1.16", {125.3, 1.17}, {145, 1.16}},
        {FibTimeType, 101, drag.constData(), {130.3, 1.18}, {140, 1.18}},
        {ArcType, 105, "c 120.3,1.14 c 140.3,1.14 c 130.3,1.20", {130.3, 1.16}},
        {XabcdPatternType, 106, five.constData(), {120.3, 1.19}},
        {AbcdPatternType, 107, four.constData(), {115.3, 1.18}},
        {ThreeDrivesPatternType, 109, seven.constData(), {115.3, 1.18}},
        {ArrowType, 101, drag.constData(), {130.3, 1.18}},
        {HeadAndShouldersPatternType, 109, seven.constData(), {115.3, 1.18}},
        {ElliottImpulseWaveType, 108, six.constData(), {115.3, 1.18}},
        {ElliottCorrectiveWaveType, 107, four.constData(), {115.3, 1.18}},
        {GannRetracementType, 101, drag.constData(), {130.3, 1.18}},
        {QuadrantLinesType, 101, drag.constData(), {130.3, 1.10}},
        {HRayType, 1, "c 150.3,1.2", {170, 1.2}},
        {CycleLinesType, 101, drag.constData(), {130.3, 1.18}, {120, 1.18}},
    };
}

// Flat bars at 1.10, one hour apart; `older` more of them in front of the first 200.
QSharedPointer<TACandles> flatBars(int older = 0)
{
    const int n = 200 + older;
    auto bars = ChartHost::fromPrices(QVector<double>(n, 1.1), QVector<double>(n, 1.101), QVector<double>(n, 1.099),
                                      QVector<double>(n, 1.1));
    // Bar `older` gets the time 1.6e12. With 30 older bars, bar 150 therefore has the time that
    // bar 120 has without them, which is the shift recordRoundTrip() relies on.
    for (int i = 0; i < n; ++i)
        bars->timestamp[i] = 1.6e12 + double(i - older) * 3600000.0;
    return bars;
}

// Leaves out "points", which the host adds from the finished pick.
QVariantMap toolOptions(int type)
{
    QVariantMap o{{"drawingTool", type}, {"pen", QPen(kPen, 2)}, {"brush", QBrush(kFill)}};
    // The text is what the marker or label shows. The second insert replaces the kFill brush set
    // above, so pen and brush are both kPen for these types.
    if (type == drawingobjects::TextMarkerType || type == drawingobjects::TextLabelType) {
        o.insert("text", "Note here");
        o.insert("brush", QBrush(kPen));
    }
    if (type == drawingobjects::SymbolMarkerType) {
        o.insert("style", int(QwtSymbol::Ellipse));
        o.insert("size", QSize(12, 12));
        o.insert("brush", QBrush(kPen));
    }
    return o;
}

// Used for row names, which stay distinct because the table lists each type once.
QString typeName(int type)
{
    return QString::number(type);
}

} // namespace

// The host owns the pane, its drawings and the editor. The raw pointers here are borrowed and are
// good only between init() and cleanup().
class tst_AllDrawings : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartHost> host;
    CandlePlot *pane = nullptr;
    PlotItemEditor *editor = nullptr;

    // Holds for the view at the time of the call; a pixel worked out before a change of scale or
    // layout no longer matches its plot point.
    QPoint pixel(const QPointF &p) const { return canvasPoint(pane, p.x(), p.y()); }

    // Plays the tool's script as a user would and returns the item made from it, or null when none
    // was made, since a new host starts with no last created item.
    QwtPlotItem *draw(const Tool &tool)
    {
        // Creating an Elliott wave asks for a degree, and -1 would drop the wave, so a valid
        // answer must be in place before the script runs.
        host->setWaveDegreeChooser([] { return 4; });
        host->setTool(Vantorel::DrawingTool, tool.code, toolOptions(tool.type));
        play(pane, QLatin1String(tool.script));
        // Replots and handles pending events, so that callers meet the item after it has been
        // painted once.
        renderCanvas(pane);
        return host->lastCreated();
    }
    // Where to click on the item: on its outline, or inside a floating label.
    QPoint hitPixel(QwtPlotItem *item, const QPointF &hit) const
    {
        // A label's position is already in canvas pixels and needs no mapping. Four pixels right
        // and down lands inside the label rather than on its corner.
        if (auto *label = dynamic_cast<PlotTextLabel *>(item))
            return label->position().toPoint() + QPoint(4, 4);
        return pixel(hit);
    }
    // The unit depends on the item: bars for drawings and markers, canvas pixels for a floating
    // label. Compare values of the same item only.
    double firstX(QwtPlotItem *item) const
    {
        // Asked before AbstractDrawing because a polyline's first point is read from its point
        // list, not from p1(). An empty list gives 0.
        if (auto *line = dynamic_cast<drawingobjects::Polyline *>(item))
            return line->pointList().value(0).x();
        if (auto *d = dynamic_cast<AbstractDrawing *>(item))
            return d->p1().x();
        if (auto *m = dynamic_cast<PlotMarker *>(item))
            return m->xValue();
        if (auto *l = dynamic_cast<PlotTextLabel *>(item))
            return l->position().x();
        return 0;
    }

    // One row per drawing class: the tools less the text and symbol markers and floating text.
    static void drawingRows()
    {
        // The row stores the position in the whole table, not the row number, so leaving out three
        // types does not shift the index the tests use.
        QTest::addColumn<int>("index");
        const QVector<Tool> all = tools();
        for (int i = 0; i < all.size(); ++i)
            if (all[i].type != drawingobjects::TextMarkerType && all[i].type != drawingobjects::TextLabelType
                && all[i].type != drawingobjects::SymbolMarkerType)
                QTest::newRow(qPrintable(typeName(all[i].type))) << i;
    }

private slots:
    // Qt Test calls this before every data row, so no drawing, tool or selection carries over from
    // one row to the next.
    void init()
    {
        host.reset(new ChartHost);
        host->setBars(flatBars());
        pane = host->pricePane();
        pane->setShowGrid(false);
        // Bars 100 to 200 and prices 1.05 to 1.25 take in the scripts' points as well as the bars
        // at 1.10. It comes after the bars are set, as new bars may change the view.
        fixView(pane, 100, 200, 1.05, 1.25);
        editor = ChartPaneToolSet::of(pane)->plotItemEditor();
    }
    // Also runs after a failed row, taking the pane and its items away before the next init().
    void cleanup() { host.reset(); }

    // Two rows per tool, with the magnet on and off, since the magnet decides whether picked
    // points fall on whole bars.
    void drawEditAndErase_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("magnet");
        const QVector<Tool> all = tools();
        for (int i = 0; i < all.size(); ++i) {
            QTest::newRow(qPrintable(typeName(all[i].type) + " magnet")) << i << true;
            QTest::newRow(qPrintable(typeName(all[i].type) + " free")) << i << false;
        }
    }
    void drawEditAndErase()
    {
        QFETCH(int, index);
        QFETCH(bool, magnet);
        MagnetGuard guard(magnet);
        const Tool tool = tools().at(index);

        QwtPlotItem *item = draw(tool);
        QVERIFY(item);
        // Comparing the whole list shows that the item was registered once and that the tool left
        // no second item behind.
        QCOMPARE(pane->drawings(), QList<QwtPlotItem *>{item});
        // The magnet puts every picked point on a whole bar; the pane then re-anchors the
        // drawing on whole bars from its times either way.
        const QVector<QPointF> picked = host->selection()->points();
        QVERIFY(!picked.isEmpty());
        // Both sides are booleans: a pick near 120.3 must be whole with the magnet on and must not
        // be whole with it off. The floating label is left out of this check.
        if (tool.type != drawingobjects::TextLabelType)
            QCOMPARE(picked.first().x() == std::floor(picked.first().x()), magnet);
        // The tools yield three kinds of item with no common interface for type and symbol, so
        // each kind is checked through its own class; the last branch makes sure that only the
        // label tool ends there.
        if (auto *d = dynamic_cast<AbstractDrawing *>(item)) {
            QCOMPARE(d->drawingType(), tool.type);
            QCOMPARE(d->chartSymbol(), QString("EUR/USD"));
            QCOMPARE(editor->selectedItems(), QList<QwtPlotItem *>{item});
            QCOMPARE(firstX(item), std::floor(firstX(item)));
        } else if (auto *m = dynamic_cast<PlotMarker *>(item)) {
            QCOMPARE(m->drawingType(), tool.type);
            QCOMPARE(m->chartSymbol(), QString("EUR/USD"));
        } else {
            QCOMPARE(tool.type, int(drawingobjects::TextLabelType));
            QVERIFY(dynamic_cast<PlotTextLabel *>(item));
        }
        // A new drawing is selected on creation. Without clearing that, the check after the click
        // below would pass even if the click did nothing.
        editor->clearSelection();

        // Select.
        host->setTool(Vantorel::SelectionTool, 0);
        // Kept up to date as the item's current pixel: the move changes it, and the stacking and
        // erasing steps reuse it.
        QPoint at = hitPixel(item, tool.hit);
        QCOMPARE(editor->itemAt(at), item);
        click(pane->canvas(), at);
        // A floating label is found by itemAt() but a click does not select it.
        const bool selectable = !dynamic_cast<PlotTextLabel *>(item);
        QCOMPARE(editor->selectedItems().contains(item), selectable);

        // Move five bars on (a little more: a move lands on the bar its position lies in).
        host->setTool(Vantorel::MoveTool, 0);
        const double before = firstX(item);
        // From a hit point at 130.3 the drag ends at 135.7, which lies in bar 135, five bars after
        // bar 130.
        const QPoint to = pixel(tool.hit + QPointF(5.4, 0));
        drag(pane->canvas(), at, to);
        renderCanvas(pane);
        QCOMPARE(pane->drawings(), QList<QwtPlotItem *>{item});
        QVERIFY(item->isVisible());
        const double moved = firstX(item) - before;
        // The label's shift is in pixels, hence the other limit. For the rest, 3.5 bars leaves
        // some room below the intended five.
        QVERIFY2(moved > (dynamic_cast<PlotTextLabel *>(item) ? 30 : 3.5), qPrintable(QString::number(moved)));
        // A marker and a label are found again from their own positions. Other drawings moved by
        // whole bars, so their hit point shifts by 5 and not by the 5.4 of the drag: 130.3 becomes
        // 135.3.
        if (auto *m = dynamic_cast<PlotMarker *>(item))
            at = pixel(m->value());
        else
            at = dynamic_cast<PlotTextLabel *>(item) ? hitPixel(item, tool.hit) : pixel(tool.hit + QPointF(5, 0));
        QCOMPARE(editor->itemAt(at), item);

        // Raise and lower: still registered, once.
        const double z = item->z();
        QAction arrange;
        // The item's pixel travels as the action's data, so it has to be the position after the
        // move and be set before the action is triggered.
        arrange.setData(at);
        connect(&arrange, &QAction::triggered, editor, &PlotItemEditor::bringForward);
        arrange.trigger();
        QCOMPARE(item->z(), z + 10);
        // Drops the first connection. With both slots connected, the next trigger would raise and
        // lower the item and leave it at z + 10.
        arrange.disconnect();
        connect(&arrange, &QAction::triggered, editor, &PlotItemEditor::sendBackward);
        arrange.trigger();
        QCOMPARE(item->z(), z);
        QCOMPARE(pane->drawings(), QList<QwtPlotItem *>{item});

        // Erase.
        host->setTool(Vantorel::EraserTool, 0);
        click(pane->canvas(), at);
        QVERIFY(pane->drawings().isEmpty());
        // The erased item must not stay behind in the editor's selection.
        QVERIFY(!editor->hasSelection());
    }

    void reshapeWithThePen_data() { drawingRows(); }
    void reshapeWithThePen()
    {
        QFETCH(int, index);
        MagnetGuard guard(true);
        const Tool tool = tools().at(index);
        auto *d = dynamic_cast<AbstractDrawing *>(draw(tool));
        QVERIFY(d);
        // Taken before the drag; only the "points" entry is compared afterwards, as that is what
        // reshaping has to change.
        const QVariantMap before = d->toVariantMap(5);
        host->setTool(Vantorel::PenTool, 0);
        // In plot coordinates, and read from the drawing rather than the script, because a handle
        // need not sit where the user clicked.
        const QPointF handle = d->handlePoint(0);
        // Three bars on and a little up, well away from the bars' prices.
        drag(pane->canvas(), pixel(handle), pixel(handle + QPointF(3, 0.012)));
        renderCanvas(pane);
        QVERIFY(d->isVisible());
        QVERIFY(d->isSelected());
        const QVariantMap after = d->toVariantMap(5);
        QVERIFY(after.value("points") != before.value("points"));
        // The drawing editor still holds the drawing after the button is released.
        QCOMPARE(ChartPaneToolSet::of(pane)->drawingEditor()->editedDrawing(), d);
    }

    void recordRoundTrip_data() { drawingRows(); }
    void recordRoundTrip()
    {
        QFETCH(int, index);
        MagnetGuard guard(true);
        const Tool tool = tools().at(index);
        auto *d = dynamic_cast<AbstractDrawing *>(draw(tool));
        QVERIFY(d);
        d->setSelected(false);
        const QVariantMap record = d->toVariantMap(5);
        QCOMPARE(record.value("rtti").toInt(), 5);
        QCOMPARE(record.value("drawingType").toInt(), tool.type);

        // Read into a chart whose history starts 30 bars earlier: same times, new indexes.
        ChartHost other;
        // The first 200 bars' times now start at index 30, so a point at bar 120 belongs at bar
        // 150 here.
        other.setBars(flatBars(30));
        auto *back = dynamic_cast<AbstractDrawing *>(
            ChartHost::drawingFactory(other.pricePane())->createFromMap(record));
        QVERIFY(back);
        other.pricePane()->addDrawing(back);
        QCOMPARE(back->drawingType(), tool.type);
        // The record must come out unchanged although the bar index below differs by 30, which
        // works only if it places points by time and not by index.
        QCOMPARE(back->toVariantMap(5), record);
        QCOMPARE(firstX(back), firstX(d) + 30);
    }

    // A pane with a drawing of each family, as a user would see it (VANTOREL_CHART_DUMP=<folder>
    // keeps the image).
    void gallery()
    {
        // Declared before the host, so it is destroyed after it and also catches warnings written
        // while the host is built or torn down.
        WarningCatcher catcher;
        ChartHost gallery(QSize(1400, 800));
        gallery.setBars(ChartHost::randomWalk(300, 5));
        gallery.applyScheme(ColorScheme(4));
        CandlePlot *p = gallery.pricePane();
        p->setDisplayDigits(5);
        // Let the price axis take the width its labels need, then place the drawings in the view.
        for (int i = 0; i < 3; ++i) {
            p->updateLayout();
            QApplication::processEvents();
        }
        // Sets the view to the bounds it already has, which turns auto-scaling off; the drawings
        // added below then cannot shift the range their positions are computed from.
        fixView(p, p->axisScaleDiv(QwtPlot::xBottom).lowerBound(), p->axisScaleDiv(QwtPlot::xBottom).upperBound(),
                p->axisScaleDiv(QwtPlot::yRight).lowerBound(), p->axisScaleDiv(QwtPlot::yRight).upperBound());
        const QwtScaleDiv x = p->axisScaleDiv(QwtPlot::xBottom), y = p->axisScaleDiv(QwtPlot::yRight);
        const double x0 = x.lowerBound(), w = x.upperBound() - x.lowerBound();
        const double y0 = y.lowerBound(), h = y.upperBound() - y.lowerBound();
        // Turns fractions of the view into a plot point, (0, 0) being bottom left. The bar is
        // rounded to a whole one: in a view of bars 100 to 200, 0.254 gives bar 125.
        auto at = [&](double fx, double fy) { return QPointF(std::round(x0 + fx * w), y0 + fy * h); };
        auto add = [&](int type, const QVector<QPointF> &points, const QColor &color, const QVariantMap &extra = {}) {
            QVariantMap pts;
            for (int i = 0; i < points.size(); ++i)
                pts.insert(QString("p%1").arg(i + 1), points[i]);
            QVariantMap o{{"drawingTool", type}, {"points", pts}, {"pen", QPen(color, 2)},
                          {"brush", QBrush(QColor(color.red(), color.green(), color.blue(), 50))}};
            // Inserted last so that an extra replaces a default of the same key, as the text
            // marker's yellow brush does with the translucent one.
            for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
                o.insert(it.key(), it.value());
            return gallery.addDrawing(p, o);
        };
        using namespace drawingobjects;
        add(TrendType, {at(0.02, 0.2), at(0.3, 0.45)}, QColor(0, 160, 255));
        add(FibType, {at(0.05, 0.9), at(0.2, 0.6)}, QColor(255, 170, 0));
        add(RectangleType, {at(0.25, 0.95), at(0.38, 0.75)}, QColor(0, 200, 120));
        add(ChannelType, {at(0.4, 0.15), at(0.6, 0.35), at(0.4, 0.3)}, QColor(200, 80, 255), {{"drawingOptions", 0}});
        add(PitchforkType, {at(0.62, 0.3), at(0.7, 0.5), at(0.72, 0.2)}, QColor(255, 90, 90));
        add(XabcdPatternType, {at(0.45, 0.6), at(0.5, 0.9), at(0.55, 0.7), at(0.6, 0.85), at(0.66, 0.62)},
            QColor(0, 190, 220));
        auto *wave = dynamic_cast<ElliottWave *>(
            add(ElliottImpulseWaveType, {at(0.7, 0.6), at(0.74, 0.75), at(0.77, 0.68), at(0.82, 0.92), at(0.86, 0.82),
                                         at(0.9, 0.96)},
                QColor(60, 60, 60)));
        // This host has no degree chooser set and the wave is added without a pick, so its size is
        // given here.
        wave->setWaveSize(4);
        add(EllipseType, {at(0.86, 0.45), at(0.95, 0.25)}, QColor(255, 220, 0));
        add(HLineType, {at(0.5, 0.05)}, QColor(255, 120, 0));
        add(TextMarkerType, {at(0.12, 0.1)}, QColor(Qt::black), {{"text", "Drawings"}, {"brush", QBrush(Qt::yellow)}});
        auto *fib = add(FibExtensionType, {at(0.3, 0.1), at(0.36, 0.3), at(0.38, 0.2)}, QColor(120, 200, 255));
        // Puts one drawing in the selected state, so the image shows that as well.
        ChartPaneToolSet::of(p)->plotItemEditor()->selectPlotItem(fib);
        const QImage img = ChartHost::render(p);
        QVERIFY(!img.isNull());
        QVERIFY2(catcher.warnings.isEmpty(), qPrintable(catcher.warnings.join('\n')));
    }

    void rendersOnBothScales_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("scale");
        const QVector<Tool> all = tools();
        for (int i = 0; i < all.size(); ++i) {
            QTest::newRow(qPrintable(typeName(all[i].type) + " linear")) << i << int(Vantorel::Linear);
            QTest::newRow(qPrintable(typeName(all[i].type) + " log")) << i << int(Vantorel::Logarithmic);
        }
    }
    void rendersOnBothScales()
    {
        QFETCH(int, index);
        QFETCH(int, scale);
        MagnetGuard guard(true);
        WarningCatcher catcher;
        pane->setAxisScaleType(Vantorel::AxisScaleType(scale));
        // Repeated because init() set the view before the scale type was chosen, and the pixels
        // checked below depend on it.
        fixView(pane, 100, 200, 1.05, 1.25);
        const Tool tool = tools().at(index);
        QwtPlotItem *item = draw(tool);
        QVERIFY(item);
        // Drawing leaves the item selected; the pixel check is meant for its plain look.
        if (auto *d = dynamic_cast<AbstractDrawing *>(item))
            d->setSelected(false);
        const QImage img = renderCanvas(pane);
        QPoint at = hitPixel(item, tool.paint.isNull() ? tool.hit : tool.paint);
        if (tool.type == drawingobjects::FibCircleType) {
            // Straight below the centre, on the outer circle.
            auto *d = dynamic_cast<AbstractDrawing *>(item);
            // Worked out in canvas pixels, where y grows downwards, so it holds on both scales.
            // With p1 100 pixels from the centre p2, the point is 162 pixels below p2.
            const QPointF c1 = canvasPointF(pane, d->p1().x(), d->p1().y());
            const QPointF c2 = canvasPointF(pane, d->p2().x(), d->p2().y());
            at = (c2 + QPointF(0, 1.618 * QLineF(c2, c1).length())).toPoint();
        }
        // The colour must match exactly, so blended edge pixels do not count. Searching three
        // pixels to each side allows for rounding and for points moved to whole bars.
        QVERIFY2(hasColorNear(img, at, kPen, 3) || hasColorNear(img, at, kFill, 3), qPrintable(typeName(tool.type)));
        QVERIFY2(catcher.warnings.isEmpty(), qPrintable(catcher.warnings.join('\n')));
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc code has to be included after
// it.
VANTOREL_TEST_CLASS(tst_AllDrawings)
#include "tst_AllDrawings.moc"

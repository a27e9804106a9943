/*
 * Drives the script-side Plot object of a pane study and compares what scripts get back with the
 * chart's own bars and plot items. Tests build a PlotFixture, run script text in the study's
 * engine, then check either the returned QJSValue or the drawings the script left on the study's
 * plot. Two ways of counting back meet here: value lookups take 0 as the last bar, while drawing
 * positions take 1 as the last bar and 0 as the place right of it. Drawings are found again by the
 * id given in the script, so the ids in the script text and in the lookups must match.
 */
#include "common/TestMain.h"
#include "chart/RichTextRewrite.h"

#include "ChartHost.h"
#include "chart/PlotMarker.h"
#include "chart/drawings/AbstractDrawing.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptIndicatorPlot.h"
#include "scripting/ScriptPlotObject.h"
#include "studies/IndicatorAttributes.h"

#include <QImage>
#include <QTest>
#include <qwt_plot_canvas.h>
#include <qwt_plot_textlabel.h>
#include <qwt_text.h>
#include <qwt_plot_marker.h>

#include <memory>

// A pane study on the chart host whose engine the tests talk to.
class PlotFixture
{
public:
    // With 0 bars setBars is not called at all, which is how a test gets a study on an empty
    // chart. The study is made after the bars are in the host.
    explicit PlotFixture(int bars)
        : host(new ChartHost)
    {
        if (bars > 0)
            host->setBars(ChartHost::randomWalk(bars));
        // The program has no curves and its exec returns an empty array, so the study adds no
        // items of its own that would upset the item counts in the drawing tests.
        study = new ScriptIndicatorPlot(QString(), QStringLiteral("var obj = { curves: [], exec: function() { return []; } };"),
                                        new hvta::IndicatorAttributes, nullptr);
        host->addIndicator(study);
    }

    QJSValue run(const QString &code) { return study->engine()->run(code); }
    // A script result that is no number, such as undefined, becomes NaN here and so matches none
    // of the expected values, 0.0 included.
    double number(const QString &code) { return run(code).toNumber(); }
    // Dereferences samples() unchecked. The test without bars compares with literals and does not
    // call this.
    const TACandles &bars() const { return *study->samples(); }
    ScriptPlotObject *plot() const { return study->plotObject(); }

    std::unique_ptr<ChartHost> host;
    // Not deleted by the fixture, which just hands it to the host. Use it while the host lives.
    ScriptIndicatorPlot *study;
};

class TestScriptPlotObject : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other tests. Qt needs this explicit call when resources are compiled
    // into a static library, where nothing else would register them.
    void initTestCase() { Q_INIT_RESOURCE(vantorel); }

    void valuesCountBackFromTheLastBar()
    {
        PlotFixture f(100);
        // With n bars, value i is read from array index n - 1 - i: close(0) is index 99, high(3)
        // is index 96.
        QCOMPARE(f.number(QStringLiteral("Plot.close(0)")), f.bars().close.at(99));
        QCOMPARE(f.number(QStringLiteral("Plot.close(99)")), f.bars().close.at(0));
        QCOMPARE(f.number(QStringLiteral("Plot.high(3)")), f.bars().high.at(96));
        QCOMPARE(f.number(QStringLiteral("Plot.timestamp(1)")), f.bars().timestamp.at(98));
        // Of 100 bars the valid arguments are 0 to 99. One step outside on either side gives 0,
        // not an error or undefined.
        QCOMPARE(f.number(QStringLiteral("Plot.close(100)")), 0.0);
        QCOMPARE(f.number(QStringLiteral("Plot.close(-1)")), 0.0);
        // Index conversion is n - i, one more than the index the values are read from: 0 gives
        // 100, one past the end of the arrays, and 1 gives 99, the last bar.
        QCOMPARE(f.number(QStringLiteral("Plot.toBarIndex(0)")), 100.0);
        QCOMPARE(f.number(QStringLiteral("Plot.toArrayIndex(0)")), 100.0);
        QCOMPARE(f.number(QStringLiteral("Plot.toBarIndex(1)")), 99.0);
    }

    void columnsAreArraysOldestFirst()
    {
        PlotFixture f(100);
        // Called without an argument, the same functions return the whole column, and index 0 is
        // then the oldest bar, the reverse of the counting form.
        QVERIFY(f.run(QStringLiteral("Plot.close() instanceof Float64Array")).toBool());
        QCOMPARE(f.number(QStringLiteral("Plot.close().length")), 100.0);
        QCOMPARE(f.number(QStringLiteral("Plot.close()[0]")), f.bars().close.at(0));
        QCOMPARE(f.number(QStringLiteral("Plot.volume()[99]")), f.bars().volume.at(99));
        // A copy: the script may change it.
        QCOMPARE(f.number(QStringLiteral("var c = Plot.open(); c[0] = -1; Plot.open()[0]")), f.bars().open.at(0));
        // Array methods work on it.
        QCOMPARE(f.number(QStringLiteral("Plot.close().slice(-2).reduce(function(a, b) { return a + b; })")),
                 f.bars().close.at(98) + f.bars().close.at(99));
        QCOMPARE(f.number(QStringLiteral("Plot.close().map(function(x) { return 2 * x; })[5]")), 2 * f.bars().close.at(5));
        // bar(i) gathers one bar's values in an object and counts back like close(i). Past the
        // oldest bar it still has a close of 0; a missing property would give NaN in number().
        const QJSValue bar = f.run(QStringLiteral("Plot.bar(0)"));
        QCOMPARE(bar.property(QStringLiteral("close")).toNumber(), f.bars().close.at(99));
        QCOMPARE(bar.property(QStringLiteral("open")).toNumber(), f.bars().open.at(99));
        QCOMPARE(bar.property(QStringLiteral("timestamp")).toNumber(), f.bars().timestamp.at(99));
        QCOMPARE(f.number(QStringLiteral("Plot.bar(100).close")), 0.0);
    }

    void withoutBars()
    {
        PlotFixture f(0);
        QCOMPARE(f.number(QStringLiteral("Plot.close(0)")), 0.0);
        // An empty chart still gives a typed array, of length 0, so scripts can loop over it
        // without a check for null.
        QVERIFY(f.run(QStringLiteral("Plot.close() instanceof Float64Array && Plot.close().length == 0")).toBool());
        QCOMPARE(f.number(QStringLiteral("Plot.bar(0).high")), 0.0);
        QCOMPARE(f.number(QStringLiteral("Plot.toBarIndex(0)")), 0.0);
    }

    void verticalLinePositions_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("position");
        QTest::newRow("1 is the last bar") << 1.0 << 99.0;
        QTest::newRow("0 is right of it") << 0.0 << 100.0;
        // The fraction is dropped before the conversion: 1.9 becomes 1, and 100 - 1 = 99.
        // Converting first would place the line at 98.1.
        QTest::newRow("truncated") << 1.9 << 99.0;
        QTest::newRow("far back") << 100.0 << 0.0;
    }

    void verticalLinePositions()
    {
        QFETCH(double, x);
        QFETCH(double, position);
        PlotFixture f(100);
        f.run(QStringLiteral("Plot.addVLine(%1, Plot.newPen(1, 1, 'red'), 'v')").arg(x));
        // drawing() returns the item under its id; the dynamic_cast gives null for a missing id or
        // another kind of item, which the next check reports.
        auto *marker = dynamic_cast<QwtPlotMarker *>(f.plot()->drawing(QStringLiteral("v")));
        QVERIFY(marker);
        QCOMPARE(marker->xValue(), position);
        QCOMPARE(marker->lineStyle(), QwtPlotMarker::VLine);
        // The line must hang on the study's pane. The cast gives both sides of QCOMPARE the same
        // type.
        QCOMPARE(marker->plot(), static_cast<QwtPlot *>(f.study));
    }

    void sameIdReplaces()
    {
        PlotFixture f(50);
        // Two lines under one id: the second takes the place of the first, so 2.5 is the value
        // left, on the plot as well as in the lookup.
        f.run(QStringLiteral("Plot.addHLine(1.5, Plot.newPen(1, 1, 'red'), 'a'); Plot.addHLine(2.5, Plot.newPen(1, 1, 'red'), 'a');"));
        int lines = 0;
        const QwtPlotItemList items = f.study->itemList(PlotMarker::Rtti);
        for (QwtPlotItem *item : items)
            if (static_cast<QwtPlotMarker *>(item)->lineStyle() == QwtPlotMarker::HLine)
                ++lines;
        // The study's own items (none here) plus the one line.
        QCOMPARE(lines, 1);
        QCOMPARE(f.plot()->drawingCount(), 1);
        QCOMPARE(static_cast<QwtPlotMarker *>(f.plot()->drawing(QStringLiteral("a")))->yValue(), 2.5);
        // Removing an unknown id changes nothing and does not stop the script: 'b' is still added
        // after it, making two drawings with 'a'.
        f.run(QStringLiteral("Plot.removeDrawing('nope'); Plot.addHLine(3, Plot.newPen(1, 1, 'red'), 'b')"));
        QCOMPARE(f.plot()->drawingCount(), 2);
        f.run(QStringLiteral("Plot.removeDrawing('a')"));
        QVERIFY(!f.plot()->drawing(QStringLiteral("a")));
        QCOMPARE(f.plot()->drawingCount(), 1);
        f.run(QStringLiteral("Plot.removeAllDrawings()"));
        QCOMPARE(f.plot()->drawingCount(), 0);
        // Removal must also detach the items from the plot. An empty lookup alone would not show
        // that.
        QVERIFY(f.study->itemList(PlotMarker::Rtti).isEmpty());
    }

    void shapesTakeConvertedPositions()
    {
        PlotFixture f(100);
        const QString pen = QStringLiteral("Plot.newPen(2, 1, '#00ff00')");
        const QString brush = QStringLiteral("Plot.newBrush('#8000ff00', 1)");
        // In %1 goes the pen and in %2 the brush. addSymbol takes the brush before the pen, the
        // other way round from the other shapes that take both.
        const QJSValue result = f.run(QStringLiteral(
            "Plot.addLine(Plot.newLine(10, 1.1, 1, 1.2), %1, 'line');"
            "Plot.addRect(Plot.newRect(20, 1.3, 5, 0.1), %1, %2, 'rect');"
            "Plot.addEllipse(Plot.newRect(30, 1.3, 5, 0.1), %1, %2, 'ellipse');"
            "Plot.addSymbol(Plot.newPoint(2, 1.15), Plot.newSize(8, 8), 1, %2, %1, 'symbol');"
            "Plot.addText(Plot.newPoint(3, 1.16), 'hi', Plot.newFont('Sans', 9), %1, %2, 'text');"
            "Plot.addLabel(Plot.newPoint(4, 1.17), 'label', Plot.newFont('Sans'), %1, %2, 'label');")
                                             .arg(pen, brush));
        QVERIFY2(!result.isError(), qPrintable(result.toString()));
        // The first half of the condition guards the second: a missing drawing fails the check
        // before its plot() is called.
        for (const char *id : {"line", "rect", "ellipse", "symbol", "text", "label"})
            QVERIFY2(f.plot()->drawing(QLatin1String(id)) && f.plot()->drawing(QLatin1String(id))->plot() == f.study, id);
        auto *line = dynamic_cast<drawingobjects::AbstractDrawing *>(f.plot()->drawing(QStringLiteral("line")));
        QVERIFY(line);
        // Both ends are converted apart from each other: x 10 gives 100 - 10 = 90 and x 1 gives
        // 99. The prices pass through unchanged.
        QCOMPARE(line->p1(), QPointF(90, 1.1));
        QCOMPARE(line->p2(), QPointF(99, 1.2));
        auto *rect = dynamic_cast<drawingobjects::AbstractDrawing *>(f.plot()->drawing(QStringLiteral("rect")));
        QVERIFY(rect);
        QCOMPARE(rect->p1(), QPointF(80, 1.3));
        // The far edge is x plus width before conversion: 20 + 5 = 25 bars back, so 75. A wider
        // rectangle therefore reaches further into the past, left of p1 at 80.
        QCOMPARE(rect->p2().x(), 100.0 - 25.0);
        auto *symbol = dynamic_cast<QwtPlotMarker *>(f.plot()->drawing(QStringLiteral("symbol")));
        QVERIFY(symbol);
        QCOMPARE(symbol->xValue(), 98.0);
        QCOMPARE(symbol->yValue(), 1.15);
    }

    // The chart lays out a script's text when it paints, after the run: the text items hold what
    // the program rewrote of it, within the caps, and the pane paints at once.
    void textPaintsAsRewritten_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::newRow("tables 100 deep") << QStringLiteral("'<table><tr><td>'.repeat(100) + 'x'");
        // The script builds the text itself with repeat, here 10000 times 15 characters plus the
        // x, 150001 in all.
        QTest::newRow("tables 10000 deep") << QStringLiteral("'<table><tr><td>'.repeat(10000) + 'x'");
        QTest::newRow("div 100000 deep") << QStringLiteral("'<div>'.repeat(100000) + 'x'");
        QTest::newRow("cell padding") << QStringLiteral("'<table cellpadding=1e8><tr><td>x</table>'");
    }
    void textPaintsAsRewritten()
    {
        QFETCH(QString, expression);
        PlotFixture f(100);
        // The script ends with t, so the result is the text as given, from which the test computes
        // the expected rewrite.
        const QJSValue result = f.run(QStringLiteral(
            "var t = %1;"
            "Plot.addText(Plot.newPoint(3, 1.16), t, Plot.newFont('Sans', 9), Plot.newPen(1, 1, 'black'),"
            " Plot.newBrush('yellow', 1), 'text');"
            "Plot.addLabel(Plot.newPoint(4, 1.17), t, Plot.newFont('Sans'), Plot.newPen(1, 1, 'black'),"
            " Plot.newBrush('yellow', 1), 'label'); t")
                                          .arg(expression));
        QVERIFY2(!result.isError(), qPrintable(result.toString()));
        const QString text = result.toString();
        auto *marker = dynamic_cast<QwtPlotMarker *>(f.plot()->drawing(QStringLiteral("text")));
        auto *label = dynamic_cast<QwtPlotTextLabel *>(f.plot()->drawing(QStringLiteral("label")));
        QVERIFY(marker && label);
        const QString written = RichTextRewrite::rewrite(text);
        // The tags in the deep rows are opened and not closed, so their count in the rewritten
        // text is also their nesting depth and can be held against the caps.
        QVERIFY(written.count(QStringLiteral("<table")) <= RichTextRewrite::maxTableDepth);
        QVERIFY(written.count(QStringLiteral("<div")) <= RichTextRewrite::maxDepth);
        QVERIFY2(!written.contains(QStringLiteral("padding=\"1e8")), qPrintable(written.left(200)));
        // As the rewrite wrote it, and what its caps cut said after it.
        for (const QwtText &shown : {marker->label(), label->text()})
            QCOMPARE(shown.text(), RichTextRewrite::withNotice(text));
        // Layout of the text happens while painting, so the grab is the step that would hang or
        // crash on text nested too deeply.
        f.study->replot();
        const QImage image = f.study->canvas()->grab().toImage();
        QVERIFY(!image.isNull());
    }

    void drawingValues()
    {
        PlotFixture f(10);
        ScriptPlotObject *plot = f.plot();
        // These calls go straight to the C++ methods, without the engine, so the Qt values can be
        // compared as they are.
        const QPen pen = plot->newPen(3, int(Qt::DashLine), QStringLiteral("#123456"));
        QCOMPARE(pen.width(), 3);
        QCOMPARE(pen.style(), Qt::DashLine);
        QCOMPARE(pen.color(), QColor(QStringLiteral("#123456")));
        QCOMPARE(pen.capStyle(), Qt::SquareCap);
        QCOMPARE(pen.joinStyle(), Qt::BevelJoin);
        QCOMPARE(pen.brush().style(), Qt::SolidPattern);
        QCOMPARE(plot->newBrush(QStringLiteral("red"), int(Qt::Dense4Pattern)), QBrush(QColor(Qt::red), Qt::Dense4Pattern));
        // Leaving out size, weight and italic must mean the same as passing -1, -1 and false.
        QCOMPARE(plot->newFont(QStringLiteral("Sans")), plot->newFont(QStringLiteral("Sans"), -1, -1, false));
        QCOMPARE(plot->newFont(QStringLiteral("Sans"), 12), QFont(QStringLiteral("Sans"), 12, -1, false));
        QCOMPARE(plot->newRect(1, 2, 3, 4), QRectF(1, 2, 3, 4));
        QCOMPARE(plot->newLine(1, 2, 3, 4), QLineF(1, 2, 3, 4));
        QCOMPARE(plot->newSize(5, 6), QSizeF(5, 6));
    }

    void visibleRange_data()
    {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        QTest::addColumn<double>("visible");
        // Axis positions count up from the oldest bar, the results back from the newest: 99 - 50 =
        // 49 and 99 - 99 = 0. The visible count is last minus first, 0 - 49 = -49, hence negative.
        QTest::newRow("50..99") << 50.0 << 99.0 << 49.0 << 0.0 << -49.0;
        // An axis reaching past the data is held to the bars there are: 99 for the oldest, 0 for
        // the newest.
        QTest::newRow("-10..120") << -10.0 << 120.0 << 99.0 << 0.0 << -99.0;
        // Halves are dropped after the conversion: 99 - 10.5 = 88.5 gives 88, and 99 - 60.5 = 38.5
        // gives 38.
        QTest::newRow("10.5..60.5") << 10.5 << 60.5 << 88.0 << 38.0 << -50.0;
    }

    void visibleRange()
    {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(double, first);
        QFETCH(double, last);
        QFETCH(double, visible);
        PlotFixture f(100);
        f.study->setAxisScale(QwtPlot::xBottom, lower, upper);
        QCOMPARE(f.number(QStringLiteral("Plot.barVisibleFirst")), first);
        QCOMPARE(f.number(QStringLiteral("Plot.barVisibleLast")), last);
        QCOMPARE(f.number(QStringLiteral("Plot.barsVisible")), visible);
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included here,
// after it.
VANTOREL_TEST_CLASS(TestScriptPlotObject)
#include "tst_ScriptPlotObject.moc"

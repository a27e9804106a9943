/*
 * Checks a study computed by a script, from loading its obj through turning the arrays of exec
 * into curve points to drawing, and the limits that end scripts which do not finish. Tests of
 * loading make a bare study with makeStudy(); the others give a study to a ChartHost with bars,
 * where joining the chart already runs exec once. Messages are collected from scriptOutput, so the
 * spy and a changed time limit have to be in place before the study joins. run() evaluates code in
 * the study's own engine, which lets a test read or change obj between computations.
 */
#include "common/TestMain.h"
#include "common/ThreadCpu.h"

#include "CatchingScripts.h"
#include "MisbehavingScripts.h"
#include "StackShapes.h"
#include "ChartHost.h"
#include "common/TextRecorder.h"
#include "chart/DataTipValue.h"
#include "chart/NumberFormat.h"
#include "chart/CandlePlot.h"
#include "chart/PlotCurve.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptIndicatorPlot.h"
#include "scripting/ScriptPlotObject.h"
#include "studies/DefaultSwatches.h"
#include "studies/IndicatorAttributes.h"

#include <QDir>
#include <QCoreApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <qwt_plot_marker.h>
#include <qwt_plot_renderer.h>
#include <qwt_scale_div.h>

#include <cmath>
#include <memory>

namespace {

// A study script with the given curves and exec body.
QString study(const QString &members, const QString &exec)
{
    // Both texts go in with one arg() call, so a % followed by a digit inside members is not taken
    // for a placeholder. members must not be empty: the comma after it would then make the script
    // a syntax error.
    return QStringLiteral("var obj = { %1, exec: function() { %2 } };").arg(members, exec);
}

// Without a record the study gets a new, empty one. No chart is involved, so there are no bars
// until a test supplies them.
std::unique_ptr<ScriptIndicatorPlot> makeStudy(const QString &program, hvta::IndicatorAttributes *attributes = nullptr,
                                               const QString &fileName = QString())
{
    return std::make_unique<ScriptIndicatorPlot>(fileName, program,
                                                 attributes ? attributes : new hvta::IndicatorAttributes, nullptr);
}

// x and y of every sample of a curve.
QVector<QPointF> pointsOf(const PlotCurve *curve)
{
    // Points come in sample order, oldest first, which is the reverse of the order in the script's
    // arrays.
    QVector<QPointF> points;
    for (size_t i = 0; i < curve->dataSize(); ++i)
        points << curve->sample(i);
    return points;
}

QJSValue run(ScriptIndicatorPlot &s, const QString &code)
{
    return s.engine()->run(code);
}

} // namespace

class TestScriptIndicatorPlot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(vantorel); }

    void loadsWhatTheScriptDeclares()
    {
        auto s = makeStudy(QStringLiteral(
            "var obj = { name: 'My Study', overlay: false, axisMin: 0, axisMax: 100,"
            " curves: [{title: 'Fast', style: 3}, {title: 'Slow'}, {style: 1}],"
            " info: function() { obj.infoCalls = (obj.infoCalls || 0) + 1; },"
            " exec: function() { return []; } };"));
        QCOMPARE(s->type(), QStringLiteral("js"));
        // The name comes from the file name, which is empty here; the script's own 'My Study' does
        // not replace it.
        QCOMPARE(s->name(), QString());
        QCOMPARE(s->curves().size(), 3);
        QCOMPARE(s->outputSize(), 3);
        QCOMPARE(s->curves().at(0)->title().text(), QStringLiteral("Fast"));
        // The style numbers are those of QwtPlotCurve: 3 is Dots. A curve that gives none is drawn
        // as Lines.
        QCOMPARE(s->curves().at(0)->style(), QwtPlotCurve::Dots);
        QCOMPARE(s->curves().at(1)->style(), QwtPlotCurve::Lines);
        // A missing title is not left empty: the script's undefined is turned into text like a
        // given title.
        QCOMPARE(s->curves().at(2)->title().text(), QStringLiteral("undefined"));
        QCOMPARE(s->curves().at(2)->yAxis(), int(QwtPlot::yRight));
        // info() runs once while the study loads, before anything is computed.
        QCOMPARE(run(*s, QStringLiteral("obj.infoCalls")).toInt(), 1);
        QVERIFY(run(*s, QStringLiteral("Array.isArray(obj.curves[1].output) && obj.curves[1].output.length == 0")).toBool());
        QVERIFY(!(s->flags() & IndicatorPlot::Overlay));
        QVERIFY(s->isEnabled());
    }

    void overlayFlag_data()
    {
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<bool>("isOverlay");
        // Only the boolean true makes an overlay. The number 1 and the text 'true' count as true
        // in a JavaScript condition, yet here they leave the study in a pane of its own.
        QTest::newRow("true") << "true" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("one") << "1" << false;
        QTest::newRow("text") << "'true'" << false;
        QTest::newRow("missing") << "undefined" << false;
    }

    void overlayFlag()
    {
        QFETCH(QString, overlay);
        QFETCH(bool, isOverlay);
        auto s = makeStudy(study(QStringLiteral("overlay: %1, curves: [{}]").arg(overlay), QStringLiteral("return [];")));
        QCOMPARE(bool(s->flags() & IndicatorPlot::Overlay), isOverlay);
        // An overlay never fits a value axis of its own.
        if (isOverlay)
            QVERIFY(!(s->flags() & IndicatorPlot::ScaleToVisible));
    }

    void curvePointsAlignOnTheLastBar_data()
    {
        QTest::addColumn<int>("values");
        QTest::addColumn<int>("offset");
        QTest::newRow("fewer than bars") << 10 << 0;
        QTest::newRow("as many as bars") << 100 << 0;
        QTest::newRow("more than bars") << 120 << 0;
        QTest::newRow("offset 5") << 10 << 5;
        QTest::newRow("offset -3") << 10 << -3;
    }

    // A value carries its own index, so y - 1000 gives k. With 100 bars, 10 values and offset 5,
    // element 0 lies at 100 - 1 - 0 + 5 = 104 and element 9 at 95. With 120 values and no offset,
    // element 119 lies at -20: values older than the first bar keep their points and are not cut
    // off.
    void curvePointsAlignOnTheLastBar()
    {
        QFETCH(int, values);
        QFETCH(int, offset);
        ChartHost host;
        host.setBars(ChartHost::randomWalk(100));
        auto *attributes = new hvta::IndicatorAttributes;
        attributes->setBarsOffset(offset);
        auto *s = new ScriptIndicatorPlot(
            QString(),
            study(QStringLiteral("curves: [{title: 'k'}]"),
                  QStringLiteral("var a = []; for (var k = 0; k < %1; ++k) a.push(1000 + k); return [a];").arg(values)),
            attributes, nullptr);
        host.addIndicator(s);
        const QVector<QPointF> points = pointsOf(s->curves().at(0));
        QCOMPARE(points.size(), values);
        // Element k (value 1000 + k) is drawn at x = c - 1 - k + offset.
        for (const QPointF &p : points)
            QCOMPARE(p.x(), double(100 - 1 - (p.y() - 1000) + offset));
        // The last sample holds element 0. Scripts put the newest value first while curves run
        // from old to new, so the order is reversed on the way.
        QCOMPARE(s->curves().at(0)->sample(size_t(values - 1)).y(), 1000.0);
    }

    // Element k of the six lands at sample 5 - k. What cannot be read as a number becomes 0, as do
    // undefined and null; only a real NaN stays NaN, and the text '2.5' is read as 2.5.
    // JavaScript's own conversion would give NaN for 'x' and undefined.
    void elementsAreReadAsNumbers()
    {
        ChartHost host;
        host.setBars(ChartHost::randomWalk(10));
        auto *s = new ScriptIndicatorPlot(
            QString(),
            study(QStringLiteral("curves: [{}, {}]"),
                  QStringLiteral("return [[1, 'x', undefined, NaN, null, '2.5'], new Float64Array([7, 8, NaN])];")),
            new hvta::IndicatorAttributes, nullptr);
        host.addIndicator(s);
        const QVector<QPointF> first = pointsOf(s->curves().at(0));
        QCOMPARE(first.size(), 6);
        // Newest first: element 0 is the last point.
        QCOMPARE(first.at(5).y(), 1.0);
        QCOMPARE(first.at(4).y(), 0.0);
        QCOMPARE(first.at(3).y(), 0.0);
        QVERIFY(std::isnan(first.at(2).y()));
        QCOMPARE(first.at(1).y(), 0.0);
        QCOMPARE(first.at(0).y(), 2.5);
        const QVector<QPointF> typed = pointsOf(s->curves().at(1));
        QCOMPARE(typed.size(), 3);
        QCOMPARE(typed.at(2).y(), 7.0);
        // Ten bars put element 0 at x = 10 - 1 - 0 = 9, for a typed array just as for a plain one.
        QCOMPARE(typed.at(2).x(), 9.0);
        QVERIFY(std::isnan(typed.at(0).y()));
    }

    // The first computation gives three columns, the second only [4] and an empty one. Curve 0
    // takes the 4, curve 1 keeps its 2 because its array is empty, and curve 2 keeps its 3 because
    // its array is missing.
    void missingArraysKeepTheirCurves()
    {
        ChartHost host;
        host.setBars(ChartHost::randomWalk(50));
        auto *s = new ScriptIndicatorPlot(
            QString(),
            study(QStringLiteral("curves: [{}, {}, {}]"),
                  QStringLiteral("obj.n = (obj.n || 0) + 1; return obj.n == 1 ? [[1], [2], [3]] : [[4], []];")),
            new hvta::IndicatorAttributes, nullptr);
        host.addIndicator(s);
        // The 3 shows that exec has run exactly once so far. A second run before this point would
        // spend the first result, and the checks below would compare the wrong pair.
        QCOMPARE(s->curves().at(2)->sample(0).y(), 3.0);
        s->updateAll();
        QCOMPARE(s->curves().at(0)->sample(0).y(), 4.0);
        QCOMPARE(s->curves().at(1)->sample(0).y(), 2.0);
        QCOMPARE(s->curves().at(2)->sample(0).y(), 3.0);
    }

    void noBarsNoExec()
    {
        auto s = makeStudy(study(QStringLiteral("curves: [{}]"), QStringLiteral("obj.calls = (obj.calls || 0) + 1; return [[1]];")));
        // Having no bars is not a failure: updateAll() returns true although exec is not called.
        // obj.calls is still undefined then, since exec would have set it to 1.
        QVERIFY(s->updateAll());
        QVERIFY(run(*s, QStringLiteral("obj.calls")).isUndefined());
        QCOMPARE(s->curves().at(0)->dataSize(), size_t(0));
    }

    void pens()
    {
        QString curves;
        // Leaves a comma after the last element. JavaScript ignores a single trailing comma in an
        // array, so the script declares 16 curves and not 17.
        for (int i = 0; i < 16; ++i)
            curves += QStringLiteral("{},");
        auto s = makeStudy(study(QStringLiteral("curves: [%1]").arg(curves), QStringLiteral("return [];")));
        const QStringList swatches = defaultSwatches();
        QCOMPARE(swatches.size(), 15);
        for (int i = 0; i < 15; ++i) {
            const QPen pen = s->curves().at(i)->pen();
            QCOMPARE(pen.color(), QColor(swatches.at(i)));
            QCOMPARE(pen.width(), 2);
            QCOMPARE(pen.capStyle(), Qt::SquareCap);
            QCOMPARE(pen.joinStyle(), Qt::BevelJoin);
        }
        // The sixteenth curve has no swatch left; it gets Qt's default pen instead of starting
        // over with the first colour.
        QCOMPARE(s->curves().at(15)->pen(), QPen());

        auto *attributes = new hvta::IndicatorAttributes;
        attributes->setPens({QVariant::fromValue(QPen(QColor(Qt::red), 4))});
        auto two = makeStudy(study(QStringLiteral("curves: [{}, {}]"), QStringLiteral("return [];")), attributes);
        QCOMPARE(two->curves().at(0)->pen(), QPen(QColor(Qt::red), 4));
        // Once the record holds a pen, the swatches are out of use: the second curve falls back to
        // the default pen, not to the second swatch.
        QCOMPARE(two->curves().at(1)->pen(), QPen());
        // The record hands back the pens in curve order.
        QCOMPARE(two->attributes()->pens().size(), 1);
        QCOMPARE(two->attributes()->pens().at(0).value<QPen>(), QPen(QColor(Qt::red), 4));
    }

    // Only the range in the record fixes the axis; axisMin and axisMax of the script leave it
    // automatic. The last row has the same bounds of 0 and 100 without any range, so for the first
    // row the telling column is automatic. Text that is no number counts as 0, so "x" and "5" give
    // a range from 0 to 5.
    void valueAxis_data()
    {
        QTest::addColumn<QString>("members");
        QTest::addColumn<QString>("yMin");
        QTest::addColumn<QString>("yMax");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::newRow("script range, empty record: automatic") << "axisMin: 0, axisMax: 100" << "" << "" << true << 0.0 << 100.0;
        QTest::newRow("record range") << "axisMin: 0, axisMax: 100" << "10" << "20" << false << 10.0 << 20.0;
        QTest::newRow("record text not a number") << "" << "x" << "5" << false << 0.0 << 5.0;
        QTest::newRow("no range") << "" << "" << "" << true << 0.0 << 100.0;
    }

    void valueAxis()
    {
        QFETCH(QString, members);
        QFETCH(QString, yMin);
        QFETCH(QString, yMax);
        QFETCH(bool, automatic);
        QFETCH(double, lower);
        QFETCH(double, upper);
        auto *attributes = new hvta::IndicatorAttributes;
        attributes->setYMin(yMin);
        attributes->setYMax(yMax);
        // With no members the comma has to go as well, or the script would start with a stray one
        // and not load.
        auto s = makeStudy(study(members.isEmpty() ? QStringLiteral("curves: []") : members + QStringLiteral(", curves: []"),
                                 QStringLiteral("return [];")),
                           attributes);
        QCOMPARE(bool(s->flags() & IndicatorPlot::ScaleToVisible), automatic);
        QCOMPARE(s->axisScaleDiv(QwtPlot::yRight).lowerBound(), lower);
        QCOMPARE(s->axisScaleDiv(QwtPlot::yRight).upperBound(), upper);
    }

    // The value is compared as JSON because that shows its type: "20" in quotes is text, a bare 3
    // a number. A stored value is looked up by the parameter's name first and by its index next,
    // whatever their order in the list. An empty stored value counts as none: the element then
    // keeps its own value, or takes its default as text.
    void parameterLookup_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QStringList>("stored"); // name=value pairs
        QTest::addColumn<QString>("value");      // the element's value afterwards, as JSON
        QTest::newRow("by name") << "{name: 'period', defaultValue: 14}" << QStringList{"period=20"} << "\"20\"";
        QTest::newRow("by index") << "{name: 'period', defaultValue: 14}" << QStringList{"0=30"} << "\"30\"";
        QTest::newRow("name before index") << "{name: 'period', defaultValue: 14}" << QStringList{"0=30", "period=20"} << "\"20\"";
        QTest::newRow("default as text") << "{name: 'period', defaultValue: 14}" << QStringList{} << "\"14\"";
        QTest::newRow("keeps its value") << "{name: 'period', value: 3, defaultValue: 14}" << QStringList{"period="} << "3";
        QTest::newRow("empty stored, no value") << "{name: 'period', defaultValue: 9}" << QStringList{"period="} << "\"9\"";
    }

    void parameterLookup()
    {
        QFETCH(QString, element);
        QFETCH(QStringList, stored);
        QFETCH(QString, value);
        hvta::IndicatorParameters parameters;
        // Splits at the first '=' only. "period=" gives the name period with an empty value, which
        // is how the rows store an empty entry.
        for (const QString &pair : stored)
            parameters.append({pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1)});
        auto *attributes = new hvta::IndicatorAttributes;
        attributes->setParameters(parameters);
        auto s = makeStudy(study(QStringLiteral("curves: [], parameters: [%1]").arg(element), QStringLiteral("return [];")),
                           attributes);
        QCOMPARE(run(*s, QStringLiteral("JSON.stringify(obj.parameters[0].value)")).toString(), value);
    }

    void parametersByIndexForTwoNames()
    {
        auto *attributes = new hvta::IndicatorAttributes;
        attributes->setParameters({{QStringLiteral("0"), 5}, {QStringLiteral("1"), 7}});
        auto s = makeStudy(study(QStringLiteral("curves: [], parameters: [{name: 'period', defaultValue: 1}, {name: 'shift', defaultValue: 2}]"),
                                 QStringLiteral("return [];")),
                           attributes);
        // Entries "0" and "1" go to the parameters at these positions, so 5 reaches period and 7
        // reaches shift in place of the defaults 1 and 2.
        QCOMPARE(run(*s, QStringLiteral("obj.parameters[0].value + '/' + obj.parameters[1].value")).toString(),
                 QStringLiteral("5/7"));
        QCOMPARE(s->parameters().size(), 2);
    }

    void errorTexts_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("text");
        QTest::newRow("editor text") << "" << "Returned ReferenceError: nosuch is not defined";
        QTest::newRow("file") << "/some/where/rsi.js" << "/some/where/rsi.js returned ReferenceError: nosuch is not defined";
    }

    void errorTexts()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, text);
        ChartHost host;
        host.setBars(ChartHost::randomWalk(20));
        // The program is passed along with the file name, so no file of that name has to exist.
        // The name serves the message and name(), which is the last part of the path: rsi.js.
        auto *s = new ScriptIndicatorPlot(fileName, study(QStringLiteral("curves: [{}]"), QStringLiteral("if (obj.plain) throw 'plain'; return [[nosuch]];")),
                                          new hvta::IndicatorAttributes, nullptr);
        QSignalSpy out(s, &ScriptIndicatorPlot::scriptOutput);
        host.addIndicator(s);
        // Once per computation: the chart's own and the one the settings queued.
        QTRY_COMPARE(out.count(), 2);
        QCOMPARE(out.at(0).at(0).toString(), text);
        QCOMPARE(out.at(1).at(0).toString(), text);
        QCOMPARE(s->name(), QFileInfo(fileName).fileName());
        // A thrown plain value is no error.
        run(*s, QStringLiteral("obj.plain = true"));
        s->updateAll();
        // The string thrown ends exec without a message; only error objects are reported.
        QCOMPARE(out.count(), 2);
        // exec was taken at load: replacing it later changes nothing.
        run(*s, QStringLiteral("obj.plain = false; obj.exec = function() { return [[1]]; }"));
        s->updateAll();
        // The third message proves that the old function ran: the new one returns [[1]] and would
        // have reported nothing.
        QCOMPARE(out.count(), 3);
    }

    void brokenScriptLoadsAsAnEmptyStudy()
    {
        // The text does not parse, so there is no obj to read. The study still exists, with no
        // curves, and computing it does nothing.
        auto s = makeStudy(QStringLiteral("var obj = {;"));
        QCOMPARE(s->curves().size(), 0);
        QSignalSpy out(s.get(), &ScriptIndicatorPlot::scriptOutput);
        s->calculate();
        QCOMPARE(out.count(), 0);
        auto unreadable = std::make_unique<ScriptIndicatorPlot>(QStringLiteral("/nonexistent.js"), QString(),
                                                                new hvta::IndicatorAttributes, nullptr);
        // A file that cannot be read differs from a script that is merely broken: here the study
        // is disabled as well.
        QVERIFY(!unreadable->isEnabled());
        QCOMPARE(unreadable->curves().size(), 0);
    }

    void endlessExecIsStoppedReportedAndResumedBySettings()
    {
        ChartHost host;
        host.setBars(ChartHost::randomWalk(30));
        auto *s = new ScriptIndicatorPlot(
            QStringLiteral("spin.js"),
            study(QStringLiteral("name: 'Spin', curves: [{}]"),
                  QStringLiteral("obj.calls = (obj.calls || 0) + 1; if (obj.spin) for (;;) {} return [[1]];")),
            new hvta::IndicatorAttributes, nullptr);
        s->engine()->setTimeLimit(150);
        QSignalSpy out(s, &ScriptIndicatorPlot::scriptOutput);
        // Joining runs exec while obj.spin is still undefined, so this first computation ends
        // normally. The loop is switched on only afterwards, which puts the whole stop inside the
        // measured updateAll().
        host.addIndicator(s);
        run(*s, QStringLiteral("obj.spin = true"));
        // Measures the processor time of this thread and not the time on the wall, so that other
        // work on the machine does not spoil the bound.
        const vantorel::test::ThreadCpuClock cpu;
        s->updateAll();
        QVERIFY2(cpu.usedMs() < 150 + scriptingtest::kStopCostMs, qPrintable(cpu.text()));
        QVERIFY(s->isStopped());
        QCOMPARE(out.count(), 1);
        QCOMPARE(out.at(0).at(0).toString(),
                 QStringLiteral("spin.js stopped: Script interrupted: it ran longer than 150 ms. It runs again when its settings change."));
        // Ticks do not run it again.
        const int calls = run(*s, QStringLiteral("obj.calls")).toInt();
        s->update(true);
        s->updateAll();
        QCOMPARE(run(*s, QStringLiteral("obj.calls")).toInt(), calls);
        QCOMPARE(out.count(), 1);
        // New settings try again.
        run(*s, QStringLiteral("obj.spin = false"));
        // Even the same record counts as new settings and lifts the stop. obj.spin had to be
        // cleared first, or the next computation would run into the limit again. That computation
        // is queued, hence the waiting comparison for exactly one more call.
        s->setAttributes(s->attributes());
        QVERIFY(!s->isStopped());
        QTRY_COMPARE(run(*s, QStringLiteral("obj.calls")).toInt(), calls + 1);
    }

    // An exec that catches the interruption at every level of a recursion and calls on: as a
    // study saved in a workspace it would hold the program at every start.
    void execThatCatchesIsStopped_data() { scriptingtest::addRetryExpressions(); }

    void execThatCatchesIsStopped()
    {
        QFETCH(QString, expression);
        ChartHost host;
        host.setBars(ChartHost::randomWalk(30));
        auto *s = new ScriptIndicatorPlot(
            QStringLiteral("retry.js"),
            study(QStringLiteral("name: 'Retry', curves: [{}]"),
                  QStringLiteral("%1; return [[1]];").arg(expression)),
            new hvta::IndicatorAttributes, nullptr);
        s->engine()->setTimeLimit(150);
        QSignalSpy out(s, &ScriptIndicatorPlot::scriptOutput);
        const vantorel::test::ThreadCpuClock cpu;
        host.addIndicator(s);
        // The study was stopped while joining the chart, so this call must add neither time nor a
        // second message.
        s->updateAll();
        QVERIFY2(cpu.usedMs() < 150 + scriptingtest::kStopCostMs, qPrintable(cpu.text()));
        QVERIFY(s->isStopped());
        QCOMPARE(out.count(), 1);
        QCOMPARE(out.at(0).at(0).toString(),
                 QStringLiteral("retry.js stopped: Script interrupted: it ran longer than 150 ms. It runs again when its settings change."));
    }

    // Sorts the engine could not stop in the middle: one without a compare function of a million
    // numbers compared their texts inside the engine for half a minute past the study's limit,
    // and one whose compare function only answers gave it no point to notice the stop (always
    // -1 made it recurse once per element, and 100,000 ran the native stack out after some
    // 90 s). Under the limit each is stopped in the middle.
    void sortIsStoppedInTheMiddle_data()
    {
        // textOrder marks the row whose result can be judged by comparing texts. A compare
        // function that gives -1 for every pair defines no order, so there is nothing to count in
        // that row.
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("values");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("textOrder");
        QTest::newRow("no compare function") << QStringLiteral("obj.values.sort()")
                                             << QStringLiteral("Math.random() * 1e6") << 1000000 << true;
        QTest::newRow("compare function that only answers")
            << QStringLiteral("obj.values.sort(function () { return -1; })") << QStringLiteral("i") << 100000 << false;
    }

    void sortIsStoppedInTheMiddle()
    {
        QFETCH(QString, sort);
        QFETCH(QString, values);
        QFETCH(int, count);
        QFETCH(bool, textOrder);
        ChartHost host;
        host.setBars(ChartHost::randomWalk(30));
        // The branch is skipped until obj.values exists. obj.sorted is set right after the sort
        // and therefore tells later whether the sort came to its end.
        auto *s = new ScriptIndicatorPlot(
            QStringLiteral("sort.js"),
            study(QStringLiteral("name: 'Sort', curves: [{}]"),
                  QStringLiteral("if (obj.values) { %1; obj.sorted = true; } return [[1]];").arg(sort)),
            new hvta::IndicatorAttributes, nullptr);
        // The values are made beforehand, under a limit that a busy machine does not reach.
        s->engine()->setTimeLimit(scriptingtest::kLongLimit * 10);
        QVERIFY(!run(*s, QStringLiteral("var v = obj.values = []; for (var i = 0; i < %1; i++) v.push(%2);")
                             .arg(count).arg(values)).isError());
        // Back to the limit a study has by itself, before the chart runs exec. The 2 s in the
        // message below are this limit.
        s->engine()->setTimeLimit(ScriptEngine::StudyLimit);
        QSignalSpy out(s, &ScriptIndicatorPlot::scriptOutput);
        host.addIndicator(s);
        s->updateAll();
        QVERIFY(s->isStopped());
        QCOMPARE(out.count(), 1);
        QCOMPARE(out.at(0).at(0).toString(),
                 QStringLiteral("sort.js stopped: Script interrupted: it ran longer than 2 s. It runs again when its settings change."));
        // What it left is read under the long limit again.
        s->engine()->setTimeLimit(scriptingtest::kLongLimit * 10);
        QCOMPARE(run(*s, QStringLiteral("obj.sorted")).toString(), QStringLiteral("undefined"));
        // An interrupted sort may leave the values in any order but must not lose any: the array
        // has as many as were put in.
        QCOMPARE(run(*s, QStringLiteral("obj.values.length")).toInt(), count);
        if (textOrder) {
            // Counts neighbours that are out of order when compared as text. One such pair is
            // enough to show that the sort was cut short; a finished one would leave none.
            const QJSValue outOfOrder = run(*s, QStringLiteral(
                "(function(){ var v = obj.values, n = 0; for (var i = 1; i < v.length; i++) if (String(v[i - 1]) > String(v[i])) n++;"
                " return n; })()"));
            // Checked before the count is used: if the counting itself failed, the result would be
            // an error and its text is printed instead.
            QVERIFY2(outOfOrder.isNumber(), qPrintable(outOfOrder.toString()));
            QVERIFY2(outOfOrder.toInt() > 0, "the sort ran to its end");
        }
        // A sort stopped halfway must not harm later ones in the same engine.
        QCOMPARE(run(*s, QStringLiteral("[3, 1, 2].sort(function (a, b) { return a - b; }).join()")).toString(),
                 QStringLiteral("1,2,3"));
    }

    // Computations that froze or crashed the program: a study saved in a workspace ran them at
    // every start. They end with an error, and the chart goes on.
    void misbehavingExecEndsWithAnError_data() { scriptingtest::addMisbehavingScripts(); }

    void misbehavingExecEndsWithAnError()
    {
        QFETCH(QString, expression);
        QFETCH(bool, interrupted);
        QFETCH(int, limit);
        QFETCH(QString, error);
        ChartHost host;
        host.setBars(ChartHost::randomWalk(30));
        // The expression's value is thrown away and exec would then return a good column, so a
        // message can only come from the expression itself.
        auto *s = new ScriptIndicatorPlot(QStringLiteral("bad.js"),
                                          study(QStringLiteral("name: 'Bad', curves: [{}]"),
                                                QStringLiteral("var r = %1; return [[1]];").arg(expression)),
                                          new hvta::IndicatorAttributes, nullptr);
        s->engine()->setTimeLimit(limit);
        QSignalSpy out(s, &ScriptIndicatorPlot::scriptOutput);
        host.addIndicator(s);
        s->updateAll();
        // At least one and not exactly one: a script that fails with an error is run again and
        // reports again, while a stopped study reports once. The first message is enough for both.
        QVERIFY(out.count() >= 1);
        const QString message = out.at(0).at(0).toString();
        if (interrupted) {
            QVERIFY(s->isStopped());
            QCOMPARE(message, QStringLiteral("bad.js stopped: %1 It runs again when its settings change.").arg(scriptingtest::shortLimitStop()));
        } else {
            QVERIFY2(message.startsWith(QStringLiteral("bad.js returned ") + error), qPrintable(message.left(300)));
        }
        // Lets a computation queued by the settings run too, so that the engine is asked only
        // after that has passed without harm.
        QCoreApplication::processEvents();
        QCOMPARE(run(*s, QStringLiteral("6 * 7")).toInt(), 42);
    }

    // The shapes that ended the program through the engine's stack, computed by a study.
    void stackShapeInExecEndsWithinTheStack_data() { scriptingtest::addStackShapes(); }

    void stackShapeInExecEndsWithinTheStack()
    {
        VANTOREL_ROW_IN_CHILD("TestScriptIndicatorPlot");
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        ChartHost host;
        host.setBars(ChartHost::randomWalk(30));
        // A value leaves the script through debug(), an error through the study's own message.
        // Both arrive as scriptOutput, so the first entry holds the outcome in either case.
        auto *s = new ScriptIndicatorPlot(QStringLiteral("shape.js"),
                                          study(QStringLiteral("name: 'Shape', curves: [{}]"),
                                                QStringLiteral("debug(%1); return [[1]];").arg(scriptingtest::shapeText(expression))),
                                          new hvta::IndicatorAttributes, nullptr);
        s->engine()->setTimeLimit(scriptingtest::kStackShapeLimit);
        QSignalSpy out(s, &ScriptIndicatorPlot::scriptOutput);
        host.addIndicator(s);
        s->updateAll();
        QVERIFY(out.count() >= 1);
        const QString message = out.at(0).at(0).toString();
        QVERIFY2(message.startsWith(expected), qPrintable(message.left(300)));
        // The shape has to end by itself. Had the time limit cut it off, the row would say nothing
        // about the stack.
        QVERIFY(!s->isStopped());
        QCOMPARE(run(*s, QStringLiteral("6 * 7")).toInt(), 42);
    }

    // The same at the top level of the study's file, read when the study is made.
    void misbehavingLoadEndsWithAnError_data() { scriptingtest::addMisbehavingScripts(); }

    void misbehavingLoadEndsWithAnError()
    {
        QFETCH(QString, expression);
        QFETCH(bool, interrupted);
        QFETCH(int, limit);
        QFETCH(QString, error);
        // Loading runs under the study's own limit.
        auto s = makeStudy(QStringLiteral("var obj = { name: 'Bad', curves: [{}] }; var r = %1;").arg(expression));
        // On a busy machine the heavier rows that end by themselves may outlast that limit: such a
        // row then has to end with its error under the long one.
        const bool slow = !interrupted && s->isStopped();
        QCOMPARE(s->loadMessage().contains(QStringLiteral("Script interrupted")), interrupted || slow);
        if (slow) {
            s->engine()->setTimeLimit(limit);
            // Runs the expression again in the same engine, now under the row's own limit, so its
            // error is checked even though loading never got that far.
            const QString ending = run(*s, expression).toString();
            QVERIFY2(ending.startsWith(error), qPrintable(ending.left(300)));
        }
        QCOMPARE(s->curves().size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(run(*s, QStringLiteral("obj.name")).toString(), QStringLiteral("Bad"));
    }

    // What obj declares and what exec returns are read under the time limit: getters, toString
    // and proxies there run script code.
    void endlessReadingIsStopped_data()
    {
        // atLoad tells where the loop is met. Getters in obj are called while the study is made;
        // the proxy and the error's toString only come into play when exec's result is read, after
        // exec itself has returned.
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("atLoad");
        QTest::newRow("name") << QStringLiteral("var obj = { get name() { for (;;) {} }, curves: [{}] };") << true;
        QTest::newRow("curve title")
            << QStringLiteral("var obj = { name: 'T', curves: [{ get title() { for (;;) {} } }] };") << true;
        QTest::newRow("parameter") << QStringLiteral("var obj = { name: 'T', curves: [{}], parameters: [{ get name() { for (;;) {} } }] };")
                                   << true;
        QTest::newRow("result element")
            << study(QStringLiteral("name: 'T', curves: [{}]"), QStringLiteral("return [new Proxy([1], { get: function() { for (;;) {} } })];"))
            << false;
        QTest::newRow("text of a returned error")
            << study(QStringLiteral("name: 'T', curves: [{}]"),
                     QStringLiteral("var e = new Error('x'); e.toString = function() { for (;;) {} }; return e;"))
            << false;
    }

    void endlessReadingIsStopped()
    {
        QFETCH(QString, program);
        QFETCH(bool, atLoad);
        ChartHost host;
        host.setBars(ChartHost::randomWalk(30));
        auto *s = new ScriptIndicatorPlot(QStringLiteral("t.js"), program, new hvta::IndicatorAttributes, nullptr);
        // For the loading rows the stop must be there before any chart is involved. For the others
        // it must not be, or the later check would pass without exec having run.
        QCOMPARE(s->isStopped(), atLoad);
        // Shortens the wait for rows that loop while computing. The loading rows have already been
        // stopped under the limit the study started with.
        s->engine()->setTimeLimit(scriptingtest::kShortLimit);
        host.addIndicator(s);
        s->updateAll();
        QVERIFY(s->isStopped());
        QCOMPARE(run(*s, QStringLiteral("6 * 7")).toInt(), 42);
    }

    // A column longer than a script may make is not read: the curve keeps its data.
    void overlongColumnIsNotRead()
    {
        ChartHost host;
        host.setBars(ChartHost::randomWalk(30));
        // new Array(1e9) returns at once: it has a length but no elements. Reading it would still
        // mean a billion points, so the column has to be refused by its length.
        auto *s = new ScriptIndicatorPlot(QString(), study(QStringLiteral("curves: [{}]"), QStringLiteral("return [new Array(1e9)];")),
                                          new hvta::IndicatorAttributes, nullptr);
        host.addIndicator(s);
        s->updateAll();
        // Not stopped means that the column was turned down without being read up to the time
        // limit. The curve had no data before, so keeping its data means 0 points.
        QVERIFY(!s->isStopped());
        QCOMPARE(int(s->curves().at(0)->dataSize()), 0);
    }

    void endlessLoadIsStopped()
    {
        const vantorel::test::ThreadCpuClock cpu;
        ScriptEngine probe;
        auto s = makeStudy(QStringLiteral("while (true) {} var obj = { curves: [{}] };"));
        QVERIFY2(cpu.usedMs() < ScriptEngine::StudyLimit + scriptingtest::kStopCostMs, qPrintable(cpu.text()));
        QVERIFY(s->isStopped());
        QVERIFY(s->loadMessage().contains(QStringLiteral("Script interrupted")));
        // The variable obj exists from the start of the script, but its value is assigned after
        // the loop and so never. It stays undefined, and no curve is read from it.
        QCOMPARE(s->curves().size(), 0);
    }

    // The plain debug() and the one on Vantorel end in the same signal, in the order of the calls.
    // exec runs although the study declares no curves.
    void debugReachesTheStudy()
    {
        ChartHost host;
        host.setBars(ChartHost::randomWalk(10));
        auto *s = new ScriptIndicatorPlot(QString(),
                                          study(QStringLiteral("curves: []"),
                                                QStringLiteral("debug('one'); Vantorel.debug('two'); return [];")),
                                          new hvta::IndicatorAttributes, nullptr);
        QSignalSpy out(s, &ScriptIndicatorPlot::scriptOutput);
        host.addIndicator(s);
        QVERIFY(out.count() >= 2);
        QCOMPARE(out.at(0).at(0).toString(), QStringLiteral("one"));
        QCOMPARE(out.at(1).at(0).toString(), QStringLiteral("two"));
        // A study's engine does not offer Order. typeof is used because it gives 'undefined' for
        // an unknown name, where naming it directly would throw.
        QCOMPARE(run(*s, QStringLiteral("typeof Order")).toString(), QStringLiteral("undefined"));
    }

    void drawsOnThePaneInItsPen()
    {
        ChartHost host;
        host.setBars(ChartHost::randomWalk(100));
        auto *attributes = new hvta::IndicatorAttributes;
        attributes->setPens({QVariant::fromValue(QPen(QBrush(QColor(255, 0, 0)), 3))});
        // The fixed range from 0 to 10 puts the flat line at half height, which leaves value 8 as
        // a place the curve cannot touch.
        attributes->setYMin(QStringLiteral("0"));
        attributes->setYMax(QStringLiteral("10"));
        auto *s = new ScriptIndicatorPlot(
            QString(),
            study(QStringLiteral("name: 'flat', curves: [{title: 'five'}]"),
                  QStringLiteral("var a = []; for (var k = 0; k < 100; ++k) a.push(5); return [a];")),
            attributes, nullptr);
        host.addIndicator(s);
        QTRY_VERIFY(s->curves().at(0)->dataSize() == 100);
        const QImage image = ChartHost::render(s);
        const QwtScaleDiv div = s->axisScaleDiv(QwtPlot::xBottom);
        // The middle of the visible range is surely covered by the line, away from its ends.
        const double x = (div.lowerBound() + div.upperBound()) / 2;
        const QPoint on = ChartHost::mapToImage(s, x, 5);
        bool red = false;
        // Searches two pixels up and down, because rounding may shift the line against the mapped
        // point. The colour bounds leave room for smoothed edges.
        for (int dy = -2; dy <= 2 && !red; ++dy) {
            const QColor c = image.pixelColor(on + QPoint(0, dy));
            red = c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
        QVERIFY(red);
        const QColor away = image.pixelColor(ChartHost::mapToImage(s, x, 8));
        QVERIFY(!(away.red() > 200 && away.green() < 60));
    }

    // A pane of its own whose settings give no digits shows its values with four significant
    // digits of the largest: on its axis, in its last-value tag and in the data tip. Digits
    // the settings give are kept.
    void paneDigitsFitTheValues_data()
    {
        // Digits follow from the largest absolute value. About 0.034 has its first significant
        // digit at the second decimal, and three more make 5. About 80 has two digits before the
        // point and needs 2 after it. About 17000 already shows five and needs none. 0.00012
        // starts at the fourth decimal, which gives 7. The text "0" in the settings is a choice of
        // no decimals, unlike an empty one.
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("digits");
        // Close minus the close 10 bars before, on prices about 1.1: some 0.03 either way.
        QTest::newRow("momentum of a currency pair") << "0.03 * Math.sin(k / 7) - 0.004" << "" << 5;
        QTest::newRow("oscillator about 50") << "50 + 30 * Math.sin(k / 7)" << "" << 2;
        QTest::newRow("volume in thousands") << "12000 + 5000 * Math.sin(k / 7)" << "" << 0;
        QTest::newRow("tiny") << "0.00012 * Math.sin(k / 7)" << "" << 7;
        QTest::newRow("settings give 2") << "0.03 * Math.sin(k / 7) - 0.004" << "2" << 2;
        QTest::newRow("settings give 0") << "50 + 30 * Math.sin(k / 7)" << "0" << 0;
    }

    void paneDigitsFitTheValues()
    {
        QFETCH(QString, values);
        QFETCH(QString, settings);
        QFETCH(int, digits);
        // Tall enough for the study's pane to show several value labels.
        ChartHost host(QSize(700, 1100));
        host.show();
        host.setBars(ChartHost::randomWalk(200));
        auto *attributes = new hvta::IndicatorAttributes;
        attributes->setDisplayDigits(settings);
        auto *s = new ScriptIndicatorPlot(
            QString(),
            study(QStringLiteral("name: 'Momentum', overlay: false, curves: [{title: 'Value'}]"),
                  QStringLiteral("var a = []; for (var k = 0; k < 200; ++k) a.push(%1); return [a];").arg(values)),
            attributes, nullptr);
        // Without digits in the settings the study waits for its first values to fit them; with
        // digits given there is nothing to wait for.
        QVERIFY(s->displayDigitsPending() == settings.isEmpty());
        host.addIndicator(s);
        QTRY_COMPARE(int(s->curves().at(0)->dataSize()), 200);

        // What the pane draws: the labels of its value axis and the tag of the last value.
        QTest::qWait(20);
        s->updateAxisMaxMajor(QwtPlot::yRight);
        ChartHost::render(s);
        TextRecorder recorder(s->size());
        {
            // The inner scope ends the painter before the recorded texts are read.
            QPainter painter(&recorder);
            QwtPlotRenderer().render(s, &painter, QRectF(QPointF(0, 0), QSizeF(s->size())));
        }
        const QLocale locale;
        // Matches a whole text that is a number in the current locale, with a hyphen or a real
        // minus sign in front. The separators are escaped because a point, for one, has a meaning
        // of its own in a pattern.
        const QRegularExpression number(QStringLiteral("^[-\\x{2212}]?[0-9%1]+(%2[0-9]+)?$")
                                            .arg(QRegularExpression::escape(locale.groupSeparator()),
                                                 QRegularExpression::escape(locale.decimalPoint())));
        const QList<TextRecorder::Text> drawn = recorder.matching(number);
        // Guards the loop below, which would pass without checking anything if no number had been
        // drawn.
        QVERIFY2(drawn.size() >= 3, qPrintable(TextRecorder::describe(recorder.texts)));
        for (const TextRecorder::Text &t : drawn) {
            const int point = t.text.indexOf(locale.decimalPoint());
            // Counts the characters behind the decimal point: in "0.03400" the point is at 1 and
            // the length is 7, so 7 - 1 - 1 = 5.
            const int decimals = point < 0 ? 0 : t.text.size() - point - 1;
            QVERIFY2(decimals == digits, qPrintable(TextRecorder::describe(drawn)));
        }
        // The last sample is the script's element 0. In the momentum row that is 0.03 * sin(0) -
        // 0.004 = -0.004, so the tag must show it with five decimals.
        const double last = s->curves().at(0)->sample(s->curves().at(0)->dataSize() - 1).y();
        const QString tag = formatNumber(locale, last, digits);
        bool tagged = false;
        for (const TextRecorder::Text &t : drawn)
            tagged = tagged || t.text == tag;
        QVERIFY2(tagged, qPrintable(tag + QStringLiteral(" in ") + TextRecorder::describe(drawn)));

        // The data tip's rows of the study, as the chart's tip writes them.
        for (int bar : {20, 120, 199}) {
            // Looks at an early, a later and the last of the 200 bars: the digits come from the
            // whole curve and must not change with the bar pointed at.
            const QVector<DataTipValue> rows = s->dataTipValues(bar);
            QCOMPARE(rows.size(), 1);
            QVERIFY(rows.first().hasValue());
            QCOMPARE(rows.first().precision(), digits);
            QCOMPARE(formatNumber(locale, rows.first().value(), rows.first().precision()),
                     locale.toString(rows.first().value(), 'f', digits));
        }
        QCOMPARE(s->displayDigits(), digits);
        // By now the digits are settled, whether they were fitted or came from the settings.
        QVERIFY(!s->displayDigitsPending());
    }

    // A study drawn over the prices shows them with the price pane's digits: it fits none.
    void overlayFitsNoDigits()
    {
        ChartHost host;
        host.setBars(ChartHost::randomWalk(60));
        auto *s = new ScriptIndicatorPlot(
            QString(), study(QStringLiteral("overlay: true, curves: [{}]"), QStringLiteral("return [Plot.close()];")),
            new hvta::IndicatorAttributes, nullptr);
        host.pricePane()->setDisplayDigits(5);
        host.addOverlayIndicator(s);
        // The digits are given from outside, as for the price pane. A study that fitted its own
        // would replace them with a count taken from the closes, so the 5 has to be there still
        // once the points are in.
        s->setDisplayDigits(5);
        QTRY_COMPARE(int(s->curves().at(0)->dataSize()), 60);
        QVERIFY(!s->displayDigitsPending());
        QCOMPARE(s->displayDigits(), 5);
    }

    void overlayGoesOnThePricePane()
    {
        ChartHost host;
        host.setBars(ChartHost::randomWalk(60));
        auto *s = new ScriptIndicatorPlot(
            QString(),
            study(QStringLiteral("overlay: true, curves: [{}]"),
                  QStringLiteral("Plot.addHLine(Plot.close(0), Plot.newPen(1, 1, 'blue'), 'last'); return [Plot.close()];")),
            new hvta::IndicatorAttributes, nullptr);
        host.addOverlayIndicator(s);
        QVERIFY(s->flags() & IndicatorPlot::Overlay);
        // The curve is attached to the price pane and not to the study's own plot, although the
        // study still owns the list it is read from.
        QCOMPARE(s->curves().at(0)->plot(), static_cast<QwtPlot *>(host.pricePane()));
        // The drawing shows where the curve does.
        QwtPlotItem *line = s->plotObject()->drawing(QStringLiteral("last"));
        QVERIFY(line);
        QCOMPARE(line->plot(), static_cast<QwtPlot *>(host.pricePane()));
        // Plot.close(0) is the newest close, while the chart's samples run from old to new, so it
        // has to equal the last of them.
        QCOMPARE(static_cast<QwtPlotMarker *>(line)->yValue(), host.pricePane()->samples()->close.last());
    }
};

VANTOREL_TEST_CLASS(TestScriptIndicatorPlot)
#include "tst_ScriptIndicatorPlot.moc"

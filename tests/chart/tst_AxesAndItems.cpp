/*
 * Qt Test cases that check axis labels, tick spacing and the items drawn on a plot, by calling
 * their setters and comparing what they then report. Most cases build the scale draw, engine or
 * item directly, without a window. Two need a shown ChartHost, because their tick counts depend on
 * the real layout. Marker and shape cases share a pattern: a TimeScaleDraw gets bars, the item
 * stores times, and reindex() turns those times back into bar indices. Where a method has a
 * partner ending in _data, Qt runs it once per row of that table.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "chart/CandlePlot.h"
#include "chart/NumberFormat.h"
#include "chart/PlotCurve.h"
#include "chart/PlotDisplayName.h"
#include "chart/RichTextRewrite.h"
#include "chart/PlotLevelsItem.h"
#include "chart/PlotMarker.h"
#include "chart/PlotShapeItem.h"
#include "chart/PlotTextLabel.h"
#include "chart/QuoteScaleDraw.h"
#include "chart/TimeScaleDraw.h"
#include "chart/ValueScaleEngine.h"

#include <QImage>
#include <qwt_plot_canvas.h>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <limits>
#include <qwt_plot.h>
#include <qwt_scale_map.h>

namespace {
// The expected texts hold this thin space between a shortened number and its suffix; an ordinary
// space would not compare equal.
const QChar thin(0x2009);

// A plot that counts repaint requests of its items.
class CountingPlot : public QwtPlot
{
public:
    int refreshes = 0;
    // With auto replot off, attaching or changing an item does not redraw the plot, so a test that
    // needs the drawing calls replot() itself.
    CountingPlot() { setAutoReplot(false); }
};

// Counts the change notices and still passes each on to the base, so the item behaves as it would
// without the counter.
class CountingLevels : public PlotLevelsItem
{
public:
    int changes = 0;
    void itemChanged() override { ++changes; PlotLevelsItem::itemChanged(); }
};
} // namespace

// The class is declared in a .cpp file, so the moc output for Q_OBJECT has to be included at the
// end of that same file. Without it the meta-object functions would be undefined at link time.
class tst_AxesAndItems : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row. The C locale fixes the
    // decimal point and leaves out group separators, so the expected texts do not depend on the
    // machine's settings.
    void init() { QLocale::setDefault(QLocale::c()); }

    void compactLabels_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        // Digits of -1 select the compact form: 12345.678 / 1000 = 12.345678, which three decimals
        // round to 12.346. The value 9999.5 below keeps its full length but gets the three
        // decimals too.
        QTest::newRow("K") << 12345.678 << -1 << QString("12.346") + thin + "K";
        QTest::newRow("M") << 2500000.0 << -1 << QString("2.500") + thin + "M";
        QTest::newRow("below 10000") << 9999.5 << -1 << QString("9999.500");
        // A value this close to zero must read as plain zero, with no exponent and no stray
        // digits, for a fixed digit count as well as in the compact form of the next row.
        QTest::newRow("tiny is zero") << 1e-13 << 0 << QString("0");
        QTest::newRow("tiny compact") << 1e-13 << -1 << QString("0.000");
        QTest::newRow("digits") << 1.23456 << 3 << QString("1.235");
    }
    void compactLabels()
    {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(QString, text);
        ScaleDraw sd(nullptr);
        sd.setDisplayDigits(digits);
        QCOMPARE(sd.label(value).text(), text);
    }

    void formatNumbers()
    {
        const QLocale c = QLocale::c();
        QCOMPARE(formatNumber(c, 1.23456, 2), QStringLiteral("1.23"));
        // With -1 the number of decimals shrinks as the value grows: four for 1.23456, two for
        // 123.456 and one for 12345.67. A count of zero or more, as above, is taken literally.
        QCOMPARE(formatNumber(c, 1.23456, -1), QStringLiteral("1.2346"));
        QCOMPARE(formatNumber(c, 123.456, -1), QStringLiteral("123.46"));
        QCOMPARE(formatNumber(c, 12345.67, -1), QStringLiteral("12345.7"));
        QCOMPARE(formatNumber(QLocale(QLocale::German), 1.5, 2), QStringLiteral("1,50"));
    }

    void lastPriceFollowsDigits()
    {
        QuoteScaleDraw qsd(nullptr);
        qsd.setDisplayDigits(2);
        qsd.setLastPrice(1.23456);
        QCOMPARE(qsd.lastPriceText(), QStringLiteral("1.23"));
        // New digits re-format the box at once, without waiting for another price.
        qsd.setDisplayDigits(4);
        QCOMPARE(qsd.lastPriceText(), QStringLiteral("1.2346"));
        // Setting the same price again must keep the four digits chosen last, not fall back to the
        // earlier two.
        qsd.setLastPrice(1.23456);
        QCOMPARE(qsd.lastPriceText(), QStringLiteral("1.2346"));
        qsd.setCountdownText(QStringLiteral("00:12"));
        QCOMPARE(qsd.countdownText(), QStringLiteral("00:12"));
    }

    void boxPenContrasts()
    {
        ScaleDraw sd(nullptr);
        // The pen is derived from the brush to stay readable on it: black on white here, white on
        // the dark grey #626262 below, whose channels are 98 of 255.
        sd.setBoxBrush(QBrush(QColor("#ffffff")));
        QCOMPARE(sd.boxPen().color(), QColor(Qt::black));
        TimeScaleDraw tsd;
        tsd.setBoxBrush(QBrush(QColor("#626262")));
        QCOMPARE(tsd.boxPen().color(), QColor(Qt::white));
    }

    // Before the bars come the time axis has no labels, yet its ticks are spaced for the
    // labels to come, not crowded as if labels took no room.
    void timeTicksSpacedBeforeTheBars()
    {
        ChartHost host(QSize(420, 300));
        host.show();
        // The tick limit depends on the pane's size, so the window has to be exposed and laid out
        // before the first count is read.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        CandlePlot *pane = host.pricePane();
        // The limit is recomputed explicitly both times, so each count belongs to the state just
        // set up and is not left over from an earlier layout.
        pane->updateAxisMaxMajor(QwtPlot::xBottom, true);
        const int before = pane->axisMaxMajor(QwtPlot::xBottom);
        host.setBars(ChartHost::randomWalk(200));
        pane->replot();
        pane->updateAxisMaxMajor(QwtPlot::xBottom, true);
        const int after = pane->axisMaxMajor(QwtPlot::xBottom);
        QVERIFY2(std::abs(before - after) <= 1, qPrintable(QStringLiteral("%1 ticks before, %2 after").arg(before).arg(after)));
    }

    // A price pane laid out a few pixels high has one tick step wider than its prices and no
    // tick among them; given room again it spaces its price labels for its height.
    void priceTicksComeBackWithRoom()
    {
        QVector<double> open, high, low, close;
        for (int i = 0; i < 200; ++i) {
            // Between 1.2506 and 1.2544: no multiple of 0.005 among them.
            const double o = 1.2510 + 0.0015 * (1 + std::sin(i / 20.0));
            // The sine moves the open between 1.2510 and 1.2540, and 0.0004 to either side gives
            // the 1.2506 and 1.2544 named above. The nearest multiples of 0.005, 1.2500 and
            // 1.2550, both lie outside.
            open << o;
            high << o + 0.0004;
            low << o - 0.0004;
            close << o + 0.0002;
        }
        ChartHost host(QSize(600, 400));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        host.setBars(ChartHost::fromPrices(open, high, low, close));
        CandlePlot *pane = host.pricePane();
        // Reads the scale division afresh on each call, which the QTRY macros below need: they
        // repeat the expression while events are processed, until it holds or time runs out.
        const auto ticks = [pane] { return pane->axisScaleDiv(QwtPlot::yRight).ticks(QwtScaleDiv::MajorTick).size(); };
        QTRY_VERIFY(ticks() >= 5);
        host.resize(600, 30);
        // Reaching zero ticks first matters, because the growth below must start from the state
        // without labels. Otherwise the last check could pass on ticks that never went away.
        QTRY_COMPARE(ticks(), 0);
        host.resize(600, 400);
        QTRY_VERIFY2(ticks() >= 5, qPrintable(QString::number(ticks())));
    }

    void timeLabels()
    {
        TimeScaleDraw tsd;
        // The expected texts are UTC times; in the machine's own zone the hours, and even the day,
        // could differ.
        tsd.setTimeSpec(Qt::UTC);
        auto bars = ChartHost::fromPrices({1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1});
        // Milliseconds since 1970: 2 January at 00:00, 01:00, 02:00 and 04:00. The last gap is two
        // hours instead of one, which shows which gap the extrapolation below takes.
        bars->timestamp = {86400000, 90000000, 93600000, 100800000};
        tsd.setCandles(bars);
        tsd.setIntervalType(hvdata::marketdata::Hour);
        QCOMPARE(tsd.labelFormat(), QStringLiteral("d MMM hh:mm"));
        // A position between bars takes the nearest bar: 1.5 goes up to bar 2 at 02:00, and -0.4
        // below goes to bar 0.
        QCOMPARE(tsd.label(1.5).text(), QStringLiteral("2 Jan 02:00"));
        QCOMPARE(tsd.label(-0.4).text(), QStringLiteral("2 Jan 00:00"));
        // Extrapolated: gap 2 h after the last bar.
        QCOMPARE(tsd.label(4).text(), QStringLiteral("2 Jan 06:00"));
        QCOMPARE(tsd.timeAt(2), 93600000.0);
        QCOMPARE(tsd.indexOf(93600000, false), 2);
        tsd.setIntervalType(hvdata::marketdata::Tick);
        QCOMPARE(tsd.labelFormat(), QStringLiteral("hh:mm:ss:zzz"));
        tsd.setIntervalType(hvdata::marketdata::Quarter);
        QCOMPARE(tsd.labelFormat(), QStringLiteral("MMM yyyy"));
        tsd.setIntervalType(hvdata::marketdata::Day);
        QCOMPARE(tsd.label(3).text(), QStringLiteral("02 Jan 1970"));
        // A scale without candles and one holding zero bars must both answer quietly: an empty
        // label, time 0 and index -1, with no access to a first or last bar.
        TimeScaleDraw empty;
        QCOMPARE(empty.label(3).text(), QString());
        empty.setCandles(ChartHost::randomWalk(0));
        QCOMPARE(empty.label(0).text(), QString());
        QCOMPARE(empty.timeAt(3), 0.0);
        QCOMPARE(empty.indexOf(1000, true), -1);
    }

    // A short value axis keeps its labels clear of the value boxes laid over it: two labels at
    // round values away from the boxes, the range's ends only where no round tick is clear.
    void shortAxisLabelsAvoidTheBoxes_data()
    {
        QTest::addColumn<double>("x1");
        QTest::addColumn<double>("x2");
        QTest::addColumn<QList<double>>("boxes");
        QTest::addColumn<int>("clear");
        QTest::newRow("Stochastic ending high") << 19.35 << 92.0 << QList<double>{86.32, 90.1} << 2;
        QTest::newRow("Stochastic ending low") << 8.0 << 88.0 << QList<double>{9.5, 12.0} << 2;
        // Three boxes on so short an axis leave less free room, so this row asks for one clear
        // label where the others ask for two.
        QTest::newRow("MACD ending high") << -0.0003733 << 0.0003877 << QList<double>{0.0003877, 0.00036, 0.0001056} << 1;
        QTest::newRow("RSI in the middle") << 0.0 << 100.0 << QList<double>{50.0} << 2;
        QTest::newRow("no boxes") << 19.35 << 92.0 << QList<double>{} << 2;
    }

    void shortAxisLabelsAvoidTheBoxes()
    {
        QFETCH(double, x1);
        QFETCH(double, x2);
        QFETCH(QList<double>, boxes);
        QFETCH(int, clear);
        // A 60 px pane of an 11 px font: room for two labels, 17 px apart, beside a box.
        const double length = 60, labelHeight = 11, spacing = 17;
        ValueScaleEngine engine;
        // Label room, margins and boxes all go in before divideScale() is called, since the ticks
        // it picks are then judged against exactly these settings.
        engine.setLabelRoom(length, labelHeight, spacing);
        engine.setScaleMargins(4, 4);
        QVector<ValueScaleEngine::Box> drawn;
        for (double value : boxes)
            drawn.append(ValueScaleEngine::Box{value, 8.5, -10.5, 16.5});
        engine.setBoxes(drawn);
        // Asks for at most two major ticks and no minor ones; a step size of 0.0 leaves the choice
        // of step to the engine.
        const QwtScaleDiv div = engine.divideScale(x1, x2, 2, 0, 0.0);
        const QList<double> ticks = div.ticks(QwtScaleDiv::MajorTick);
        // The same x1 and x2 as in the division have to be passed, because whether a box hides a
        // tick depends on how the range maps to pixels.
        const QList<double> covered = engine.coveredTicks(ticks, x1, x2);
        QVERIFY2(ticks.size() - covered.size() >= clear,
                 qPrintable(QStringLiteral("%1 of %2 covered").arg(covered.size()).arg(ticks.size())));
        // Round: a multiple of a step of 1, 2 or 5 times a power of ten, some 20th of the range.
        {
            for (double tick : ticks) {
                // std::remainder gives the signed distance to the nearest multiple, so a tick a
                // hair below a round value passes just like one a hair above it.
                bool isRound = false;
                // Tries steps from two powers of ten below the range's own magnitude upwards. For
                // 19.35 to 92 the range is 72.65, so power runs 0.1, 1, 10. Steps under 72.65 / 25
                // = 2.906 are refused, which leaves 5, 10, 20 and 50: a tick at 35 is round, one
                // at 36 is not.
                for (double power = std::pow(10.0, std::floor(std::log10(x2 - x1)) - 2); power < x2 - x1; power *= 10)
                    for (double unit : {1.0, 2.0, 5.0})
                        if (unit * power >= (x2 - x1) / 25
                            && std::abs(std::remainder(tick, unit * power)) < unit * power * 1e-6)
                            isRound = true;
                // The ends of the range only as a last resort, beside boxes.
                isRound = isRound || (!boxes.isEmpty() && (tick == x1 || tick == x2));
                QVERIFY2(isRound, qPrintable(QStringLiteral("%1 is not round").arg(tick)));
            }
        }

        // A box moving where it covers no label leaves the ticks; one coming over a label that
        // was clear gives new ones, again clear.
        for (ValueScaleEngine::Box &box : drawn)
            box.value = box.value + (x2 - x1) * 1e-4;
        // The shift is a ten-thousandth of the range, about 0.006 px on this 60 px axis, so the
        // values differ while the boxes stay practically in place.
        engine.setBoxes(drawn);
        // Unchanged ticks are expected only while none is covered; a row that gets by with a
        // covered label may be given new ones.
        if (engine.coveredTicks(ticks, x1, x2).isEmpty())
            QCOMPARE(engine.divideScale(x1, x2, 2, 0, 0.0).ticks(QwtScaleDiv::MajorTick), ticks);
        // A box at the first tick's own value is sure to cover it. The list cannot be empty here,
        // since the check above demanded at least one clear tick in every row.
        drawn.append(ValueScaleEngine::Box{ticks.first(), 8.5, -10.5, 16.5});
        engine.setBoxes(drawn);
        const QList<double> moved = engine.divideScale(x1, x2, 2, 0, 0.0).ticks(QwtScaleDiv::MajorTick);
        QVERIFY(moved != ticks);
    }

    void levelsParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<double>>("levels");
        const QList<double> l3070{30, 70};
        QTest::newRow("comma") << "30,70" << l3070;
        QTest::newRow("semicolon") << "30;70" << l3070;
        QTest::newRow("space") << "30 70" << l3070;
        QTest::newRow("bar") << "30|70" << l3070;
        QTest::newRow("colon") << "30:70" << l3070;
        QTest::newRow("tab") << "30\t70" << l3070;
        // The gap between two separators and the blanks at the ends yield no level; an empty piece
        // is not read as 0.
        QTest::newRow("doubled comma and blanks") << "  20,,80 " << QList<double>{20, 80};
        QTest::newRow("junk dropped") << "abc,50" << QList<double>{50};
        QTest::newRow("empty") << "" << QList<double>{};
        QTest::newRow("exponent") << "1e2" << QList<double>{100};
        // The piece is dropped whole, neither read as 16 nor cut down to its leading 0.
        QTest::newRow("hex dropped") << "0x10" << QList<double>{};
        // A comma separates in every case, so a decimal has to be written with a point.
        QTest::newRow("decimal comma splits") << "1,5" << QList<double>{1, 5};
        QTest::newRow("duplicates kept") << "5,5" << QList<double>{5, 5};
        // toDouble takes these; a level must have a place on the price axis.
        QTest::newRow("inf dropped") << "inf,30,-inf" << QList<double>{30};
        QTest::newRow("nan dropped") << "nan;70;NaN" << QList<double>{70};
        QTest::newRow("overflow dropped") << "1e999,20" << QList<double>{20};
    }
    void levelsParsing()
    {
        QFETCH(QString, text);
        QFETCH(QList<double>, levels);
        PlotLevelsItem item;
        item.setLevels(text);
        QCOMPARE(item.levelValues(), levels);
    }

    void levelsPrinting()
    {
        PlotLevelsItem item;
        item.setLevels(QStringLiteral("30 70"));
        QCOMPARE(item.levels(), QStringLiteral("30,70"));
        // The text keeps six significant digits and turns to an exponent for large values, so a
        // level parsed again from levels() can differ slightly from the one first set.
        item.setLevels(QStringLiteral("0.1234567;1234567"));
        QCOMPARE(item.levels(), QStringLiteral("0.123457,1.23457e+06"));
        QCOMPARE(item.rtti(), 1000);
        QVERIFY(!item.testItemAttribute(QwtPlotItem::Legend));
        QCOMPARE(item.z(), 5.0);
    }

    void levelsFarOffTheAxisPaint()
    {
        // Finite levels far outside the scale map to pixels beyond the int range; drawing them
        // must stay defined (the sanitizer run checks) and leave the canvas untouched.
        PlotLevelsItem item;
        item.setPen(Qt::black, 1.0, Qt::SolidLine);
        // The last value is tiny, not huge: on the scale set up below it maps to about pixel 200,
        // just under the 100 px image. The other two land around 1e302 pixels away.
        item.setLevels(QStringLiteral("1e300,-1e300,1e-300"));
        QCOMPARE(item.levelValues().size(), 3);
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QwtScaleMap xMap, yMap;
        xMap.setPaintInterval(0, 100);
        xMap.setScaleInterval(0, 1);
        // The paint interval is reversed because pixels count downwards: value 1 lies at the
        // bottom edge, value 2 at the top.
        yMap.setPaintInterval(100, 0);
        yMap.setScaleInterval(1, 2);
        item.draw(&painter, xMap, yMap, QRectF(0, 0, 100, 100));
        painter.end();
        for (int y = 0; y < 100; y += 9)
            QCOMPARE(image.pixelColor(50, y), QColor(Qt::white));
    }

    void markerAtExtremePositions_data()
    {
        QTest::addColumn<double>("x");
        QTest::newRow("huge") << 1e300;
        QTest::newRow("huge negative") << -1e300;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    }
    void markerAtExtremePositions()
    {
        // Dragged or restored far off the bars: the bar index is clamped, not cast undefined.
        QFETCH(double, x);
        TimeScaleDraw tsd;
        tsd.setTimeSpec(Qt::UTC);
        auto bars = ChartHost::randomWalk(50);
        tsd.setCandles(bars);
        PlotMarker marker(&tsd);
        marker.setXValue(x);
        // A comparison with NaN is false, so NaN is expected at the lowest index, together with
        // the negative values.
        const int index = x > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
        QCOMPARE(marker.time(), tsd.timeAt(index));
        // setPosition() has to clamp in the same way as setXValue(), or a marker's time would
        // depend on which setter moved it.
        marker.setPosition(QPointF(x, 1.0));
        QCOMPARE(marker.time(), tsd.timeAt(index));
        // The axis label of such a position: the extrapolated time's, or none.
        const QString label = tsd.label(x).text();
        const double t = tsd.timeAt(index);
        // 9.2e18 lies just under the largest 64-bit integer, about 9.22e18, which bounds a time in
        // milliseconds. The negated comparison also counts a NaN time as having no label.
        QCOMPARE(label.isEmpty(), t == 0 || !(std::abs(t) < 9.2e18));
    }

    void levelsPenChangesOnce()
    {
        CountingLevels item;
        item.setPen(Qt::darkGray, 2.0, Qt::SolidLine);
        // Repeating an equal pen must not notify again, so the count stays at the one change made
        // by the first call.
        item.setPen(Qt::darkGray, 2.0, Qt::SolidLine);
        QCOMPARE(item.changes, 1);
        item.setPen(Qt::darkGray, 2.0, Qt::NoPen);
        // Levels are parsed and kept even while the pen draws nothing, so they are there when a
        // visible pen is set.
        item.setLevels(QStringLiteral("30"));
        QCOMPARE(item.levelValues().size(), 1);
    }

    void markerFollowsTime()
    {
        TimeScaleDraw tsd;
        auto bars = ChartHost::randomWalk(50);
        tsd.setCandles(bars);
        PlotMarker marker(&tsd);
        marker.setPosition(QPointF(12.7, 1.1));
        // The time is that of bar 12, the one 12.7 falls in, while xValue() keeps the fraction.
        // Axis labels differ here: they round to the nearest bar.
        QCOMPARE(marker.time(), bars->timestamp[12]);
        QCOMPARE(marker.xValue(), 12.7);
        // Older history prepended: the marker stays on its bar.
        auto longer = ChartHost::randomWalk(60);
        // Index 10 of the longer series gets the time of the old first bar. With hourly bars, old
        // bar 12 is therefore found at 22.
        for (int i = 0; i < 60; ++i)
            longer->timestamp[i] = bars->timestamp[0] + (i - 10) * 3600000.0;
        // The new candles must be set before reindex(), which looks up the marker's stored time in
        // the scale's current bars. The fraction .7 is not carried over, hence the whole 22.0.
        tsd.setCandles(longer);
        marker.reindex();
        QCOMPARE(marker.xValue(), 22.0);
        // Time 0 stands for no time, so reindex() has nothing to look up and leaves the marker
        // where it is.
        marker.setTime(0);
        const double x = marker.xValue();
        marker.reindex();
        QCOMPARE(marker.xValue(), x);
        // Without a time scale a position cannot be turned into a time, which stays 0.
        PlotMarker plain;
        plain.setPosition(QPointF(3, 1));
        QCOMPARE(plain.time(), 0.0);
        QCOMPARE(plain.rtti(), 1101);
        plain.setChartSymbol(QStringLiteral("EUR/USD"));
        QCOMPARE(plain.toVariantMap().value(QStringLiteral("chartSymbol")).toString(), QStringLiteral("EUR/USD"));
        // A map without the key clears the symbol instead of leaving the previous one in place.
        plain.fromVariantMap(QVariantMap());
        QCOMPARE(plain.chartSymbol(), QString());
    }

    void markerSelection()
    {
        PlotMarker m;
        m.setSelected(true);
        // Selection is refused until the Selectable attribute is set; the call is ignored, not
        // remembered for later.
        QVERIFY(!m.isSelected());
        m.setAttribute(PlotMarker::Selectable);
        m.setSelected(true);
        QVERIFY(m.isSelected());
        // Hiding ends the selection, and a hidden marker cannot be selected again, even though it
        // is still Selectable.
        m.setVisible(false);
        QVERIFY(!m.isSelected());
        m.setSelected(true);
        QVERIFY(!m.isSelected());
    }

    void shapeReindex()
    {
        TimeScaleDraw tsd;
        auto bars = ChartHost::randomWalk(100);
        tsd.setCandles(bars);
        QPainterPath path;
        path.addRect(QRectF(10, 1.0, 10, 0.1));
        // The path already spans x 10 to 20, matching the times of bars 10 and 20, so reindex()
        // has to leave its left edge at 10.
        PlotShapeItem shape(&tsd, path, bars->timestamp[10], bars->timestamp[20]);
        QCOMPARE(shape.rtti(), 14);
        shape.reindex();
        QCOMPARE(shape.leftIndex(), 10);
        QCOMPARE(shape.rightIndex(), 20);
        QCOMPARE(shape.shape().controlPointRect().left(), 10.0);

        // A path narrower than half a bar is moved, never divided by zero.
        QPainterPath thin;
        // Inside this method the name hides the thin space constant declared at the top. The path
        // is 0.2 wide while its times span 5 bars; stretching it to fit would mean a factor of 25.
        thin.addRect(QRectF(5, 1.0, 0.2, 0.1));
        PlotShapeItem narrow(&tsd, thin, bars->timestamp[30], bars->timestamp[35]);
        narrow.reindex();
        const QRectF r = narrow.shape().controlPointRect();
        QVERIFY(std::isfinite(r.left()) && std::isfinite(r.width()));
        QCOMPARE(r.left(), 30.0);

        // No data: times map to -1 and nothing changes.
        TimeScaleDraw none;
        PlotShapeItem lost(&none, path, 1000, 2000);
        lost.reindex();
        QCOMPARE(lost.shape().controlPointRect(), path.controlPointRect());
        // The failed lookup's -1 is not stored; the index keeps its initial 0.
        QCOMPARE(lost.leftIndex(), 0);
    }

    void textLabelPosition()
    {
        PlotTextLabel label;
        QCOMPARE(label.rtti(), 1105);
        label.setText(QwtText(QStringLiteral("Note")));
        label.setPosition(0, 1);
        QCOMPARE(label.position(), QPointF(0, 1));
    }

    void captionBrush()
    {
        // The plot is declared before the item and so outlives it. A Qwt plot by default deletes
        // the items still attached when it is destroyed, which would be fatal for one living on
        // the stack.
        CountingPlot plot;
        PlotDisplayName name(&plot);
        QCOMPARE(name.z(), 91.0);
        name.setDisplayName(QStringLiteral("eur/usd"), true);
        // Upper case comes from the font, so the stored name itself need not be altered.
        QCOMPARE(name.text().font().capitalization(), QFont::AllUppercase);
        name.setBrush(QBrush(QColor("#535353")));
        QCOMPARE(name.textColor(), QColor(Qt::white));
        QCOMPARE(name.text().backgroundBrush().color(), QColor("#535353"));
        QCOMPARE(name.text().borderPen().widthF(), 10.0);
        name.setVisible(true);
        // Visibility works by attaching: showing the name puts it on the plot given at
        // construction, hiding detaches it again. The cast gives both sides of QCOMPARE the same
        // type.
        QCOMPARE(name.plot(), static_cast<QwtPlot *>(&plot));
        name.setVisible(false);
        QVERIFY(!name.plot());
    }

    // A pane's name comes from a study's script: plain text stays plain, rich text is laid out
    // only as the rich-text rewrite wrote it.
    void captionIsRewritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rich");
        // A lone < in a name does not make it rich text; it has to be shown as typed.
        QTest::newRow("plain") << QStringLiteral("Bands 1 < 2") << false;
        QTest::newRow("bold") << QStringLiteral("<b>Bands</b>") << true;
        QTest::newRow("tables 100 deep") << QStringLiteral("<table><tr><td>").repeated(100) + QLatin1Char('x') << true;
        QTest::newRow("cell padding") << QStringLiteral("<table cellpadding=1e8><tr><td>x</table>") << true;
        QTest::newRow("rows without a table") << QStringLiteral("<tbody><tr><td>x") << true;
    }
    void captionIsRewritten()
    {
        QFETCH(QString, text);
        QFETCH(bool, rich);
        CountingPlot plot;
        PlotDisplayName name(&plot);
        name.setDisplayName(text, false);
        name.setBrush(QBrush(QColor("#535353")));
        // Starting from a copy carries over the font, colour and background, so the comparison
        // below can fail only on the text or its format.
        QwtText as = name.text();
        // Rich text as the rewrite wrote it, and what its caps cut said after it.
        as.setText(rich ? RichTextRewrite::withNotice(text) : text, rich ? QwtText::RichText : QwtText::PlainText);
        QCOMPARE(name.text(), as);
        name.setVisible(true);
        plot.replot();
        // Grabbing the canvas forces the caption through layout and painting, which the comparison
        // of texts alone would not exercise.
        QVERIFY(!plot.canvas()->grab().toImage().isNull());
    }

    void plotCurveScheme()
    {
        PlotCurve curve;
        QCOMPARE(curve.rtti(), 1102);
        const ColorScheme light(2);
        curve.setColorScheme(light);
        QCOMPARE(curve.pen(), light.pen(ColorScheme::LineCurve));
        // A scheme does not give a fill to a curve that had none, so a plain line stays unfilled.
        QCOMPARE(curve.brush(), QBrush());
        PlotCurve area;
        // Only the presence of a brush counts: the red is replaced by the scheme's area colour at
        // alpha 100 of 255, which lets what lies behind show through.
        area.setBrush(QBrush(Qt::red));
        area.setColorScheme(ColorScheme(1));
        QColor fill = ColorScheme(1).color(ColorScheme::AreaFill);
        fill.setAlpha(100);
        QCOMPARE(area.brush().color(), fill);
        // An equal scheme leaves pen and brush alone.
        area.setPen(QPen(Qt::green));
        // This is a new object built from the same number, so schemes have to be compared by
        // value. The green pen would be overwritten if the scheme were applied again.
        area.setColorScheme(ColorScheme(1));
        QCOMPARE(area.pen().color(), QColor(Qt::green));
    }

    void joinedParameters()
    {
        QCOMPARE(joinParameters({"12", "26", "9"}, QLocale(QLocale::English)), QStringLiteral("12, 26, 9"));
        // German writes decimals with a comma, so a comma between parameters could be misread; the
        // separator becomes a semicolon.
        QCOMPARE(joinParameters({"12", "26", "9"}, QLocale(QLocale::German)), QStringLiteral("12; 26; 9"));
        QCOMPARE(listSeparator(QLocale(QLocale::German)), QLatin1Char(';'));
        QCOMPARE(listSeparator(QLocale(QLocale::English)), QLatin1Char(','));
    }
};

VANTOREL_TEST_CLASS(tst_AxesAndItems)
#include "tst_AxesAndItems.moc"

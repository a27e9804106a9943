/*
 * Runs TaLibIndicatorPlot over generated bars and checks what it shows: flags, axis, titles, pens,
 * curve points and pattern marks. Settings travel in a record built by record(), which the pane
 * takes over; paneOver() adds the bars and runs the function at once. The bars are shared by
 * pointer, so a tick is made by changing the last bar in place and calling update(true), and its
 * result is held against a fresh pane run over a copy of the same bars. A changed record takes
 * effect when it is passed to setAttributes() again.
 */
#include "common/TestMain.h"

#include "StudyFixtures.h"
#include "chart/AppliedPrice.h"
#include "chart/CandlePlot.h"
#include "chart/ChartHost.h"
#include "chart/LineData.h"
#include "chart/PlotCurve.h"
#include "chart/PlotDisplayName.h"
#include "studies/IndicatorAttributes.h"
#include "studies/PatternMarksItem.h"
#include "studies/TAFuncInfo.h"
#include "studies/TAFunction.h"
#include "studies/TALib.h"
#include "studies/TaLibIndicatorPlot.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <qwt_scale_div.h>
#include <qwt_symbol.h>

#include <cmath>
#include <memory>

namespace {

using Pane = std::unique_ptr<TaLibIndicatorPlot>;

// Made without a parent, since the pane it is given to becomes its owner; a caller that passes it
// on must not delete it. The parameters are pairs of an option's index as text and its value, such
// as "0" and 30 for the period of SMA. Left empty, the options have TA-Lib's defaults.
hvta::IndicatorAttributes *record(int priceSource = 0, const hvta::IndicatorParameters &parameters = {},
                                  int barsOffset = 0)
{
    auto *a = new hvta::IndicatorAttributes;
    a->setPriceSource(priceSource);
    a->setParameters(parameters);
    a->setBarsOffset(barsOffset);
    return a;
}

// The bars must be set before the run. updateAll() computes within the call, so the tests that use
// this need not wait for the run that setAttributes() puts off to the next event-loop pass. The
// caller's bars are not copied: what it changes in them later, the next update reads.
Pane paneOver(const QString &function, hvta::IndicatorAttributes *attributes, QSharedPointer<TACandles> bars)
{
    Pane pane(new TaLibIndicatorPlot(function, attributes ? attributes : record()));
    pane->setCandles(bars);
    pane->setSamples(bars);
    pane->updateAll();
    return pane;
}

// Copies the points out, because a curve reads the buffer of the run itself, and a later run may
// write over it. A list taken here can still be compared after further updates.
QVector<QPointF> points(const PlotCurve *curve)
{
    QVector<QPointF> out;
    for (size_t i = 0; i < curve->dataSize(); ++i)
        out.append(curve->sample(i));
    return out;
}

// Compares positions exactly and values with a tolerance, and stops at the first difference. The
// text behind where is written only when the result is false.
bool samePoints(const QVector<QPointF> &a, const QVector<QPointF> &b, QString *where)
{
    if (a.size() != b.size()) {
        *where = QStringLiteral("sizes %1 and %2").arg(a.size()).arg(b.size());
        return false;
    }
    for (int i = 0; i < a.size(); ++i) {
        // Both are values here, one from each list; the positions are compared further down.
        const double x = a[i].y(), y = b[i].y();
        // NaN equals NaN here, but NaN against a number fails, as a comparison with NaN is false.
        // The tolerance grows with the value and never falls below 1e-9: for values near 0.5 it is
        // 1e-9, for values near 2000000 it is 0.002.
        const bool same = (std::isnan(x) && std::isnan(y))
                          || std::abs(x - y) <= 1e-9 * std::max({1.0, std::abs(x), std::abs(y)});
        if (a[i].x() != b[i].x() || !same) {
            *where = QStringLiteral("point %1: (%2, %3) and (%4, %5)").arg(i).arg(a[i].x()).arg(x).arg(b[i].x()).arg(y);
            return false;
        }
    }
    return true;
}

// Drawing may blend a symbol's colour a little, so each channel may be off by up to 24: (10, 240,
// 20) still passes for lime, which is (0, 255, 0). Alpha is not looked at.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24
           && std::abs(a.blue() - b.blue()) <= 24;
}

} // namespace

// No state is kept between the tests: each builds its own pane, and those that need a real price
// pane to draw on, or a tick sent through the chart, make a ChartHost as well.
class tst_TaLibPane : public QObject
{
    Q_OBJECT

private slots:
    void flagsFollowTaLib_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<bool>("onPricePane");
        // The numbers are sums of bits: EMA's 0x05 is 0x01 for the overlap and 0x04 for the
        // unstable period, and RSI's 0x14 is 0x10 and 0x04. A pattern has 0x10 too, although it
        // draws on the price pane, so that bit alone does not tell where a function is drawn.
        QTest::newRow("SMA: overlap") << "SMA" << 0x01u << true;
        QTest::newRow("EMA: overlap, unstable") << "EMA" << 0x05u << true;
        QTest::newRow("RSI: unstable, own pane") << "RSI" << 0x14u << false;
        QTest::newRow("MACD: own pane") << "MACD" << 0x10u << false;
        // No function of this TA-Lib carries the volume flag (0x02).
        QTest::newRow("OBV: own pane") << "OBV" << 0x10u << false;
        QTest::newRow("CDLENGULFING: pattern") << "CDLENGULFING" << 0x18u << true;
    }

    void flagsFollowTaLib()
    {
        QFETCH(QString, function);
        QFETCH(uint, flags);
        QFETCH(bool, onPricePane);
        TaLibIndicatorPlot pane(function, record());
        QCOMPARE(pane.flags(), flags);
        QCOMPARE(pane.drawsOnPricePane(), onPricePane);
        QCOMPARE(pane.type(), QStringLiteral("talib"));
        QCOMPARE(pane.name(), function);
        // Other functions have no marks item at all, so code that asks for it must expect null.
        QCOMPARE(bool(pane.patternMarks()), function.startsWith(QLatin1String("CDL")));
    }

    // No bars are set here: pens, title and curve names must be right as soon as the constructor
    // returns, before any run.
    void freshRecordOnAPaneAndOnAnOverlay()
    {
        TaLibIndicatorPlot rsi(QStringLiteral("RSI"), record());
        QCOMPARE(int(rsi.priceSource()), 0);
        QCOMPARE(rsi.barsOffset(), 0);
        QVERIFY(rsi.flags() & IndicatorPlot::ScaleToVisible);
        QCOMPARE(rsi.pens().size(), 15);
        QCOMPARE(rsi.pens().first().color(), QColor("#0094FF"));
        QCOMPARE(rsi.pens().first().width(), 2);
        QCOMPARE(rsi.curves().first()->pen().color(), QColor("#0094FF"));
        // No parameter stored: the title shows the period the run uses, TA-Lib's default.
        QCOMPARE(rsi.title(), QStringLiteral("RSI (14)"));
        QCOMPARE(rsi.displayName()->text().text(), QStringLiteral("RSI (14)"));
        QCOMPARE(rsi.curves().first()->title().text(), QStringLiteral("RSI (14)"));

        TaLibIndicatorPlot sma(QStringLiteral("SMA"), record());
        QVERIFY(!(sma.flags() & IndicatorPlot::ScaleToVisible));
        QCOMPARE(sma.title(), QStringLiteral("SMA (30)"));
    }

    // A bound is a text, and empty means not set. One bound is enough to fix the axis of a pane of
    // its own, which then no longer scales to the visible values. An overlay must ignore both
    // bounds and keep its axis and flags.
    void fixedValueAxisOnAPaneOnly()
    {
        auto *fixed = record();
        fixed->setYMax(QStringLiteral("100"));
        TaLibIndicatorPlot rsi(QStringLiteral("RSI"), fixed);
        QVERIFY(!(rsi.flags() & IndicatorPlot::ScaleToVisible));
        // Only the upper bound was given; the empty lower one counts as 0.
        QCOMPARE(rsi.axisScaleDiv(QwtPlot::yRight).lowerBound(), 0.0);
        QCOMPARE(rsi.axisScaleDiv(QwtPlot::yRight).upperBound(), 100.0);
        QVERIFY(!rsi.axisAutoScale(QwtPlot::yRight));

        // Back to automatic: both bounds empty.
        rsi.setAttributes(record());
        QVERIFY(rsi.flags() & IndicatorPlot::ScaleToVisible);

        TaLibIndicatorPlot sma(QStringLiteral("SMA"), record());
        const QwtScaleDiv before = sma.axisScaleDiv(QwtPlot::yRight);
        auto *overlayFixed = record();
        overlayFixed->setYMax(QStringLiteral("100"));
        overlayFixed->setYMin(QStringLiteral("5"));
        sma.setAttributes(overlayFixed);
        QCOMPARE(sma.axisScaleDiv(QwtPlot::yRight), before);
        QCOMPARE(sma.flags(), 0x01u);
    }

    // Price sources run from 0 to 6, so 7 is the first one too high and -1 the first too low.
    // Digits must be a whole number: "2.5" is refused, not cut to 2.
    void unusableSettingsKeepThePanesValues_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("digits");
        QTest::newRow("source 9, digits abc") << 9 << "abc";
        QTest::newRow("source -1, digits 2.5") << -1 << "2.5";
        QTest::newRow("source 7, digits empty") << 7 << "";
    }

    void unusableSettingsKeepThePanesValues()
    {
        QFETCH(int, source);
        QFETCH(QString, digits);
        // The starting price differs from the close that a fresh pane uses, so a fall back to the
        // default would not pass for a kept value.
        auto *first = record(Vantorel::PriceHigh);
        first->setDisplayDigits(QStringLiteral("3"));
        first->setLevels(QStringLiteral("30 70"));
        TaLibIndicatorPlot pane(QStringLiteral("RSI"), first);
        QCOMPARE(int(pane.priceSource()), int(Vantorel::PriceHigh));
        QCOMPARE(pane.displayDigits(), 3);
        QVERIFY(!pane.levels().isEmpty());
        const QString levels = pane.levels();

        auto *second = record(source);
        second->setDisplayDigits(digits);
        pane.setAttributes(second);
        QCOMPARE(int(pane.priceSource()), int(Vantorel::PriceHigh));
        QCOMPARE(pane.displayDigits(), 3);
        // An empty levels text leaves the levels as they are.
        QCOMPARE(pane.levels(), levels);
    }

    // Without a setting the digits come from the size of the values: the smaller they are, the
    // more digits are shown. The rows run from the tiny differences of MACD with 6 digits to the
    // large sums of OBV with none.
    void digitsFollowTheValuesUntilSet_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<int>("digits");
        QTest::newRow("RSI, about 50") << "RSI" << 2;
        QTest::newRow("MACD of a currency pair") << "MACD" << 6;
        QTest::newRow("OBV, millions") << "OBV" << 0;
    }

    void digitsFollowTheValuesUntilSet()
    {
        QFETCH(QString, function);
        QFETCH(int, digits);
        auto bars = ChartHost::randomWalk(400);
        // Raises the volumes so that the running sum of OBV reaches a size at which decimals say
        // nothing.
        for (double &v : bars->volume)
            v *= 1000;
        auto *a = record();
        Pane pane = paneOver(function, a, bars);
        QCOMPARE(pane->displayDigits(), digits);
        // The pane already owns this record. Changing it does nothing by itself; passing the same
        // pointer again makes the pane read it anew.
        a->setDisplayDigits(QStringLiteral("3"));
        pane->setAttributes(a);
        pane->updateAll();
        QCOMPARE(pane->displayDigits(), 3);
        // An overlay takes the price pane's digits: left alone.
        Pane sma = paneOver(QStringLiteral("SMA"), record(), bars);
        QCOMPARE(sma->displayDigits(), 0);
    }

    // A mean over 30 bars has its first value at bar 29, so 100 bars give 71 values. The offset of
    // 5 moves them to the right, from 29 to 34 and from 99 to 104, which is past the last bar. It
    // changes the position alone: the first value is still the mean of bars 0 to 29.
    void smaOfThirtyWithBarsOffsetFive()
    {
        const auto bars = ChartHost::randomWalk(100);
        Pane pane = paneOver(QStringLiteral("SMA"), record(0, {{QStringLiteral("0"), 30}}, 5), bars);
        const PlotCurve *curve = pane->curves().first();
        QCOMPARE(int(curve->dataSize()), 71);
        QCOMPARE(curve->sample(0).x(), 34.0);
        QCOMPARE(curve->sample(70).x(), 104.0);
        double mean = 0;
        for (int i = 0; i < 30; ++i)
            mean += bars->close[i];
        QVERIFY(std::abs(curve->sample(0).y() - mean / 30) < 1e-12);
        QCOMPARE(pane->title(), QStringLiteral("SMA (30)"));
    }

    // The rows follow the order of the source numbers, which is also the order of the series lists
    // in the test: source 4 must find the median price at index 4.
    void priceSourceFeedsTheSeriesInputs_data()
    {
        QTest::addColumn<int>("source");
        QTest::newRow("close") << 0;
        QTest::newRow("open") << 1;
        QTest::newRow("high") << 2;
        QTest::newRow("low") << 3;
        QTest::newRow("median") << 4;
        QTest::newRow("typical") << 5;
        QTest::newRow("weighted") << 6;
    }

    void priceSourceFeedsTheSeriesInputs()
    {
        QFETCH(int, source);
        auto bars = studyfixtures::volatileBars(120);
        Pane pane = paneOver(QStringLiteral("SMA"), record(source, {{QStringLiteral("0"), 10}}), bars);
        const QVector<QVector<double>> series = {bars->close, bars->open, bars->high, bars->low, medianPrice(*bars),
                                                 typicalPrice(*bars), weightedClosePrice(*bars)};
        const QVector<double> &in = series.at(source);
        // The mean of the ten bars that end at the given one, worked out without TA-Lib. With a
        // period of 10 the first value belongs to bar 9 and the last, at index 110, to bar 119.
        auto expected = [&in](int bar) {
            double sum = 0;
            for (int i = bar - 9; i <= bar; ++i)
                sum += in[i];
            return sum / 10;
        };
        const PlotCurve *curve = pane->curves().first();
        QCOMPARE(int(curve->dataSize()), 111);
        QVERIFY(std::abs(curve->sample(0).y() - expected(9)) < 1e-12);
        QVERIFY(std::abs(curve->sample(110).y() - expected(119)) < 1e-12);

        // A tick recomputes the derived series of the last bar too.
        studyfixtures::tickLastBar(*bars, 0.004);
        pane->update(true);
        QVERIFY(pane->lastUpdateRecomputedTail());
        // The list is built again because the first one still holds the prices from before the
        // tick: QVector shares its data on copying and separates it on the first write.
        const QVector<QVector<double>> ticked = {bars->close, bars->open, bars->high, bars->low, medianPrice(*bars),
                                                 typicalPrice(*bars), weightedClosePrice(*bars)};
        double sum = 0;
        for (int i = 110; i <= 119; ++i)
            sum += ticked.at(source)[i];
        QVERIFY(std::abs(pane->curves().first()->sample(110).y() - sum / 10) < 1e-12);
    }

    // The separator follows the locale: where the decimal sign is a comma, a semicolon parts the
    // values, or "0,02, 0,2" could not be read. A curve bears its output's name when there are
    // several outputs, and the pane's title when there is one. A function without options gets no
    // brackets.
    void titlesAndCurveNames_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("curves");
        const QLocale english(QLocale::English), german(QLocale::German);
        const QStringList macd{"MACD", "MACDSignal", "MACDHist"};
        QTest::newRow("MACD") << "MACD" << english << "MACD (12, 26, 9)" << macd;
        QTest::newRow("MACD, decimal comma") << "MACD" << german << "MACD (12; 26; 9)" << macd;
        QTest::newRow("SAR, real options") << "SAR" << german << "SAR (0,02; 0,2)" << QStringList{"SAR (0,02; 0,2)"};
        QTest::newRow("BBANDS") << "BBANDS" << english << "BBANDS (5, 2, 2, 0)"
                                << QStringList{"RealUpperBand", "RealMiddleBand", "RealLowerBand"};
        QTest::newRow("no options") << "CDLENGULFING" << english << "CDLENGULFING" << QStringList{"CDLENGULFING"};
    }

    void titlesAndCurveNames()
    {
        QFETCH(QString, function);
        QFETCH(QLocale, locale);
        QFETCH(QString, title);
        QFETCH(QStringList, curves);
        // The pane starts without a record so that the locale is in place when the parameters
        // arrive.
        TaLibIndicatorPlot pane(function, nullptr);
        pane.setLocale(locale);
        hvta::IndicatorParameters parameters;
        std::unique_ptr<TAFuncInfo> info(TALib::funcInfo(function));
        // Stores the defaults outright, keyed by the option's index: MACD gets "0" with 12, "1"
        // with 26 and "2" with 9.
        for (int i = 0; i < info->optInputCount(); ++i)
            parameters.append({QString::number(i), info->optInput(i).defaultValue()});
        pane.setAttributes(record(0, parameters));
        QCOMPARE(pane.title(), title);
        QCOMPARE(pane.displayName()->text().text(), title);
        QStringList names;
        for (const PlotCurve *curve : pane.curves())
            names << curve->title().text();
        QCOMPARE(names, curves);
    }

    void defaultPensAndOutputStyles()
    {
        TaLibIndicatorPlot macd(QStringLiteral("MACD"), record());
        QCOMPARE(macd.pens().size(), 15);
        // The list is taken once and read again after the record changes, so setAttributes() must
        // restyle the curves it has and not replace them.
        const QList<PlotCurve *> curves = macd.curves();
        QCOMPARE(curves.at(0)->pen().color(), QColor("#0094FF"));
        QCOMPARE(curves.at(1)->pen().color(), QColor("#FF6A00"));
        QCOMPARE(curves.at(2)->pen().color(), QColor("#FF006E"));
        for (const PlotCurve *curve : curves) {
            QCOMPARE(curve->pen().width(), 2);
            QCOMPARE(curve->pen().capStyle(), Qt::SquareCap);
            QCOMPARE(curve->pen().joinStyle(), Qt::BevelJoin);
        }
        // TA-Lib's display hints: line, dashed line, histogram.
        QCOMPARE(curves.at(0)->style(), QwtPlotCurve::Lines);
        QCOMPARE(curves.at(0)->pen().style(), Qt::SolidLine);
        QCOMPARE(curves.at(1)->style(), QwtPlotCurve::Lines);
        QCOMPARE(curves.at(1)->pen().style(), Qt::DashLine);
        QCOMPARE(curves.at(2)->style(), QwtPlotCurve::Sticks);
        // Asking for the attributes writes the pane's pens into the record, which had none.
        QCOMPARE(macd.attributes()->pens().size(), 15);

        // Pens of the record, shorter than the outputs: the rest get a default pen.
        auto *two = record();
        two->setPens({QVariant::fromValue(QPen(QColor("#123456"), 3)), QVariant::fromValue(QPen(Qt::red, 1))});
        macd.setAttributes(two);
        // The list of pens is not filled up to the number of outputs: it stays at two, and the
        // third curve is drawn with a plain QPen.
        QCOMPARE(macd.pens().size(), 2);
        QCOMPARE(curves.at(0)->pen().color(), QColor("#123456"));
        QCOMPARE(curves.at(0)->pen().width(), 3);
        QCOMPARE(curves.at(2)->pen().color(), QPen().color());
        // Emptied again: the defaults come back.
        two->setPens({});
        macd.setAttributes(two);
        QCOMPARE(macd.pens().size(), 15);
    }

    // attributes() writes the pane's state into the record and returns that same record. Changes
    // made to the record but not yet passed to setAttributes() are therefore lost: the period
    // comes back as 12 although the parameters were emptied, and the offset is the 4 set on the
    // pane, not the 9 set in the record.
    void attributesReportThePanesState()
    {
        const auto bars = ChartHost::randomWalk(80);
        auto *a = record(0, {{QStringLiteral("0"), 12}});
        Pane pane = paneOver(QStringLiteral("EMA"), a, bars);
        a->setPens({});
        a->setParameters({});
        a->setBarsOffset(9);
        pane->setBarsOffset(4);
        hvta::IndicatorAttributes *written = pane->attributes();
        QCOMPARE(written, a);
        QCOMPARE(written->pens().size(), 15);
        QCOMPARE(written->parameters().size(), 1);
        QCOMPARE(written->parameters().first().value.toInt(), 12);
        QCOMPARE(written->barsOffset(), 4);

        // With neither a function nor a record there is nothing to report, so the result is null.
        TaLibIndicatorPlot none(QStringLiteral("NOSUCH"), nullptr);
        QVERIFY(!none.attributes());
    }

    // The pane becomes the record's parent. A replaced record is deleted later, not within the
    // call, so a pointer to it still holds until the event loop runs.
    void recordsAreAdopted()
    {
        auto *first = record();
        TaLibIndicatorPlot pane(QStringLiteral("SMA"), first);
        QCOMPARE(first->parent(), &pane);
        QPointer<hvta::IndicatorAttributes> firstGuard(first);
        // Neither the record it already has nor null replaces anything. If the pane took the same
        // pointer for a new record, it would schedule the one it keeps for deletion, and the flush
        // below would bring that out.
        pane.setAttributes(first);
        pane.setAttributes(nullptr);
        // Carries out the pending deleteLater() calls without running an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(firstGuard);
        QCOMPARE(pane.attributes(), first);

        auto *second = record();
        pane.setAttributes(second);
        QVERIFY(firstGuard); // goes on the next event-loop pass
        QCOMPARE(second->parent(), &pane);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!firstGuard);
        QCOMPARE(pane.attributes(), second);
    }

    // The pane stays usable as an object: updates return true but announce no change, and
    // parameters given to it are kept. The price source stays at 0 although the record says 3.
    void unknownFunctionGivesADisabledPane()
    {
        auto *a = record(3);
        QPointer<hvta::IndicatorAttributes> guard(a);
        {
            TaLibIndicatorPlot pane(QStringLiteral("NOSUCH"), a);
            QVERIFY(!pane.isEnabled());
            QCOMPARE(pane.name(), QStringLiteral("NOSUCH"));
            QCOMPARE(pane.type(), QStringLiteral("talib"));
            QVERIFY(pane.curves().isEmpty());
            QVERIFY(!pane.function());
            QCOMPARE(int(pane.priceSource()), 0);
            pane.setCandles(ChartHost::randomWalk(50));
            pane.setSamples(pane.candles());
            // Watches from here on, so that nothing done while the bars were set is counted.
            QSignalSpy changed(&pane, &IndicatorPlot::dataChanged);
            QVERIFY(pane.updateAll());
            QVERIFY(pane.update(true));
            QCOMPARE(changed.count(), 0);
            pane.setParameters({{QStringLiteral("0"), 5}});
            QCOMPARE(pane.parameters().size(), 1);
        }
        // Owned by the pane all the same, so it goes with it.
        QVERIFY(!guard);
    }

    // setAttributes() puts the run off, so several calls within one event-loop pass cost one run:
    // two calls here, one dataChanged. A mean over 5 of 60 bars then has 56 points.
    void theFirstComputationFollowsOnTheNextPass()
    {
        const auto bars = ChartHost::randomWalk(60);
        TaLibIndicatorPlot pane(QStringLiteral("SMA"), nullptr);
        pane.setCandles(bars);
        pane.setSamples(bars);
        QSignalSpy changed(&pane, &IndicatorPlot::dataChanged);
        pane.setAttributes(record(0, {{QStringLiteral("0"), 5}}));
        pane.setAttributes(pane.attributes());
        QCOMPARE(changed.count(), 0);
        // Runs the event loop until the signal has come.
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(int(pane.curves().first()->dataSize()), 56);
    }

    // A failed run leaves the curves and marks of the last good run; what they draw comes from
    // that run's own outputs, whatever the bars are now.
    void failedRunKeepsTheLastResultAndWarns()
    {
        auto bars = ChartHost::randomWalk(100);
        auto *a = record(0, {{QStringLiteral("0"), 30}});
        Pane pane = paneOver(QStringLiteral("SMA"), a, bars);
        const QVector<QPointF> good = points(pane->curves().first());
        QCOMPARE(good.size(), 71);
        QCOMPARE(good.first().x(), 29.0);

        // TA-Lib refuses a period of 1 for SMA, which makes the run fail while the bars are fine.
        a->setParameters({{QStringLiteral("0"), 1}});
        pane->setAttributes(a);
        // Has to be announced before the run. It also checks that the warning comes, as Qt fails a
        // test whose announced message is missing.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("SMA.*A parameter is out of range \\(TA_BAD_PARAM\\)")));
        pane->updateAll();
        QCOMPARE(points(pane->curves().first()), good);

        // A shorter series after the failure: the last good points stay, read from their own
        // outputs, not against the shorter bars.
        auto shorter = ChartHost::randomWalk(20);
        pane->setSamples(shorter);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("TA_BAD_PARAM")));
        pane->update(true);
        QCOMPARE(points(pane->curves().first()), good);
        // The first value belongs to bar 29, so bar 50 is found at index 21. The old run ended at
        // bar 99, hence no value for bar 100.
        QCOMPARE(pane->dataTipValues(50).first().value(), good.at(50 - 29).y());
        QVERIFY(!pane->dataTipValues(100).first().hasValue());

        // A good period again shows the new run.
        a->setParameters({{QStringLiteral("0"), 5}});
        pane->setAttributes(a);
        pane->updateAll();
        // The new run uses the 20 bars set after the failure: with a period of 5 it starts at bar
        // 4 and has 16 points.
        QCOMPARE(int(pane->curves().first()->dataSize()), 16);
        QCOMPARE(pane->curves().first()->sample(0).x(), 4.0);
    }

    // A mark must carry its own bar, price and direction from the good run, since the bars present
    // after the failure can no longer supply them.
    void failedPatternRunKeepsTheMarks()
    {
        auto bars = studyfixtures::engulfingAt40();
        Pane pane = paneOver(QStringLiteral("CDLENGULFING"), record(), bars);
        const auto marks = pane->patternMarks()->marks();
        QCOMPARE(marks.size(), 1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("CDLENGULFING")));
        // A series without lows cannot be run; a shorter one has no bar 40 to read.
        auto broken = QSharedPointer<TACandles>::create(*bars);
        broken->low.clear();
        broken->high.resize(10);
        pane->setSamples(broken);
        pane->updateAll();
        const auto kept = pane->patternMarks()->marks();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().bar, marks.first().bar);
        QCOMPARE(kept.first().price, marks.first().price);
        QCOMPARE(kept.first().bullish, marks.first().bullish);
    }

    // A value stored as text is read as a number: "7" gives 54 points over 60 bars. A text that is
    // no number leaves the 7 in force and does not bring back TA-Lib's 30.
    void textParametersFromAChartFile()
    {
        const auto bars = ChartHost::randomWalk(60);
        Pane pane = paneOver(QStringLiteral("SMA"), record(0, {{QStringLiteral("0"), QStringLiteral("7")}}), bars);
        QCOMPARE(pane->title(), QStringLiteral("SMA (7)"));
        QCOMPARE(int(pane->curves().first()->dataSize()), 54);
        // Not a number: the option keeps its value.
        pane->setParameters({{QStringLiteral("0"), QStringLiteral("seven")}});
        QCOMPARE(pane->function()->optInputValue(0), QVariant(7));
    }

    // Follows one bullish mark from the run to the pixel on the price pane, then checks that it
    // returns after its item was taken off.
    void patternMarksOnThePricePane()
    {
        ChartHost host(QSize(700, 500));
        host.setBars(studyfixtures::engulfingAt40());
        auto *pattern = new TaLibIndicatorPlot(QStringLiteral("CDLENGULFING"), record(0, {}, 5));
        QVERIFY(pattern->drawsOnPricePane());
        host.addOverlayIndicator(pattern);
        const QVector<PatternMarksItem::Mark> marks = pattern->patternMarks()->marks();
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks.first().bar, 40); // the bars offset moves no mark
        QCOMPARE(marks.first().price, 0.9997);
        QVERIFY(marks.first().bullish);
        QVERIFY(host.pricePane()->plotItems().contains(pattern->plotItems().first()));
        QCOMPARE(pattern->patternMarks()->plot(), host.pricePane());

        const QwtSymbol *up = pattern->patternMarks()->symbol(true);
        QCOMPARE(up->style(), QwtSymbol::Triangle);
        QCOMPARE(up->size(), QSize(10, 10));
        QCOMPARE(up->brush().color(), QColor("lime"));
        QCOMPARE(up->pen().color(), QColor(Qt::black));
        QCOMPARE(pattern->patternMarks()->symbol(false)->brush().color(), QColor("tomato"));

        const QImage image = ChartHost::render(host.pricePane());
        // A symbol is centred on its point, so this pixel lies inside the triangle and shows the
        // lime filling, not the black outline.
        const QPoint at = ChartHost::mapToImage(host.pricePane(), 40, 0.9997);
        QVERIFY2(near(image.pixelColor(at), QColor("lime")), qPrintable(image.pixelColor(at).name()));
        // A bar without the pattern has no mark.
        const QPoint elsewhere = ChartHost::mapToImage(host.pricePane(), 30, 0.9998);
        QVERIFY(!near(image.pixelColor(elsewhere), QColor("lime")));

        // Taken off by a clearing of the overlay's items: the next update shows them again.
        pattern->removeIndicatorPlotItems();
        // The mark's item was the only one on the price pane, so none is left.
        QVERIFY(host.pricePane()->plotItems().isEmpty());
        pattern->updateAll();
        QCOMPARE(host.pricePane()->plotItems().size(), 1);
    }

    // Turning the prices upside down about 1 makes the opposite pattern at the same bar. The mark
    // must then be bearish and sit at that bar's high.
    void bearishPatternsMarkTheHigh()
    {
        auto bars = studyfixtures::engulfingAt40();
        // Mirror the bars: the bullish engulfing becomes a bearish one.
        for (int i = 0; i < bars->size(); ++i) {
            // High and low change places as well: a bar from 0.98 to 1.01 becomes one from 0.99 to
            // 1.02. All four prices are worked out before any is written, because the new high
            // needs the old low and the new low the old high.
            const double o = 2 - bars->open[i], c = 2 - bars->close[i], h = 2 - bars->low[i], l = 2 - bars->high[i];
            bars->open[i] = o;
            bars->close[i] = c;
            bars->high[i] = h;
            bars->low[i] = l;
        }
        Pane pane = paneOver(QStringLiteral("CDLENGULFING"), record(), bars);
        const auto marks = pane->patternMarks()->marks();
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks.first().bar, 40);
        QCOMPARE(marks.first().price, bars->high[40]);
        QVERIFY(!marks.first().bullish);
    }

    void aTickGivesWhatAFullRunGives_data()
    {
        studyfixtures::addFunctionRows();
    }

    // Sends three ticks through one pane and compares it with a new pane that has seen only the
    // final bars. Whether a tick recomputes just the last bar or runs in full is the function's
    // choice, but the pane must report the way that tailRecomputable() says.
    void aTickGivesWhatAFullRunGives()
    {
        QFETCH(QString, function);
        auto bars = studyfixtures::volatileBars(400, 21);
        Pane ticked = paneOver(function, record(), bars);
        for (double delta : {0.004, -0.009, 0.002}) {
            // Changes the bars that the pane shares, so update(true) finds the new prices without
            // setSamples().
            studyfixtures::tickLastBar(*bars, delta);
            ticked->update(true);
            QCOMPARE(ticked->lastUpdateRecomputedTail(), ticked->function()->tailRecomputable());
        }
        Pane full = paneOver(function, record(), QSharedPointer<TACandles>::create(*bars));
        for (int i = 0; i < full->curves().size(); ++i) {
            QString where;
            // A last bar worked out alone may differ from a full run in the final digits, hence
            // the tolerance of samePoints().
            QVERIFY2(samePoints(points(ticked->curves().at(i)), points(full->curves().at(i)), &where),
                     qPrintable(QStringLiteral("curve %1, %2").arg(i).arg(where)));
        }
        // Null for functions that are no patterns.
        if (full->patternMarks()) {
            const auto a = ticked->patternMarks()->marks(), b = full->patternMarks()->marks();
            QCOMPARE(a.size(), b.size());
            for (int k = 0; k < a.size(); ++k) {
                QCOMPARE(a[k].bar, b[k].bar);
                QCOMPARE(a[k].price, b[k].price);
                QCOMPARE(a[k].bullish, b[k].bullish);
            }
        }
    }

    // The recursive studies of live charts step the last bar on a tick instead of a run over
    // every bar, and show what a full run shows.
    void recursiveStudiesStepTheLastBar_data()
    {
        // These functions must take the short way on a tick. The comparison over all functions
        // would also pass if tailRecomputable() were false for them and they ran in full.
        QTest::addColumn<QString>("function");
        for (const char *name : {"EMA", "RSI", "MACD", "ATR"})
            QTest::newRow(name) << name;
    }

    void recursiveStudiesStepTheLastBar()
    {
        QFETCH(QString, function);
        auto bars = studyfixtures::volatileBars(3000, 5);
        Pane ticked = paneOver(function, record(), bars);
        for (double delta : {0.006, -0.002}) {
            studyfixtures::tickLastBar(*bars, delta);
            ticked->update(true);
            QVERIFY(ticked->lastUpdateRecomputedTail());
        }
        Pane full = paneOver(function, record(), QSharedPointer<TACandles>::create(*bars));
        // Uses the points' own equality here, not the tolerance of samePoints().
        for (int i = 0; i < full->curves().size(); ++i)
            QCOMPARE(points(ticked->curves().at(i)), points(full->curves().at(i)));
    }

    // Runs write the output buffers in place: no copy of the history per update.
    void updatesReuseTheOutputBuffers_data()
    {
        QTest::addColumn<QString>("function");
        QTest::newRow("SMA overlay") << "SMA";
        QTest::newRow("MACD pane") << "MACD";
    }

    // Tells the two sets of buffers apart by the address of their first output. Full runs go back
    // and forth between the two addresses, and a tick that recomputes the last bar stays on the
    // current one; a third address would mean that the history was copied.
    void updatesReuseTheOutputBuffers()
    {
        QFETCH(QString, function);
        ChartHost host(QSize(600, 400));
        auto bars = studyfixtures::volatileBars(300);
        host.setBars(bars);
        auto *study = new TaLibIndicatorPlot(function, record());
        if (study->drawsOnPricePane())
            host.addOverlayIndicator(study);
        else
            host.addIndicator(study);
        // A full run writes the second of two kept sets of buffers and takes it over when it
        // succeeds; a tick that recomputes the last bar writes the current set in place.
        auto current = [study] { return study->function()->realOutput(0).constData(); };
        const double *first = current();
        study->updateAll();
        const double *second = current();
        QVERIFY(second != first);
        study->updateAll();
        QCOMPARE(current(), first);
        for (int t = 0; t < 3; ++t) {
            const double *before = current();
            studyfixtures::tickLastBar(*bars, 0.001);
            host.tick(bars);
            // A function may choose a full run on a tick, so both outcomes are allowed, each with
            // its own address: the current set after a recomputed last bar, the other set after a
            // full run.
            if (study->lastUpdateRecomputedTail())
                QCOMPARE(current(), before);
            else
                QCOMPARE(current(), before == first ? second : first);
        }
        const double *before = current();
        // Not a tick, so it is a full run and must change to the other set.
        study->update(false);
        QCOMPARE(current(), before == first ? second : first);
        // The curve shows the buffer itself, not a copy.
        const auto *line = dynamic_cast<const LineData *>(study->curves().first()->data());
        QVERIFY(line);
        QCOMPARE(line->values().constData(), current());
    }

    // update(true) is a statement by the caller that the pane does not rely on: when the number of
    // bars has changed, recomputing the last bar is not enough and the run is a full one.
    void newBarsAreRunInFull()
    {
        auto bars = studyfixtures::volatileBars(100);
        Pane pane = paneOver(QStringLiteral("SMA"), record(0, {{QStringLiteral("0"), 10}}), bars);
        // The new bar repeats the prices of the last one and is dated an hour, 3600000 ms, later.
        // With 101 bars and a period of 10 there are 92 points.
        bars->append(bars->at(99));
        bars->timestamp.last() += 3600000.0;
        pane->update(true);
        QVERIFY(!pane->lastUpdateRecomputedTail());
        QCOMPARE(int(pane->curves().first()->dataSize()), 92);
        // And an update that is not a tick is always a full run.
        pane->update(false);
        QVERIFY(!pane->lastUpdateRecomputedTail());
    }
};

VANTOREL_TEST_CLASS(tst_TaLibPane)
#include "tst_TaLibPane.moc"

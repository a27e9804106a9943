#include "common/TestMain.h"
#include "common/ReplotCounter.h"

#include "ChartFixture.h"
#include "ProbeStudy.h"
#include "chart/CandlePlot.h"
#include "chart/IndicatorPlot.h"
#include "chart/LineData.h"
#include "chart/PlotCanvas.h"
#include "chart/PlotCurve.h"
#include "chart/QTAChartPlot.h"

#include <QTest>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>

#include <cmath>
#include <memory>

namespace {

PlotCanvas *canvasOf(QwtPlot *pane)
{
    return qobject_cast<PlotCanvas *>(pane->canvas());
}

// The canvas as its backing store holds it, and as a redraw from nothing makes it.
QImage shown(QwtPlot *pane)
{
    return canvasOf(pane)->grab().toImage();
}

QImage drawnAfresh(QwtPlot *pane)
{
    canvasOf(pane)->invalidateBackingStore();
    return canvasOf(pane)->grab().toImage();
}

// A pane with one line of 100 values over fixed scales and a horizontal marker.
struct LinePane
{
    QTAChartPlot pane;
    PlotCurve *curve = new PlotCurve(QStringLiteral("line"));
    QwtPlotMarker *marker = new QwtPlotMarker;
    QVector<double> values;

    LinePane()
    {
        for (int i = 0; i < 100; ++i)
            values.append(5 + 3 * std::sin(i / 7.0));
        curve->setYAxis(QwtPlot::yRight);
        curve->setPen(QPen(Qt::blue, 2));
        curve->setData(new LineData(values, 0, -1));
        curve->attach(&pane);
        marker->setYAxis(QwtPlot::yRight);
        marker->setLineStyle(QwtPlotMarker::HLine);
        marker->setYValue(4);
        marker->attach(&pane);
        pane.setAxisScale(QwtPlot::xBottom, 0, 100);
        pane.setAxisScale(QwtPlot::yRight, 0, 10);
        pane.resize(500, 300);
        pane.show();
    }

    void setValue(int i, double v)
    {
        values[i] = v;
        static_cast<LineData *>(curve->data())->setValues(values);
    }
};

// A pane of the closes in a wide antialiased pen, fitted to the bars in view, that recomputes
// on every price as a study without a faster path does.
class CloseStudy : public IndicatorPlot
{
public:
    CloseStudy()
    {
        m_flags |= ScaleToVisible;
        auto *curve = new PlotCurve(QStringLiteral("Close"));
        curve->setPen(QPen(QColor(200, 40, 40), 3));
        curve->setYAxis(QwtPlot::yRight);
        m_curves.append(curve);
        curve->attach(this);
    }
    QString name() const override { return QStringLiteral("Close"); }
    QString type() const override { return QStringLiteral("b"); }
    hvta::IndicatorParameters parameters() const override { return {}; }
    bool updateAll() override
    {
        calculate();
        emit dataChanged();
        return true;
    }
    void calculate() override
    {
        if (sampleCount() > 0)
            setLineSeries(m_curves.first(), close(), 0, 0);
    }
};

QPair<double, double> valueAxis(QwtPlot *pane)
{
    const QwtScaleDiv &div = pane->axisScaleDiv(QwtPlot::yRight);
    return {div.lowerBound(), div.upperBound()};
}

} // namespace

// A live price redraws only the strip of the newest bars, and only when nothing else changed;
// what the strip shows is what a redraw of the whole canvas shows.
class tst_LiveRedraw : public QObject
{
    Q_OBJECT

private slots:
    void liveTickRedrawsTheNewestStrip()
    {
        ChartFixture f;
        std::unique_ptr<QTAChartChart> chart = f.makeChart();
        chart->resize(900, 600);
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 200));
        chart->addOverlayIndicator(new ProbeStudy(QStringLiteral("Line"), true));
        // The pass a second after the chart got its width, now rather than among the prices.
        chart->updateXAxisMaxMajor();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QwtPlot *pane = chart->pricePane();
        const QRect whole = canvasOf(pane)->contentsRect();

        // The first live price redraws everything: the panes start keeping track of what they
        // show. Then, inside the newest bar's range, the price axis stays as it is.
        f.tick(1.1011, ChartFixture::baseTime() + 30000);
        QCoreApplication::processEvents();
        QCOMPARE(canvasOf(pane)->lastDamage(), whole);
        f.tick(1.1010, ChartFixture::baseTime() + 60000);
        QCoreApplication::processEvents();
        const QRect damage = canvasOf(pane)->lastDamage();
        QVERIFY(!damage.isEmpty());
        QVERIFY2(damage.width() < whole.width() / 4, qPrintable(QString::number(damage.width())));
        QCOMPARE(damage.right(), whole.right());
        const QImage strip = shown(pane);
        QCOMPARE(strip, drawnAfresh(pane));

        // Above the price axis: the axis grows, and the whole canvas is drawn.
        f.tick(1.2, ChartFixture::baseTime() + 90000);
        QCoreApplication::processEvents();
        QCOMPARE(canvasOf(pane)->lastDamage(), whole);
        QCOMPARE(shown(pane), drawnAfresh(pane));
    }

    void whatTheReplotRedraws_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("expected");
        enum { Nothing, Newest, Older, MarkerMoved, NewestAndMarker, Rescaled };
        QTest::newRow("nothing changed") << int(Nothing) << true << "none";
        QTest::newRow("newest value") << int(Newest) << true << "from 94";
        QTest::newRow("newest value, not allowed") << int(Newest) << false << "whole";
        QTest::newRow("an older value") << int(Older) << true << "from 39";
        QTest::newRow("a marker moved") << int(MarkerMoved) << true << "whole";
        QTest::newRow("newest value and a marker") << int(NewestAndMarker) << true << "whole";
        QTest::newRow("value axis rescaled") << int(Rescaled) << true << "whole";
    }

    void whatTheReplotRedraws()
    {
        QFETCH(int, change);
        QFETCH(bool, allowed);
        QFETCH(QString, expected);
        LinePane p;
        QVERIFY(QTest::qWaitForWindowExposed(&p.pane));
        // Offered a strip once, the canvas keeps track from then on.
        p.pane.setTailReplotAllowed(true);
        p.pane.replot();
        p.pane.setTailReplotAllowed(false);
        QCoreApplication::processEvents();

        p.pane.setAutoReplot(false);
        if (change == 1 || change == 4)
            p.setValue(95, 9);
        if (change == 2)
            p.setValue(40, 9);
        if (change == 3 || change == 4)
            p.marker->setYValue(6);
        if (change == 5)
            p.pane.setAxisScale(QwtPlot::yRight, 0, 12);
        p.pane.setTailReplotAllowed(allowed);
        p.pane.replot();
        p.pane.setTailReplotAllowed(false);
        QCoreApplication::processEvents();

        const QRect whole = canvasOf(&p.pane)->contentsRect();
        const QRect damage = canvasOf(&p.pane)->lastDamage();
        if (expected == QLatin1String("none")) {
            QVERIFY(damage.isEmpty());
        } else if (expected == QLatin1String("whole")) {
            QCOMPARE(damage, whole);
        } else {
            // From the changed value's predecessor on.
            const double from = p.pane.transform(QwtPlot::xBottom, expected.mid(5).toDouble());
            QVERIFY(damage.left() <= from);
            QVERIFY(damage.left() > from - 20);
            QCOMPARE(damage.right(), whole.right());
        }
        QCOMPARE(shown(&p.pane), drawnAfresh(&p.pane));
    }

    // A study pane keeps its value axis while live prices stay inside it (so it redraws only
    // its newest strip, the same pixels as a whole redraw), widens it when a price leaves it,
    // and fits it to the bars in view again with the next bar. Every pane replots once for
    // each price inside the bar.
    void studyAxisMovesOnlyWhenPricesLeaveIt()
    {
        ChartFixture f;
        std::unique_ptr<QTAChartChart> chart = f.makeChart();
        chart->resize(900, 700);
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 200));
        auto *study = new CloseStudy;
        chart->addIndicator(study);
        // The time axis's label density, worked out a second after the chart got its width, is
        // worked out now: on a busy machine that second may end among the prices counted below.
        chart->updateXAxisMaxMajor();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVector<ReplotCounter *> counters;
        for (QwtPlot *pane : {static_cast<QwtPlot *>(chart->pricePane()), static_cast<QwtPlot *>(study)}) {
            counters << new ReplotCounter;
            counters.last()->attach(pane);
        }
        // The replots of the price pane and the study for a price.
        QStringList replots;
        auto tick = [&](double bid, qint64 time) {
            for (ReplotCounter *c : qAsConst(counters))
                c->replots = 0;
            f.tick(bid, time);
            QCoreApplication::processEvents();
            replots << QStringLiteral("%1/%2").arg(counters.at(0)->replots).arg(counters.at(1)->replots);
        };
        const QPair<double, double> fitted = valueAxis(study);
        const double inside = (fitted.first + fitted.second) / 2;
        const QRect whole = canvasOf(study)->contentsRect();

        tick(inside, ChartFixture::baseTime() + 10000);
        tick(inside + 0.0001, ChartFixture::baseTime() + 20000);
        QCOMPARE(valueAxis(study), fitted);
        const QRect damage = canvasOf(study)->lastDamage();
        QVERIFY(!damage.isEmpty());
        QVERIFY2(damage.width() < whole.width() / 4, qPrintable(QString::number(damage.width())));
        QCOMPARE(shown(study), drawnAfresh(study));

        // Above the axis: it widens to the new close and keeps its lower end.
        const double above = fitted.second + 0.002;
        tick(above, ChartFixture::baseTime() + 30000);
        QCOMPARE(valueAxis(study).first, fitted.first);
        QCOMPARE(valueAxis(study).second, above);
        QCOMPARE(shown(study), drawnAfresh(study));
        // Back inside: the wider axis stays.
        tick(inside, ChartFixture::baseTime() + 40000);
        QCOMPARE(valueAxis(study).second, above);

        // A new bar fits the axis to the bars in view again.
        tick(inside, ChartFixture::baseTime() + 300000 + 1000);
        QCOMPARE(chart->candles()->size(), 201);
        const QPair<double, double> refitted = valueAxis(study);
        study->updateYAxisScaleToVisibleSamples();
        study->replot();
        QCOMPARE(valueAxis(study), refitted);
        QVERIFY(refitted.second < above);
        // Each price inside the bar replotted each pane once.
        QCOMPARE(replots.mid(0, 4).join(QLatin1Char(' ')), QStringLiteral("1/1 1/1 1/1 1/1"));
    }

    // A strip redraw draws only the samples and bars near the strip: what it shows is what
    // drawing everything shows, for lines of every width and style and for candles.
    void stripDrawsOnlyWhatReachesIt_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("style");
        QTest::newRow("hairline") << 0 << int(QwtPlotCurve::Lines);
        QTest::newRow("wide line") << 5 << int(QwtPlotCurve::Lines);
        QTest::newRow("steps") << 3 << int(QwtPlotCurve::Steps);
        QTest::newRow("sticks") << 4 << int(QwtPlotCurve::Sticks);
        QTest::newRow("dots") << 6 << int(QwtPlotCurve::Dots);
    }

    void stripDrawsOnlyWhatReachesIt()
    {
        QFETCH(int, width);
        QFETCH(int, style);
        LinePane p;
        QPen pen(QColor(20, 120, 30), width);
        pen.setJoinStyle(Qt::MiterJoin);
        p.curve->setPen(pen);
        p.curve->setStyle(QwtPlotCurve::CurveStyle(style));
        // Steep zigzags make long miters near the strip's edge.
        for (int i = 0; i < 100; ++i)
            p.values[i] = 5 + ((i % 2) ? 3.5 : -3.5) * (0.5 + 0.5 * std::sin(i / 5.0));
        p.setValue(0, p.values[0]);
        QVERIFY(QTest::qWaitForWindowExposed(&p.pane));
        p.pane.setTailReplotAllowed(true);
        p.pane.replot();
        QCoreApplication::processEvents();
        for (int step = 0; step < 3; ++step) {
            p.pane.setAutoReplot(false);
            p.setValue(97 - step, 1 + 2.5 * step);
            p.pane.replot();
            QCoreApplication::processEvents();
            QVERIFY(canvasOf(&p.pane)->lastDamage().width() < canvasOf(&p.pane)->contentsRect().width());
            QCOMPARE(shown(&p.pane), drawnAfresh(&p.pane));
        }
        p.pane.setTailReplotAllowed(false);
    }
};

VANTOREL_TEST_CLASS(tst_LiveRedraw)
#include "tst_LiveRedraw.moc"

#include "common/TestMain.h"

#include "ChartFixture.h"
#include "ProbeStudy.h"
#include "chart/CandlePlot.h"
#include "chart/LineData.h"
#include "chart/PlotCanvas.h"
#include "chart/PlotCurve.h"
#include "chart/QTAChartPlot.h"

#include <QTest>
#include <qwt_plot_marker.h>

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
};

VANTOREL_TEST_CLASS(tst_LiveRedraw)
#include "tst_LiveRedraw.moc"

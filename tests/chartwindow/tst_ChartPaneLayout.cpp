#include "common/TestMain.h"

#include "ChartFixture.h"
#include "chart/CandlePlot.h"
#include "chart/MacdPlot.h"
#include "chart/RelativeStrengthIndexPlot.h"
#include "chartwindow/ChartSplitter.h"

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <qwt_plot_canvas.h>
#include <qwt_scale_div.h>

#include <algorithm>
#include <numeric>

namespace {

// A chart in a sub-window of an MDI area, as the main window holds it.
struct MdiChart
{
    ChartFixture f;
    QMdiArea area;
    QTAChartChart *chart = nullptr;
    QMdiSubWindow *window = nullptr;

    explicit MdiChart(const QString &interval = QStringLiteral("m5"))
    {
        area.resize(1400, 900);
        chart = f.makeChart(QStringLiteral("EUR/USD"), interval).release();
        chart->setShowGrid(false);
        window = area.addSubWindow(chart);
        window->setGeometry(10, 10, 640, 480);
        area.show();
        window->show();
    }

    void loadBars(qint64 step = 300000)
    {
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 400, step));
    }

    // What the chart does on its own once the user has looked at it for a second: the label
    // density for its width and the passes queued after a resize.
    void settle()
    {
        chart->updateXAxisMaxMajor();
        QTest::qWait(20);
    }

    QImage picture() const
    {
        QImage image(window->frameSize(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        chart->renderPlots(&painter, image.size(), QPoint(0, 0));
        return image;
    }
};

int total(const QList<int> &sizes)
{
    return std::accumulate(sizes.begin(), sizes.end(), 0);
}

// The rows of a pane's canvas that hold anything but its background, top to bottom.
int drawnSpan(QTAChartPlot *pane)
{
    const QImage image = pane->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = pane->canvasBackground().color().rgb();
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        int drawn = 0;
        for (int x = 0; x < image.width(); ++x)
            drawn += image.pixel(x, y) != background ? 1 : 0;
        if (drawn >= 3) {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

} // namespace

// How the panes of a chart are laid out and pictured when its window changes size.
class tst_ChartPaneLayout : public QObject
{
    Q_OBJECT

private slots:
    // A pane restored from maximized and pictured at once (as a print or an image export
    // does) looks as it does when it was never maximized: its scales and tick labels are the
    // ones of its size, not of the maximized one.
    void restoredPaneIsPicturedAsNeverMaximized_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<bool>("study");
        QTest::newRow("m5") << QStringLiteral("m5") << qint64(300000) << false;
        QTest::newRow("m5 with RSI") << QStringLiteral("m5") << qint64(300000) << true;
        QTest::newRow("H1 with RSI") << QStringLiteral("H1") << qint64(3600000) << true;
    }

    void restoredPaneIsPicturedAsNeverMaximized()
    {
        QFETCH(QString, interval);
        QFETCH(qint64, step);
        QFETCH(bool, study);
        MdiChart mdi(interval);
        QVERIFY(QTest::qWaitForWindowExposed(&mdi.area));
        mdi.loadBars(step);
        if (study)
            mdi.chart->addIndicator(new RelativeStrengthIndexPlot);
        mdi.settle();
        const QRect normal = mdi.window->geometry();
        const QImage never = mdi.picture();
        const QList<double> ticks =
            mdi.chart->candlePlot()->axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick);

        mdi.window->showMaximized();
        mdi.settle();
        QVERIFY(mdi.chart->candlePlot()->axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick).size()
                > ticks.size());
        mdi.window->showNormal();
        QCOMPARE(mdi.window->geometry(), normal);
        const QImage restored = mdi.picture();
        QCOMPARE(mdi.chart->candlePlot()->axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick), ticks);
        QVERIFY(restored == never);
    }

    // A picture taken right after the chart got narrower shows the time labels of its new
    // width, as the chart shows them once it has settled, and taking it changes nothing.
    void narrowedChartIsPicturedWithTheLabelsOfItsWidth()
    {
        MdiChart mdi;
        QVERIFY(QTest::qWaitForWindowExposed(&mdi.area));
        mdi.loadBars();
        mdi.window->resize(1300, 480);
        mdi.settle();
        const int wide = mdi.chart->candlePlot()->axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick).size();
        mdi.window->resize(500, 480);
        const QImage narrowed = mdi.picture();
        const int labels = mdi.chart->candlePlot()->axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick).size();
        QVERIFY2(labels < wide / 2, qPrintable(QStringLiteral("%1 of %2").arg(labels).arg(wide)));
        QVERIFY(mdi.picture() == narrowed);
        // The chart's own label-density pass, a second after the resize, finds nothing to do.
        QTest::qWait(1200);
        QCOMPARE(mdi.chart->candlePlot()->axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick).size(), labels);
        QVERIFY(mdi.picture() == narrowed);
    }

    void fittedSizes_data()
    {
        QTest::addColumn<QList<int>>("own");
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("fitted");
        QTest::newRow("same height") << QList<int>{615, 185} << 800 << QList<int>{615, 185};
        QTest::newRow("taller: the price pane takes it") << QList<int>{615, 185} << 1000 << QList<int>{815, 185};
        QTest::newRow("shorter: the price pane takes it") << QList<int>{615, 185} << 700 << QList<int>{515, 185};
        QTest::newRow("down to twice the study") << QList<int>{615, 185} << 555 << QList<int>{370, 185};
        QTest::newRow("shorter still: shared") << QList<int>{615, 185} << 300 << QList<int>{200, 100};
        QTest::newRow("smaller price pane: shared at once") << QList<int>{300, 200} << 400 << QList<int>{266, 134};
        QTest::newRow("rounding to the price pane") << QList<int>{500, 150, 150} << 401 << QList<int>{267, 67, 67};
        QTest::newRow("user's larger study: the price pane keeps its own") << QList<int>{200, 400} << 300 << QList<int>{200, 100};
        QTest::newRow("a study taller than the price pane, shorter still") << QList<int>{135, 185} << 110 << QList<int>{73, 37};
        QTest::newRow("a small price pane keeps no less than its share") << QList<int>{40, 300} << 200 << QList<int>{40, 160};
        QTest::newRow("collapsed study") << QList<int>{800, 0} << 400 << QList<int>{400, 0};
        QTest::newRow("one pane") << QList<int>{800} << 400 << QList<int>{};
        QTest::newRow("no price pane height") << QList<int>{0, 300} << 400 << QList<int>{};
        QTest::newRow("no room") << QList<int>{600, 200} << 0 << QList<int>{};
        QTest::newRow("nothing known") << QList<int>{} << 400 << QList<int>{};
    }

    void fittedSizes()
    {
        QFETCH(QList<int>, own);
        QFETCH(int, total);
        QFETCH(QList<int>, fitted);
        QCOMPARE(ChartSplitter::fittedSizes(own, total), fitted);
    }

    // A chart made shorter (the Mini Blotter shown below the workspace) keeps a price pane of
    // its share, candles and all; made tall again it has its panes as before.
    void pricePaneKeepsItsShareWhenTheChartGetsShorter_data()
    {
        QTest::addColumn<int>("studies");
        QTest::addColumn<bool>("tabbed");
        QTest::newRow("RSI") << 1 << false;
        QTest::newRow("RSI and MACD") << 2 << false;
        QTest::newRow("tabbed") << 1 << true;
    }

    void pricePaneKeepsItsShareWhenTheChartGetsShorter()
    {
        QFETCH(int, studies);
        QFETCH(bool, tabbed);
        MdiChart mdi;
        mdi.window->resize(640, 800);
        QVERIFY(QTest::qWaitForWindowExposed(&mdi.area));
        mdi.loadBars();
        if (tabbed)
            mdi.chart->setShowStudiesTabbed(true);
        mdi.chart->addIndicator(new RelativeStrengthIndexPlot);
        if (studies > 1)
            mdi.chart->addIndicator(new MacdPlot);
        QTest::qWait(20);
        QSplitter *splitter = mdi.chart->splitter();
        const QList<int> tall = splitter->sizes();
        QCOMPARE(tall.size(), tabbed ? 2 : 1 + studies);
        const int tallSpan = drawnSpan(mdi.chart->pricePane());
        QVERIFY2(tallSpan > 200, qPrintable(QString::number(tallSpan)));

        mdi.window->resize(640, 300);
        const QList<int> shorter = splitter->sizes();
        // The candles still span most of the price pane, not a flat line.
        QTest::qWait(20);
        const int shortSpan = drawnSpan(mdi.chart->pricePane());
        QVERIFY2(shortSpan > 80, qPrintable(QString::number(shortSpan)));
        QVERIFY(total(shorter) < total(tall));
        // Its share (at most two thirds), so the larger part when it had it.
        const double share = std::min(2.0 / 3, double(tall.first()) / total(tall));
        QVERIFY2(shorter.first() >= int(share * total(shorter)) - 1,
                 qPrintable(QStringLiteral("%1 of %2").arg(shorter.first()).arg(total(shorter))));
        if (tall.first() > total(tall) / 2)
            QVERIFY(shorter.first() > total(shorter) / 2);
        for (int i = 1; i < shorter.size(); ++i)
            QVERIFY(shorter.at(i) < tall.at(i));

        mdi.window->resize(640, 800);
        QCOMPARE(splitter->sizes(), tall);
        // Taller than ever: the study panes keep their own heights.
        mdi.window->resize(640, 900);
        const QList<int> taller = splitter->sizes();
        QCOMPARE(taller.mid(1), tall.mid(1));
        QCOMPARE(taller.first(), tall.first() + 100);
    }

    // Heights set by the user (or a restored state) at full height are kept there, and are
    // what a shorter chart shares.
    void setHeightsAreKeptAndShared()
    {
        MdiChart mdi;
        mdi.window->resize(640, 800);
        QVERIFY(QTest::qWaitForWindowExposed(&mdi.area));
        mdi.loadBars();
        mdi.chart->addIndicator(new RelativeStrengthIndexPlot);
        QTest::qWait(20);
        QSplitter *splitter = mdi.chart->splitter();
        const int space = total(splitter->sizes());
        splitter->setSizes({space - 300, 300});
        const QByteArray state = splitter->saveState();
        const QList<int> set = splitter->sizes();
        QCOMPARE(set, (QList<int>{space - 300, 300}));

        mdi.window->resize(640, 400);
        // Shared from the heights set: the study keeps its part, the price pane the larger one.
        QCOMPARE(splitter->sizes(), ChartSplitter::fittedSizes(set, total(splitter->sizes())));
        QVERIFY(splitter->sizes().at(1) < 300 * total(splitter->sizes()) / space + 1);
        QVERIFY(splitter->sizes().at(0) >= 2 * splitter->sizes().at(1) - 2);
        mdi.window->resize(640, 800);
        QCOMPARE(splitter->sizes(), set);

        // A state restored at full height stays as it was saved.
        splitter->setSizes({space - 100, 100});
        mdi.window->resize(640, 600);
        mdi.window->resize(640, 800);
        QCOMPARE(splitter->sizes(), (QList<int>{space - 100, 100}));
        QVERIFY(splitter->restoreState(state));
        QCOMPARE(splitter->sizes(), set);
        mdi.window->resize(640, 801);
        mdi.window->resize(640, 800);
        QCOMPARE(splitter->sizes(), set);
    }
};

VANTOREL_TEST_CLASS(tst_ChartPaneLayout)
#include "tst_ChartPaneLayout.moc"

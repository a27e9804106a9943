#include "common/TestMain.h"

#include "ChartFixture.h"
#include "ProbeStudy.h"
#include "chart/CandlePlot.h"
#include "chart/MacdPlot.h"
#include "chart/QuoteScaleDraw.h"
#include "chart/RelativeStrengthIndexPlot.h"
#include "chart/StochasticOscillatorPlot.h"
#include "chart/ValueScaleEngine.h"
#include "chartwindow/ChartFile.h"
#include "chartwindow/ChartSplitter.h"
#include "common/TextRecorder.h"

#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <qwt_plot_canvas.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>

#include <algorithm>
#include <cmath>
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

    // Bars between 1.2527 and 1.2589, as EUR/USD moved in the hours of the fault: a price
    // pane scaled to a few pixels gets a tick step of 0.01, and no tick in that range.
    static QSharedPointer<TACandles> waveBars()
    {
        auto c = QSharedPointer<TACandles>::create();
        for (int i = 399; i >= 0; --i) {
            const double o = 1.2535 + 0.0025 * (1 + std::sin(i / 20.0));
            c->append(TACandle(o, o + 0.0004, o - 0.0004, o + 0.0002, 10, 0,
                               double(ChartFixture::baseTime() - i * 300000)));
        }
        return c;
    }

    void loadWaveBars() { f.answer(waveBars()); }

    // Live prices inside the last bar.
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            f.tick(1.2550 + 0.0001 * (i % 5), ChartFixture::baseTime() + 1000 * (i + 1));
            QTest::qWait(5);
        }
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

QString sizesText(const QList<int> &sizes)
{
    QStringList parts;
    for (int size : sizes)
        parts.append(QString::number(size));
    return parts.join(QLatin1Char(' '));
}

int total(const QList<int> &sizes)
{
    return std::accumulate(sizes.begin(), sizes.end(), 0);
}

QString sizesTextOf(QTAChartPlot *pane)
{
    QStringList ticks;
    for (double tick : pane->axisScaleDiv(QwtPlot::yRight).ticks(QwtScaleDiv::MajorTick))
        ticks << QString::number(tick);
    return ticks.join(QLatin1Char(' '));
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

// The labels the price axis shows: its major ticks beside which the axis picture holds text,
// leaving out those the last-price box covers.
int drawnPriceLabels(QTAChartPlot *pane)
{
    QwtScaleWidget *axis = pane->axisWidget(QwtPlot::yRight);
    const QImage image = axis->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    const QwtScaleDraw *draw = axis->scaleDraw();
    const int labelHeight = int(draw->labelSize(axis->font(), 1.0).height());
    const auto *quotes = dynamic_cast<const QuoteScaleDraw *>(draw);
    const double lastY = quotes && quotes->lastPrice() != 0 ? draw->scaleMap().transform(quotes->lastPrice()) : -1e6;
    const int left = int(draw->maxTickLength()) + 2;
    int labels = 0;
    for (double tick : pane->axisScaleDiv(QwtPlot::yRight).ticks(QwtScaleDiv::MajorTick)) {
        const int y = qRound(draw->scaleMap().transform(tick));
        if (y < 2 || y > image.height() - 3 || std::abs(y - lastY) < labelHeight)
            continue;
        int ink = 0;
        for (int row = y - 2; row <= y + 2; ++row)
            for (int x = left; x < image.width(); ++x)
                ink += qAbs(qGray(image.pixel(x, row)) - qGray(background)) > 60 ? 1 : 0;
        if (ink >= 4)
            ++labels;
    }
    return labels;
}


IndicatorPlot *makeStudy(const QString &name)
{
    if (name == QLatin1String("MACD"))
        return new MacdPlot;
    if (name == QLatin1String("Stoch"))
        return new StochasticOscillatorPlot;
    return new RelativeStrengthIndexPlot;
}

// The labels a pane's value axis draws beside its ticks: for each major tick, the text of its
// label drawn across the tick's row, whole inside the axis. Taken from the axis drawn as on
// screen into a device that keeps its texts.
QList<TextRecorder::Text> axisLabels(QTAChartPlot *pane)
{
    QwtScaleWidget *axis = pane->axisWidget(QwtPlot::yRight);
    TextRecorder recorder(axis->size());
    {
        QPainter painter(&recorder);
        axis->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    const QwtScaleDraw *draw = axis->scaleDraw();
    const double digits = pane->labelHeight(QwtPlot::yRight);
    QList<TextRecorder::Text> labels;
    for (double tick : pane->axisScaleDiv(QwtPlot::yRight).ticks(QwtScaleDiv::MajorTick)) {
        const double y = draw->scaleMap().transform(tick);
        const QString text = draw->label(tick).text();
        for (const TextRecorder::Text &t : qAsConst(recorder.texts)) {
            // Its digits (a line of the font less its leading) lie inside the axis.
            const double middle = t.rect.center().y();
            if (t.text == text && t.rect.top() <= y + 1 && t.rect.bottom() >= y - 1 && middle >= digits / 2 - 1
                && middle <= axis->height() - digits / 2 + 1 && t.rect.left() >= draw->maxTickLength()) {
                labels.append(t);
                break;
            }
        }
    }
    return labels;
}


// Bars that wave and then, over the last 12, run up (or down): the last values of RSI, MACD
// and Stochastic end near the top (or the bottom) of their panes, as on a trending market.
QSharedPointer<TACandles> trendingBars(bool up)
{
    auto c = QSharedPointer<TACandles>::create();
    for (int i = 399; i >= 0; --i) {
        double o = 1.2535 + 0.0025 * (1 + std::sin(i / 20.0));
        if (i < 12)
            o += (up ? 1 : -1) * 0.0003 * (12 - i);
        const double close = o + (up ? 0.0003 : -0.0003);
        c->append(TACandle(o, std::max(o, close) + 0.0001, std::min(o, close) - 0.0001, close, 10, 0,
                           double(ChartFixture::baseTime() - i * 300000)));
    }
    return c;
}

// The labels of `labels` that can be read on the axis's own picture: dark ink where the label
// is, and none of the coloured fill of a value box over it.
QList<TextRecorder::Text> readableLabels(QTAChartPlot *pane, const QList<TextRecorder::Text> &labels)
{
    const int digits = pane->labelHeight(QwtPlot::yRight);
    const QImage image = pane->axisWidget(QwtPlot::yRight)->grab().toImage();
    QList<TextRecorder::Text> readable;
    for (const TextRecorder::Text &label : labels) {
        int ink = 0;
        int fill = 0;
        // The rows of its digits: a line of the font less its leading.
        const double middle = label.rect.center().y();
        const QRect r = QRectF(label.rect.left(), middle - digits / 2.0, label.rect.width(), digits)
                            .toAlignedRect()
                            .intersected(image.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = QColor::fromRgb(image.pixel(x, y));
                if (c.hsvSaturation() > 90 && c.value() > 90)
                    ++fill;
                else if (c.value() < 140)
                    ++ink;
            }
        if (ink > 10 && fill == 0)
            readable.append(label);
    }
    return readable;
}

// How many labels of `labelHeight` pixels, `spacing` apart, the axis's picture has room for
// beside its value boxes (rows of their coloured fill), at most two.
int roomForLabels(QTAChartPlot *pane, int labelHeight, double spacing)
{
    const QImage image = pane->axisWidget(QwtPlot::yRight)->grab().toImage();
    int room = 0;
    int run = 0;
    for (int y = 0; y <= image.height(); ++y) {
        int fill = 0;
        for (int x = 0; y < image.height() && x < image.width(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            fill += c.hsvSaturation() > 90 && c.value() > 90 ? 1 : 0;
        }
        if (y < image.height() && fill < 3) {
            ++run;
            continue;
        }
        // A pixel or two to spare for rounding.
        if (run >= labelHeight + 4)
            room += 1 + int((run - labelHeight - 4) / (spacing + 2));
        run = 0;
    }
    return std::min(room, 2);
}

// The least height of each pane of a chart: the price pane's as the splitter lets it have it,
// and for every pane one that shows a label of its scale.
QList<int> leastHeights(QTAChartChart *chart)
{
    QTAChartPlot *price = chart->pricePane();
    QList<int> least{std::max(price->minimumHeight(), price->labelledHeight())};
    for (IndicatorPlot *pane : chart->indicatorPanes())
        least.append(pane->labelledHeight());
    return least;
}

// A chart of `studies` study panes (RSI, MACD, Stochastic), shown; *heights gets the heights
// the removal tests give its panes: unlike each other, so a height moved to another pane shows,
// and the price pane under twice the studies, so what it owns counts on a shorter chart.
const char *const kRemovalStudies[] = {"RSI", "MACD", "Stoch"};

void showStudies(MdiChart &mdi, int studies, QList<int> *heights)
{
    static const int studyHeights[] = {150, 120, 100};
    mdi.window->setGeometry(0, 0, 800, 760);
    QVERIFY(QTest::qWaitForWindowExposed(&mdi.area));
    mdi.loadWaveBars();
    for (int i = 0; i < studies; ++i)
        mdi.chart->addIndicator(makeStudy(QString::fromLatin1(kRemovalStudies[i])));
    ChartSplitter *splitter = mdi.chart->splitter();
    QTRY_COMPARE(splitter->sizes().size(), 1 + studies);
    mdi.settle();
    *heights = QList<int>{0};
    for (int i = 0; i < studies; ++i)
        heights->append(studyHeights[i]);
    (*heights)[0] = total(splitter->sizes()) - total(*heights);
}

// A restart: the chart saved in `settings` read into a chart as tall that has the studies of
// showStudies but the one removed; each pane left has the height `expected` gives it.
void readWithout(QSettings &settings, int studies, int removed, const QList<int> &expected)
{
    MdiChart mdi;
    mdi.window->setGeometry(0, 0, 800, 760);
    QVERIFY(QTest::qWaitForWindowExposed(&mdi.area));
    mdi.loadWaveBars();
    for (int i = 0; i < studies; ++i)
        if (i != removed)
            mdi.chart->addIndicator(makeStudy(QString::fromLatin1(kRemovalStudies[i])));
    ChartFile::readSettings(mdi.chart, settings);
    mdi.settle();
    QTRY_COMPARE(mdi.chart->splitter()->sizes(), expected);
}

QStringList textsOf(const QList<TextRecorder::Text> &labels)
{
    QStringList texts;
    for (const TextRecorder::Text &t : labels)
        texts << t.text;
    return texts;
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

    void ownSizesWithPane_data()
    {
        QTest::addColumn<QList<int>>("own");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QList<int>>("sized");
        QTest::newRow("room: taken from the price pane") << QList<int>{770} << 1 << 211 << false << QList<int>{559, 211};
        QTest::newRow("the price pane keeps the studies' height") << QList<int>{559, 211} << 2 << 211 << false
                                                                   << QList<int>{422, 211, 211};
        QTest::newRow("a short chart") << QList<int>{391} << 1 << 211 << false << QList<int>{211, 211};
        QTest::newRow("between two") << QList<int>{600, 100} << 1 << 150 << false << QList<int>{450, 150, 100};
        QTest::newRow("beyond the end: at the bottom") << QList<int>{600, 100} << 9 << 150 << false
                                                       << QList<int>{450, 100, 150};
        QTest::newRow("nothing known") << QList<int>{} << 1 << 150 << false << QList<int>{};
        QTest::newRow("no price pane height") << QList<int>{0, 100} << 2 << 150 << false << QList<int>{};
        QTest::newRow("a small price pane gives it") << QList<int>{435, 239, 145, 102} << 4 << 92 << false
                                                    << QList<int>{343, 239, 145, 102, 92};
        QTest::newRow("a small price pane down to its least") << QList<int>{100, 300, 300} << 3 << 92 << false
                                                             << QList<int>{50, 300, 300, 92};
        QTest::newRow("a small price pane under its least keeps it") << QList<int>{40, 300} << 2 << 92 << false
                                                                    << QList<int>{40, 300, 92};
        // Heights the user chose: the price pane alone gives, down to its least.
        QTest::newRow("the user's three") << QList<int>{533, 119, 112} << 3 << 117 << true
                                          << QList<int>{416, 119, 112, 117};
        QTest::newRow("the user's three, a tall pane") << QList<int>{533, 119, 112} << 3 << 300 << true
                                                       << QList<int>{233, 119, 112, 300};
        QTest::newRow("the user's, down to the price pane's least") << QList<int>{559, 211} << 2 << 600 << true
                                                                    << QList<int>{50, 211, 600};
        QTest::newRow("the user's short chart") << QList<int>{391} << 1 << 211 << true << QList<int>{180, 211};
    }

    void ownSizesWithPane()
    {
        QFETCH(QList<int>, own);
        QFETCH(int, index);
        QFETCH(int, height);
        QFETCH(bool, chosen);
        QFETCH(QList<int>, sized);
        // The price pane's least height: 50 px.
        QCOMPARE(ChartSplitter::ownSizesWithPane(own, index, height, 50, chosen), sized);
    }

    void saneOwnSizes_data()
    {
        QTest::addColumn<QList<int>>("found");
        QTest::addColumn<QList<int>>("sane");
        QTest::newRow("squeezed to a strip") << QList<int>{1, 194, 194} << QList<int>{388, 194, 194};
        QTest::newRow("under a third") << QList<int>{130, 270} << QList<int>{270, 270};
        QTest::newRow("a third: chosen so") << QList<int>{200, 400} << QList<int>{200, 400};
        QTest::newRow("the larger part") << QList<int>{500, 150, 150} << QList<int>{500, 150, 150};
        QTest::newRow("one pane") << QList<int>{30} << QList<int>{30};
    }

    void saneOwnSizes()
    {
        QFETCH(QList<int>, found);
        QFETCH(QList<int>, sane);
        QCOMPARE(ChartSplitter::saneOwnSizes(found), sane);
    }

    // A maximized chart over the Mini Blotter gets RSI, then MACD (or a study of its own): the
    // price pane keeps the larger part and its price labels; the tables hidden, it gets the
    // room and keeps the labels, also after many ticks; shown again, the panes share as before.
    void paneAddedToAShortChartLeavesThePricePaneTheLargerPart_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("height");
        QTest::newRow("MACD, short") << QStringLiteral("MACD") << 420;
        QTest::newRow("a study, short") << QStringLiteral("study") << 420;
        QTest::newRow("MACD, tall") << QStringLiteral("MACD") << 800;
    }

    void paneAddedToAShortChartLeavesThePricePaneTheLargerPart()
    {
        QFETCH(QString, second);
        QFETCH(int, height);
        MdiChart mdi;
        mdi.window->setGeometry(0, 0, 1000, height);
        QVERIFY(QTest::qWaitForWindowExposed(&mdi.area));
        mdi.loadWaveBars();
        QSplitter *splitter = mdi.chart->splitter();
        QTAChartPlot *price = mdi.chart->pricePane();
        mdi.chart->addIndicator(new RelativeStrengthIndexPlot);
        QTest::qWait(20);
        QVERIFY2(2 * splitter->sizes().first() > total(splitter->sizes()), qPrintable(sizesText(splitter->sizes())));
        if (second == QLatin1String("MACD"))
            mdi.chart->addIndicator(new MacdPlot);
        else
            mdi.chart->addIndicator(new ProbeStudy);
        QTest::qWait(20);
        const QList<int> added = splitter->sizes();
        QCOMPARE(added.size(), 3);
        QVERIFY2(2 * added.first() > total(added), qPrintable(sizesText(added)));
        QVERIFY(added.at(1) > 0 && added.at(2) > 0);
        QTRY_VERIFY2(drawnPriceLabels(price) >= 3, qPrintable(QString::number(drawnPriceLabels(price))));

        // The tables hidden: taller.
        mdi.window->resize(1000, height + 380);
        mdi.ticks(30);
        const QList<int> tall = splitter->sizes();
        QVERIFY2(2 * tall.first() > total(tall), qPrintable(sizesText(tall)));
        QVERIFY(tall.first() > added.first());
        QTRY_VERIFY2(drawnPriceLabels(price) >= 5, qPrintable(QString::number(drawnPriceLabels(price))));

        mdi.window->resize(1000, height);
        QCOMPARE(splitter->sizes(), added);
    }

    // A study pane too short for the tick spacing of a tall one still labels its scale: labels
    // beside their ticks, clear of each other and of the value boxes, two where the boxes leave
    // room for two, down to some 40 pixels.
    void shortStudyPaneLabelsItsScale_data()
    {
        QTest::addColumn<QString>("study");
        QTest::addColumn<int>("height");
        for (const char *study : {"RSI", "MACD", "Stoch"})
            for (int height : {90, 60, 50, 40})
                QTest::addRow("%s, %d px", study, height) << QString::fromLatin1(study) << height;
    }

    void shortStudyPaneLabelsItsScale()
    {
        QFETCH(QString, study);
        QFETCH(int, height);
        MdiChart mdi;
        mdi.window->setGeometry(0, 0, 1000, 600);
        QVERIFY(QTest::qWaitForWindowExposed(&mdi.area));
        mdi.loadBars();
        IndicatorPlot *pane = makeStudy(study);
        mdi.chart->addIndicator(pane);
        // Below it a pane with the time axis, so the canvas is the pane's height.
        mdi.chart->addIndicator(new RelativeStrengthIndexPlot);
        QSplitter *splitter = mdi.chart->splitter();
        QTRY_COMPARE(splitter->sizes().size(), 3);
        const int space = total(splitter->sizes());
        splitter->setSizes({space - height - 150, height, 150});
        QTRY_COMPARE(pane->height(), height);
        mdi.settle();
        // Two labels where the value boxes leave room for two, on the axis's own picture.
        const int room = roomForLabels(pane, pane->labelHeight(QwtPlot::yRight), pane->labelSpacing(QwtPlot::yRight));
        QTRY_VERIFY2(readableLabels(pane, axisLabels(pane)).size() >= std::max(room, 1),
                     qPrintable(QStringLiteral("room for %1; %2 ticks, canvas %3")
                                    .arg(room)
                                    .arg(sizesTextOf(pane))
                                    .arg(pane->canvas()->height())));
        const QList<TextRecorder::Text> labels = readableLabels(pane, axisLabels(pane));
        for (int i = 1; i < labels.size(); ++i)
            QVERIFY2(labels.at(i - 1).rect.bottom() < labels.at(i).rect.top()
                         || labels.at(i).rect.bottom() < labels.at(i - 1).rect.top(),
                     qPrintable(TextRecorder::describe(labels)));
        if (height >= 90)
            QVERIFY(labels.size() >= 2);
    }

    // A short study pane whose last values end at the top or the bottom of it (their value
    // boxes over the axis there) still shows two labels of its scale that no box covers, round
    // values where they fit; and they stay put while live prices move inside the range.
    void shortStudyPaneLabelsClearOfValueBoxes_data()
    {
        QTest::addColumn<QString>("study");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("up");
        for (const char *study : {"RSI", "MACD", "Stoch"})
            for (int height : {60, 50, 40})
                for (bool up : {true, false})
                    QTest::addRow("%s, %d px, ending %s", study, height, up ? "high" : "low")
                        << QString::fromLatin1(study) << height << up;
    }

    void shortStudyPaneLabelsClearOfValueBoxes()
    {
        QFETCH(QString, study);
        QFETCH(int, height);
        QFETCH(bool, up);
        MdiChart mdi;
        mdi.window->setGeometry(0, 0, 1000, 600);
        QVERIFY(QTest::qWaitForWindowExposed(&mdi.area));
        mdi.f.answer(trendingBars(up));
        IndicatorPlot *pane = makeStudy(study);
        mdi.chart->addIndicator(pane);
        mdi.chart->addIndicator(new RelativeStrengthIndexPlot);
        QSplitter *splitter = mdi.chart->splitter();
        QTRY_COMPARE(splitter->sizes().size(), 3);
        const int space = total(splitter->sizes());
        splitter->setSizes({space - height - 150, height, 150});
        QTRY_COMPARE(pane->height(), height);
        mdi.settle();
        const TACandle bar = mdi.chart->candles()->at(mdi.chart->candles()->size() - 1);
        // A price first, as a live chart gets them: the boxes are where they are then.
        mdi.f.tick(bar.close, qint64(bar.timestamp) + 1000);
        QTest::qWait(20);
        // The boxes of a pane this short may leave room for one label only.
        const int room = roomForLabels(pane, pane->labelHeight(QwtPlot::yRight), pane->labelSpacing(QwtPlot::yRight));
        QTRY_VERIFY2(readableLabels(pane, axisLabels(pane)).size() >= room,
                     qPrintable(QStringLiteral("room for %1; %2 ticks, drawn %3, readable %4")
                                    .arg(room)
                                    .arg(sizesTextOf(pane), textsOf(axisLabels(pane)).join(QLatin1Char(' ')),
                                         textsOf(readableLabels(pane, axisLabels(pane))).join(QLatin1Char(' ')))));
        const QList<TextRecorder::Text> readable = readableLabels(pane, axisLabels(pane));
        for (int i = 1; i < readable.size(); ++i)
            QVERIFY2(readable.at(i - 1).rect.bottom() < readable.at(i).rect.top()
                         || readable.at(i).rect.bottom() < readable.at(i - 1).rect.top(),
                     qPrintable(TextRecorder::describe(readable)));

        // Prices about the last close move the last values a little: the labels stay.
        const QString ticks = sizesTextOf(pane);
        const QwtInterval range = pane->axisScaleDiv(QwtPlot::yRight).interval();
        for (int i = 0; i < 6; ++i) {
            const double bid = bar.close + 0.00001 * (i % 3 - 1);
            mdi.f.tick(bid, qint64(bar.timestamp) + 2000 + 1000 * i);
            QCoreApplication::processEvents();
            // A value that left the range widens it: the labels may follow.
            if (pane->axisScaleDiv(QwtPlot::yRight).interval() != range)
                break;
            QCOMPARE(sizesTextOf(pane), ticks);
        }
    }

    // A chart saved while maximized (its workspace shows it in its normal size for a moment
    // while it writes) keeps the heights shown maximized, and a chart file read into a chart of
    // another height gives back their shares: the study panes as large, in part, as they were.
    void chartFileKeepsTheSharesShown()
    {
        QTemporaryDir dir;
        QList<int> shown;
        QString path;
        {
            MdiChart mdi;
            mdi.window->setGeometry(0, 0, 640, 420);
            QVERIFY(QTest::qWaitForWindowExposed(&mdi.area));
            mdi.loadBars();
            mdi.window->showMaximized();
            for (const char *study : {"RSI", "MACD", "Stoch"})
                mdi.chart->addIndicator(makeStudy(QString::fromLatin1(study)));
            mdi.settle();
            QTRY_COMPARE(mdi.chart->splitter()->sizes().size(), 4);
            shown = mdi.chart->splitter()->sizes();
            QVERIFY(total(shown) > 700);
            mdi.settle();
            // What a workspace save does to a maximized document.
            mdi.window->showNormal();
            QString error;
            QVERIFY2(ChartFile::writeToWorkspace(mdi.chart, dir.path(), QStringLiteral("001"), &error), qPrintable(error));
            mdi.window->showMaximized();
            path = ChartFile::workspaceFileName(dir.path(), QStringLiteral("001"), mdi.chart->symbol(), mdi.chart->interval());
        }
        QSettings settings(path, QSettings::IniFormat);
        QCOMPARE(ChartSplitter::stateSizes(settings.value(QStringLiteral("splitterSizes")).toByteArray()), shown);

        // Read back into a chart of another height: the shares.
        MdiChart mdi;
        mdi.window->setGeometry(0, 0, 800, 520);
        QVERIFY(QTest::qWaitForWindowExposed(&mdi.area));
        mdi.loadBars();
        for (const char *study : {"RSI", "MACD", "Stoch"})
            mdi.chart->addIndicator(makeStudy(QString::fromLatin1(study)));
        ChartFile::readSettings(mdi.chart, settings);
        const QList<int> restored = mdi.chart->splitter()->sizes();
        // The bottom pane, short of a scale label at its share, keeps one.
        QCOMPARE(restored, ChartSplitter::keptLeast(ChartSplitter::sharedSizes(shown, total(restored)),
                                                    leastHeights(mdi.chart)));
        // Maximized again, as they were.
        mdi.window->showMaximized();
        QTRY_COMPARE(mdi.chart->splitter()->sizes(), ChartSplitter::sharedSizes(shown, total(mdi.chart->splitter()->sizes())));
        if (total(mdi.chart->splitter()->sizes()) == total(shown))
            QCOMPARE(mdi.chart->splitter()->sizes(), shown);
        mdi.settle();
        for (IndicatorPlot *pane : mdi.chart->indicatorPanes())
            QTRY_VERIFY2(axisLabels(pane).size() >= 2, qPrintable(pane->name()));
    }

    void sharedSizes_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("shared");
        QTest::newRow("the same") << QList<int>{600, 100, 100, 100} << 900 << QList<int>{600, 100, 100, 100};
        QTest::newRow("shorter") << QList<int>{600, 100, 100, 100} << 484 << QList<int>{325, 53, 53, 53};
        QTest::newRow("taller") << QList<int>{322, 54, 54, 54} << 968 << QList<int>{644, 108, 108, 108};
        QTest::newRow("no height") << QList<int>{0, 0} << 400 << QList<int>{};
        QTest::newRow("nothing") << QList<int>{} << 400 << QList<int>{};
    }

    void sharedSizes()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(int, total);
        QFETCH(QList<int>, shared);
        QCOMPARE(ChartSplitter::sharedSizes(sizes, total), shared);
    }

    // A maximized chart whose study panes the user made taller than the price pane's usual
    // share, saved as its workspace saves it (shown normal for a moment) and read back into a
    // tile, or into one too short for every pane at its share: the panes take the shares saved,
    // each study pane keeping a height that shows a label of its scale, taken from the price
    // pane first. Maximized again they are as they were, and saved again they are what the file
    // held.
    void restoredTileKeepsTheSharesSaved_data()
    {
        QTest::addColumn<int>("studies");
        // The height the panes share in the tile; 0: some 15 px more than every pane's least,
        // too short for their shares.
        QTest::addColumn<int>("tile");
        for (int studies : {1, 2, 3}) {
            QTest::addRow("%d, tile", studies) << studies << 268;
            QTest::addRow("%d, short tile", studies) << studies << 0;
        }
        // The price pane has height to give.
        QTest::addRow("3, tile a little short") << 3 << 240;
    }

    void restoredTileKeepsTheSharesSaved()
    {
        QFETCH(int, studies);
        QFETCH(int, tile);
        static const char *const names[] = {"RSI", "MACD", "Stoch"};
        QTemporaryDir dir;
        QList<int> shown;
        QString path;
        {
            MdiChart mdi;
            mdi.area.resize(1400, 560);
            mdi.window->setGeometry(0, 0, 640, 300);
            QVERIFY(QTest::qWaitForWindowExposed(&mdi.area));
            mdi.loadBars();
            mdi.window->showMaximized();
            for (int i = 0; i < studies; ++i)
                mdi.chart->addIndicator(makeStudy(QString::fromLatin1(names[i])));
            QTRY_COMPARE(mdi.chart->splitter()->sizes().size(), 1 + studies);
            mdi.settle();
            // The study panes dragged taller: the price pane keeps 123 px, less than half of them.
            const int space = total(mdi.chart->splitter()->sizes());
            const int study = (space - 123) / studies;
            QList<int> dragged{space - study * studies};
            for (int i = 0; i < studies; ++i)
                dragged.append(study);
            mdi.chart->splitter()->setSizes(dragged);
            mdi.settle();
            shown = mdi.chart->splitter()->sizes();
            QCOMPARE(shown, dragged);
            QVERIFY(2 * shown.first() < total(shown) - shown.first());
            // What a workspace save does to a maximized document.
            mdi.window->showNormal();
            QString error;
            QVERIFY2(ChartFile::writeToWorkspace(mdi.chart, dir.path(), QStringLiteral("001"), &error), qPrintable(error));
            mdi.window->showMaximized();
            path = ChartFile::workspaceFileName(dir.path(), QStringLiteral("001"), mdi.chart->symbol(), mdi.chart->interval());
        }
        QSettings settings(path, QSettings::IniFormat);
        QCOMPARE(ChartSplitter::stateSizes(settings.value(QStringLiteral("splitterSizes")).toByteArray()), shown);

        // Read as a workspace reads it, into a tile.
        MdiChart mdi;
        mdi.area.resize(1400, 560);
        QVERIFY(QTest::qWaitForWindowExposed(&mdi.area));
        mdi.loadBars();
        ChartFile::readEarlySettings(mdi.chart, settings);
        for (int i = 0; i < studies; ++i)
            mdi.chart->addIndicator(makeStudy(QString::fromLatin1(names[i])));
        ChartSplitter *splitter = mdi.chart->splitter();
        mdi.settle();
        const int frame = mdi.window->height() - total(splitter->sizes());
        const int panes = tile > 0 ? tile : total(leastHeights(mdi.chart)) + 15;
        mdi.window->setGeometry(0, 0, 640, frame + panes);
        ChartFile::readSettings(mdi.chart, settings);
        mdi.settle();
        const QList<int> tiled = splitter->sizes();
        const QList<int> shares = ChartSplitter::sharedSizes(shown, total(tiled));
        const QList<int> least = leastHeights(mdi.chart);
        QCOMPARE(total(tiled), panes);
        QCOMPARE(tiled.size(), 1 + studies);
        bool bent = false;
        for (int i = 0; i < tiled.size(); ++i)
            bent = bent || shares.at(i) < least.at(i);
        for (int i = 1; i < tiled.size(); ++i) {
            QVERIFY2(tiled.at(i) >= least.at(i), qPrintable(sizesText(tiled) + QStringLiteral(" of ") + sizesText(least)));
            // A pane at its share, or taller to keep its label; others give only once the price
            // pane has given what it can.
            if (tiled.first() > least.first())
                QCOMPARE(tiled.at(i), std::max(shares.at(i), least.at(i)));
        }
        if (!bent)
            QCOMPARE(tiled, shares);
        if (tile != 268 && studies > 1)
            QVERIFY2(bent, qPrintable(sizesText(shares)));
        // Each study pane shows a label of its scale.
        for (IndicatorPlot *pane : mdi.chart->indicatorPanes())
            QTRY_VERIFY2(!readableLabels(pane, axisLabels(pane)).isEmpty(),
                         qPrintable(pane->name() + QStringLiteral(" at ") + sizesText(splitter->sizes())));

        const QString screenshots = qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR");
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("[ ,]+")), QStringLiteral("-"));
        if (!screenshots.isEmpty())
            mdi.window->grab().save(QStringLiteral("%1/restored-%2.png").arg(screenshots, tag));

        // Saved in the tile: the shares read, not the tile's heights bent to them.
        QString error;
        QVERIFY2(ChartFile::writeToWorkspace(mdi.chart, dir.path(), QStringLiteral("002"), &error), qPrintable(error));
        const auto savedSizes = [&] {
            QSettings again(ChartFile::workspaceFileName(dir.path(), QStringLiteral("002"), mdi.chart->symbol(),
                                                         mdi.chart->interval()),
                            QSettings::IniFormat);
            return ChartSplitter::stateSizes(again.value(QStringLiteral("splitterSizes")).toByteArray());
        };
        QCOMPARE(savedSizes(), shown);

        // Maximized again: as they were.
        mdi.window->showMaximized();
        QTRY_COMPARE(splitter->sizes(), ChartSplitter::sharedSizes(shown, total(splitter->sizes())));
        QCOMPARE(total(splitter->sizes()), total(shown));
        QCOMPARE(splitter->sizes(), shown);
        mdi.settle();
        if (!screenshots.isEmpty())
            mdi.window->grab().save(QStringLiteral("%1/restored-%2-maximized.png").arg(screenshots, tag));
        // Saved again as the workspace saves it: the shares read.
        mdi.window->showNormal();
        QCOMPARE(splitter->sizes(), tiled);
        QVERIFY(QFile::remove(ChartFile::workspaceFileName(dir.path(), QStringLiteral("002"), mdi.chart->symbol(),
                                                           mdi.chart->interval())));
        QVERIFY2(ChartFile::writeToWorkspace(mdi.chart, dir.path(), QStringLiteral("002"), &error), qPrintable(error));
        mdi.window->showMaximized();
        QCOMPARE(savedSizes(), shown);

        // Heights the user sets end the shares: those are saved.
        mdi.window->showNormal();
        QList<int> dragged = splitter->sizes();
        dragged[0] += 10;
        dragged[1] -= 10;
        splitter->setSizes(dragged);
        mdi.settle();
        QCOMPARE(splitter->sizes(), dragged);
        QVERIFY2(ChartFile::writeToWorkspace(mdi.chart, dir.path(), QStringLiteral("002"), &error), qPrintable(error));
        QCOMPARE(savedSizes(), dragged);
    }

    // A chart of one to four study panes, shown short (the tables below the workspace), each
    // study pane a few pixels over its least height: Remove Study on the top, a middle or the
    // bottom pane leaves every pane at least its least height (the pane that takes the time
    // axis over grows to keep its scale label), the price pane giving the room, the others in
    // their proportions.
    void removedPaneLeavesEveryPaneItsLeast_data()
    {
        QTest::addColumn<int>("studies");
        QTest::addColumn<int>("removed");
        for (int studies = 1; studies <= 4; ++studies) {
            QTest::addRow("%d, the top one", studies) << studies << 0;
            if (studies > 2)
                QTest::addRow("%d, a middle one", studies) << studies << 1;
            if (studies > 1)
                QTest::addRow("%d, the bottom one", studies) << studies << studies - 1;
        }
    }

    void removedPaneLeavesEveryPaneItsLeast()
    {
        QFETCH(int, studies);
        QFETCH(int, removed);
        static const char *const names[] = {"RSI", "MACD", "Stoch", "RSI"};
        MdiChart mdi;
        mdi.window->setGeometry(0, 0, 800, 520);
        QVERIFY(QTest::qWaitForWindowExposed(&mdi.area));
        mdi.loadWaveBars();
        for (int i = 0; i < studies; ++i)
            mdi.chart->addIndicator(makeStudy(QString::fromLatin1(names[i])));
        ChartSplitter *splitter = mdi.chart->splitter();
        QTRY_COMPARE(splitter->sizes().size(), 1 + studies);
        mdi.settle();
        // The user's heights: each study pane 3 px over its least.
        const QList<int> least = leastHeights(mdi.chart);
        QList<int> set{0};
        for (int i = 1; i < least.size(); ++i)
            set.append(least.at(i) + 3);
        set[0] = total(splitter->sizes()) - total(set);
        QVERIFY2(set.first() > least.first() + 60, qPrintable(sizesText(set)));
        splitter->setSizes(set);
        mdi.settle();
        QCOMPARE(splitter->sizes(), set);
        const QString screenshots = qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR");
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("[ ,]+")), QStringLiteral("-"));
        if (!screenshots.isEmpty())
            mdi.window->grab().save(QStringLiteral("%1/remove-%2-before.png").arg(screenshots, tag));

        QPointer<IndicatorPlot> gone = mdi.chart->indicatorPanes().at(removed);
        mdi.chart->removeIndicator(gone.data());
        QTRY_VERIFY(!gone);
        QTRY_COMPARE(splitter->sizes().size(), studies);
        mdi.settle();
        const QList<int> after = splitter->sizes();
        const QList<int> leastAfter = leastHeights(mdi.chart);
        QCOMPARE(total(after), total(set) + splitter->handleWidth());
        for (int i = 0; i < after.size(); ++i)
            QVERIFY2(after.at(i) >= leastAfter.at(i),
                     qPrintable(sizesText(after) + QStringLiteral(" of ") + sizesText(leastAfter)));
        // The others keep their heights, but for the one that needs more for the time axis.
        QList<int> others = set.mid(1);
        others.removeAt(removed);
        for (int i = 1; i < after.size(); ++i) {
            const bool bottom = i == after.size() - 1 && removed == studies - 1;
            if (bottom)
                QCOMPARE(after.at(i), std::max(others.at(i - 1), leastAfter.at(i)));
            else
                QVERIFY2(qAbs(after.at(i) - others.at(i - 1)) <= 2, qPrintable(sizesText(after)));
        }
        if (!screenshots.isEmpty())
            mdi.window->grab().save(QStringLiteral("%1/remove-%2-after.png").arg(screenshots, tag));
        // Each study pane draws a label of its scale, whole, beside its value box.
        for (IndicatorPlot *pane : mdi.chart->indicatorPanes())
            QTRY_VERIFY2(!axisLabels(pane).isEmpty(),
                         qPrintable(pane->name() + QStringLiteral(" at ") + sizesText(splitter->sizes())));
        // Saved as drawn; a resize and back keeps them.
        QCOMPARE(ChartSplitter::stateSizes(splitter->paneState()), after);
        mdi.window->resize(800, 700);
        mdi.window->resize(800, 520);
        mdi.settle();
        QCOMPARE(splitter->sizes(), after);
    }

    // A pane added to panes whose heights the user chose: with a price pane under half the
    // chart, it takes its height from the price pane down to the price pane's least, then
    // from the study panes by their shares; with a large price pane, from the price pane,
    // which keeps the larger part. Either way the study panes keep their proportions and every
    // pane its least height.
    void addedPaneKeepsTheUsersProportions_data()
    {
        QTest::addColumn<int>("studies");
        QTest::addColumn<bool>("small");
        for (int studies = 1; studies <= 3; ++studies) {
            QTest::addRow("%d, the price pane small", studies) << studies << true;
            QTest::addRow("%d, the price pane large", studies) << studies << false;
        }
        // What the user had: 435/239/145/102.
        QTest::addRow("the user's four") << 3 << true;
    }

    void addedPaneKeepsTheUsersProportions()
    {
        QFETCH(int, studies);
        QFETCH(bool, small);
        static const char *const names[] = {"RSI", "MACD", "Stoch", "RSI"};
        MdiChart mdi;
        mdi.area.resize(1400, 1100);
        mdi.window->setGeometry(0, 0, 800, 1000);
        QVERIFY(QTest::qWaitForWindowExposed(&mdi.area));
        mdi.loadWaveBars();
        for (int i = 0; i < studies; ++i)
            mdi.chart->addIndicator(makeStudy(QString::fromLatin1(names[i])));
        ChartSplitter *splitter = mdi.chart->splitter();
        QTRY_COMPARE(splitter->sizes().size(), 1 + studies);
        mdi.settle();
        const int space = total(splitter->sizes());
        QList<int> set;
        if (QByteArray(QTest::currentDataTag()) == "the user's four") {
            set = ChartSplitter::sharedSizes({435, 239, 145, 102}, space);
        } else {
            // Study panes in the proportions 240, 150, 110; the price pane 0.9 of them, or
            // three times as much.
            const int heights[] = {240, 150, 110};
            set.append(0);
            for (int i = 0; i < studies; ++i)
                set.append(heights[i]);
            set[0] = small ? total(set) * 9 / 10 : 3 * total(set);
            set = ChartSplitter::sharedSizes(set, space);
        }
        splitter->setSizes(set);
        mdi.settle();
        QCOMPARE(splitter->sizes(), set);
        QCOMPARE(2 * set.first() < total(set), small);

        IndicatorPlot *added = new ProbeStudy;
        mdi.chart->addIndicator(added);
        QTRY_COMPARE(splitter->sizes().size(), 2 + studies);
        mdi.settle();
        const QList<int> after = splitter->sizes();
        const QList<int> least = leastHeights(mdi.chart);
        QCOMPARE(total(after), total(set) - splitter->handleWidth());
        for (int i = 0; i < after.size(); ++i)
            QVERIFY2(after.at(i) >= least.at(i), qPrintable(sizesText(after) + QStringLiteral(" of ") + sizesText(least)));
        QVERIFY(after.last() >= least.last());
        // The study panes there before, in the proportions they had (the one above the new
        // pane gave the time axis up, and needs no more).
        const QList<int> before = set.mid(1);
        const QList<int> kept = after.mid(1, studies);
        const double scale = double(total(kept)) / total(before);
        for (int i = 0; i < studies; ++i)
            QVERIFY2(qAbs(kept.at(i) - before.at(i) * scale) <= 2,
                     qPrintable(sizesText(set) + QStringLiteral(" to ") + sizesText(after)));
        if (small) {
            // The price pane gave first: no study pane gave while it had more than its least.
            QVERIFY2(after.first() < set.first(), qPrintable(sizesText(after)));
            if (after.first() > least.first())
                QCOMPARE(kept, before);
        } else {
            QVERIFY2(2 * after.first() > total(after), qPrintable(sizesText(after)));
        }
        for (IndicatorPlot *pane : mdi.chart->indicatorPanes())
            QTRY_VERIFY2(!readableLabels(pane, axisLabels(pane)).isEmpty(),
                         qPrintable(pane->name() + QStringLiteral(" at ") + sizesText(splitter->sizes())));
    }

    // The user's chart: price 533, RSI 119, Stochastic 112. A pane study added takes its
    // height from the price pane alone; the user's panes keep theirs to the pixel. Removed,
    // its room goes back to the price pane; a restart, and a removal of the top study pane,
    // keep every other pane's height.
    void addedPaneTakesOnlyFromThePricePane_data()
    {
        QTest::addColumn<QString>("added");
        QTest::newRow("MACD") << QStringLiteral("MACD");
        QTest::newRow("a study") << QStringLiteral("study");
    }

    void addedPaneTakesOnlyFromThePricePane()
    {
        QFETCH(QString, added);
        const QList<int> user{533, 119, 112};
        QTemporaryDir dir;
        QString path;
        {
            MdiChart mdi;
            mdi.area.resize(1400, 1100);
            mdi.window->setGeometry(0, 0, 800, 860);
            QVERIFY(QTest::qWaitForWindowExposed(&mdi.area));
            mdi.loadWaveBars();
            mdi.chart->addIndicator(makeStudy(QStringLiteral("RSI")));
            mdi.chart->addIndicator(makeStudy(QStringLiteral("Stoch")));
            ChartSplitter *splitter = mdi.chart->splitter();
            QTRY_COMPARE(splitter->sizes().size(), 3);
            mdi.settle();
            // The chart's panes as tall as the user's.
            mdi.window->resize(800, mdi.window->height() + total(user) - total(splitter->sizes()));
            QTRY_COMPARE(total(splitter->sizes()), total(user));
            splitter->setSizes(user);
            mdi.settle();
            QCOMPARE(splitter->sizes(), user);

            IndicatorPlot *pane = added == QLatin1String("MACD") ? makeStudy(added) : new ProbeStudy;
            mdi.chart->addIndicator(pane);
            QTRY_COMPARE(splitter->sizes().size(), 4);
            mdi.settle();
            const QList<int> with = splitter->sizes();
            QCOMPARE(with.mid(1, 2), user.mid(1));
            QCOMPARE(with.first() + with.last() + splitter->handleWidth(), user.first());
            QVERIFY2(with.last() >= leastHeights(mdi.chart).last(), qPrintable(sizesText(with)));

            // Removed: as before.
            QPointer<IndicatorPlot> gone = pane;
            mdi.chart->removeIndicator(pane);
            QTRY_VERIFY(!gone);
            QTRY_COMPARE(splitter->sizes().size(), 3);
            mdi.settle();
            QCOMPARE(splitter->sizes(), user);
            QString error;
            QVERIFY2(ChartFile::writeToWorkspace(mdi.chart, dir.path(), QStringLiteral("001"), &error), qPrintable(error));
            path = ChartFile::workspaceFileName(dir.path(), QStringLiteral("001"), mdi.chart->symbol(), mdi.chart->interval());

            // The top study pane removed: the price pane takes its room, the Stochastic keeps
            // its height, through a resize and back too.
            gone = mdi.chart->indicatorPanes().first();
            mdi.chart->removeIndicator(gone.data());
            QTRY_VERIFY(!gone);
            QTRY_COMPARE(splitter->sizes().size(), 2);
            mdi.settle();
            const QList<int> one{user.at(0) + user.at(1) + splitter->handleWidth(), user.at(2)};
            QCOMPARE(splitter->sizes(), one);
            mdi.window->resize(800, mdi.window->height() + 120);
            QTRY_COMPARE(splitter->sizes(), (QList<int>{one.first() + 120, one.last()}));
            mdi.window->resize(800, mdi.window->height() - 120);
            QTRY_COMPARE(splitter->sizes(), one);
            // Added again: from the price pane.
            mdi.chart->addIndicator(makeStudy(QStringLiteral("RSI")));
            QTRY_COMPARE(splitter->sizes().size(), 3);
            mdi.settle();
            QCOMPARE(splitter->sizes().at(1), one.last());
        }
        // A restart: the chart file read into a chart as tall gives the user's heights back.
        QSettings settings(path, QSettings::IniFormat);
        QCOMPARE(ChartSplitter::stateSizes(settings.value(QStringLiteral("splitterSizes")).toByteArray()), user);
    }

    // A study pane removed, from the top, the middle or the bottom: its room and handle go to
    // the price pane and every other pane keeps its height to the pixel, as shown, through a
    // shorter chart and back, in the chart file and after a restart.
    void removedPaneKeepsTheOthersHeights_data()
    {
        QTest::addColumn<int>("studies");
        QTest::addColumn<int>("removed");
        // Heights the user dragged, or ones read from a chart file.
        QTest::addColumn<bool>("read");
        // Removed while the chart is too short for those heights, and made tall again.
        QTest::addColumn<bool>("shorter");
        for (bool shorter : {false, true}) {
            for (bool read : {false, true}) {
                const QByteArray origin = QByteArray(read ? "read" : "set") + (shorter ? ", shorter" : "");
                for (int studies = 1; studies <= 3; ++studies) {
                    QTest::addRow("%s, %d, the top one", origin.constData(), studies) << studies << 0 << read << shorter;
                    if (studies > 2)
                        QTest::addRow("%s, %d, the middle one", origin.constData(), studies)
                            << studies << 1 << read << shorter;
                    if (studies > 1)
                        QTest::addRow("%s, %d, the bottom one", origin.constData(), studies)
                            << studies << studies - 1 << read << shorter;
                }
            }
        }
    }

    void removedPaneKeepsTheOthersHeights()
    {
        QFETCH(int, studies);
        QFETCH(int, removed);
        QFETCH(bool, read);
        QFETCH(bool, shorter);
        QTemporaryDir dir;
        QString path;
        QList<int> expected;
        {
            MdiChart mdi;
            QList<int> set;
            showStudies(mdi, studies, &set);
            if (QTest::currentTestFailed())
                return;
            ChartSplitter *splitter = mdi.chart->splitter();
            const QList<int> least = leastHeights(mdi.chart);
            for (int i = 0; i < set.size(); ++i)
                QVERIFY2(set.at(i) > least.at(i) + 10, qPrintable(sizesText(set) + QStringLiteral(" of ") + sizesText(least)));
            if (read) {
                QSettings opened(dir.filePath(QStringLiteral("opened.chart")), QSettings::IniFormat);
                opened.setValue(QStringLiteral("splitterSizes"), ChartSplitter::stateWithSizes(splitter->saveState(), set));
                ChartFile::readSettings(mdi.chart, opened);
            } else {
                splitter->setSizes(set);
            }
            mdi.settle();
            QCOMPARE(splitter->sizes(), set);
            const int tall = mdi.window->height();
            if (shorter) {
                mdi.window->resize(800, tall - 330);
                mdi.settle();
                QVERIFY2(splitter->sizes().at(1) < set.at(1), qPrintable(sizesText(splitter->sizes())));
            }

            QPointer<IndicatorPlot> gone = mdi.chart->indicatorPanes().at(removed);
            mdi.chart->removeIndicator(gone.data());
            QTRY_VERIFY(!gone);
            QTRY_COMPARE(splitter->sizes().size(), studies);
            mdi.settle();
            if (shorter) {
                mdi.window->resize(800, tall);
                mdi.settle();
            }
            expected = set;
            expected[0] += set.at(1 + removed) + splitter->handleWidth();
            expected.removeAt(1 + removed);
            QCOMPARE(splitter->sizes(), expected);

            // On the picture: each pane's canvas in a colour of its own, its border where the
            // heights put it.
            QList<QTAChartPlot *> panes{mdi.chart->pricePane()};
            for (IndicatorPlot *pane : mdi.chart->indicatorPanes())
                panes.append(pane);
            static const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 170, 0), qRgb(0, 0, 255)};
            for (int i = 0; i < panes.size(); ++i) {
                panes.at(i)->setCanvasBackground(QColor(colours[i]));
                panes.at(i)->replot();
            }
            const QImage picture = splitter->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const int x = panes.first()->canvas()->mapTo(splitter, QPoint(3, 0)).x();
            int top = 0;
            for (int i = 0; i < panes.size(); ++i) {
                // The rows of the pane's colour down the canvas's left edge.
                int first = -1;
                int last = -1;
                for (int y = 0; y < picture.height(); ++y) {
                    if (picture.pixel(x, y) == colours[i]) {
                        if (first < 0)
                            first = y;
                        last = y;
                    }
                }
                QVERIFY2(first >= 0, qPrintable(QStringLiteral("pane %1 not drawn").arg(i)));
                const QString where = QStringLiteral("pane %1 drawn from %2 to %3, laid out %4 at %5")
                                          .arg(i).arg(first).arg(last).arg(expected.at(i)).arg(top);
                QVERIFY2(first >= top && first <= top + 3, qPrintable(where));
                // The bottom pane's canvas ends above the time axis.
                if (i < panes.size() - 1)
                    QVERIFY2(last <= top + expected.at(i) - 1 && last >= top + expected.at(i) - 4, qPrintable(where));
                else
                    QVERIFY2(last < top + expected.at(i) && last > top + expected.at(i) / 2, qPrintable(where));
                top += expected.at(i) + splitter->handleWidth();
            }
            // And nothing below the bottom pane: the panes fill the picture.
            QCOMPARE(picture.height(), top - splitter->handleWidth());

            // A shorter chart shares from the heights left, and taller again gives them back.
            const int frame = mdi.window->height() - total(splitter->sizes());
            mdi.window->resize(800, mdi.window->height() - 150);
            mdi.settle();
            const QList<int> shorter = splitter->sizes();
            if (studies > 1)
                QCOMPARE(shorter, ChartSplitter::keptLeast(ChartSplitter::fittedSizes(expected, total(shorter)),
                                                           leastHeights(mdi.chart)));
            mdi.window->resize(800, frame + total(expected));
            mdi.settle();
            QCOMPARE(splitter->sizes(), expected);

            QString error;
            QVERIFY2(ChartFile::writeToWorkspace(mdi.chart, dir.path(), QStringLiteral("001"), &error), qPrintable(error));
            path = ChartFile::workspaceFileName(dir.path(), QStringLiteral("001"), mdi.chart->symbol(), mdi.chart->interval());
        }
        QSettings settings(path, QSettings::IniFormat);
        QCOMPARE(ChartSplitter::stateSizes(settings.value(QStringLiteral("splitterSizes")).toByteArray()), expected);

        // A restart: the studies left, read into a chart as tall, have the heights shown.
        readWithout(settings, studies, removed, expected);
    }

    // A chart saved in the same turn of the event loop as a study pane is removed (before the
    // pane is gone from the window) holds the heights of the panes left: one for each study it
    // keeps, the removed pane's room with the price pane; read back, each pane has its own.
    void chartSavedAsAPaneIsRemoved_data()
    {
        QTest::addColumn<int>("studies");
        QTest::addColumn<int>("removed");
        for (int studies = 1; studies <= 3; ++studies) {
            QTest::addRow("%d, the top one", studies) << studies << 0;
            if (studies > 2)
                QTest::addRow("%d, the middle one", studies) << studies << 1;
            if (studies > 1)
                QTest::addRow("%d, the bottom one", studies) << studies << studies - 1;
        }
    }

    void chartSavedAsAPaneIsRemoved()
    {
        QFETCH(int, studies);
        QFETCH(int, removed);
        QTemporaryDir dir;
        QString path;
        QList<int> expected;
        {
            MdiChart mdi;
            QList<int> set;
            showStudies(mdi, studies, &set);
            if (QTest::currentTestFailed())
                return;
            ChartSplitter *splitter = mdi.chart->splitter();
            splitter->setSizes(set);
            mdi.settle();
            QCOMPARE(splitter->sizes(), set);
            expected = set;
            expected[0] += set.at(1 + removed) + splitter->handleWidth();
            expected.removeAt(1 + removed);

            QPointer<IndicatorPlot> gone = mdi.chart->indicatorPanes().at(removed);
            mdi.chart->removeIndicator(gone.data());
            QString error;
            QVERIFY2(ChartFile::writeToWorkspace(mdi.chart, dir.path(), QStringLiteral("001"), &error), qPrintable(error));
            path = ChartFile::workspaceFileName(dir.path(), QStringLiteral("001"), mdi.chart->symbol(), mdi.chart->interval());
            QTRY_VERIFY(!gone);
            mdi.settle();
            QCOMPARE(splitter->sizes(), expected);
        }
        QSettings settings(path, QSettings::IniFormat);
        QCOMPARE(ChartSplitter::stateSizes(settings.value(QStringLiteral("splitterSizes")).toByteArray()), expected);

        readWithout(settings, studies, removed, expected);
    }

    // A chart made shorter a pixel at a time, across the heights where its bottom study pane
    // comes down to its least (and its axis from two labels to one): each resize lays the
    // panes out once, and what it lays out stays; no pane grows as the chart shrinks, nor
    // shrinks as it grows again.
    void panesAreLaidOutOnceAtEachHeight()
    {
        MdiChart mdi;
        mdi.area.resize(1400, 1100);
        mdi.window->setGeometry(0, 0, 800, 700);
        QVERIFY(QTest::qWaitForWindowExposed(&mdi.area));
        mdi.loadWaveBars();
        for (const char *name : {"RSI", "MACD", "Stoch", "RSI"})
            mdi.chart->addIndicator(makeStudy(QString::fromLatin1(name)));
        ChartSplitter *splitter = mdi.chart->splitter();
        QTRY_COMPARE(splitter->sizes().size(), 5);
        mdi.settle();
        const QList<int> least = leastHeights(mdi.chart);
        // The user's heights: the bottom pane 30 px over its least, the others more.
        const int space = total(splitter->sizes());
        QList<int> set{0, least.at(1) + 60, least.at(2) + 50, least.at(3) + 40, least.at(4) + 30};
        set[0] = space - total(set);
        splitter->setSizes(set);
        mdi.settle();
        QCOMPARE(splitter->sizes(), set);
        const int frame = mdi.window->height() - space;

        // Resizes of each pane.
        struct Counter : QObject {
            QHash<QObject *, int> resizes;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Resize)
                    ++resizes[watched];
                return false;
            }
        } counter;
        QList<QWidget *> panes;
        for (int i = 0; i < splitter->count(); ++i) {
            panes.append(splitter->widget(i));
            panes.last()->installEventFilter(&counter);
        }
        // From where the studies have their heights and the price pane gives, down to where
        // every study pane is at its least, and back.
        const int top = total(set) - (set.first() - 2 * total(set.mid(1))) + 40;
        const int bottom = total(least);
        QVERIFY2(top > bottom + 100, qPrintable(QStringLiteral("%1 %2").arg(top).arg(bottom)));
        QList<int> previous;
        int laidOut = 0;
        for (int step = 0; step <= 2 * (top - bottom); ++step) {
            const int height = step <= top - bottom ? top - step : bottom + (step - (top - bottom));
            const bool shrinking = step <= top - bottom;
            counter.resizes.clear();
            mdi.window->resize(800, frame + height);
            const QList<int> now = splitter->sizes();
            QCOMPARE(total(now), height);
            // What follows the resize (layout requests, axes laid out for the new heights)
            // moves nothing.
            for (int pass = 0; pass < 3; ++pass) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            QVERIFY2(splitter->sizes() == now,
                     qPrintable(QStringLiteral("at %1: %2, then %3").arg(height).arg(sizesText(now), sizesText(splitter->sizes()))));
            for (QWidget *pane : qAsConst(panes))
                QVERIFY2(counter.resizes.value(pane) <= 1,
                         qPrintable(QStringLiteral("at %1: %2 resizes of pane %3")
                                        .arg(height)
                                        .arg(counter.resizes.value(pane))
                                        .arg(panes.indexOf(pane))));
            if (!previous.isEmpty() && step != top - bottom + 1) {
                for (int i = 0; i < now.size(); ++i)
                    QVERIFY2(shrinking ? now.at(i) <= previous.at(i) : now.at(i) >= previous.at(i),
                             qPrintable(QStringLiteral("at %1: %2 after %3").arg(height).arg(sizesText(now), sizesText(previous))));
            }
            // Every pane at its least where the chart has room for all of them.
            if (height >= total(leastHeights(mdi.chart))) {
                const QList<int> leastNow = leastHeights(mdi.chart);
                for (int i = 0; i < now.size(); ++i)
                    QVERIFY2(now.at(i) >= leastNow.at(i),
                             qPrintable(QStringLiteral("at %1: %2 of %3").arg(height).arg(sizesText(now), sizesText(leastNow))));
                ++laidOut;
            }
            previous = now;
        }
        QVERIFY(laidOut > 100);
        // Back where it started: the user's heights.
        mdi.window->resize(800, frame + space);
        QCOMPARE(splitter->sizes(), set);
    }

    void keptLeast_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QList<int>>("least");
        QTest::addColumn<QList<int>>("kept");
        QTest::newRow("room for all") << QList<int>{64, 68, 68, 68} << QList<int>{50, 42, 42, 67}
                                      << QList<int>{64, 68, 68, 68};
        QTest::newRow("one study: from the price pane") << QList<int>{100, 30} << QList<int>{50, 67}
                                                        << QList<int>{63, 67};
        QTest::newRow("two: from the price pane") << QList<int>{90, 40, 40} << QList<int>{50, 42, 67}
                                                  << QList<int>{61, 42, 67};
        QTest::newRow("the price pane at its least: from the study with most to spare")
            << QList<int>{52, 60, 48, 50} << QList<int>{50, 42, 42, 67} << QList<int>{50, 46, 47, 67};
        QTest::newRow("the price pane raised too") << QList<int>{30, 100} << QList<int>{50, 67} << QList<int>{50, 80};
        QTest::newRow("too short for every least: each its part") << QList<int>{40, 30, 30} << QList<int>{50, 50, 100}
                                                                   << QList<int>{25, 25, 50};
        QTest::newRow("one pane") << QList<int>{30} << QList<int>{50} << QList<int>{30};
        QTest::newRow("not one least each") << QList<int>{100, 30} << QList<int>{50} << QList<int>{100, 30};
    }

    void keptLeast()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(QList<int>, least);
        QFETCH(QList<int>, kept);
        QCOMPARE(ChartSplitter::keptLeast(sizes, least), kept);
    }

    // A splitter state read and written with other heights keeps the rest of it.
    void stateWithOtherSizes()
    {
        QSplitter splitter(Qt::Vertical);
        for (int i = 0; i < 3; ++i)
            splitter.addWidget(new QWidget);
        splitter.setHandleWidth(1);
        const QByteArray state = splitter.saveState();
        const QByteArray changed = ChartSplitter::stateWithSizes(state, {300, 40, 60});
        QCOMPARE(ChartSplitter::stateSizes(changed), (QList<int>{300, 40, 60}));
        QSplitter other(Qt::Horizontal);
        for (int i = 0; i < 3; ++i)
            other.addWidget(new QWidget);
        QVERIFY(other.restoreState(changed));
        QCOMPARE(other.orientation(), Qt::Vertical);
        QCOMPARE(other.handleWidth(), 1);
        QVERIFY(ChartSplitter::stateWithSizes(QByteArray("nonsense"), {1}).isEmpty());
        QVERIFY(ChartSplitter::stateSizes(QByteArray()).isEmpty());
    }

    // A price pane once laid out a few pixels high shows its price labels again as soon as
    // it has room, also while prices tick.
    void priceLabelsComeBackWhenThePaneGrows()
    {
        MdiChart mdi;
        mdi.window->setGeometry(0, 0, 1000, 500);
        QVERIFY(QTest::qWaitForWindowExposed(&mdi.area));
        mdi.loadWaveBars();
        mdi.chart->addIndicator(new RelativeStrengthIndexPlot);
        QTAChartPlot *price = mdi.chart->pricePane();
        QTRY_VERIFY(drawnPriceLabels(price) >= 3);
        // So short that not even two labels fit: one tick step spans the prices, and no tick
        // falls among them.
        mdi.window->resize(1000, 60);
        QTRY_VERIFY(price->axisScaleDiv(QwtPlot::yRight).ticks(QwtScaleDiv::MajorTick).isEmpty());
        mdi.window->resize(1000, 700);
        mdi.ticks(20);
        QTRY_VERIFY2(drawnPriceLabels(price) >= 5, qPrintable(QString::number(drawnPriceLabels(price))));
    }

    // A chart file that kept a price pane squeezed to a strip comes back with the price pane
    // the larger part and its labels, read into a shown chart or into one shown later.
    void squeezedChartFileComesBackSane_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << true;
        QTest::newRow("shown later") << false;
    }

    void squeezedChartFileComesBackSane()
    {
        QFETCH(bool, shown);
        QByteArray squeezed;
        {
            MdiChart old;
            old.window->setGeometry(0, 0, 1000, 420);
            QVERIFY(QTest::qWaitForWindowExposed(&old.area));
            old.chart->addIndicator(new RelativeStrengthIndexPlot);
            old.chart->addIndicator(new MacdPlot);
            const int space = total(old.chart->splitter()->sizes());
            old.chart->splitter()->setSizes({1, space / 2, space - space / 2 - 1});
            squeezed = old.chart->splitter()->saveState();
        }
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("c.chart")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("splitterSizes"), squeezed);

        ChartFixture f;
        QMdiArea area;
        area.resize(1400, 900);
        QTAChartChart *chart = f.makeChart().release();
        QMdiSubWindow *window = area.addSubWindow(chart);
        window->setGeometry(0, 0, 1000, 420);
        if (shown) {
            area.show();
            QVERIFY(QTest::qWaitForWindowExposed(&area));
        }
        f.answer(MdiChart::waveBars());
        chart->addIndicator(new RelativeStrengthIndexPlot);
        chart->addIndicator(new MacdPlot);
        chart->readSettings(settings);
        if (!shown) {
            area.show();
            QVERIFY(QTest::qWaitForWindowExposed(&area));
        }
        QTest::qWait(20);
        const QList<int> sizes = chart->splitter()->sizes();
        QCOMPARE(sizes.size(), 3);
        QVERIFY2(2 * sizes.first() > total(sizes), qPrintable(sizesText(sizes)));
        QTRY_VERIFY2(drawnPriceLabels(chart->pricePane()) >= 3,
                     qPrintable(QString::number(drawnPriceLabels(chart->pricePane()))));
        // Taller, the study panes have the heights they were saved with.
        window->resize(1000, 900);
        QTest::qWait(20);
        const QList<int> tall = chart->splitter()->sizes();
        QVERIFY(tall.first() > sizes.first());
        QVERIFY(2 * tall.first() > total(tall));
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
        // Taller than ever: the study panes keep their own heights (which two of them reach
        // only once the price pane has as much as they).
        mdi.window->resize(640, 1000);
        const QList<int> taller = splitter->sizes();
        for (int i = 1; i < taller.size(); ++i)
            QVERIFY(taller.at(i) >= tall.at(i));
        mdi.window->resize(640, 1100);
        const QList<int> tallest = splitter->sizes();
        QCOMPARE(tallest.mid(1), taller.mid(1));
        QCOMPARE(tallest.first(), taller.first() + 100);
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

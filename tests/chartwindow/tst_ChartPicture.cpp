#include "common/TestMain.h"
#include "common/TextRecorder.h"

#include "ChartFixture.h"
#include "chart/CandlePlot.h"
#include "chart/MacdPlot.h"
#include "chart/PlotDisplayName.h"
#include "chart/RelativeStrengthIndexPlot.h"

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <qwt_scale_div.h>
#include <qwt_scale_widget.h>

#include <algorithm>
#include <cmath>

namespace {

using Texts = QList<TextRecorder::Text>;

// The labels of each pane's value axis, top to bottom. A pane draws its caption first (the
// captions are given in pane order), then its axes: of the numbers drawn after the caption, the
// axis labels are those that share one left edge, the price pane's axis the column with the most
// of them. The panes' value axes line up, so a study pane's labels share the price axis's left
// edge; its last-value tags sit further right in their boxes, and may be more than its labels.
QList<Texts> valueAxes(const Texts &texts, const QStringList &captions)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9.,]+$"));
    QList<Texts> panes;
    for (const TextRecorder::Text &t : texts) {
        if (panes.size() < captions.size() && t.text == captions.at(panes.size()))
            panes.append(Texts());
        else if (!panes.isEmpty() && number.match(t.text).hasMatch())
            panes.last().append(t);
    }
    QList<Texts> axes;
    int axisLeft = 0;
    for (const Texts &pane : qAsConst(panes)) {
        QMap<int, Texts> byLeft;
        for (const TextRecorder::Text &t : pane)
            byLeft[qRound(t.rect.left())].append(t);
        Texts axis;
        if (axes.isEmpty()) {
            for (auto column = byLeft.cbegin(); column != byLeft.cend(); ++column) {
                if (column.value().size() > axis.size()) {
                    axis = column.value();
                    axisLeft = column.key();
                }
            }
        } else {
            for (auto column = byLeft.cbegin(); column != byLeft.cend(); ++column)
                if (std::abs(column.key() - axisLeft) <= 1)
                    axis += column.value();
        }
        std::sort(axis.begin(), axis.end(), [](const auto &a, const auto &b) { return a.rect.top() < b.rect.top(); });
        axes.append(axis);
    }
    return axes;
}

int ceilOf(double v)
{
    return int(std::ceil(v));
}

int floorOf(double v)
{
    return int(std::floor(v));
}

// A chart in a sub-window of an MDI area, as a workspace holds it, with a day of bars.
struct MdiChart
{
    ChartFixture f;
    QMdiArea area;
    QTAChartChart *chart = nullptr;
    QMdiSubWindow *window = nullptr;

    MdiChart(const QString &interval, qint64 step, QSize size)
    {
        area.resize(size + QSize(40, 40));
        chart = f.makeChart(QStringLiteral("EUR/USD"), interval).release();
        window = area.addSubWindow(chart);
        window->setGeometry(QRect(QPoint(0, 0), size));
        area.show();
        window->show();
        if (!QTest::qWaitForWindowExposed(&area))
            qWarning("the chart's area was not exposed");
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 400, step));
    }

    QList<QTAChartPlot *> panes() const
    {
        QList<QTAChartPlot *> all{chart->candlePlot()};
        for (IndicatorPlot *p : chart->indicatorPanes())
            all.append(p);
        return all;
    }

    // What the chart does once the user has looked at it for a moment.
    void settle()
    {
        chart->updateXAxisMaxMajor();
        QTest::qWait(30);
    }
};

} // namespace

// Pictures of a chart (print, print preview, image export) drawn at another size than the
// chart has on screen.
class tst_ChartPicture : public QObject
{
    Q_OBJECT

private slots:
    // A chart laid out for a wide screen and drawn into a third of a portrait page (or a short
    // strip) gets the axes of the picture's size: its time labels and value labels keep clear
    // of each other, and the screen keeps its own scales.
    void labelsKeepClearAtThePictureSize_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<int>("studies");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("picture");
        QTest::newRow("m5, a third of a portrait page") << "m5" << qint64(300000) << 1 << QSize(1400, 700)
                                                        << QSize(300, 700);
        QTest::newRow("H1, two studies, portrait page") << "H1" << qint64(3600000) << 2 << QSize(1500, 650)
                                                        << QSize(720, 960);
        QTest::newRow("D1, half a page") << "D1" << qint64(86400000) << 0 << QSize(1200, 600) << QSize(450, 600);
        QTest::newRow("m5, a short strip") << "m5" << qint64(300000) << 1 << QSize(900, 800) << QSize(900, 240);
    }

    void labelsKeepClearAtThePictureSize()
    {
        QFETCH(QString, interval);
        QFETCH(qint64, step);
        QFETCH(int, studies);
        QFETCH(QSize, screen);
        QFETCH(QSize, picture);
        MdiChart mdi(interval, step, screen);
        QCOMPARE(mdi.chart->candles()->size(), 400);
        if (studies > 0)
            mdi.chart->addIndicator(new RelativeStrengthIndexPlot);
        if (studies > 1)
            mdi.chart->addIndicator(new MacdPlot);
        mdi.settle();

        struct Scales
        {
            QwtScaleDiv time, value;
            int timeMajor, valueMajor;
            bool operator==(const Scales &o) const
            {
                return time == o.time && value == o.value && timeMajor == o.timeMajor && valueMajor == o.valueMajor;
            }
        };
        const auto scales = [&] {
            QList<Scales> out;
            for (QTAChartPlot *p : mdi.panes())
                out.append({p->axisScaleDiv(QwtPlot::xBottom), p->axisScaleDiv(QwtPlot::yRight),
                            p->axisMaxMajor(QwtPlot::xBottom), p->axisMaxMajor(QwtPlot::yRight)});
            return out;
        };
        const QList<Scales> before = scales();
        QSignalSpy timeScale(mdi.chart->candlePlot()->axisWidget(QwtPlot::xBottom), &QwtScaleWidget::scaleDivChanged);

        TextRecorder recorder(picture);
        {
            QPainter painter(&recorder);
            mdi.chart->renderPlots(&painter, picture, QPoint(0, 0));
        }
        QImage image(picture, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            mdi.chart->renderPlots(&painter, picture, QPoint(0, 0));
        }
        const QString dir = qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            image.save(QStringLiteral("%1/chart-picture-%2.png").arg(dir, QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));

        const Texts time = recorder.timeLabels();
        QVERIFY2(time.size() >= 2, qPrintable(TextRecorder::describe(recorder.texts)));
        QVERIFY2(TextRecorder::firstHorizontalOverlap(time) < 0, qPrintable(TextRecorder::describe(time)));
        // On the picture itself: between two labels a strip of the axis's background.
        for (int i = 1; i < time.size(); ++i) {
            const QRectF &a = time.at(i - 1).rect;
            const QRectF &b = time.at(i).rect;
            const int top = ceilOf(std::max(a.top(), b.top()));
            const int bottom = std::min(floorOf(std::min(a.bottom(), b.bottom())), image.height()) - 1;
            const QRgb background = image.pixel(ceilOf(a.right()) + 1, top);
            int inkA = 0;
            for (int y = top; y <= bottom; ++y) {
                for (int x = ceilOf(a.right()) + 1; x < floorOf(b.left()); ++x)
                    QVERIFY2(image.pixel(x, y) == background,
                             qPrintable(QStringLiteral("ink at %1, %2 between %3 and %4").arg(x).arg(y).arg(time.at(i - 1).text, time.at(i).text)));
                for (int x = ceilOf(a.left()); x < floorOf(a.right()); ++x)
                    inkA += image.pixel(x, y) != background ? 1 : 0;
            }
            QVERIFY2(inkA > 20, qPrintable(time.at(i - 1).text));
        }

        QStringList captions;
        for (QTAChartPlot *p : mdi.panes())
            captions << p->displayName()->text().text();
        const QList<Texts> axes = valueAxes(recorder.texts, captions);
        QCOMPARE(axes.size(), mdi.panes().size());
        QVERIFY2(axes.first().size() >= 3, qPrintable(TextRecorder::describe(axes.first())));
        for (const Texts &axis : axes)
            for (int i = 1; i < axis.size(); ++i)
                QVERIFY2(axis.at(i - 1).rect.bottom() < axis.at(i).rect.top(), qPrintable(TextRecorder::describe(axis)));

        // The screen's scales are as they were, and the other panes heard of no new time scale.
        QVERIFY(scales() == before);
        QCOMPARE(timeScale.count(), 0);
    }

    // A chart drawn on a page narrower than the screen (a print, an image export) leaves the
    // screen's time axis as it was: the same labels where they were, drawn the same.
    void screenKeepsItsTimeLabelsAfterANarrowerPicture_data()
    {
        QTest::addColumn<int>("studies");
        QTest::newRow("price pane") << 0;
        QTest::newRow("with RSI") << 1;
    }

    void screenKeepsItsTimeLabelsAfterANarrowerPicture()
    {
        QFETCH(int, studies);
        MdiChart mdi(QStringLiteral("m5"), 300000, QSize(1200, 600));
        if (studies > 0)
            mdi.chart->addIndicator(new RelativeStrengthIndexPlot);
        mdi.settle();
        // The pane that shows the time axis: the bottom one.
        QTAChartPlot *bottom = mdi.panes().last();
        QwtScaleWidget *axis = bottom->axisWidget(QwtPlot::xBottom);
        QVERIFY(bottom->axisEnabled(QwtPlot::xBottom));
        const auto screenLabels = [axis] {
            TextRecorder recorder(axis->size());
            {
                QPainter painter(&recorder);
                axis->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            }
            return recorder.timeLabels();
        };
        const Texts before = screenLabels();
        QVERIFY2(before.size() >= 3, qPrintable(TextRecorder::describe(before)));
        const QImage beforeImage = axis->grab().toImage();

        // A third of the screen's width: the page's edge lies left of most screen labels.
        const QSize page(400, 600);
        TextRecorder recorder(page);
        {
            QPainter painter(&recorder);
            mdi.chart->renderPlots(&painter, page, QPoint(0, 0));
        }
        const Texts printed = recorder.timeLabels();
        QVERIFY2(!printed.isEmpty(), qPrintable(TextRecorder::describe(recorder.texts)));
        for (const TextRecorder::Text &label : printed)
            QVERIFY2(label.rect.right() <= page.width(), qPrintable(TextRecorder::describe(printed)));

        const Texts after = screenLabels();
        QCOMPARE(TextRecorder::describe(after), TextRecorder::describe(before));
        QVERIFY(axis->grab().toImage() == beforeImage);
    }
};

VANTOREL_TEST_CLASS(tst_ChartPicture)
#include "tst_ChartPicture.moc"

/*
 * Checks the tools that measure and point on a price pane: the measure picker's text and its start
 * and end, the crosshair, and the line drawn from the price axis. Each test gets its own chart of
 * 100 identical one-minute bars with the view fixed to bars 0 to 100 and prices 1.0 to 1.2. The
 * text rows call measureText() with exact chart values, while the other tests send mouse events or
 * call the picker directly and then look at state, signals or pixels.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "DrawingFixture.h"
#include "chart/CandlePlot.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chart/interaction/CrossHairPlotPicker.h"
#include "chart/interaction/MeasurePlotPicker.h"
#include "chart/interaction/PlotDraftingScale.h"

#include <QSignalSpy>
#include <QTest>
#include <qwt_scale_widget.h>

using namespace drawingtest;

class tst_Measure : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartHost> host;
    // This and tools are reached through host and are fetched again for each test, as init()
    // builds a new chart.
    CandlePlot *pane = nullptr;
    ChartPaneToolSet *tools = nullptr;

private slots:
    void init()
    {
        host.reset(new ChartHost);
        // One-minute bars.
        host->setBars(ChartHost::fromPrices(QVector<double>(100, 1.1), QVector<double>(100, 1.101),
                                            QVector<double>(100, 1.099), QVector<double>(100, 1.1)));
        pane = host->pricePane();
        fixView(pane, 0, 100, 1.0, 1.2);
        tools = ChartPaneToolSet::of(pane);
        pane->setPointSize(0.0001);
    }
    void cleanup()
    {
        // Has to come before the reset, since the pane goes away with its host.
        pane->canvas()->setLocale(QLocale::c());
        host.reset();
    }

    void texts_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<double>("pointSize");
        QTest::addColumn<QString>("text");
        const QLocale en(QLocale::English, QLocale::UnitedStates), de(QLocale::German, QLocale::Germany);
        // The text holds minutes, points, percent and slope: 30 bars of one minute, 0.005 / 0.0001
        // = 50 points, 0.005 / 1.1 = 0.45%, and 50 / 30 = 1.6667 points per minute.
        QTest::newRow("up") << en << QPointF(0, 1.1) << QPointF(30, 1.105) << 0.0001
                            << "(30.0, 50.0) 0.45%, <big><i>m</i></big> = 1.6667";
        // Where the comma is the decimal sign, the parts are separated by semicolons instead.
        QTest::newRow("comma locale") << de << QPointF(0, 1.1) << QPointF(30, 1.105) << 0.0001
                                      << "(30,0; 50,0) 0,45%; <big><i>m</i></big> = 1,6667";
        // Minutes and points are shown without a sign; the direction shows in the percent and the
        // slope.
        QTest::newRow("down") << en << QPointF(0, 1.1) << QPointF(30, 1.095) << 0.0001
                              << "(30.0, 50.0) -0.45%, <big><i>m</i></big> = -1.6667";
        // The percent refers to the starting price, -0.005 / 1.105 = -0.45%. The slope stays
        // positive because both differences are negative: -50 / -30.
        QTest::newRow("backwards in time") << en << QPointF(30, 1.105) << QPointF(0, 1.1) << 0.0001
                                           << "(30.0, 50.0) -0.45%, <big><i>m</i></big> = 1.6667";
        // 0.3 of a bar is 0.3 minutes, and below a minute the slope is left out.
        QTest::newRow("within a minute: no slope") << en << QPointF(10, 1.1) << QPointF(10.3, 1.105) << 0.0001
                                                   << "(0.3, 50.0) 0.45%";
        QTest::newRow("no point size: no points, no slope") << en << QPointF(0, 1.1) << QPointF(30, 1.105) << 0.0
                                                           << "(30.0) 0.45%";
        // The percent would divide by the starting price, so it is dropped while the other parts
        // stay: 0.005 / 0.0001 = 50 points.
        QTest::newRow("from price 0: no percent") << en << QPointF(0, 0.0) << QPointF(30, 0.005) << 0.0001
                                                  << "(30.0, 50.0) <big><i>m</i></big> = 1.6667";
    }
    void texts()
    {
        QFETCH(QLocale, locale);
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(double, pointSize);
        QFETCH(QString, text);
        pane->canvas()->setLocale(locale);
        pane->setPointSize(pointSize);
        QCOMPARE(tools->measurePicker()->measureText(from, to), text);
    }

    void liveTracker()
    {
        pane->canvas()->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        // The base class pointer is needed for the calls below: QwtPicker declares trackerText()
        // public.
        QwtPicker *measure = tools->measurePicker();
        QVERIFY(measure->trackerText(canvasPoint(pane, 30, 1.105)).isEmpty());
        play(pane, "M 0,1.1 h 30,1.105");
        QVERIFY(measure->isActive());
        const QString text = measure->trackerText(canvasPoint(pane, 30, 1.105)).text();
        // The end points pass through whole pixels, so the points and the slope can differ
        // slightly from the exact values; only the minutes and the presence of a slope are
        // compared.
        QVERIFY2(text.startsWith("(30.0, ") && text.contains("<big><i>m</i></big> = "), qPrintable(text));
        play(pane, "N 30,1.105");
        QVERIFY(!measure->isActive());
    }

    void leftButtonWithTheMeasureTool()
    {
        host->setTool(Vantorel::MeasureTool, 101);
        play(pane, "p 0,1.1 m 30,1.105");
        QVERIFY(tools->measurePicker()->isActive());
        play(pane, "r 30,1.105");
        QVERIFY(!tools->measurePicker()->isActive());
        // The drawing picker stays off while the measure tool is chosen.
        QVERIFY(!tools->picker()->isEnabled());
    }

    void crosshair()
    {
        CrossHairPlotPicker *cross = tools->crossHairPicker();
        QSignalSpy active(cross, &QwtPicker::activated);
        // Ending a cross that was never started must not emit activated.
        cross->doEnd();
        QCOMPARE(active.count(), 0);
        moveTo(pane->canvas(), canvasPoint(pane, 50, 1.1));
        QVERIFY(cross->isActive());
        QCOMPARE(active.count(), 1);
        // The cross shows no text of its own at the pointer, even while active.
        QVERIFY(static_cast<QwtPicker *>(cross)->trackerText(canvasPoint(pane, 50, 1.1)).isEmpty());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(pane->canvas(), &leave);
        QVERIFY(!cross->isActive());
        // Driven from another pane.
        QSignalSpy moved(cross, qOverload<const QPoint &>(&QwtPicker::moved));
        // Starts the cross without any mouse event. This emits no moved signal, so the count below
        // comes from doMove() alone.
        cross->doAppend(QPoint(40, 40));
        QVERIFY(cross->isActive());
        cross->doMove(QPoint(60, 40));
        QCOMPARE(moved.count(), 1);
        cross->doEnd(false);
        QVERIFY(!cross->isActive());
    }

    void draftingScale()
    {
        PlotDraftingScale *scale = tools->draftingScale();
        QWidget *axis = pane->axisWidget(QwtPlot::yRight);
        QSignalSpy cursor(scale, &PlotDraftingScale::cursorLocationChanged);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(axis, &enter);
        // Qt delivers moves without a pressed button only to widgets with mouse tracking, so
        // entering the axis has to switch it on.
        QVERIFY(axis->hasMouseTracking());
        moveTo(axis, QPoint(10, 100));
        moveTo(axis, QPoint(10, 120));
        QCOMPARE(cursor.count(), 2);
        // The price axis knows no time, so the first argument is 0 and the second is the price at
        // the pointer's row.
        QCOMPARE(cursor.at(1).at(0).toDouble(), 0.0);
        QCOMPARE(cursor.at(1).at(1).toDouble(), pane->invTransform(QwtPlot::yRight, 120));
        // Shown, the line crosses the canvas at the value.
        const QColor line(0, 200, 0);
        scale->setLinePen(QPen(line));
        scale->setVisible(true);
        moveTo(axis, QPoint(10, 140));
        // The move to row 140 comes after the scale is made visible, so the line is looked for at
        // that row, near both edges of the canvas.
        const QImage img = pane->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int y = canvasPoint(pane, 50, pane->invTransform(QwtPlot::yRight, 140)).y();
        QVERIFY(hasColorNear(img, QPoint(20, y), line, 1));
        QVERIFY(hasColorNear(img, QPoint(img.width() - 20, y), line, 1));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(axis, &leave);
        QVERIFY(!scale->isLineShown());
    }
};

VANTOREL_TEST_CLASS(tst_Measure)
#include "tst_Measure.moc"

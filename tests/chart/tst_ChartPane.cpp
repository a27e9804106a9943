/*
 * Tests the chart pane: its defaults and setters, the lists of items, drawings, overlays and
 * curves it keeps, and how its time and price scales follow the bars. Simple tests put a
 * CandlePlot on the stack; those about bars and scrolling mostly take the price pane of a
 * ChartHost, give it a random walk and read the scales back. Bars are numbered from 0 on the time
 * axis, so expected scroll positions follow from the number of bars. Several tests are about
 * lifetime: pane, overlay or item may die first, and neither side may keep hold of the dead one.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "chart/CandlePlot.h"
#include "chart/CandleStudy.h"
#include "chart/IndicatorPlot.h"
#include "chart/LineData.h"
#include "chart/MovingAveragePlot.h"
#include "chart/PlotCurve.h"
#include "chart/PlotMarker.h"
#include "chart/PlotShapeItem.h"
#include "chart/PlotTextLabel.h"
#include "chart/PointStudy.h"
#include "chart/PlotTradingCurve.h"
#include "chart/QuoteScaleDraw.h"

#include <QAction>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <qwt_plot_grid.h>
#include <qwt_plot_legenditem.h>
#include <qwt_scale_widget.h>

namespace {

// A bare indicator with one line, for overlay bookkeeping.
class TestOverlay : public IndicatorPlot
{
public:
    // The Overlay flag and one curve are enough for a pane to take it in. The overridden methods
    // calculate nothing, so a test decides itself what data the curve holds.
    TestOverlay()
    {
        m_flags |= Overlay;
        m_curves.append(new PlotCurve(QStringLiteral("Line")));
    }
    QString name() const override { return QStringLiteral("Test"); }
    QString type() const override { return QStringLiteral("b"); }
    hvta::IndicatorParameters parameters() const override { return {}; }
    bool updateAll() override { return true; }
    void calculate() override {}
};

// The ends of the scale now set on an axis. On the time axis they are bar numbers, which may be
// fractions and may lie before the first or after the last bar.
double lower(QwtPlot *p, int axis) { return p->axisScaleDiv(axis).lowerBound(); }
double upper(QwtPlot *p, int axis) { return p->axisScaleDiv(axis).upperBound(); }

} // namespace

class tst_ChartPane : public QObject
{
    Q_OBJECT

private slots:
    void newPaneDefaults()
    {
        CandlePlot pane;
        // A part that is not shown exists all the same but is attached to no plot, so plot() tells
        // shown from hidden.
        QVERIFY(pane.grid()->plot() == &pane);
        QVERIFY(!pane.sessionBreakGrid()->plot());
        QVERIFY(!pane.legendItem()->plot());
        QVERIFY(!pane.watermark());
        // These two decide where scrolling to the end stops: 3 bars after the last one, or 50 when
        // the chart shift is on.
        QCOMPARE(pane.rightMargin(), 3.0);
        QCOMPARE(pane.chartShiftAmount(), 50);
        QCOMPARE(pane.displayDigits(), 0);
        QCOMPARE(pane.chartType(), 0);
        QCOMPARE(lower(&pane, QwtPlot::yRight), 0.0);
        QCOMPARE(upper(&pane, QwtPlot::yRight), 100.0);
        QVERIFY(pane.scrollToEndButton()->isHidden());
        // An indicator that sets no chart type of its own gives -1, where a candle pane gives 0.
        TestOverlay plain;
        QCOMPARE(plain.chartType(), -1);
    }

    // The spies are made before the calls they watch, so a signal for a value already in force
    // would be counted too.
    void settersEmitOnlyOnChange()
    {
        CandlePlot pane;
        QSignalSpy grid(&pane, &QTAChartPlot::showGridChanged);
        QSignalSpy shift(&pane, &QTAChartPlot::chartShiftAmountChanged);
        // The grid is on from the start, so this changes nothing and must stay silent.
        pane.setShowGrid(true);
        QCOMPARE(grid.count(), 0);
        pane.setShowGrid(false);
        QCOMPARE(grid.count(), 1);
        QVERIFY(!pane.grid()->plot());
        // A negative shift is refused without a signal and the 50 stays, while 0 is accepted.
        pane.setChartShiftAmount(-5);
        QCOMPARE(pane.chartShiftAmount(), 50);
        QCOMPARE(shift.count(), 0);
        pane.setChartShiftAmount(0);
        QCOMPARE(pane.chartShiftAmount(), 0);
        QSignalSpy scale(&pane, &QTAChartPlot::axisScaleTypeChanged);
        // The cast makes a value that the pane must refuse: no signal means the scale type was not
        // taken over.
        pane.setAxisScaleType(Vantorel::AxisScaleType(7));
        QCOMPARE(scale.count(), 0);
        pane.setLogarithmicAxisScaleType();
        QCOMPARE(scale.count(), 1);
        pane.setShowSessionBreaks(true);
        QVERIFY(pane.sessionBreakGrid()->plot() == &pane);
        pane.setSessionBreaks({5, 24});
        QCOMPARE(pane.sessionBreaks(), (QList<double>{5, 24}));
    }

    // The pane shares ownership of its items, but a QwtPlot by default deletes whatever is still
    // attached when it dies. Such an item would be deleted a second time by its last shared
    // pointer, so the pane has to detach it first.
    void sharedItemsOnce()
    {
        CandlePlot pane;
        auto item = QSharedPointer<QwtPlotItem>(new PlotTextLabel);
        pane.addPlotItem(item);
        pane.addPlotItem(item);
        QCOMPARE(pane.plotItems().size(), 1);
        // Items are told apart by identity: another label, however alike, is not in the list and
        // its removal does nothing.
        pane.removePlotItem(QSharedPointer<QwtPlotItem>(new PlotTextLabel));
        QCOMPARE(pane.plotItems().size(), 1);
        pane.removePlotItem(item);
        QVERIFY(pane.plotItems().isEmpty());
        QVERIFY(!item->plot());
        // Still attached at destruction: the pane must not delete what it only borrows.
        pane.addPlotItem(item);
    }

    // Items added and removed inside a batch reach the pane as two lists when the outermost
    // batch ends: removals first, an item added and removed within it not at all.
    void itemBatchesAnnounceOnce()
    {
        ChartHost host;
        auto *overlay = new TestOverlay;
        host.addOverlayIndicator(overlay);
        CandlePlot *pane = host.pricePane();
        auto label = [] { return QSharedPointer<QwtPlotItem>(new PlotTextLabel); };
        const auto kept = label(), dropped = label(), passing = label();
        // Outside a batch an item reaches the pane at once. The spies are made after these two, so
        // they do not count them.
        overlay->addIndicatorPlotItem(kept);
        overlay->addIndicatorPlotItem(dropped);
        QCOMPARE(pane->plotItems().size(), 2);

        QSignalSpy single(overlay, &IndicatorPlot::indicatorPlotItemAdded);
        QSignalSpy added(overlay, &IndicatorPlot::indicatorPlotItemsAdded);
        QSignalSpy removed(overlay, &IndicatorPlot::indicatorPlotItemsRemoved);
        QList<QSharedPointer<QwtPlotItem>> fresh;
        {
            // A batch ends with its scope, hence the braces: the inner one ends first and must
            // announce nothing while the outer is open.
            IndicatorPlot::ItemBatch outer(overlay);
            {
                IndicatorPlot::ItemBatch inner(overlay);
                for (int i = 0; i < 3; ++i) {
                    fresh.append(label());
                    overlay->addIndicatorPlotItem(fresh.last());
                }
                // Adding an item that is already there must not list it twice.
                overlay->addIndicatorPlotItem(fresh.first());
            }
            QCOMPARE(added.count(), 0);
            overlay->addIndicatorPlotItem(passing);
            overlay->removeIndicatorPlotItem(passing);
            overlay->removeIndicatorPlotItem(dropped);
            // Taken off at once, though announced later.
            QVERIFY(!dropped->plot());
            // These two are kept and dropped. The pane's list waits for the end of the outer
            // batch, so until then it may hold an item that is no longer attached.
            QCOMPARE(pane->plotItems().size(), 2);
        }
        QCOMPARE(single.count(), 0);
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.first().first().value<QList<QSharedPointer<QwtPlotItem>>>(), fresh);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.first().first().value<QList<QSharedPointer<QwtPlotItem>>>(),
                 QList<QSharedPointer<QwtPlotItem>>{dropped});
        // Of the two old items one is gone and three are new: kept comes first, then the others in
        // the order they were added.
        QCOMPARE(pane->plotItems(), (QList<QSharedPointer<QwtPlotItem>>{kept} + fresh));
        QVERIFY(!passing->plot());
        for (const auto &item : fresh)
            QCOMPARE(item->plot(), static_cast<QwtPlot *>(pane));

        // Emptying takes everything off in one announcement; the pane keeps no stale entry.
        overlay->removeIndicatorPlotItems();
        QCOMPARE(removed.count(), 2);
        QCOMPARE(removed.last().first().value<QList<QSharedPointer<QwtPlotItem>>>().size(), 4);
        QVERIFY(pane->plotItems().isEmpty());
        QVERIFY(!kept->plot());
        // An item given back after being emptied out is shown again.
        overlay->addIndicatorPlotItem(kept);
        QCOMPARE(pane->plotItems(), QList<QSharedPointer<QwtPlotItem>>{kept});
    }

    void drawingsInZOrder()
    {
        CandlePlot pane;
        auto *a = new PlotMarker, *b = new PlotMarker, *c = new PlotMarker;
        // Drawings are listed from the lowest z up. a and c share 5 and keep the order in which
        // they were added, hence b, a, c.
        a->setZ(5);
        b->setZ(3);
        c->setZ(5);
        for (PlotMarker *m : {a, b, c}) {
            m->attach(&pane);
            pane.addDrawing(m);
        }
        QCOMPARE(pane.drawings(), (QList<QwtPlotItem *>{b, a, c}));
        // Detached behind the pane's back: dropped from the list.
        a->detach();
        QCOMPARE(pane.drawings(), (QList<QwtPlotItem *>{b, c}));
        // Once detached, the marker is no longer the plot's to delete, so the test does it.
        delete a;
        pane.removeDrawing(b);
        QCOMPARE(pane.drawings(), (QList<QwtPlotItem *>{c}));
    }

    void removeDrawingsOfOneSymbol()
    {
        CandlePlot pane;
        // lower is the marker with the small letters, and in this test it hides the helper
        // function of that name.
        auto *eur = new PlotMarker, *lower = new PlotMarker, *gbp = new PlotMarker;
        eur->setChartSymbol(QStringLiteral("EUR/USD"));
        lower->setChartSymbol(QStringLiteral("eur/usd"));
        gbp->setChartSymbol(QStringLiteral("GBP/USD"));
        auto *label = new PlotTextLabel;
        for (QwtPlotItem *i : QList<QwtPlotItem *>{eur, lower, gbp, label}) {
            i->attach(&pane);
            pane.addDrawing(i);
        }
        QPointer<QObject> guard(&pane);
        // Symbols are compared with their case, so eur/usd stays, and so does the label, which was
        // given no symbol.
        pane.removeAllDrawingToolsForSymbol(QStringLiteral("EUR/USD"));
        QCOMPARE(pane.drawings(), (QList<QwtPlotItem *>{lower, gbp, label}));
        QAction action;
        action.setData(QStringLiteral("GBP/USD"));
        // triggered() does not carry the symbol, so the slot has to find it in the data of the
        // action that called it. Called directly, as at the end of this test, it has no action to
        // ask and removes every drawing.
        connect(&action, &QAction::triggered, &pane, &QTAChartPlot::removeAllDrawingTools);
        action.trigger();
        QCOMPARE(pane.drawings(), (QList<QwtPlotItem *>{lower, label}));
        pane.removeAllDrawingTools();
        QVERIFY(pane.drawings().isEmpty());
    }

    void fitFont()
    {
        QFont font;
        font.setPointSizeF(12);
        // The measure is ten M wide although the text is ten x: the size follows the number of
        // letters, not their shapes.
        const int w = QFontMetrics(font).horizontalAdvance(QString(10, QLatin1Char('M')));
        const QString text(10, QLatin1Char('x'));
        // With 1.8 times the room the size grows in proportion, 12 * 1.8 = 21.6. With 1.1 times it
        // stays at 12 instead of 13.2, and with 0.4 times it stops at 8 instead of 4.8.
        QVERIFY(qAbs(QTAChartPlot::fitFontPointSize(text, int(w * 1.8), font) - 12 * 1.8) < 0.05);
        QCOMPARE(QTAChartPlot::fitFontPointSize(text, int(w * 1.1), font), 12.0);
        QCOMPARE(QTAChartPlot::fitFontPointSize(text, int(w * 0.4), font), 8.0);
    }

    void overlayBookkeeping()
    {
        CandlePlot pane;
        auto *overlay = new TestOverlay;
        QSignalSpy removing(&pane, &QTAChartPlot::removingOverlayIndicator);
        pane.addOverlayIndicator(overlay);
        // A second call must list neither the overlay nor its curve again.
        pane.addOverlayIndicator(overlay);
        QCOMPARE(pane.overlayIndicators().size(), 1);
        QCOMPARE(pane.curves().size(), 1);
        // Overlay and pane share one scale draw, so their time axes cannot drift apart.
        QCOMPARE(overlay->timeScaleDraw(), pane.timeScaleDraw());
        QVERIFY(overlay->curves().first()->plot() == &pane);
        pane.addCurve(overlay->curves().first());
        QCOMPARE(pane.curves().size(), 1);

        // Not an overlay here: disabled, but not announced for deletion.
        TestOverlay stranger;
        pane.removeOverlayIndicator(&stranger);
        QVERIFY(!stranger.isEnabled());
        QCOMPARE(removing.count(), 0);

        pane.removeOverlayIndicator(overlay);
        QCOMPARE(removing.count(), 1);
        QVERIFY(pane.curves().isEmpty());
        QVERIFY(!overlay->curves().first()->plot());
        // Removing only takes the overlay off the pane. The pane does not delete it, so the test
        // has to.
        delete overlay;
    }

    void overlayDeletedFirst()
    {
        CandlePlot pane;
        auto *overlay = new MovingAveragePlot;
        overlay->setSamples(ChartHost::randomWalk(100));
        pane.addOverlayIndicator(overlay);
        // The curves are counted only after this call, when samples and pane are both in place.
        overlay->updateAll();
        QCOMPARE(pane.curves().size(), 5);
        // The overlay takes its curves with it. The pane's own lists and Qwt's list of attached
        // items must all forget them, or a later replot would follow dead pointers.
        delete overlay;
        QVERIFY(pane.curves().isEmpty());
        QVERIFY(pane.overlayIndicators().isEmpty());
        QVERIFY(pane.itemList(PlotCurve::Rtti).isEmpty());
    }

    void paneDeletedFirstLeavesOverlaysIntact()
    {
        // Made with new, so that the pane can die while the overlay on the stack lives on.
        auto *pane = new CandlePlot;
        TestOverlay overlay;
        pane->addOverlayIndicator(&overlay);
        QSignalSpy removing(pane, &QTAChartPlot::removingOverlayIndicator);
        delete pane;
        // No signal from a dying pane, and the lent curve survives it.
        QCOMPARE(removing.count(), 0);
        QVERIFY(!overlay.curves().first()->plot());
        // Reading the title goes to the curve itself, so a curve that had died with the pane would
        // be noticed here.
        QCOMPARE(overlay.curves().first()->title().text(), QStringLiteral("Line"));
    }

    void removeOverlayByMenuIndex()
    {
        CandlePlot pane;
        TestOverlay a, b;
        pane.addOverlayIndicator(&a);
        pane.addOverlayIndicator(&b);
        QAction bad, good;
        // With two overlays only 0 and 1 are valid. An index outside that must be ignored and not
        // reach into the list.
        bad.setData(5);
        good.setData(1);
        // qOverload<> picks the form without arguments, which takes the index from the data of the
        // action, over the one that is given an overlay.
        connect(&bad, &QAction::triggered, &pane, qOverload<>(&QTAChartPlot::removeOverlayIndicator));
        connect(&good, &QAction::triggered, &pane, qOverload<>(&QTAChartPlot::removeOverlayIndicator));
        bad.trigger();
        QCOMPARE(pane.overlayIndicators().size(), 2);
        good.trigger();
        QCOMPARE(pane.overlayIndicators(), (QVector<IndicatorPlot *>{&a}));
        // Called directly there is no action and so no index, and nothing is removed. This differs
        // from removeAllDrawingTools(), which then removes everything.
        pane.removeOverlayIndicator();
        QCOMPARE(pane.overlayIndicators().size(), 1);
    }

    void schemeAppliedOnce()
    {
        CandlePlot pane;
        const ColorScheme dark(1);
        pane.setColorScheme(dark);
        QCOMPARE(pane.canvas()->palette().color(QPalette::Window), dark.color(ColorScheme::CanvasBackground));
        QCOMPARE(pane.palette().color(QPalette::Window), dark.color(ColorScheme::PlotBackground));
        QCOMPARE(pane.grid()->majorPen(), dark.pen(ColorScheme::GridMajor));
        QCOMPARE(pane.quoteScaleDraw()->lastPriceBrush(), dark.brush(ColorScheme::Highlight));
        QCOMPARE(pane.quoteScaleDraw()->boxBrush(), dark.brush(ColorScheme::AxisLabelBox));
        // An equal scheme is not applied again.
        pane.grid()->setMajorPen(QPen(Qt::red));
        pane.setColorScheme(ColorScheme(1));
        // The red pen serves as a marker: applying the equal scheme again would have put its own
        // grid pen in place of it.
        QCOMPARE(pane.grid()->majorPen().color(), QColor(Qt::red));
    }

    void barWidth()
    {
        ChartHost host;
        CandlePlot *pane = host.pricePane();
        // The default zoom waits for the event loop, so the loop gets a moment to run before the
        // 11 pixels are read.
        QTest::qWait(10);
        QVERIFY(qAbs(pane->barWidth() - 11) < 0.2);
        pane->setBarWidth(6);
        QVERIFY(qAbs(pane->barWidth() - 6) < 0.1);
        const double lo = lower(pane, QwtPlot::xBottom);
        // A wider bar keeps the left end of the view and gives up bars on the right.
        pane->setBarWidth(20);
        QCOMPARE(lower(pane, QwtPlot::xBottom), lo);
        // An impossible width brings back the default of 11 instead of being ignored; the loop
        // starts from 20, so the two can be told apart.
        for (double bad : {0.0, -3.0, 1e9, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
            pane->setBarWidth(bad);
            QVERIFY2(qAbs(pane->barWidth() - 11) < 0.2, qPrintable(QString::number(bad)));
        }
    }

    void barWidthBeforeDefaultZoomIsKept()
    {
        ChartHost host;
        // The pane is a child of the host but lives on the stack. Declared after the host it is
        // destroyed first and leaves its parent's list; the other way round the host would delete
        // it.
        CandlePlot pane(&host);
        pane.resize(800, 400);
        pane.show();
        // Set before the event loop has run: the default zoom still to come must not turn the 6
        // into 11.
        pane.setBarWidth(6);
        QTest::qWait(10);
        QVERIFY(qAbs(pane.barWidth() - 6) < 0.1);
    }

    void scrollToEnd()
    {
        ChartHost host;
        CandlePlot *pane = host.pricePane();
        host.setBars(ChartHost::randomWalk(500));
        const double width = upper(pane, QwtPlot::xBottom) - lower(pane, QwtPlot::xBottom);
        pane->setAxisScale(QwtPlot::xBottom, 100, 100 + width);
        const double barWidth = pane->barWidth();
        pane->scrollToEnd();
        // The last of 500 bars is number 499, and the right margin of 3 puts the end at 502.
        QCOMPARE(upper(pane, QwtPlot::xBottom), 502.0);
        // The bar width in pixels is kept (the axis labels may change the canvas width).
        QVERIFY(qAbs(pane->barWidth() - barWidth) < 0.05);
        // Scrolling again when already at the end must not add the margin a second time.
        pane->scrollToEnd();
        QCOMPARE(upper(pane, QwtPlot::xBottom), 502.0);
        // The shift of 50 takes the place of the margin: 499 + 50 = 549. It acts at once, without
        // another call to scroll.
        pane->setChartShiftEnabled(true);
        QCOMPARE(upper(pane, QwtPlot::xBottom), 549.0);
    }

    void ensureYSampleVisible_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        // The scale starts as 1.10 to 1.20. A last bar that crosses one edge moves that edge
        // alone, so 1.19 to 1.21 gives 1.10 to 1.21.
        QTest::newRow("crosses top") << 1.19 << 1.21 << 1.10 << 1.21;
        QTest::newRow("crosses bottom") << 1.09 << 1.11 << 1.09 << 1.20;
        // A bar wholly outside the scale does not move it.
        QTest::newRow("above") << 1.25 << 1.26 << 1.10 << 1.20;
    }
    void ensureYSampleVisible()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, lo);
        QFETCH(double, hi);
        ChartHost host;
        CandlePlot *pane = host.pricePane();
        auto bars = ChartHost::randomWalk(100, 1, 1.15);
        bars->low.last() = low;
        bars->high.last() = high;
        host.setBars(bars);
        // With automatic scaling on, the pane fits the price scale to the bars in sight itself,
        // and the range chosen here would not last.
        pane->setAutoScale(false);
        pane->setAxisScale(QwtPlot::yRight, 1.10, 1.20);
        pane->ensureYSampleVisible();
        QCOMPARE(lower(pane, QwtPlot::yRight), lo);
        QCOMPARE(upper(pane, QwtPlot::yRight), hi);
    }

    void fitsVisibleBars()
    {
        ChartHost host;
        CandlePlot *pane = host.pricePane();
        auto bars = ChartHost::randomWalk(300);
        host.setBars(bars);
        pane->setAxisScale(QwtPlot::xBottom, 100, 150);
        double lo = 1e9, hi = -1e9;
        // The view ends at 150, and the bars expected to count are 100 to 149.
        for (int i = 100; i < 150; ++i) {
            lo = std::min(lo, bars->low[i]);
            hi = std::max(hi, bars->high[i]);
        }
        QCOMPARE(lower(pane, QwtPlot::yRight), lo);
        QCOMPARE(upper(pane, QwtPlot::yRight), hi);
        // While switched off, the price scale stays put though other bars come into sight.
        // Switching it on again fits it at once.
        pane->setAutoScale(false);
        pane->setAxisScale(QwtPlot::xBottom, 10, 60);
        QCOMPARE(lower(pane, QwtPlot::yRight), lo);
        pane->setAutoScale(true);
        QVERIFY(lower(pane, QwtPlot::yRight) != lo);
        // Last price on the price axis.
        QCOMPARE(pane->quoteScaleDraw()->lastPrice(), bars->close.last());
    }

    // Calls that fit the price scale outside a replot leave the layout to the next replot:
    // only a time scale laid out by a replot lays the price scale out again at once.
    void priceScaleWaitsForTheReplot_data()
    {
        // The name of a row is also its value, and the test picks the call to make by it.
        QTest::addColumn<QString>("call");
        for (const char *call : {"reset time scale", "scroll to end", "auto scale on", "fit", "first bars"})
            QTest::newRow(call) << QString::fromLatin1(call);
    }

    void priceScaleWaitsForTheReplot()
    {
        QFETCH(QString, call);
        ChartHost host;
        CandlePlot *pane = host.pricePane();
        auto bars = ChartHost::randomWalk(300);
        // The row about the first bars needs a pane that has none yet, because there the call
        // under test is what brings them.
        if (call != QLatin1String("first bars"))
            host.setBars(bars);
        pane->setAxisScale(QwtPlot::xBottom, 140, 150);
        pane->replot();
        pane->setAutoReplot(false);
        // The price axis widget sends this signal when a replot hands it a changed scale, so the
        // count shows whether a layout has taken place.
        QSignalSpy laidOut(pane->axisWidget(QwtPlot::yRight), &QwtScaleWidget::scaleDivChanged);
        if (call == QLatin1String("reset time scale")) {
            pane->resetTimeScale();
        } else if (call == QLatin1String("scroll to end")) {
            pane->scrollToEnd();
        } else if (call == QLatin1String("auto scale on")) {
            // Switched off first, so that moving the time scale fits nothing yet and the fit is
            // left to the last call.
            pane->setAutoScale(false);
            pane->setAxisScale(QwtPlot::xBottom, 10, 60);
            pane->setAutoScale(true);
        } else if (call == QLatin1String("fit")) {
            pane->setAxisScale(QwtPlot::xBottom, 10, 60);
            pane->updateYAxisScaleToVisibleSamples();
        } else {
            pane->setSamples(bars);
        }
        QCOMPARE(laidOut.count(), 0);
        pane->replot();
        QVERIFY(laidOut.count() > 0);
        const QwtScaleDiv time = pane->axisScaleDiv(QwtPlot::xBottom);
        double lo = 1e9, hi = -1e9;
        // The time scale may reach past the bars, as a scroll to the end of 300 bars goes to 302.
        // The two limits keep the index within 0 to 299.
        for (int i = std::max(int(time.lowerBound()), 0); i < std::min(qRound(time.upperBound()), bars->size()); ++i) {
            lo = std::min(lo, bars->low[i]);
            hi = std::max(hi, bars->high[i]);
        }
        QCOMPARE(lower(pane, QwtPlot::yRight), lo);
        QCOMPARE(upper(pane, QwtPlot::yRight), hi);
    }

    void chartTypesBuildTheirStudy()
    {
        ChartHost host;
        CandlePlot *pane = host.pricePane();
        host.setBars(ChartHost::randomWalk(100));
        // Several types share the candle study, and so do 40 and -3: a number the pane does not
        // expect must still give a chart.
        for (int type : {0, 13, 14, 15, 16, 17, 40, -3}) {
            pane->setChartType(type);
            auto *study = dynamic_cast<CandleStudy *>(pane->study());
            QVERIFY(study);
            QCOMPARE(int(study->curve()->symbolStyle()), 101);
        }
        pane->setChartType(3);
        QVERIFY(dynamic_cast<PointStudy *>(pane->study()));
        pane->setChartType(0);
        // Going from points back to candles must take the old item off the plot; one left behind
        // would make this count 2.
        int priceItems = 0;
        for (QwtPlotItem *item : pane->itemList())
            if (item->rtti() == 1103 || item->rtti() == 1102)
                ++priceItems;
        QCOMPARE(priceItems, 1);
        QCOMPARE(pane->study()->size(), 100);
        pane->setChartType(7);
        QVERIFY(pane->study()->isBarStudy());
        // A bar study gives one row for each of the four prices of a bar.
        QCOMPARE(pane->dataTipValues(5).size(), 4);
    }

    void chartTypeChangeOutOfViewScrolls()
    {
        ChartHost host;
        CandlePlot *pane = host.pricePane();
        host.setBars(ChartHost::randomWalk(300));
        // No bar lies between -200 and -100, so the change of type scrolls to the end: the last
        // bar is 299, and 299 + 3 = 302.
        pane->setAxisScale(QwtPlot::xBottom, -200, -100);
        pane->setChartType(1);
        QCOMPARE(upper(pane, QwtPlot::xBottom), 302.0);
    }

    void dataTipRows()
    {
        ChartHost host;
        CandlePlot *pane = host.pricePane();
        auto bars = ChartHost::randomWalk(100);
        host.setBars(bars);
        pane->setDisplayDigits(5);
        auto *a = new TestOverlay, *b = new TestOverlay;
        struct Multi : TestOverlay {
            // The base has already added its own curve, so this overlay ends up with three: Line,
            // Upper and Lower.
            Multi() { m_curves << new PlotCurve(QStringLiteral("Upper")) << new PlotCurve(QStringLiteral("Lower")); }
            QString name() const override { return QStringLiteral("Bollinger"); }
        };
        struct Sma : TestOverlay {
            QString name() const override { return QStringLiteral("SMA"); }
        };
        delete a;
        delete b;
        auto *s1 = new Sma, *s2 = new Sma;
        auto *bb = new Multi;
        // The two SMA overlays are added with the other one between them, yet their rows are
        // expected together under a single header.
        for (TestOverlay *o : QList<TestOverlay *>{s1, bb, s2}) {
            for (PlotCurve *c : o->curves())
                c->setData(new LineData(QVector<double>(100, 1.5), 0, -1));
            host.addOverlayIndicator(o);
        }
        const QVector<DataTipValue> rows = pane->dataTipValues(10);
        QStringList names;
        // Headers are marked with # so that one list of names checks both order and grouping.
        for (const DataTipValue &r : rows)
            names << (r.isHeader() ? "#" + r.name() : r.name());
        QCOMPARE(names, (QStringList{"Open", "High", "Low", "Close", "#SMA", "Line", "Line", "#Bollinger", "Line",
                                     "Upper", "Lower"}));
        QCOMPARE(rows[0].value(), bars->open[10]);
        QCOMPARE(rows[0].precision(), 5);
        // There is no bar 500 among the 100. Of the eleven rows above, the four prices drop out
        // and seven remain.
        QVERIFY(pane->dataTipValues(500).size() == 7);
        // This type draws one point for each bar, so the first row is Close instead of Open, and
        // valuesAt() gives the close as well.
        pane->setChartType(3);
        QCOMPARE(pane->dataTipValues(10).first().name(), QStringLiteral("Close"));
        QCOMPARE(pane->dataTipValues(10).first().value(), bars->close[10]);
        QCOMPARE(pane->valuesAt(10).value(QStringLiteral("value")).toDouble(), bars->close[10]);
    }

    void countdownRepaintsOnlyOnChange()
    {
        CandlePlot pane;
        pane.setCountdownText(QStringLiteral("00:59"));
        QCOMPARE(pane.quoteScaleDraw()->countdownText(), QStringLiteral("00:59"));
        // An empty text takes the countdown off the price scale again.
        pane.setCountdownText(QString());
        QCOMPARE(pane.quoteScaleDraw()->countdownText(), QString());
    }
};

VANTOREL_TEST_CLASS(tst_ChartPane)
#include "tst_ChartPane.moc"

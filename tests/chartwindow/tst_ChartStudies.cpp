/*
 * Puts probe studies on a chart, moves, removes and feeds them, and checks after each step the
 * axes, splitter, signals and calculation counts that result. Most studies are ProbeStudy objects,
 * whose counters tell a full calculation from an intra-bar one. Bars reach the chart through the
 * fixture's answer() and prices through its tick(), so a test decides when data arrives. Each test
 * builds its own fixture and charts, so nothing carries over from one to the next. First
 * calculations and the deletion of removed studies come later, from the event loop, so the tests
 * wait for them.
 */
#include "common/TestMain.h"

#include "ChartFixture.h"
#include "ProbeStudy.h"
#include "chart/CandlePlot.h"
#include "chart/MacdPlot.h"
#include "chart/RelativeStrengthIndexPlot.h"

#include <QAction>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>

namespace {

// Reads the enabled flag of the bottom axis, not what is on screen, so it also works for charts
// that are never shown.
bool timeAxis(QTAChartPlot *pane)
{
    return pane->axisEnabled(QwtPlot::xBottom);
}

} // namespace

// Study panes and overlays on a chart: where they go, which pane shows the time axis, tabbed
// mode, removal and when they recompute.
class tst_ChartStudies : public QObject
{
    Q_OBJECT

private slots:
    // Follows the time axis as it moves with the lowest pane: from the price pane to a, then to b,
    // and back to the price pane once both studies are gone.
    void axisRulesOfAddedPanes()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        QSignalSpy added(chart.get(), &QTAChartChart::plotAdded);
        auto *a = new ProbeStudy(QStringLiteral("A"));
        auto *b = new ProbeStudy(QStringLiteral("B"));
        QVERIFY(timeAxis(chart->pricePane()));
        chart->addIndicator(a);
        QVERIFY(!timeAxis(chart->pricePane()));
        QVERIFY(timeAxis(a));
        chart->addIndicator(b);
        QVERIFY(!timeAxis(a));
        QVERIFY(timeAxis(b));
        QCOMPARE(added.count(), 2);
        // The two earlier panes take splitter places 0 and 1, so 2 means the new study was put at
        // the bottom.
        QCOMPARE(chart->splitter()->indexOf(b), 2);
        // The chart has taken the pane into its widget tree, so Qt deletes it with the chart and
        // the test never deletes a study itself.
        QVERIFY(chart->isAncestorOf(a));
        // The first calculation runs on the next pass, after the caller has set the pane up.
        QCOMPARE(a->full, 0);
        QTRY_COMPARE(a->full, 1);

        // Removing a pane that is not the bottom one changes no axis.
        chart->removeIndicator(a);
        QVERIFY(timeAxis(b));
        QVERIFY(!timeAxis(chart->pricePane()));
        // Removing the bottom pane gives the axis back to the price pane.
        chart->removeIndicator(b);
        QVERIFY(timeAxis(chart->pricePane()));
    }

    void removingTheBottomPaneShowsTheAxisAbove()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        auto *a = new ProbeStudy(QStringLiteral("A"));
        auto *b = new ProbeStudy(QStringLiteral("B"));
        chart->addIndicator(a);
        chart->addIndicator(b);
        QSignalSpy removing(chart.get(), &QTAChartChart::removingIndicator);
        QSignalSpy aboutToBeRemoved(chart.get(), &QTAChartChart::plotAboutToBeRemoved);
        // A QPointer turns null when its object is destroyed, so the deletion can be watched
        // without touching a dangling pointer.
        QPointer<ProbeStudy> gone = b;
        chart->removeIndicator(b);
        QVERIFY(timeAxis(a));
        QCOMPARE(removing.count(), 1);
        QCOMPARE(aboutToBeRemoved.count(), 1);
        QCOMPARE(chart->indicatorPanes().size(), 1);
        QTRY_VERIFY(!gone);
    }

    // Asking a chart to remove a pane that belongs to another chart must do nothing: no signal, no
    // deletion, and the owner still lists the pane.
    void paneOfAnotherChartIsLeftAlone()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        auto other = f.makeChart();
        auto *foreign = new ProbeStudy;
        other->addIndicator(foreign);
        QSignalSpy removing(chart.get(), &QTAChartChart::removingIndicator);
        QPointer<ProbeStudy> alive = foreign;
        chart->removeIndicator(foreign);
        QCOMPARE(removing.count(), 0);
        // Delivers any deletion that was scheduled. Without this the next check could pass only
        // because a wrongly requested deletion had not run yet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive);
        QCOMPARE(other->indicatorPanes().size(), 1);
    }

    void removeIndicatorByActionIndex()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        auto *a = new ProbeStudy(QStringLiteral("A"));
        auto *b = new ProbeStudy(QStringLiteral("B"));
        chart->addIndicator(a);
        chart->addIndicator(b);
        // Out of range: nothing is removed (no pane has the focus either).
        chart->removeStudyAction()->setData(5);
        chart->removeStudyAction()->trigger();
        QCOMPARE(chart->indicatorPanes().size(), 2);
        // The action's data is an index into the study panes: 1 names b, so only a is left.
        chart->removeStudyAction()->setData(1);
        chart->removeStudyAction()->trigger();
        QCOMPARE(chart->indicatorPanes(), QVector<IndicatorPlot *>{a});
    }

    void overlaysAreDrawnOnThePricePane()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 50));
        QSignalSpy added(chart.get(), &QTAChartChart::overlayIndicatorAdded);
        auto *overlay = new ProbeStudy(QStringLiteral("O"), true);
        chart->addOverlayIndicator(overlay);
        QCOMPARE(added.count(), 1);
        // The overlay's own widget stays hidden; what shows is its curves, which are attached to
        // the price pane, as the check on plot() confirms.
        QVERIFY(overlay->isHidden());
        QCOMPARE(chart->pricePane()->overlayIndicators(), QVector<IndicatorPlot *>{overlay});
        QCOMPARE(overlay->curves().first()->plot(), chart->pricePane());
        QSignalSpy removing(chart.get(), &QTAChartChart::removingIndicator);
        QSignalSpy aboutToBeRemoved(chart.get(), &QTAChartChart::overlayIndicatorAboutToBeRemoved);
        QPointer<ProbeStudy> gone = overlay;
        // Removed from the price pane's own menu entry: the chart learns it through the pane.
        QAction entry;
        entry.setData(0);
        // qOverload<> picks the version of the slot without arguments, so the index is not passed
        // in the call; it is set as the entry's data instead.
        connect(&entry, &QAction::triggered, chart->pricePane(), qOverload<>(&QTAChartPlot::removeOverlayIndicator));
        entry.trigger();
        QCOMPARE(removing.count(), 1);
        QCOMPARE(aboutToBeRemoved.count(), 1);
        QVERIFY(chart->overlayIndicators().isEmpty());
        QVERIFY(chart->pricePane()->overlayIndicators().isEmpty());
        QTRY_VERIFY(!gone);
    }

    void removeAllIndicators()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        chart->addOverlayIndicator(new ProbeStudy(QStringLiteral("O"), true));
        chart->addOverlayIndicator(new ProbeStudy(QStringLiteral("P"), true));
        chart->addIndicator(new ProbeStudy(QStringLiteral("A")));
        chart->addIndicator(new ProbeStudy(QStringLiteral("B")));
        QSignalSpy removing(chart.get(), &QTAChartChart::removingIndicator);
        chart->removeAllIndicators();
        // Two overlays and two panes make four signals: overlays are announced through the same
        // signal as panes.
        QCOMPARE(removing.count(), 4);
        QVERIFY(chart->overlayIndicators().isEmpty());
        QVERIFY(chart->indicatorPanes().isEmpty());
        QVERIFY(chart->pricePane()->overlayIndicators().isEmpty());
        QVERIFY(timeAxis(chart->pricePane()));
    }

    void tabbedMode()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        // The chart gets a real size and is shown so that the splitter has heights to share out
        // when the proportions are checked below.
        chart->resize(800, 1000);
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        chart->setShowStudiesTabbed(true);
        QTabWidget *tabs = chart->studyTabs();
        QVERIFY(tabs);
        // With no study yet the tab widget already has its place in the splitter but stays hidden,
        // so the price pane keeps the room.
        QVERIFY(tabs->isHidden());
        QCOMPARE(chart->splitter()->indexOf(tabs), 1);

        auto *a = new ProbeStudy(QStringLiteral("A"));
        auto *b = new ProbeStudy(QStringLiteral("B"));
        auto *c = new ProbeStudy(QStringLiteral("C"));
        chart->addIndicator(a);
        QVERIFY(!tabs->isHidden());
        // The tabs take the 30 % set aside when tabbed mode came on.
        const QList<int> sizes = chart->splitter()->sizes();
        QCOMPARE(sizes.size(), 2);
        // A 70:30 split means three times the first size equals seven times the second: 700 and
        // 300 give 2100 and 2100. One pixel moved across, 701 and 299, gives 2103 and 2093, a
        // difference of 10, so 20 allows two pixels of rounding.
        QVERIFY2(qAbs(sizes.at(0) * 3 - sizes.at(1) * 7) <= 20,
                 qPrintable(QStringLiteral("%1 %2").arg(sizes.at(0)).arg(sizes.at(1))));
        chart->addIndicator(b);
        chart->addIndicator(c);
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(1), QStringLiteral("B (1)"));
        // Every tab shows its own time axis; the price pane's stays hidden.
        QVERIFY(timeAxis(a) && timeAxis(b) && timeAxis(c));
        QVERIFY(!timeAxis(chart->pricePane()));

        // Leaving tabbed mode drops the tab widget and puts the panes back under the price pane in
        // tab order. The rule for stacked panes applies again: only the bottom one keeps its time
        // axis.
        chart->setShowStudiesTabbed(false);
        QVERIFY(!chart->studyTabs());
        QCOMPARE(chart->splitter()->indexOf(a), 1);
        QCOMPARE(chart->splitter()->indexOf(b), 2);
        QCOMPARE(chart->splitter()->indexOf(c), 3);
        QVERIFY(!timeAxis(a) && !timeAxis(b) && timeAxis(c));
    }

    void closingTheLastTabHidesTheTabs()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        chart->setShowStudiesTabbed(true);
        auto *a = new ProbeStudy(QStringLiteral("A"));
        chart->addIndicator(a);
        QTabWidget *tabs = chart->studyTabs();
        // QTabWidget emits this when a close button is clicked but does not remove the tab itself,
        // so the chart's own handling is what is tested.
        emit tabs->tabCloseRequested(0);
        QVERIFY(chart->indicatorPanes().isEmpty());
        QVERIFY(tabs->isHidden());
    }

    void ticksAndBarsDriveTheStudies()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        auto *pane = new ProbeStudy(QStringLiteral("A"));
        auto *overlay = new ProbeStudy(QStringLiteral("O"), true);
        chart->addIndicator(pane);
        chart->addOverlayIndicator(overlay);
        // Lets the first calculations finish before any bars arrive. Otherwise they could still be
        // pending, and the count of 2 expected after the history page would not be reliable.
        QTRY_COMPARE(pane->full, 1);
        QTRY_COMPARE(overlay->full, 1);
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 50));
        // A history page: marked dirty, then recomputed in full.
        QCOMPARE(pane->full, 2);
        QCOMPARE(overlay->full, 2);
        QCOMPARE(pane->dirtyOnUpdateAll.last(), true);
        QCOMPARE(overlay->dirtyOnUpdateAll.last(), true);
        QCOMPARE(pane->sampleCount(), 50);
        // A tick in the last bar: the intra-bar update only, nothing marked dirty.
        QSignalSpy dirty(pane, &IndicatorPlot::dirtyChanged);
        // Times are in milliseconds. The last bar starts at baseTime() and lasts 300000, so an
        // offset of 60000 falls inside it, while the 300000 used further down opens the next bar.
        f.tick(1.2, ChartFixture::baseTime() + 60000);
        QCOMPARE(dirty.count(), 0);
        QCOMPARE(pane->intraBar, 1);
        QCOMPARE(overlay->intraBar, 1);
        QVERIFY(pane->lastRefresh);
        QCOMPARE(pane->full, 2);
        // A new bar: dirty and full again.
        f.tick(1.2, ChartFixture::baseTime() + 300000);
        QCOMPARE(pane->full, 3);
        QCOMPARE(pane->dirtyOnUpdateAll.last(), true);
    }

    void panesFollowThePriceView()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        chart->resize(800, 600);
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 300));
        auto *a = new ProbeStudy(QStringLiteral("A"));
        auto *b = new ProbeStudy(QStringLiteral("B"));
        chart->addIndicator(a);
        chart->addIndicator(b);
        chart->pricePane()->setAxisScale(QwtPlot::xBottom, 40, 140);
        // The range set above takes effect when the axes are updated, which replot() does; the
        // other panes are checked only after that.
        chart->pricePane()->replot();
        for (IndicatorPlot *pane : {static_cast<IndicatorPlot *>(a), static_cast<IndicatorPlot *>(b)}) {
            QCOMPARE(pane->axisScaleDiv(QwtPlot::xBottom).lowerBound(), 40.0);
            QCOMPARE(pane->axisScaleDiv(QwtPlot::xBottom).upperBound(), 140.0);
        }
        // Scrolling a study pane moves the price pane and the other study.
        a->setAxisScale(QwtPlot::xBottom, 60, 160);
        a->replot();
        // 60 and 160 differ from the 40 and 140 set earlier, so a pane that missed the second move
        // would fail here.
        QCOMPARE(chart->pricePane()->axisScaleDiv(QwtPlot::xBottom).lowerBound(), 60.0);
        QCOMPARE(b->axisScaleDiv(QwtPlot::xBottom).upperBound(), 160.0);
    }

    // The limits are tried against 100 bars, at positions 0 to 99. The beginning counts as reached
    // at -1.0 but not at -0.5. The end is not reached at exactly 99.0, but it is at 99.2.
    void atEdges_data()
    {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<bool>("beginning");
        QTest::addColumn<bool>("end");
        QTest::newRow("half a slot before") << -0.5 << 50.0 << false << false;
        QTest::newRow("one slot before") << -1.0 << 50.0 << true << false;
        QTest::newRow("98.5") << 10.0 << 98.5 << false << false;
        QTest::newRow("99.0") << 10.0 << 99.0 << false << false;
        QTest::newRow("99.2") << 10.0 << 99.2 << false << true;
        QTest::newRow("100") << 10.0 << 100.0 << false << true;
    }

    void atEdges()
    {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(bool, beginning);
        QFETCH(bool, end);
        ChartFixture f;
        auto chart = f.makeChart();
        chart->resize(800, 600);
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 100));
        // Kept where it is set: a later relayout of the axes would bring the last bar back.
        chart->pricePane()->setEnsureLastVisible(false);
        chart->pricePane()->setAxisScale(QwtPlot::xBottom, lower, upper);
        chart->pricePane()->replot();
        QCOMPARE(chart->atXBeginning(), beginning);
        QCOMPARE(chart->atXEnd(), end);
        // The button that scrolls to the end is offered only while the end is out of view: at an
        // upper limit of 98.5 it shows, at 100 it does not. isVisibleTo() leaves out whether the
        // plot's own parents are visible.
        QCOMPARE(chart->candlePlot()->scrollToEndButton()->isVisibleTo(chart->candlePlot()), !end);
    }

    void fitDataRange()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        chart->resize(800, 600);
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 500));
        chart->fitDataRange();
        QCOMPARE(chart->pricePane()->axisScaleDiv(QwtPlot::xBottom).lowerBound(), 0.0);
        // The upper limit is the number of bars, 500, and not the last position, 499, so the last
        // bar has a full slot of room.
        QCOMPARE(chart->pricePane()->axisScaleDiv(QwtPlot::xBottom).upperBound(), 500.0);
    }

    void yAxisExtentStaysAtLeast60()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        QFont tiny;
        // Labels this small need little width, so the extent of 60 checked below has to come from
        // a lower limit and not from the font.
        tiny.setPointSize(4);
        chart->setAxisFont(QwtPlot::yRight, tiny);
        QVERIFY(chart->pricePane()->axisScaleDraw(QwtPlot::yRight)->minimumExtent() >= 60);
        QCOMPARE(chart->axisFont(QwtPlot::yRight).pointSize(), 4);
        const double before = chart->pricePane()->axisScaleDraw(QwtPlot::yRight)->minimumExtent();
        // Axis 5 does not exist, as Qwt numbers the four plot axes 0 to 3, so the 300 must be
        // ignored and the right axis keep its extent. Calling by name needs a method that Qt's
        // meta-object knows with exactly these argument types; invokeMethod returns false
        // otherwise, hence the QVERIFY.
        QVERIFY(QMetaObject::invokeMethod(chart.get(), "setMinimumExtent", Q_ARG(int, 5), Q_ARG(double, 300.0)));
        QCOMPARE(chart->pricePane()->axisScaleDraw(QwtPlot::yRight)->minimumExtent(), before);
    }

    void builtInStudyHasNothingToEdit()
    {
        ChartFixture f;
        bool asked = false;
        // Stands in for the service that edits a study and records that it was called. The test
        // checks only that the request for a MacdPlot gets this far, not what the chart does with
        // the returned true.
        f.services.editStudy = [&](IndicatorPlot *, QWidget *) {
            asked = true;
            return true;
        };
        auto chart = f.makeChart();
        auto *macd = new MacdPlot;
        chart->addIndicator(macd);
        chart->editStudy(macd);
        QVERIFY(asked);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc file has to be included after it.
VANTOREL_TEST_CLASS(tst_ChartStudies)
#include "tst_ChartStudies.moc"

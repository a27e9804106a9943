/*
 * Counts replots of a plot to check that a scope guard gathers several changes into at most one
 * replot and then restores the plot's auto-replot setting. A second group checks a pointer that
 * follows a plot item only while the item stays attached.
 */
#include "common/TestMain.h"

#include "chart/AutoReplotGuard.h"
#include "chartwindow/QwtPlotItemWeakPointer.h"

#include <QSignalSpy>
#include <QTest>
#include <qwt_plot.h>
#include <qwt_plot_marker.h>

namespace {

// Counts the replots of its plot.
class CountingPlot : public QwtPlot
{
public:
    // QwtPlot calls this virtual from its own auto refresh, so implied replots are counted along
    // with direct ones.
    void replot() override
    {
        ++replots;
        QwtPlot::replot();
    }
    int replots = 0;
};

} // namespace

// The replot guard of batches of plot changes and the plot-item weak pointer.
class tst_ReplotGuards : public QObject
{
    Q_OBJECT

private slots:
    void guardReplotsOnceAtTheEnd()
    {
        CountingPlot plot;
        plot.setAutoReplot(true);
        {
            AutoReplotGuard outer(&plot);
            {
                AutoReplotGuard inner(&plot);
                // With auto replot on, each of these two calls would replot by itself.
                plot.setAxisScale(QwtPlot::xBottom, 0, 10);
                plot.setAxisScale(QwtPlot::yLeft, 0, 10);
            }
            // The inner guard restores "off": only the outermost can replot.
            QCOMPARE(plot.replots, 0);
            QVERIFY(!plot.autoReplot());
        }
        QCOMPARE(plot.replots, 1);
        QVERIFY(plot.autoReplot());
    }

    void guardLeavesReplotOff()
    {
        CountingPlot plot;
        plot.setAutoReplot(false);
        {
            AutoReplotGuard guard(&plot);
            plot.setAxisScale(QwtPlot::xBottom, 0, 10);
        }
        QCOMPARE(plot.replots, 0);
        QVERIFY(!plot.autoReplot());
        // No refresh asked: no replot either.
        plot.setAutoReplot(true);
        {
            // The second argument turns off the closing replot, although auto replot was on
            // before.
            AutoReplotGuard guard(&plot, false);
            plot.setAxisScale(QwtPlot::xBottom, 0, 20);
        }
        QCOMPARE(plot.replots, 0);
        AutoReplotGuard none(nullptr);
    }

    void guardOfADeletedPlot()
    {
        auto *plot = new CountingPlot;
        {
            AutoReplotGuard guard(plot);
            // The guard outlives its plot here, and its destructor must notice that instead of
            // touching the deleted object.
            delete plot;
        }
    }

    void weakPointer()
    {
        QwtPlot plot;
        auto *held = new QwtPlotMarker;
        auto *other = new QwtPlotMarker;
        held->attach(&plot);
        other->attach(&plot);
        QwtPlotItemWeakPointer pointer(held);
        QSignalSpy detached(&pointer, &QwtPlotItemWeakPointer::detached);
        QCOMPARE(pointer.data(), static_cast<QwtPlotItem *>(held));
        // Detaching another item of the same plot must not clear the pointer.
        other->detach();
        QCOMPARE(pointer.data(), static_cast<QwtPlotItem *>(held));
        QCOMPARE(detached.count(), 0);
        held->detach();
        QVERIFY(!pointer.data());
        QCOMPARE(detached.count(), 1);
        // Attaching the item again does not revive the pointer: once cleared it stays null and
        // sends no second signal.
        held->attach(&plot);
        QVERIFY(!pointer.data());
        QCOMPARE(detached.count(), 1);
        delete held;
        delete other;

        QwtPlotMarker loose;
        // An item without a plot counts as detached from the start.
        QVERIFY(!QwtPlotItemWeakPointer(&loose).data());
        QVERIFY(!QwtPlotItemWeakPointer(nullptr).data());
    }
};

VANTOREL_TEST_CLASS(tst_ReplotGuards)
#include "tst_ReplotGuards.moc"

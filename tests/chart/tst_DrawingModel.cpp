/*
 * Checks the anchor model that chart drawings share: handles, bar times, re-indexing, selection,
 * hit testing and the forms in which points are exchanged. Many cases place a plain box drawing on
 * a pane with bars, change its anchors or the host's bars, and compare the positions afterwards.
 * An anchor has an x position counted in bars and, when placed on a bar, that bar's time; when the
 * bars change, the time stays fixed and the position is worked out from it again. Host and pane
 * are built before a case and dropped after it, so cases share no chart state.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "DrawingFixture.h"
#include "chart/BarTime.h"
#include "chart/CandlePlot.h"
#include "chart/TimeScaleDraw.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/drawings/DrawingType.h"
#include "chart/drawings/HLine.h"
#include "chart/drawings/Trend.h"

#include <QTest>
#include <qwt_plot.h>

#include <algorithm>

using namespace drawingtest;
using drawingobjects::AbstractDrawing;

namespace {

// A drawing that keeps the base geometry: the eight handles of the anchors' rectangle.
class BoxDrawing : public AbstractDrawing
{
public:
    BoxDrawing() { initSamples(); }
    int drawingType() const override { return 99; }
    QString key() const override { return QStringLiteral("box"); }
    QPainterPath shape() const override { return QPainterPath(); }
    bool hitTest(const QPointF &point) const override { return hitTestAnchors(point); }
    int handleCount() const override { return HandleCount; }
};

const QPen kPen(QColor(255, 0, 255), 1);

} // namespace

class tst_DrawingModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartHost> host;
    // Points into the chart held by host, so it is valid only until host is reset and must be
    // fetched again whenever a test replaces the host.
    CandlePlot *pane = nullptr;

    // Builds a box with anchors a and b, x in bars and y in price. It goes through moveHandle()
    // rather than setP1() and setP2() because the former also refreshes the handle positions.
    BoxDrawing *box(const QPointF &a, const QPointF &b)
    {
        auto *d = new BoxDrawing;
        d->setYAxis(QwtPlot::yRight);
        // Attaching comes before the anchors are set: an anchor's time is looked up through the
        // plot the drawing is on, so without the pane's bars it would get no bar time.
        d->attach(pane);
        d->moveHandle(0, a);
        d->moveHandle(1, b);
        return d;
    }

private slots:
    // Qt Test calls init() and cleanup() around each test function and again for each data row, so
    // a row can replace the bars without affecting the next.
    void init()
    {
        pane = walkPane(host);
    }
    void cleanup()
    {
        host.reset();
        pane = nullptr;
    }

    void rectangleHandles()
    {
        BoxDrawing *d = box(QPointF(10, 1.20), QPointF(20, 1.10));
        // Handles 0 and 1 are the anchors, 2 and 3 the corners that mix their coordinates, 4 and 5
        // the middles of the edges at the first and second anchor's price, 6 and 7 the middles of
        // the edges at their x. Handle 6 is at y (1.20 + 1.10) / 2 = 1.15.
        const QVector<QPointF> expected = {{10, 1.20}, {20, 1.10}, {20, 1.20}, {10, 1.10},
                                           {15, 1.20}, {15, 1.10}, {10, 1.15}, {20, 1.15}};
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(d->handlePoint(i).x(), expected[i].x());
            QVERIFY2(qFuzzyCompare(d->handlePoint(i).y(), expected[i].y()), qPrintable(QString::number(i)));
        }
    }

    // The rows start from anchors (10, 1.20) and (20, 1.10). A corner handle changes one
    // coordinate of each anchor, an edge handle a single coordinate of one anchor.
    void moveHandle_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QPointF>("p1");
        QTest::addColumn<QPointF>("p2");
        QTest::newRow("2: y to anchor 1, x to anchor 2") << 2 << QPointF(30, 1.30) << QPointF(10, 1.30) << QPointF(30, 1.10);
        QTest::newRow("3: x to anchor 1, y to anchor 2") << 3 << QPointF(5, 1.05) << QPointF(5, 1.20) << QPointF(20, 1.05);
        // An edge handle takes just the coordinate across its edge: the x of 99 is dropped here,
        // as is the y of 9.0 in the next two rows.
        QTest::newRow("5: bottom edge") << 5 << QPointF(99, 1.15) << QPointF(10, 1.20) << QPointF(20, 1.15);
        QTest::newRow("6: left edge") << 6 << QPointF(12, 9.0) << QPointF(12, 1.20) << QPointF(20, 1.10);
        QTest::newRow("7: right edge") << 7 << QPointF(25, 9.0) << QPointF(10, 1.20) << QPointF(25, 1.10);
        QTest::newRow("9: no such handle") << 9 << QPointF(50, 5.0) << QPointF(10, 1.20) << QPointF(20, 1.10);
    }
    void moveHandle()
    {
        QFETCH(int, handle);
        QFETCH(QPointF, to);
        QFETCH(QPointF, p1);
        QFETCH(QPointF, p2);
        BoxDrawing *d = box(QPointF(10, 1.20), QPointF(20, 1.10));
        d->moveHandle(handle, to);
        QCOMPARE(d->p1(), p1);
        QCOMPARE(d->p2(), p2);
        // The geometry follows the anchors.
        QCOMPARE(d->handlePoint(4), QPointF((p1.x() + p2.x()) / 2, p1.y()));
    }

    // setP1() changes the anchor but leaves the handles stale until the next moveHandle(), which
    // refreshes them even when the handle index does not exist.
    void unknownHandleStillUpdatesGeometry()
    {
        BoxDrawing *d = box(QPointF(10, 1.20), QPointF(20, 1.10));
        d->setP1(QPointF(0, 1.0));
        QCOMPARE(d->handlePoint(6), QPointF(10, 1.15));
        d->moveHandle(9, QPointF(1, 1));
        // The left edge is now at the new first anchor: x 0, y (1.0 + 1.10) / 2 = 1.05, while
        // handle 9 itself moved neither anchor.
        QCOMPARE(d->handlePoint(6), QPointF(0, 1.05));
    }

    void anchorKeepsBarTime()
    {
        BoxDrawing *d = box(QPointF(10, 1.20), QPointF(20, 1.10));
        // Position 12.7 belongs to bar 12, not to the nearer bar 13. The fraction survives in p1()
        // until reindex() derives x from the stored time, which gives the whole bar 12.0.
        d->setP1(QPointF(12.7, 1.15));
        QCOMPARE(d->p1().x(), 12.7);
        QCOMPARE(d->anchorTime(0), candleTimeAt(pane->samples(), 12));
        d->reindex();
        QCOMPARE(d->p1().x(), 12.0);
        QCOMPARE(d->p1().y(), 1.15);
    }

    // Shows that anchors stick to their bars and not to their index: with 30 bars put in front,
    // bar 50 becomes 80 and bar 120 becomes 150, while times and prices stay.
    void reindexFollowsPrependedBars()
    {
        BoxDrawing *d = box(QPointF(50, 1.10), QPointF(120, 1.12));
        const double t1 = d->anchorTime(0), t2 = d->anchorTime(1);
        // 30 older bars arrive in front of the 200.
        auto bars = ChartHost::randomWalk(230);
        // Hourly bars in milliseconds, shifted so that index 30 has the time 1.6e12 that index 0
        // had before. The old bars thus keep their times at indexes 30 to 229.
        for (int i = 0; i < 230; ++i)
            bars->timestamp[i] = 1.6e12 + double(i - 30) * 3600000.0;
        host->setBars(bars);
        d->reindex();
        QCOMPARE(d->p1().x(), 80.0);
        QCOMPARE(d->p2().x(), 150.0);
        QCOMPARE(d->anchorTime(0), t1);
        QCOMPARE(d->anchorTime(1), t2);
        QCOMPARE(d->p1().y(), 1.10);
    }

    // Placed while the pane had no bars (a chart file read before the first page), a drawing's
    // anchors have no time: the bars' arrival, and older ones put in front later, re-index it,
    // and every anchor keeps its price and its place.
    void anchorsWithoutTimeKeepTheirPoints_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::newRow("horizontal line") << int(drawingobjects::HLineType) << QVector<QPointF>{{120, 1.10375}};
        QTest::newRow("trend line") << int(drawingobjects::TrendType)
                                    << QVector<QPointF>{{120, 1.11}, {150, 1.13}};
    }
    void anchorsWithoutTimeKeepTheirPoints()
    {
        QFETCH(int, type);
        QFETCH(QVector<QPointF>, points);
        // Replaces the host from init() with one that has no bars yet. The pane has to be taken
        // from the new host, since the old pointer belongs to the one just destroyed.
        host.reset(new ChartHost);
        pane = host->pricePane();
        auto *d = drawAs<AbstractDrawing>(*host, pane, type, points, kPen);
        QVERIFY(d);
        // Time 0 is the mark of an anchor without a time. Re-indexing has to leave such an
        // anchor's x alone instead of searching for a bar at time 0.
        for (int i = 0; i < points.size(); ++i)
            QCOMPARE(d->anchorTime(i), 0.0);

        host->setBars(ChartHost::randomWalk(200));
        for (int i = 0; i < points.size(); ++i)
            QCOMPARE(d->handlePoint(i), points.at(i));
        auto older = ChartHost::randomWalk(230);
        for (int i = 0; i < 230; ++i)
            older->timestamp[i] = 1.6e12 + double(i - 30) * 3600000.0;
        host->setBars(older);
        for (int i = 0; i < points.size(); ++i)
            QCOMPARE(d->handlePoint(i), points.at(i));
    }

    // A price-only anchor beside a timed one: the timed anchor follows its bar, the other keeps
    // its price and place.
    void priceOnlyAnchorBesideATimedOne()
    {
        BoxDrawing *d = box(QPointF(50, 1.10), QPointF(120, 1.12));
        const double t1 = d->anchorTime(0);
        // In the map form x is a time in milliseconds, not a bar position, so p1 must be given t1
        // to land on bar 50. The 0 of p2 means no time, and its x stays 0.
        d->setPoints(QVariantMap{{QStringLiteral("p1"), QPointF(t1, 1.10)}, {QStringLiteral("p2"), QPointF(0, 1.15)}});
        d->reindex();
        QCOMPARE(d->p1(), QPointF(50, 1.10));
        QCOMPARE(d->p2(), QPointF(0, 1.15));
        auto bars = ChartHost::randomWalk(230);
        for (int i = 0; i < 230; ++i)
            bars->timestamp[i] = 1.6e12 + double(i - 30) * 3600000.0;
        // No reindex() follows: setBars() alone must move the attached drawings, here p1 from 50
        // to 80.
        host->setBars(bars);
        QCOMPARE(d->p1(), QPointF(80, 1.10));
        QCOMPARE(d->p2(), QPointF(0, 1.15));
        // The rectangle's geometry follows both.
        QCOMPARE(d->handlePoint(4), QPointF(40, 1.10));
    }

    // With no bar, or one, no time maps to a bar, and a few bars, or bars that share one time,
    // cannot place a time beyond them: re-indexing leaves such anchors where they were until
    // there are bars to place them by.
    void tooFewBarsLeaveTimedAnchorsAlone_data()
    {
        QTest::addColumn<int>("bars");
        QTest::addColumn<bool>("oneTime"); // all bars at the first bar's time: no spacing to place by
        QTest::newRow("no bar") << 0 << false;
        QTest::newRow("one bar") << 1 << false;
        QTest::newRow("two bars") << 2 << false;
        QTest::newRow("three bars") << 3 << false;
        QTest::newRow("ten bars at one time") << 10 << true;
    }
    void tooFewBarsLeaveTimedAnchorsAlone()
    {
        QFETCH(int, bars);
        QFETCH(bool, oneTime);
        auto *trend = drawAs<AbstractDrawing>(*host, pane, drawingobjects::TrendType,
                                              {QPointF(120, 1.11), QPointF(150, 1.13)}, kPen);
        QVERIFY(trend);
        BoxDrawing *d = box(QPointF(50, 1.10), QPointF(199, 1.12));
        const double t1 = trend->anchorTime(0), t2 = trend->anchorTime(1);
        // Time 0 would mean an anchor without a time, and the test would then pass without
        // touching the timed case it is for.
        QVERIFY(t1 != 0 && t2 != 0);

        auto few = ChartHost::randomWalk(bars);
        // Only the ten-bar row sets this flag. first() needs a non-empty list, so the flag must
        // not be combined with 0 bars.
        if (oneTime)
            std::fill(few->timestamp.begin(), few->timestamp.end(), few->timestamp.first());
        host->setBars(few);
        // A second pass over the same short series must change nothing either, so re-indexing can
        // be repeated.
        d->reindex();
        QCOMPARE(trend->p1(), QPointF(120, 1.11));
        QCOMPARE(trend->p2(), QPointF(150, 1.13));
        QCOMPARE(d->p1(), QPointF(50, 1.10));
        QCOMPARE(d->p2(), QPointF(199, 1.12));
        // The times stay too: with the bars back, the anchors are on their bars again.
        host->setBars(ChartHost::randomWalk(200));
        QCOMPARE(trend->anchorTime(0), t1);
        QCOMPARE(trend->p1(), QPointF(120, 1.11));
        QCOMPARE(trend->p2(), QPointF(150, 1.13));
    }

    // On a plain plot x is not a bar index, so the anchor's time is x itself, fraction included,
    // and re-indexing gives back 12.7 rather than 12.
    void reindexWithoutTimeAxisChangesNothing()
    {
        QwtPlot plain;
        auto *d = new BoxDrawing;
        // By default a QwtPlot deletes its attached items when it is destroyed, so the drawing
        // needs no delete of its own.
        d->attach(&plain);
        d->moveHandle(0, QPointF(12.7, 1.0));
        d->moveHandle(1, QPointF(20.2, 2.0));
        QCOMPARE(d->anchorTime(0), 12.7);
        d->reindex();
        QCOMPARE(d->p1(), QPointF(12.7, 1.0));
        QCOMPARE(d->p2(), QPointF(20.2, 2.0));
    }

    // A drawing can be selected only while it is both selectable and visible, and hiding it drops
    // the selection. Each refusal is tried with the other condition met, so it has one possible
    // cause.
    void selectionRules()
    {
        BoxDrawing *d = box(QPointF(110, 1.10), QPointF(120, 1.12));
        d->setDrawingAttribute(AbstractDrawing::Selectable, false);
        d->setSelected(true);
        QVERIFY(!d->isSelected());
        d->setDrawingAttribute(AbstractDrawing::Selectable, true);
        d->setVisible(false);
        d->setSelected(true);
        QVERIFY(!d->isSelected());
        d->setVisible(true);
        d->setSelected(true);
        QVERIFY(d->isSelected());
        d->setVisible(false);
        QVERIFY(!d->isSelected());
    }

    void extensionReachesTheEdge_data()
    {
        QTest::addColumn<QPointF>("a");
        QTest::addColumn<QPointF>("b");
        QTest::addColumn<QPoint>("edgeOffset"); // from the extension's end point, inside the canvas
        QTest::addColumn<bool>("horizontal");
        QTest::newRow("horizontal to the right edge") << QPointF(120, 1.1) << QPointF(130, 1.1) << QPoint(-2, 0) << true;
        QTest::newRow("vertical up to the top edge") << QPointF(150, 1.05) << QPointF(150, 1.10) << QPoint(0, 2) << false;
    }
    void extensionReachesTheEdge()
    {
        QFETCH(QPointF, a);
        QFETCH(QPointF, b);
        QFETCH(QPoint, edgeOffset);
        QFETCH(bool, horizontal);
        // No option is set on this trend, so the extension looked for below is the one it has by
        // default.
        auto *trend = new drawingobjects::Trend;
        trend->setYAxis(QwtPlot::yRight);
        trend->setPen(kPen);
        trend->attach(pane);
        trend->moveHandle(0, a);
        trend->moveHandle(1, b);
        const QImage img = renderCanvas(pane);
        const QPoint pa = canvasPoint(pane, a.x(), a.y());
        const QRect canvas = pane->canvas()->rect();
        const QPoint end = horizontal ? QPoint(canvas.right(), pa.y()) : QPoint(pa.x(), canvas.top());
        QVERIFY(hasColorNear(img, end + edgeOffset, kPen.color()));
        // Nothing beyond the first anchor.
        const QPoint before = horizontal ? pa + QPoint(-30, 0) : pa + QPoint(0, 30);
        QVERIFY(!hasColorNear(img, before, kPen.color()));
    }

    // The tolerance lies between 3 and 5 pixels. A segment ends at both anchors, a ray runs on
    // past the second one only.
    void segmentHitTolerance_data()
    {
        QTest::addColumn<QPoint>("offset"); // pixels from a point in the middle of the segment
        QTest::addColumn<bool>("segment");
        QTest::addColumn<bool>("ray");
        QTest::newRow("3 px beside") << QPoint(0, 3) << true << true;
        QTest::newRow("5 px beside") << QPoint(0, 5) << false << false;
        QTest::newRow("3 px above") << QPoint(0, -3) << true << true;
        QTest::newRow("beyond the second anchor") << QPoint(150, 0) << false << true;
        QTest::newRow("before the first anchor") << QPoint(-150, 0) << false << false;
    }
    void segmentHitTolerance()
    {
        QFETCH(QPoint, offset);
        QFETCH(bool, segment);
        QFETCH(bool, ray);
        BoxDrawing *d = box(QPointF(120, 1.1), QPointF(140, 1.1));
        const QPointF mid = canvasPointF(pane, 130, 1.1);
        // The offset is added in pixels and then mapped back to plot coordinates, because the hit
        // tests take plot points while their tolerance is in pixels.
        const QPointF p = plotPoint(pane, mid + offset);
        const QLineF line(d->p1(), d->p2());
        QCOMPARE(d->hitTestSegment(p, line), segment);
        QCOMPARE(d->hitTestRay(p, line), ray);
        // The full line also runs on before the first anchor, so it hits wherever the ray does and
        // in the row at -150 pixels as well.
        QCOMPARE(d->hitTestLine(p, line), ray || offset.x() < -100);
    }

    // Even a line with one anchor writes p1, p2 and p3, so a reader can count on the three keys.
    // The x written is the time of bar 150, not 150.
    void pointsAlwaysHoldThreeAnchors()
    {
        auto *h = new drawingobjects::HLine;
        h->setYAxis(QwtPlot::yRight);
        h->attach(pane);
        h->moveHandle(0, QPointF(150, 1.1));
        const QVariantMap points = h->points().toMap();
        QCOMPARE(points.keys(), QStringList({"p1", "p2", "p3"}));
        QCOMPARE(points.value("p1").toPointF(), QPointF(candleTimeAt(pane->samples(), 150), 1.1));
    }

    // A variant list and a vector of four points are ignored as a whole and leave the anchors
    // alone. A vector of one point sets p1, with x taken as a bar position, unlike the map form
    // where it is a time.
    void setPointsIgnoresOtherForms()
    {
        BoxDrawing *d = box(QPointF(110, 1.10), QPointF(120, 1.12));
        d->setPoints(QVariant(QVariantList{QPointF(1, 1), QPointF(2, 2)}));
        QCOMPARE(d->p1(), QPointF(110, 1.10));
        d->setPoints(QVector<QPointF>{{1, 1}, {2, 2}, {3, 3}, {4, 4}});
        QCOMPARE(d->p1(), QPointF(110, 1.10));
        QCOMPARE(d->p2(), QPointF(120, 1.12));
        d->setPoints(QVector<QPointF>{{130, 1.0}});
        QCOMPARE(d->p1(), QPointF(130, 1.0));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
VANTOREL_TEST_CLASS(tst_DrawingModel)
#include "tst_DrawingModel.moc"

/*
 * Draws rectangles, ellipses, triangles, arcs, channels and cycle lines on a price pane and checks
 * their geometry, handles, hit areas and pixels. Before each test, and each data row, init builds
 * a new host with 200 bars and fixes the view at bars 100 to 200 and prices 1.0 to 1.2; cleanup
 * destroys the host. Tests place a shape through make, then either ask it for points in bar and
 * price coordinates or render the canvas and look for the pen and fill colours.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "DrawingFixture.h"
#include "chart/CandlePlot.h"
#include "chart/drawings/Arc.h"
#include "chart/drawings/Channel.h"
#include "chart/drawings/CycleLines.h"
#include "chart/drawings/DrawingFactory.h"
#include "chart/drawings/DrawingType.h"
#include "chart/drawings/Ellipse.h"
#include "chart/drawings/Rectangle.h"
#include "chart/drawings/Triangle.h"

#include <QTest>

using namespace drawingtest;
using namespace drawingobjects;

namespace {
// Pen and fill differ strongly, so a pixel found in a rendered image can be put down to the
// outline or to the inside.
const QColor kPen(255, 0, 255);
const QColor kFill(0, 0, 200);

// Handle moves add and subtract prices such as 1.10 that doubles can't hold exactly, so computed
// points are compared with a small tolerance.
bool nearPoint(const QPointF &a, const QPointF &b)
{
    return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
}
} // namespace

class tst_ShapeTools : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartHost> host;
    // Taken anew from the host in init, because each reset replaces the host it came from.
    CandlePlot *pane = nullptr;

    // Draws a shape through the given bar and price points with the test pen and fill, and returns
    // it as a T. The options stay an invalid QVariant unless a test sets them, as cyclePositions
    // does with its bit mask.
    template <typename T>
    T *make(int type, const QVector<QPointF> &points, QVariant options = QVariant())
    {
        return drawAs<T>(*host, pane, type, points, QPen(kPen, 1), QBrush(kFill), options);
    }
    // Pen pixels in the column of a bar (the line may fall on either neighbour of the rounded pixel).
    int columnCount(const QImage &img, double x) const
    {
        // Only the x of the converted point is used, so the price 1.1 is just some value inside
        // the view.
        return columnPixels(img, canvasPoint(pane, x, 1.1).x(), kPen);
    }

private slots:
    void init()
    {
        host.reset(new ChartHost);
        host->setBars(ChartHost::randomWalk(200));
        pane = host->pricePane();
        // Without the grid, the images hold no grid lines near the points being checked.
        pane->setShowGrid(false);
        fixView(pane, 100, 200, 1.0, 1.2);
    }
    void cleanup() { host.reset(); }

    void rectangleCorners()
    {
        auto *r = make<Rectangle>(RectangleType, {{110, 1.20}, {120, 1.10}});
        QVERIFY(r);
        QCOMPARE(r->p1(), QPointF(110, 1.20));
        // The third anchor is the corner that takes its x from p2 and its y from p1. Handle 3 is
        // the opposite one, with x from p1 and y from p2.
        QCOMPARE(r->p3(), QPointF(120, 1.20));
        QCOMPARE(r->p2(), QPointF(120, 1.10));
        QCOMPARE(r->handlePoint(3), QPointF(110, 1.10));
        // Handle 4 is the middle of the side through p1 and p3. It takes only the price, so x =
        // 999 is ignored, and both anchors must move to 1.25 to keep that side level.
        r->moveHandle(4, QPointF(999, 1.25));
        QCOMPARE(r->p1(), QPointF(110, 1.25));
        QCOMPARE(r->p3(), QPointF(120, 1.25));
        QCOMPARE(r->p2(), QPointF(120, 1.10));
        QVERIFY(nearPoint(r->handlePoint(3), QPointF(110, 1.10)));
    }

    // Corner handles 0 to 3 move two sides at once, and side handles 5 to 7 move one. The expected
    // bounds have the lower price as top, since QRectF puts its smaller y there.
    void rectangleHandles_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QRectF>("bounds"); // of the outline afterwards
        const QRectF start(QPointF(110, 1.10), QPointF(120, 1.20));
        QTest::newRow("0 corner") << 0 << QPointF(105, 1.22) << QRectF(QPointF(105, 1.10), QPointF(120, 1.22));
        QTest::newRow("1 corner") << 1 << QPointF(130, 1.05) << QRectF(QPointF(110, 1.05), QPointF(130, 1.20));
        QTest::newRow("2 corner") << 2 << QPointF(125, 1.22) << QRectF(QPointF(110, 1.10), QPointF(125, 1.22));
        QTest::newRow("3 corner") << 3 << QPointF(105, 1.05) << QRectF(QPointF(105, 1.05), QPointF(120, 1.20));
        // A side handle uses one coordinate only. The 0 here and the 9 in the next two rows are
        // far outside the shape, so any use of them would show in the bounds.
        QTest::newRow("5 bottom") << 5 << QPointF(0, 1.05) << QRectF(QPointF(110, 1.05), QPointF(120, 1.20));
        QTest::newRow("6 left") << 6 << QPointF(100, 9) << QRectF(QPointF(100, 1.10), QPointF(120, 1.20));
        QTest::newRow("7 right") << 7 << QPointF(140, 9) << QRectF(QPointF(110, 1.10), QPointF(140, 1.20));
    }
    void rectangleHandles()
    {
        QFETCH(int, handle);
        QFETCH(QPointF, to);
        QFETCH(QRectF, bounds);
        auto *r = make<Rectangle>(RectangleType, {{110, 1.20}, {120, 1.10}});
        r->moveHandle(handle, to);
        const QRectF got = r->shape().boundingRect();
        // The corners are compared with a tolerance because QRectF stores width and height, and
        // its right and bottom edges are sums that may round.
        QVERIFY2(nearPoint(got.topLeft(), bounds.topLeft()) && nearPoint(got.bottomRight(), bounds.bottomRight()),
                 qPrintable(QString("%1 %2 %3 %4").arg(got.left()).arg(got.top()).arg(got.right()).arg(got.bottom())));
        // Still a rectangle with sides along the axes.
        QCOMPARE(r->shape().elementCount(), 5);
    }

    void rectangleWithoutThirdAnchor()
    {
        Rectangle r;
        r.setP1(QPointF(10, 1.2));
        r.setP2(QPointF(20, 1.1));
        r.moveHandle(9, QPointF());
        // Handle 9 does not exist, so the move leaves p1 and p2 as they were. The corner that was
        // never set is worked out from them: x = 20 from p2, y = 1.2 from p1.
        QCOMPARE(r.handlePoint(2), QPointF(20, 1.2));
        QCOMPARE(r.handlePoint(3), QPointF(10, 1.1));
    }

    void fillableRecord()
    {
        auto *r = make<Rectangle>(RectangleType, {{110, 1.20}, {120, 1.10}});
        const QVariantMap record = r->toVariantMap(5);
        // No options were passed to make, yet the record carries 0x4. The bit and the brush must
        // both survive the way through the map into a new rectangle.
        QCOMPARE(record.value("drawingOptions").toInt(), 0x4);
        auto *back = dynamic_cast<Rectangle *>(DrawingFactory::of(pane)->createFromMap(record));
        QCOMPARE(back->drawingOptions(), 0x4);
        QCOMPARE(back->brush(), QBrush(kFill));
    }

    void filledAndSelected()
    {
        auto *r = make<Rectangle>(RectangleType, {{110, 1.20}, {130, 1.10}});
        r->setSelected(true);
        const QImage img = renderCanvas(pane);
        QVERIFY(hasColorNear(img, canvasPoint(pane, 118, 1.13), kFill, 0));
        // The handle and frame colours come from the pane's palette, so the test doesn't depend on
        // the desktop theme.
        const QColor highlight = pane->palette().color(QPalette::Highlight);
        const QColor handleFill = pane->palette().color(QPalette::HighlightedText);
        // All eight handles must show: four corners and four side middles. The frame is then
        // checked at bar 116, between the handles at 110 and 120, where no handle square can stand
        // in for it.
        for (int h = 0; h < 8; ++h) {
            const QPointF p = r->handlePoint(h);
            QVERIFY2(hasColorNear(img, canvasPoint(pane, p.x(), p.y()), handleFill, 1), qPrintable(QString::number(h)));
        }
        // The frame: the bounding rectangle in the highlight colour.
        QVERIFY(hasColorNear(img, canvasPoint(pane, 116, 1.20), highlight, 1));
    }

    void ellipse()
    {
        auto *e = make<Ellipse>(EllipseType, {{110, 1.20}, {130, 1.10}});
        QVERIFY(e->hitTest(QPointF(120, 1.15)));
        // This point is inside the bounding rectangle but outside the curve: with half axes 10 and
        // 0.05, (9 / 10)² + (0.04 / 0.05)² = 1.45, which is more than 1.
        QVERIFY(!e->hitTest(QPointF(111, 1.19)));
        QCOMPARE(e->handlePoint(7), QPointF(130, 1.15));
        const QImage img = renderCanvas(pane);
        QVERIFY(hasColorNear(img, canvasPoint(pane, 120, 1.15), kFill, 0));
        QVERIFY(!hasColorNear(img, canvasPoint(pane, 111, 1.19), kFill, 1));
    }

    void triangle()
    {
        auto *t = make<Triangle>(TriangleType, {{110, 1.10}, {130, 1.10}, {120, 1.18}});
        QVERIFY(t);
        // Without a brush the inside must still be hit, so the hit test can't rest on the fill.
        t->setBrush(QBrush());
        QVERIFY(t->hitTest(QPointF(120, 1.12)));
        // At bar 112 the left side has risen only to 1.10 + 0.08 * 2 / 10 = 1.116, so 1.17 lies
        // above the triangle though within its bounding rectangle.
        QVERIFY(!t->hitTest(QPointF(112, 1.17)));
        t->setSelected(true);
        const QImage img = renderCanvas(pane);
        const QColor handleFill = pane->palette().color(QPalette::HighlightedText);
        for (const QPointF &corner : {QPointF(110, 1.10), QPointF(130, 1.10), QPointF(120, 1.18)})
            QVERIFY(hasColorNear(img, canvasPoint(pane, corner.x(), corner.y()), handleFill, 1));
        // No squares elsewhere, no frame.
        QVERIFY(!hasColorNear(img, canvasPoint(pane, 110, 1.18), handleFill, 2));
        // Two points don't make a triangle, and the factory answers with null instead of an
        // unfinished shape.
        QVERIFY(!DrawingFactory::of(pane)->createTriangle({{1, 1}, {2, 2}}, QPen(), QBrush()));
    }

    void arcPassesThroughItsApex()
    {
        auto *arc = make<Arc>(ArcType, {{110, 1.10}, {130, 1.10}, {120, 1.16}});
        QVERIFY(arc);
        QVERIFY(nearPoint(arc->handlePoint(3), QPointF(120, 1.16)));
        // The handle sits on the curve, while p3 is the control point beyond it. To bring the
        // middle to (122, 1.18), p3 becomes twice that point less the middle of p1 and p2: (244 -
        // 120, 2.36 - 1.10) = (124, 1.26).
        arc->moveHandle(3, QPointF(122, 1.18));
        QVERIFY(nearPoint(arc->handlePoint(3), QPointF(122, 1.18)));
        // The quadratic curve at its middle.
        const QPointF mid = 0.25 * arc->p1() + 0.5 * arc->p3() + 0.25 * arc->p2();
        QVERIFY(nearPoint(mid, QPointF(122, 1.18)));
        // The area between the curve and the straight line from p1 to p2 counts as a hit; a point
        // below that line at 1.10 does not.
        QVERIFY(arc->hitTest(QPointF(120, 1.13)));
        QVERIFY(!arc->hitTest(QPointF(120, 1.09)));
    }

    void channelLines()
    {
        auto *c = make<Channel>(ChannelType, {{110, 1.10}, {120, 1.15}, {110, 1.05}});
        QVERIFY(c);
        QCOMPARE(c->lines().size(), 2);
        QVERIFY(nearPoint(c->lines()[1].p1(), QPointF(110, 1.05)));
        // The second line starts at p3 and runs parallel to the first, so its end is p2 + p3 - p1
        // = (120, 1.10).
        QVERIFY(nearPoint(c->lines()[1].p2(), QPointF(120, 1.10)));
        const QImage img = renderCanvas(pane);
        // Extended right beyond x = 120, and a round handle at the second anchor only.
        QVERIFY(hasColorNear(img, canvasPoint(pane, 130, 1.20), kPen, 1));
        // Both lines rise 0.005 per bar. Ten bars past their ends they have reached 1.20 and 1.15.
        QVERIFY(hasColorNear(img, canvasPoint(pane, 130, 1.15), kPen, 1));
        const QColor highlight = pane->palette().color(QPalette::Highlight);
        QVERIFY(hasColorNear(img, canvasPoint(pane, 120, 1.15), highlight, 1));
        QVERIFY(!hasColorNear(img, canvasPoint(pane, 110, 1.10), highlight, 1));
    }

    void channelWithoutThirdAnchorDrawsNothing()
    {
        auto *c = make<Channel>(ChannelType, {{110, 1.10}, {120, 1.15}});
        // The second line can't be placed without a third anchor, and then the first is left out
        // too, so no pen pixel appears anywhere.
        QVERIFY(c->lines().isEmpty());
        const QImage img = renderCanvas(pane);
        QCOMPARE(countColor(img, img.rect(), kPen), 0);
    }

    // Handle 3 is the far end of the second line, which is not stored: moving it to (125, 1.12)
    // sets p2 to that point plus p1 - p3, (125, 1.17). Handles 4, 6 and 7 are middles, and they
    // shift their anchors by the distance moved.
    void channelHandles_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QPointF>("p1");
        QTest::addColumn<QPointF>("p2");
        QTest::addColumn<QPointF>("p3");
        // P1 (110, 1.10), P2 (120, 1.15), P3 (110, 1.05): Q = (120, 1.10).
        QTest::newRow("3 turns the first line") << 3 << QPointF(125, 1.12) << QPointF(110, 1.10) << QPointF(125, 1.17)
                                                << QPointF(110, 1.05);
        // The middle of the left ends is (110, 1.075), so the move is (2, 0.015). It is added to
        // p1 and p3, while p2 stays and both lines turn.
        QTest::newRow("4 moves both left ends") << 4 << QPointF(112, 1.09) << QPointF(112, 1.115)
                                                << QPointF(120, 1.15) << QPointF(112, 1.065);
        // The middle of the second line is (115, 1.075). The move of (2, -0.015) goes to p3 alone,
        // which changes the channel's width but not its slope.
        QTest::newRow("6 moves the second line") << 6 << QPointF(117, 1.06) << QPointF(110, 1.10)
                                                 << QPointF(120, 1.15) << QPointF(112, 1.035);
        // From the middle (115, 1.125) the move is (2, 0.025). It goes to p1 and p2, and p3 keeps
        // the second line's start in place.
        QTest::newRow("7 moves the first line") << 7 << QPointF(117, 1.15) << QPointF(112, 1.125)
                                                << QPointF(122, 1.175) << QPointF(110, 1.05);
    }
    void channelHandles()
    {
        QFETCH(int, handle);
        QFETCH(QPointF, to);
        QFETCH(QPointF, p1);
        QFETCH(QPointF, p2);
        QFETCH(QPointF, p3);
        auto *c = make<Channel>(ChannelType, {{110, 1.10}, {120, 1.15}, {110, 1.05}});
        c->moveHandle(handle, to);
        QVERIFY2(nearPoint(c->p1(), p1), qPrintable(QString("%1 %2").arg(c->p1().x()).arg(c->p1().y())));
        QVERIFY2(nearPoint(c->p2(), p2), qPrintable(QString("%1 %2").arg(c->p2().x()).arg(c->p2().y())));
        QVERIFY2(nearPoint(c->p3(), p3), qPrintable(QString("%1 %2").arg(c->p3().x()).arg(c->p3().y())));
    }

    void cyclePositions_data()
    {
        QTest::addColumn<double>("x1");
        QTest::addColumn<double>("x2");
        QTest::addColumn<int>("options");
        QTest::addColumn<QVector<double>>("xs");
        // The spacing is x2 - x1 = 20, and the run ends with the first position at or past the
        // edge: 180 lies beyond 170.
        QTest::newRow("right") << 100.0 << 120.0 << 0 << QVector<double>{100, 120, 140, 160, 180};
        // Option 0x8 adds the positions on the other side of x1. They come after the main run, so
        // 80 is last, and the comparison depends on that order.
        QTest::newRow("right, extended left") << 100.0 << 120.0 << 0x8 << QVector<double>{100, 120, 140, 160, 180, 80};
        // With x2 left of x1 the step is -20. The run stops at 90, which is exactly the view's
        // edge.
        QTest::newRow("left") << 150.0 << 130.0 << 0 << QVector<double>{150, 130, 110, 90};
    }
    void cyclePositions()
    {
        QFETCH(double, x1);
        QFETCH(double, x2);
        QFETCH(int, options);
        QFETCH(QVector<double>, xs);
        auto *c = make<CycleLines>(CycleLinesType, {{x1, 1.1}, {x2, 1.1}}, options);
        QCOMPARE(c->positions(90, 170), xs);
    }

    void cycleLinesDrawn()
    {
        make<CycleLines>(CycleLinesType, {{110, 1.1}, {130, 1.12}});
        const QImage img = renderCanvas(pane);
        for (double x : {110.0, 130.0, 150.0, 170.0, 190.0})
            QVERIFY2(columnCount(img, x) > img.height() / 2, qPrintable(QString::number(x)));
        QCOMPARE(columnCount(img, 120), 0);
    }

    void cycleLinesOnOneBar()
    {
        make<CycleLines>(CycleLinesType, {{140, 1.1}, {140, 1.12}});
        const QImage img = renderCanvas(pane);
        QVERIFY(columnCount(img, 140) > img.height() / 2);
        // Both anchors on one bar give a spacing of 0, which could never step onwards. A single
        // line is expected, with no pen pixel left of bar 139.
        QCOMPARE(countColor(img, QRect(0, 0, canvasPoint(pane, 139, 1.1).x(), img.height()), kPen), 0);
    }

    void cycleLinesZoomedOut()
    {
        // One bar apart and 10,000 bars in view: far closer than 2 pixels.
        host->setBars(ChartHost::randomWalk(20000));
        auto *c = make<CycleLines>(CycleLinesType, {{100, 1.1}, {101, 1.1}});
        fixView(pane, 0, 10000, 1.0, 1.2);
        const QImage img = renderCanvas(pane);
        // Drawn in full, the lines would colour nearly every column; the limit allows fewer pixels
        // than four full columns hold.
        QVERIFY(countColor(img, img.rect(), kPen) < img.height() * 4);
        // Zoomed in again they show.
        fixView(pane, 95, 125, 1.0, 1.2);
        QVERIFY(columnCount(renderCanvas(pane), 110) > 100);
        // The point is halfway between the lines at 100 and 101 and must still hit.
        QVERIFY(c->hitTest(QPointF(100.5, 1.1)));
    }

    void verticalsOnALogarithmicScale()
    {
        // Created before the scale changes, so that it collects warnings from the switch as well
        // as from the drawing.
        WarningCatcher catcher;
        pane->setAxisScaleType(Vantorel::Logarithmic);
        fixView(pane, 100, 200, 1.0, 1.2);
        make<CycleLines>(CycleLinesType, {{110, 1.1}, {130, 1.12}});
        const QImage img = renderCanvas(pane);
        // Bar 150 is the first repeat after the anchors at 110 and 130, so the check covers a
        // computed line and not just an anchor's own.
        QVERIFY(columnCount(img, 150) > img.height() / 2);
        QVERIFY2(catcher.warnings.isEmpty(), qPrintable(catcher.warnings.join('\n')));
    }
};

VANTOREL_TEST_CLASS(tst_ShapeTools)
#include "tst_ShapeTools.moc"

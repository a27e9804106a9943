/*
 * Checks single-line drawings (trend lines, arrows, horizontal and vertical lines, rays) by what
 * they paint and where they can be hit. Each test places a drawing in bar and price coordinates on
 * a fixed view, then either renders the canvas and probes pixels around a converted point, or asks
 * hitTest about a point a few pixels off the line. Probes tell parts apart by colour: the pen
 * colour for lines and labels, the palette's highlight colours for handles. The fixed view has to
 * be set before positions are converted, as both the painting and the probes depend on it.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "DrawingFixture.h"
#include "chart/CandlePlot.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/drawings/DrawingType.h"

#include <QTest>
#include <qwt_scale_draw.h>

using namespace drawingtest;
using drawingobjects::AbstractDrawing;

namespace {
const QColor kPenColor(255, 0, 255);
}

class tst_LineTools : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartHost> host;
    CandlePlot *pane = nullptr;

    // Pen width is a parameter because the reach of a hit depends on it.
    AbstractDrawing *make(int type, const QVector<QPointF> &points, QVariant options = QVariant(), int penWidth = 1)
    {
        return drawAs<AbstractDrawing>(*host, pane, type, points, QPen(kPenColor, penWidth), QBrush(), options);
    }
    // Handle colours are read from the pane's palette, so the probes hold under whatever theme the
    // tests run with.
    QColor highlight() const { return pane->palette().color(QPalette::Highlight); }
    QColor highlightedText() const { return pane->palette().color(QPalette::HighlightedText); }

private slots:
    void init()
    {
        host.reset(new ChartHost);
        host->setBars(ChartHost::randomWalk(200));
        pane = host->pricePane();
        // Grid off: only the drawings and the bars paint the canvas.
        pane->setShowGrid(false);
        // Shows the later half of the 200 bars; points used in the tests lie within these bars and
        // prices, so they convert to positions on the canvas.
        fixView(pane, 100, 200, 1.0, 1.2);
    }
    void cleanup() { host.reset(); }

    void trendRoundHandles_data()
    {
        // Bit 0x2 extends the line to the right and 0x8 to the left; 0xa is both. A round handle
        // is expected just at the ends where the line runs on.
        QTest::addColumn<int>("options");
        QTest::addColumn<bool>("atP1");
        QTest::addColumn<bool>("atP2");
        QTest::newRow("both ways") << 0xa << true << true;
        QTest::newRow("right") << 0x2 << false << true;
        QTest::newRow("left") << 0x8 << true << false;
        QTest::newRow("segment") << 0 << false << false;
    }
    void trendRoundHandles()
    {
        QFETCH(int, options);
        QFETCH(bool, atP1);
        QFETCH(bool, atP2);
        make(drawingobjects::TrendType, {{120, 1.15}, {150, 1.05}}, options);
        const QImage img = renderCanvas(pane);
        QCOMPARE(hasColorNear(img, canvasPoint(pane, 120, 1.15), highlight(), 1), atP1);
        QCOMPARE(hasColorNear(img, canvasPoint(pane, 150, 1.05), highlight(), 1), atP2);
        // The line continues beyond the first anchor only when extended left, beyond the second
        // only when extended right.
        const double slope = (1.05 - 1.15) / 30;
        // At a slope of -0.1 / 30 a bar, the probes fall at about 1.183 over bar 110 and 1.017
        // over bar 160. Both are inside the view, so a missing colour means no line there and not
        // a clipped one.
        QCOMPARE(hasColorNear(img, canvasPoint(pane, 110, 1.15 - 10 * slope), kPenColor, 1), bool(options & 0x8));
        QCOMPARE(hasColorNear(img, canvasPoint(pane, 160, 1.05 + 10 * slope), kPenColor, 1), bool(options & 0x2));
    }

    void selectedTrendShowsSquaresOnly()
    {
        // Without extensions the line has no round handles, so highlight colour found here comes
        // from the selection.
        AbstractDrawing *d = make(drawingobjects::TrendType, {{120, 1.15}, {150, 1.05}}, 0);
        d->setSelected(true);
        const QImage img = renderCanvas(pane);
        for (const QPointF &anchor : {QPointF(120, 1.15), QPointF(150, 1.05)}) {
            const QPoint c = canvasPoint(pane, anchor.x(), anchor.y());
            // The middle of the square has the text colour and the outline the highlight colour,
            // which sets it apart from a round handle, where the highlight colour is at the anchor
            // itself.
            QVERIFY(hasColorNear(img, c, highlightedText(), 1));
            // The square's outline 4 pixels off the anchor.
            QVERIFY(hasColorNear(img, c + QPoint(-4, -4), highlight(), 1));
        }
        // No frame: nothing highlighted at the corners of the anchors' rectangle.
        QVERIFY(!hasColorNear(img, canvasPoint(pane, 120, 1.05), highlight(), 2));
        QVERIFY(!hasColorNear(img, canvasPoint(pane, 150, 1.15), highlight(), 2));
    }

    void arrowHead()
    {
        make(drawingobjects::ArrowType, {{120, 1.1}, {150, 1.1}}, 0);
        const QImage img = renderCanvas(pane);
        const QPoint tip = canvasPoint(pane, 150, 1.1);
        const QPoint tail = canvasPoint(pane, 120, 1.1);
        // Filled between the barbs, which end about 13.9 px back and 8 px off the line.
        QVERIFY(hasColorNear(img, tip + QPoint(-10, -4), kPenColor, 0));
        QVERIFY(hasColorNear(img, tip + QPoint(-10, 4), kPenColor, 0));
        QVERIFY(hasColorNear(img, tip + QPoint(-13, -7), kPenColor, 1));
        QVERIFY(!hasColorNear(img, tip + QPoint(-10, -10), kPenColor, 0));
        // 17 px back is behind the barbs, and the next probe, 4 px past the tip, shows that the
        // line ends there.
        QVERIFY(!hasColorNear(img, tip + QPoint(-17, 8), kPenColor, 1));
        QVERIFY(!hasColorNear(img, tip + QPoint(4, 0), kPenColor, 1));
        // Nothing at the tail.
        QVERIFY(!hasColorNear(img, tail + QPoint(6, 4), kPenColor, 1));
    }

    void arrowWithoutLengthHasNoHead()
    {
        // Created before the drawing, so that warnings from making it and from painting it are
        // both collected.
        WarningCatcher catcher;
        make(drawingobjects::ArrowType, {{150, 1.1}, {150, 1.1}}, 0);
        const QImage img = renderCanvas(pane);
        const QPoint tip = canvasPoint(pane, 150, 1.1);
        // At most the dot of the zero-length line itself; no barbs.
        QVERIFY(countColor(img, QRect(tip - QPoint(20, 20), QSize(41, 41)), kPenColor) <= 1);
        QVERIFY(!hasColorNear(img, tip + QPoint(-10, -4), kPenColor, 1));
        QVERIFY2(catcher.warnings.isEmpty(), qPrintable(catcher.warnings.join('\n')));
    }

    void horizontalLineLabel()
    {
        make(drawingobjects::HLineType, {{150, 1.1}});
        const QImage img = renderCanvas(pane);
        const int y = canvasPoint(pane, 150, 1.1).y();
        // The expected text comes from the axis itself, so its size fits the label whatever number
        // format the axis uses.
        const QwtText label = pane->axisScaleDraw(QwtPlot::yRight)->label(1.1);
        const QSize size = label.textSize(pane->canvas()->font()).toSize();
        // The text in the rectangle below the line, from 12 px in; nothing left of it.
        QVERIFY(countColor(img, QRect(12, y + 2, size.width(), size.height() - 2), kPenColor) > 0);
        QCOMPARE(countColor(img, QRect(0, y + 2, 11, size.height()), kPenColor), 0);
        // The line runs across the whole canvas.
        QVERIFY(hasColorNear(img, QPoint(1, y), kPenColor, 1));
        // Probes one pixel in from either edge show that the line ignores the anchor's bar and
        // spans the canvas.
        QVERIFY(hasColorNear(img, QPoint(img.width() - 2, y), kPenColor, 1));
    }

    void verticalLineLabel()
    {
        make(drawingobjects::VLineType, {{150, 1.1}});
        const QImage img = renderCanvas(pane);
        const int x = canvasPoint(pane, 150, 1.1).x();
        const int bottom = img.height() - 1;
        const QwtText label = pane->axisScaleDraw(QwtPlot::xBottom)->label(150);
        const QSize size = label.textSize(pane->canvas()->font()).toSize();
        // The label stands left of the line at the bottom, its right edge 6 px away. The count
        // below covers columns x - 5 to x - 2, the gap between text and line, and stops short of
        // the line's own pixels.
        QVERIFY(countColor(img, QRect(x - 6 - size.width(), bottom - size.height(), size.width(), size.height()),
                           kPenColor) > 0);
        QCOMPARE(countColor(img, QRect(x - 5, bottom - size.height(), 4, size.height()), kPenColor), 0);
        QVERIFY(hasColorNear(img, QPoint(x, 1), kPenColor, 0));
        QVERIFY(hasColorNear(img, QPoint(x, bottom - 1), kPenColor, 0));
    }

    void verticalLinesOnLogarithmicScale_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("vertical line") << int(drawingobjects::VLineType);
    }
    void verticalLinesOnLogarithmicScale()
    {
        QFETCH(int, type);
        WarningCatcher catcher;
        // A logarithm exists only for prices above zero, so a full-height line must not be carried
        // to zero or below on this scale. A bad end point would show as a warning or as a gap at
        // the top or middle.
        pane->setAxisScaleType(Vantorel::Logarithmic);
        fixView(pane, 100, 200, 1.0, 1.2);
        make(type, {{150, 1.1}, {160, 1.1}});
        const QImage img = renderCanvas(pane);
        const int x = canvasPoint(pane, 150, 1.1).x();
        QVERIFY(hasColorNear(img, QPoint(x, 1), kPenColor, 0));
        QVERIFY(hasColorNear(img, QPoint(x, img.height() / 2), kPenColor, 0));
        QVERIFY2(catcher.warnings.isEmpty(), qPrintable(catcher.warnings.join('\n')));
    }

    void lineHitTolerance_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("penWidth");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("hit");
        // Streamed test data has to match the column's type exactly, so the type constants are
        // held as int.
        const int h = drawingobjects::HLineType, v = drawingobjects::VLineType;
        // Offsets are canvas pixels with y growing downwards. The pairs bracket the reach: 6 px
        // hits and 7 px misses with a 6 px pen, 4 px hits and 5 px misses with a 1 px pen. Large
        // offsets along the line show that only the distance across it counts.
        QTest::newRow("hline 6 px pen, 6 above") << h << 6 << QPoint(300, -6) << true;
        QTest::newRow("hline 6 px pen, 7 below") << h << 6 << QPoint(-300, 7) << false;
        QTest::newRow("hline 1 px pen, 4 below") << h << 1 << QPoint(0, 4) << true;
        QTest::newRow("hline 1 px pen, 5 above") << h << 1 << QPoint(0, -5) << false;
        QTest::newRow("vline 1 px pen, 4 left") << v << 1 << QPoint(-4, 200) << true;
        QTest::newRow("vline 1 px pen, 5 right") << v << 1 << QPoint(5, 0) << false;
    }
    void lineHitTolerance()
    {
        QFETCH(int, type);
        QFETCH(int, penWidth);
        QFETCH(QPoint, offset);
        QFETCH(bool, hit);
        AbstractDrawing *d = make(type, {{150, 1.1}}, QVariant(), penWidth);
        // hitTest takes bar and price, so the pixel offset is added on the canvas and the sum
        // converted back. The unrounded canvas point keeps the offset exact; rounding could shift
        // it by half a pixel and tip a row over the limit.
        QCOMPARE(d->hitTest(plotPoint(pane, canvasPointF(pane, 150, 1.1) + offset)), hit);
    }

    void horizontalRayHits_data()
    {
        // The ray runs right from its anchor. Left of it only the hit tolerance remains, which
        // covers 3 px but not 6 px.
        QTest::addColumn<int>("dx");
        QTest::addColumn<bool>("hit");
        QTest::newRow("far right") << 300 << true;
        QTest::newRow("on the anchor") << 0 << true;
        QTest::newRow("3 px left") << -3 << true;
        QTest::newRow("6 px left") << -6 << false;
        QTest::newRow("far left") << -200 << false;
    }
    void horizontalRayHits()
    {
        QFETCH(int, dx);
        QFETCH(bool, hit);
        AbstractDrawing *d = make(drawingobjects::HRayType, {{150, 1.1}});
        QCOMPARE(d->hitTest(plotPoint(pane, canvasPointF(pane, 150, 1.1) + QPoint(dx, 0))), hit);
    }
};

// Must stay after the class, together with the moc include that supplies its meta-object code.
VANTOREL_TEST_CLASS(tst_LineTools)
#include "tst_LineTools.moc"

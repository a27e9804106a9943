/*
 * Checks drawings built of several lines (regression channels, pitchforks, speed lines, quadrant
 * lines) against geometry worked out by hand. Each test draws on the price pane of a fresh chart
 * with synthetic bars, then reads back lines, anchors and handles, or renders the canvas and looks
 * for the pen colour. Bar index serves as x and price as y. Bars have to be set before the drawing
 * is made, because regressions and quadrants take their prices from the bars and not from the y of
 * their anchors. Channel formulas other than the default are reached by editing a saved record and
 * rebuilding the drawing from it.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "DrawingFixture.h"
#include "chart/CandlePlot.h"
#include "chart/drawings/DrawingFactory.h"
#include "chart/drawings/DrawingType.h"
#include "chart/drawings/Pitchfork.h"
#include "chart/drawings/QuadrantLines.h"
#include "chart/drawings/Regression.h"
#include "chart/drawings/SpeedResistanceLines.h"

#include <QTest>

using namespace drawingtest;
using namespace drawingobjects;

namespace {
// Used both to draw and to search the rendered image, so a probe that finds this colour has found
// a line.
const QColor kPen(255, 0, 255);

// Prices here are sums and products of decimals such as 0.001 that have no exact binary form, so
// exact comparison would fail on the last bits. The bound of 1e-9 is still a millionth of the
// smallest price step in the bars.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

// Closes on the straight line 1.1 + 0.001 i; highs and lows 0.001 off it, with room for
// extremes set by the tests.
QSharedPointer<TACandles> straightBars(int n)
{
    // Bar 10 closes at 1.11 with a high of 1.111 and a low of 1.109; the expected prices in the
    // tests follow from this rule.
    QVector<double> open(n), high(n), low(n), close(n);
    for (int i = 0; i < n; ++i) {
        close[i] = open[i] = 1.1 + 0.001 * i;
        high[i] = close[i] + 0.001;
        low[i] = close[i] - 0.001;
    }
    return ChartHost::fromPrices(open, high, low, close);
}
// Closes all at 1.1, highs and lows 0.001 off, so the regression line is flat.
QSharedPointer<TACandles> flatBars(int n)
{
    return ChartHost::fromPrices(QVector<double>(n, 1.1), QVector<double>(n, 1.101), QVector<double>(n, 1.099),
                                 QVector<double>(n, 1.1));
}
} // namespace

class tst_LineSets : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartHost> host;
    CandlePlot *pane = nullptr;

    // T has to be the class that belongs to the type constant; callers dereference the result,
    // mostly without a null check.
    template <typename T>
    T *make(int type, const QVector<QPointF> &points, QVariant options = QVariant())
    {
        return drawAs<T>(*host, pane, type, points, QPen(kPen, 1), QBrush(), options);
    }
    void setBars(QSharedPointer<TACandles> bars)
    {
        host->setBars(bars);
        // The view is fixed after the bars are in, so a bar and price map to the same canvas
        // position in each test. It reaches past bar 49, the last of 50, which leaves room to
        // probe beyond the data.
        fixView(pane, 0, 60, 1.05, 1.20);
    }

private slots:
    // Qt Test runs this before each test and each data row, so bars and drawings never carry over.
    // The pane pointer is fetched again because it comes from the host that was just replaced.
    void init()
    {
        host.reset(new ChartHost);
        pane = host->pricePane();
        pane->setShowGrid(false);
        setBars(straightBars(50));
    }
    void cleanup() { host.reset(); }

    void regressionFollowsTheCloses()
    {
        // The anchors are drawn at 1.3 and 1.0, well off the closes, to show that only their x
        // counts: the fit puts them at 1.1 + 0.001 * 10 = 1.11 and 1.12.
        auto *r = make<Regression>(RegressionType, {{10, 1.3}, {20, 1.0}});
        QVERIFY(r);
        QCOMPARE(r->formula(), 2);
        // The anchors sit on the line through the closes.
        QVERIFY(near(r->p1().y(), 1.11));
        QVERIFY(near(r->p2().y(), 1.12));
        QVERIFY(near(r->regressionLine().y2(), 1.12));
    }

    void symmetricExtremes()
    {
        auto bars = flatBars(50);
        // The high lies 0.004 above the flat line at 1.1 and the low only 0.002 below it. Formula
        // 2 takes the larger distance for both sides, so the lower line is expected at 0.004 as
        // well.
        bars->high[14] = 1.104;
        bars->low[16] = 1.098;
        setBars(bars);
        auto *r = make<Regression>(RegressionType, {{10, 1.1}, {20, 1.1}});
        QVERIFY(near(r->upperLine().y1() - r->regressionLine().y1(), 0.004));
        QVERIFY(near(r->regressionLine().y1() - r->lowerLine().y1(), 0.004));
        QVERIFY(near(r->upperLine().y2() - r->regressionLine().y2(), 0.004));
    }

    void extremesByFormula_data()
    {
        QTest::addColumn<int>("formula");
        QTest::addColumn<double>("above");
        QTest::addColumn<double>("below");
        QTest::newRow("1: through the extremes") << 1 << 0.004 << 0.002;
        QTest::newRow("3: two deviations") << 3 << 0.0 << 0.0;
        // Negative distances mark the row in which no outer lines are expected.
        QTest::newRow("0: none") << 0 << -1.0 << -1.0;
    }
    void extremesByFormula()
    {
        QFETCH(int, formula);
        QFETCH(double, above);
        QFETCH(double, below);
        auto bars = flatBars(50);
        bars->high[14] = 1.104;
        bars->low[16] = 1.098;
        // The right anchor's bar takes no part.
        bars->high[20] = 1.15;
        setBars(bars);
        // A new drawing starts with formula 2, so the other formulas are put into its record and a
        // second drawing is built from that.
        QVariantMap record = make<Regression>(RegressionType, {{10, 1.1}, {20, 1.1}})->toVariantMap(5);
        QCOMPARE(record.value("object").toMap().value("formula").toInt(), 2);
        record["object"] = QVariantMap{{"formula", formula}};
        auto *r = dynamic_cast<Regression *>(DrawingFactory::of(pane)->createFromMap(record));
        pane->addDrawing(r);
        QCOMPARE(r->formula(), formula);
        if (above < 0) {
            QVERIFY(r->upperLine().isNull());
            QVERIFY(r->lowerLine().isNull());
        } else if (formula == 3) {
            // Closes on a straight line deviate by nothing.
            QVERIFY(near(r->upperLine().y1(), r->regressionLine().y1()));
        } else {
            QVERIFY(near(r->upperLine().y1() - r->regressionLine().y1(), above));
            QVERIFY(near(r->regressionLine().y1() - r->lowerLine().y1(), below));
        }
        // A negative formula in a record is ignored.
        record["object"] = QVariantMap{{"formula", -3}};
        auto *kept = dynamic_cast<Regression *>(DrawingFactory::of(pane)->createFromMap(record));
        QCOMPARE(kept->formula(), 2);
    }

    void firstOfEqualHighs()
    {
        auto bars = straightBars(50);
        // Two equal highest highs: the channel goes through the first.
        bars->high[12] = 1.2;
        bars->high[15] = 1.2;
        setBars(bars);
        QVariantMap record = make<Regression>(RegressionType, {{10, 1.1}, {20, 1.1}})->toVariantMap(5);
        record["object"] = QVariantMap{{"formula", 1}};
        auto *r = dynamic_cast<Regression *>(DrawingFactory::of(pane)->createFromMap(record));
        pane->addDrawing(r);
        // The closes rise 0.001 a bar, so the upper line through bar 12 starts at 1.2 - 2 * 0.001
        // = 1.198 over bar 10. Through bar 15 it would start at 1.195, far outside the tolerance.
        const double slope = (r->regressionLine().y2() - r->regressionLine().y1()) / 10;
        QVERIFY(near(r->upperLine().y1(), 1.2 + (10 - 12) * slope));
    }

    void anchorsBeyondTheBars()
    {
        auto *r = make<Regression>(RegressionType, {{40, 1.1}, {70, 1.1}});
        // Bars 40 to 49 exist; the line through their closes.
        QVERIFY(near(r->p1().y(), 1.14));
        // No bar 70 exists; the fitted line is carried on to the anchor, 1.1 + 0.001 * 70 = 1.17.
        QVERIFY(near(r->p2().y(), 1.17));
        // An x before the data is held at bar 1, not bar 0, and the price follows from the line
        // there: 1.101.
        r->moveHandle(0, QPointF(-5, 1.0));
        QCOMPARE(r->p1().x(), 1.0);
        QVERIFY(near(r->p1().y(), 1.101));
    }

    void anchorSpringsBack()
    {
        auto *r = make<Regression>(RegressionType, {{10, 1.1}, {20, 1.1}});
        // Only the price changes in this drag; the bar stays 20, so the fit is the same and the
        // anchor returns to 1.12.
        r->moveHandle(1, QPointF(20, 1.19));
        QCOMPARE(r->p2().x(), 20.0);
        QVERIFY(near(r->p2().y(), 1.12));
    }

    void tooFewBarsKeepTheChannel()
    {
        auto *r = make<Regression>(RegressionType, {{10, 1.1}, {20, 1.1}});
        const QLineF before = r->regressionLine();
        WarningCatcher catcher;
        // Anchors one bar apart leave too little for a fit. The previous line has to stay, since a
        // slope from a single close would divide by zero and spread NaN into the anchors and the
        // painting.
        r->moveHandle(1, QPointF(11, 1.3));
        QCOMPARE(r->regressionLine(), before);
        QVERIFY(std::isfinite(r->p1().y()));
        QVERIFY(std::isfinite(r->p2().y()));
        renderCanvas(pane);
        QVERIFY(catcher.warnings.isEmpty());
    }

    void channelExtendsBackwards()
    {
        // The second anchor lies left of the first, so the extension runs towards lower bars: the
        // line passes 1.105 at bar 5, and nothing is painted at bar 50, behind the first anchor.
        make<Regression>(RegressionType, {{40, 1.1}, {30, 1.1}});
        const QImage img = renderCanvas(pane);
        // Drawn right to left, the lines run on past the second anchor to the left edge.
        QVERIFY(hasColorNear(img, canvasPoint(pane, 5, 1.105), kPen, 2));
        QVERIFY(!hasColorNear(img, canvasPoint(pane, 50, 1.15), kPen, 2));
    }

    void pitchforkLines()
    {
        auto *p = make<Pitchfork>(PitchforkType, {{10, 1.10}, {20, 1.15}, {20, 1.11}});
        QVERIFY(p);
        const QVector<QLineF> lines = p->lines();
        // Midpoint (20, 1.13): median to (10 + 30, 1.10 + 0.09), tines two lengths on.
        QVERIFY(near(lines[0].x2(), 40) && near(lines[0].y2(), 1.19));
        // Tines run parallel to the median: from (20, 1.15) two steps of (10, 0.03) lead to (40,
        // 1.21), and from (20, 1.11) to (40, 1.17).
        QVERIFY(near(lines[1].x2(), 40) && near(lines[1].y2(), 1.21));
        QVERIFY(near(lines[2].x2(), 40) && near(lines[2].y2(), 1.17));
        QCOMPARE(p->handlePoint(3), lines[0].p2());
        // The far ends are not dragged.
        p->moveHandle(4, QPointF(50, 1.0));
        QCOMPARE(p->lines()[1].p2(), lines[1].p2());
        QVERIFY(p->hitTest(QPointF(20, 1.13)));
        // Halfway from the first anchor to the midpoint, the median is at 1.10 + 0.03 / 2 = 1.115.
        QVERIFY(p->hitTest(QPointF(15, 1.115)));
    }

    void pitchforkDegenerate()
    {
        // Equal second and third points make both tines one line, which still has its length
        // because the first point is away from the midpoint.
        auto *p = make<Pitchfork>(PitchforkType, {{10, 1.10}, {20, 1.15}, {20, 1.15}});
        QCOMPARE(p->lines()[1], p->lines()[2]);
        QVERIFY(near(p->lines()[1].p1().x(), 20) && near(p->lines()[1].x2(), 40));
        // Here the first point is itself the midpoint of the other two, so the direction is zero
        // and each line shrinks to a point.
        auto *flat = make<Pitchfork>(PitchforkType, {{20, 1.13}, {20, 1.15}, {20, 1.11}});
        for (const QLineF &l : flat->lines())
            QVERIFY(near(l.length(), 0));
    }

    void speedLines()
    {
        auto *s = make<SpeedResistanceLines>(SpeedResistanceLinesType, {{10, 1.10}, {20, 1.16}});
        // The rise between the anchors is 0.06, which gives 1.14002 and 1.11998 over the second
        // anchor.
        QVERIFY(near(s->speedPrices()[0], 1.10 + 0.667 * 0.06));
        QVERIFY(near(s->speedPrices()[1], 1.10 + 0.333 * 0.06));
        QCOMPARE(s->lines()[2], QLineF(10, 1.10, 20, 1.16));
        // Without a rise both fractions add nothing, so the three lines coincide.
        auto *flat = make<SpeedResistanceLines>(SpeedResistanceLinesType, {{10, 1.10}, {20, 1.10}});
        QCOMPARE(flat->lines()[0], flat->lines()[2]);
        QCOMPARE(flat->lines()[1], flat->lines()[2]);
    }

    void speedLinesLeftwards()
    {
        // Level anchors put all the lines on one row, so a single probe on each side tells which
        // way they extend.
        make<SpeedResistanceLines>(SpeedResistanceLinesType, {{40, 1.10}, {30, 1.10}});
        const QImage img = renderCanvas(pane);
        QVERIFY(hasColorNear(img, canvasPoint(pane, 3, 1.10), kPen, 1));
        QVERIFY(!hasColorNear(img, canvasPoint(pane, 50, 1.10), kPen, 1));
    }

    void quadrants()
    {
        auto bars = straightBars(50);
        setBars(bars);
        auto *q = make<QuadrantLines>(QuadrantLinesType, {{10, 1.3}, {20, 1.0}});
        QVERIFY(q);
        // Both anchors' bars count: lows from bar 10, highs up to bar 20.
        const double low = bars->low[10], high = bars->high[20];
        const QVector<QLineF> lines = q->lines();
        QCOMPARE(lines.size(), 5);
        QVERIFY(near(lines[0].y1(), low));
        QVERIFY(near(lines[4].y1(), high));
        QVERIFY(near(lines[2].y1(), low + (high - low) / 2));
        QCOMPARE(lines[0].x1(), 20.0);
        QCOMPARE(lines[0].x2(), 10.0);
        QVERIFY(near(q->p1().y(), lines[2].y1()));
        QVERIFY(near(q->p2().y(), lines[2].y1()));
        // Dragging an anchor up changes only its bar; both go back to the middle.
        q->moveHandle(1, QPointF(25, 1.19));
        QCOMPARE(q->p2().x(), 25.0);
        // Bar 25 raises the top to 1.126, so the middle moves to 1.1175, and the anchor that was
        // not dragged has to follow it.
        QVERIFY(near(q->p1().y(), q->lines()[2].y1()));
        QVERIFY(near(q->p2().y(), q->lines()[2].y1()));
        q->moveHandle(0, QPointF(0.2, 1.1));
        QCOMPARE(q->p1().x(), 1.0);
    }

    void quadrantsEdges()
    {
        // Equal prices throughout give a range of zero height, and the lines all fall on 1.1.
        QVector<double> flat(30, 1.1);
        setBars(ChartHost::fromPrices(flat, flat, flat, flat));
        auto *q = make<QuadrantLines>(QuadrantLinesType, {{10, 1.1}, {20, 1.1}});
        for (const QLineF &l : q->lines())
            QCOMPARE(l.y1(), 1.1);
        // Past the last bar the range ends there; the lines still reach the anchor's bar.
        auto *beyond = make<QuadrantLines>(QuadrantLinesType, {{25, 1.1}, {40, 1.1}});
        QCOMPARE(beyond->lines()[0].x1(), 40.0);
        // No bar between the anchors at all: nothing is made of the search's start values.
        const QVector<QLineF> before = beyond->lines();
        // Bars end at 29, so the span from 35 to 40 holds none and the former lines have to stay.
        beyond->moveHandle(0, QPointF(35, 1.1));
        QCOMPARE(beyond->lines(), before);
        QVERIFY(std::isfinite(beyond->p1().y()) && std::abs(beyond->p1().y()) < 10);
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included below, after
// the class definition.
VANTOREL_TEST_CLASS(tst_LineSets)
#include "tst_LineSets.moc"

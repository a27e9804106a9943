/*
 * Exercises the multi-point chart drawings (polylines, polygons, ratio patterns, Elliott waves) on
 * a real chart pane holding 200 random-walk bars. Most tests create a drawing through make(), then
 * read its points, ratios or labels, or render the canvas and look for the pen and brush colours
 * at known chart positions. Saving is checked by turning a drawing into a record and letting the
 * factory build a second one from it. Hit tests work on what was last painted, so the canvas has
 * to be rendered before them. The last test clicks a wave in with the mouse tool instead of
 * creating it directly.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "DrawingFixture.h"
#include "chart/CandlePlot.h"
#include "chart/drawings/AbcdPattern.h"
#include "chart/drawings/DrawingFactory.h"
#include "chart/drawings/DrawingType.h"
#include "chart/drawings/ElliottCorrectiveWave.h"
#include "chart/drawings/ElliottImpulseWave.h"
#include "chart/drawings/HeadAndShouldersPattern.h"
#include "chart/drawings/Polygon.h"
#include "chart/drawings/Polyline.h"
#include "chart/drawings/ThreeDrivesPattern.h"
#include "chart/drawings/XabcdPattern.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chart/interaction/ChartSelection.h"
#include "chart/interaction/PlotItemEditor.h"

#include <QSignalSpy>
#include <QTest>

using namespace drawingtest;
using namespace drawingobjects;

namespace {
// The pixel checks recognise a drawing by this colour, and one test expects to count none of it,
// so it has to stay a colour that bars and background do not use.
const QColor kPen(255, 0, 255);

// X, A, B, C and D as bar index and price. The legs measure XA 0.1, AB 0.0618, BC 0.0418 and CD
// 0.0586, which gives the ratios expected in xabcdRatios_data().
const QVector<QPointF> kXabcd = {{110, 1.1000}, {120, 1.2000}, {130, 1.1382}, {140, 1.1800}, {150, 1.1214}};
} // namespace

class tst_Patterns : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartHost> host;
    CandlePlot *pane = nullptr;

    // Draws the given points on the current pane with a one pixel pen and a blue brush. The brush
    // colour is what xabcdDraws() looks for inside the filled triangle, so the two have to change
    // together.
    template <typename T>
    T *make(int type, const QVector<QPointF> &points, const QColor &color = kPen)
    {
        return drawAs<T>(*host, pane, type, points, QPen(color, 1), QBrush(QColor(0, 0, 200)));
    }

private slots:
    // Qt Test runs this before each test function and each data row, so no drawing carries over.
    // The C locale keeps number texts on a decimal point, the hidden grid leaves fewer foreign
    // pixels, and the fixed view of bars 100 to 200 and prices 1.05 to 1.25 keeps the chart
    // positions used below on the canvas.
    void init()
    {
        QLocale::setDefault(QLocale::c());
        host.reset(new ChartHost);
        host->setBars(ChartHost::randomWalk(200));
        pane = host->pricePane();
        pane->setShowGrid(false);
        fixView(pane, 100, 200, 1.05, 1.25);
    }
    // The pane goes with the host, so the raw pane pointer is stale from here until the next
    // init().
    void cleanup() { host.reset(); }

    void polylineOrderAndTimes()
    {
        // Twelve points reveal an ordering mistake that nine would hide: under text keys such as
        // p1 to p12, p10 would sort before p2. The x values run from 103 to 136 in steps of three.
        QVector<QPointF> points;
        for (int i = 1; i <= 12; ++i)
            points.append(QPointF(100 + i * 3, 1.1 + (i % 3) * 0.01));
        auto *line = make<Polyline>(PolylineType, points);
        QVERIFY(line);
        QCOMPARE(line->pointList(), points);
        QCOMPARE(line->anchorCount(), 12);
        const QVariantList saved = line->points().toList();
        QCOMPARE(saved.size(), 12);
        // Saved points hold bar times in place of bar indexes. Index 4 comes from i = 5, so its x
        // is 100 + 5 * 3 = 115 and it must carry the timestamp of bar 115.
        QCOMPARE(saved[4].toPointF(), QPointF(pane->samples()->timestamp[115], points[4].y()));
        // The record keeps the list, in order, in seconds.
        const QVariantMap record = line->toVariantMap(5);
        QCOMPARE(record.value("points").toList().at(11).toPointF().x(), pane->samples()->timestamp[136] / 1000);
        auto *back = dynamic_cast<Polyline *>(DrawingFactory::of(pane)->createFromMap(record));
        // The record knows times only, so the copy joins the pane, which has the bars, before its
        // points are compared as bar indexes.
        pane->addDrawing(back);
        QCOMPARE(back->pointList(), points);
    }

    // A polyline takes its points from a list. Given a map keyed p1, the factory still returns a
    // polyline, but one without points, instead of failing.
    void polylineFromAMapHasNoPoints()
    {
        auto *line = dynamic_cast<Polyline *>(DrawingFactory::of(pane)->createFromMap(
            {{"drawingType", 11}, {"points", QVariantMap{{"p1", QPointF(1, 1)}}}}));
        QVERIFY(line);
        QCOMPARE(line->pointList().size(), 0);
    }

    void polylineEditing()
    {
        auto *line = make<Polyline>(PolylineType, {{110, 1.1}, {120, 1.2}, {130, 1.1}});
        line->moveHandle(1, QPointF(125, 1.15));
        QCOMPARE(line->pointList()[1], QPointF(125, 1.15));
        // Valid handles are 0 to 2 here. One past the end and -1 must both be ignored: they
        // neither add a point nor touch memory outside the list.
        line->moveHandle(3, QPointF(1, 1));
        line->moveHandle(-1, QPointF(1, 1));
        QCOMPARE(line->pointList().size(), 3);
        line->translate(QPointF(5, 0.01));
        QCOMPARE(line->pointList()[0], QPointF(115, 1.11));
        // Without a time axis a polyline does not move.
        QwtPlot plain;
        // A QwtPlot deletes its attached items by default, so this polyline needs no delete and
        // must not live on the stack.
        Polyline *loose = new Polyline;
        loose->attach(&plain);
        loose->setPoints(QVector<QPointF>{{1, 1}, {2, 2}});
        loose->translate(QPointF(5, 5));
        QCOMPARE(loose->pointList()[0], QPointF(1, 1));
    }

    void polylineHits()
    {
        auto *line = make<Polyline>(PolylineType, {{110, 1.1}, {130, 1.2}, {150, 1.1}});
        // Not painted yet: no hit.
        QVERIFY(!line->hitTest(QPointF(120, 1.15)));
        renderCanvas(pane);
        QVERIFY(line->hitTest(QPointF(120, 1.15)));
        // This position lies under the peak, between the two legs. An open polyline has no inside,
        // so it is a miss, while the matching place in the polygon below is a hit.
        QVERIFY(!line->hitTest(QPointF(130, 1.12)));
        auto *polygon = make<drawingobjects::Polygon>(PolygonType, {{160, 1.1}, {180, 1.2}, {195, 1.1}});
        renderCanvas(pane);
        QVERIFY(polygon->hitTest(QPointF(180, 1.13)));
        // Still within the polygon's bounding rectangle, but above its left leg, which is at about
        // 1.11 for bar 162. A test of the rectangle alone would wrongly report a hit.
        QVERIFY(!polygon->hitTest(QPointF(162, 1.19)));
    }

    void xabcdRatios_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("ratios");
        // In order: AB/XA = 0.0618/0.1, AD/XA = 0.0786/0.1, BC/AB = 0.0418/0.0618 and CD/BC =
        // 0.0586/0.0418, rounded to three decimals.
        QTest::newRow("C") << QLocale::c() << QStringList{"0.618", "0.786", "0.676", "1.402"};
        QTest::newRow("German") << QLocale(QLocale::German) << QStringList{"0,618", "0,786", "0,676", "1,402"};
    }
    void xabcdRatios()
    {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, ratios);
        // The guard comes before the pattern is made, so the texts use the row's locale whether
        // they are built on creation or on request.
        LocaleGuard guard(locale);
        auto *x = make<XabcdPattern>(XabcdPatternType, kXabcd);
        QVERIFY(x);
        QCOMPARE(x->ratios(), ratios);
        QCOMPARE(x->pointNames(), QStringList({"X", "A", "B", "C", "D"}));
    }

    void xabcdDraws()
    {
        auto *x = make<XabcdPattern>(XabcdPatternType, kXabcd);
        const QImage img = renderCanvas(pane);
        // The filled triangle XAB, and a label box at X in the pen's colour.
        QVERIFY(hasColorNear(img, canvasPoint(pane, 120, 1.13), QColor(0, 0, 200), 0));
        QVERIFY(hasColorNear(img, canvasPoint(pane, 110, 1.1) + QPoint(5, 5), kPen, 2));
        // At bar 120 the side XB runs at about 1.119 and A is at 1.2, so 1.13 is inside the
        // triangle. The next position is left of XA, where the side is at 1.12 for bar 112, yet
        // still inside the bounding rectangle.
        QVERIFY(x->hitTest(QPointF(120, 1.13)));
        QVERIFY(!x->hitTest(QPointF(112, 1.20)));
    }

    void otherPatterns()
    {
        auto *abcd = make<AbcdPattern>(AbcdPatternType, {{110, 1.1}, {120, 1.2}, {130, 1.138}, {140, 1.18}});
        // BC/AB = 0.062/0.1 and CD/BC = 0.042/0.062.
        QCOMPARE(abcd->ratios(), QStringList({"0.620", "0.677"}));
        QCOMPARE(abcd->pointNames(), QStringList({"A", "B", "C", "D"}));
        auto *drives = make<ThreeDrivesPattern>(
            ThreeDrivesPatternType, {{110, 1.1}, {115, 1.15}, {120, 1.12}, {125, 1.18}, {130, 1.15}, {135, 1.21}, {140, 1.2}});
        // Each drive is divided by the pullback before it: 0.06/0.03 for points 2 to 4, and
        // 0.06/0.03 again for points 3 to 5 counted the same way. This pattern shows two decimals,
        // not three.
        QCOMPARE(drives->ratios(), QStringList({"2.00", "2.00"}));
        // Points 2 and 4, counted from zero, are the two troughs at 1.12 on bars 160 and 170.
        // Three times that length from bar 160 takes the neckline to bar 190, so the pixels
        // counted at bar 180 belong to the extension.
        auto *hs = make<HeadAndShouldersPattern>(
            HeadAndShouldersPatternType,
            {{150, 1.1}, {155, 1.15}, {160, 1.12}, {165, 1.2}, {170, 1.12}, {175, 1.15}, {180, 1.1}});
        QCOMPARE(hs->labels(), QStringList({"Left Shoulder", "Head", "Right Shoulder"}));
        QCOMPARE(hs->labelFont(), QFont());
        QCOMPARE(abcd->labelFont().pointSize(), 11);
        const QImage img = renderCanvas(pane);
        // The neckline runs on past point 4 to three times the length from point 2.
        QVERIFY(countColor(img, QRect(canvasPoint(pane, 180, 1.12) - QPoint(3, 3), QSize(80, 7)), kPen) > 5);
    }

    void labelColoursFollowThePen()
    {
        auto *x = make<XabcdPattern>(XabcdPatternType, kXabcd, Qt::white);
        // The label box takes the pen's colour and the text turns black or white to stay readable
        // on it. Changing the pen later has to update both.
        QCOMPARE(x->labelColor(), QColor(Qt::white));
        QCOMPARE(x->labelTextColor(), QColor(Qt::black));
        x->setPen(QPen(QColor(0, 0, 128)));
        QCOMPARE(x->labelColor(), QColor(0, 0, 128));
        QCOMPARE(x->labelTextColor(), QColor(Qt::white));
    }

    // A and B share a price, so BC/AB is 0.05/0. The ratio becomes infinity and is written as the
    // locale writes it, and painting that text must not raise a Qt warning.
    void zeroLegShowsTheLocalesText()
    {
        auto *abcd = make<AbcdPattern>(AbcdPatternType, {{110, 1.1}, {120, 1.1}, {130, 1.15}, {140, 1.12}});
        QCOMPARE(abcd->ratios().first(), QLocale().toString(std::numeric_limits<double>::infinity(), 'f', 3));
        WarningCatcher catcher;
        renderCanvas(pane);
        QVERIFY(catcher.warnings.isEmpty());
    }

    void shortPatternsDrawNothing()
    {
        QVariantMap record = make<XabcdPattern>(XabcdPatternType, kXabcd)->toVariantMap(5);
        QVariantList points = record.value("points").toList();
        // Three of the five points remain, too few for this pattern.
        points = points.mid(0, 3);
        record["points"] = points;
        auto *x = dynamic_cast<XabcdPattern *>(DrawingFactory::of(pane)->createFromMap(record));
        pane->addDrawing(x);
        // The complete pattern made above is the first drawing. It has to leave the pane, or its
        // pen pixels would be counted below.
        pane->removeDrawing(pane->drawings().first());
        const QImage img = renderCanvas(pane);
        QCOMPARE(countColor(img, img.rect(), kPen), 0);
        // A pattern that cannot be drawn still saves the points it has, so storing it again loses
        // nothing.
        QCOMPARE(x->toVariantMap(5).value("points").toList().size(), 3);
    }

    void pointsOnOnePixelKeepTheirLabels()
    {
        // A hundredth of a bar is a ten-thousandth of the view's width, far less than a pixel.
        // Both points must stay in the pixel polygon, because dropping one would leave four
        // positions for five labels.
        auto *x = make<XabcdPattern>(XabcdPatternType,
                                     {{110, 1.1}, {110.01, 1.1}, {130, 1.1382}, {140, 1.18}, {150, 1.1214}});
        renderCanvas(pane);
        QCOMPARE(x->pixelPolygon().size(), 5);
    }

    void waveLabels_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("degree");
        QTest::addColumn<QStringList>("labels");
        const int impulse = ElliottImpulseWaveType, corrective = ElliottCorrectiveWaveType;
        QTest::newRow("impulse 4") << impulse << 4 << QStringList{"(1)", "(2)", "(3)", "(4)", "(5)"};
        QTest::newRow("impulse 8") << impulse << 8 << QStringList{"i", "ii", "iii", "iv", "v"};
        QTest::newRow("impulse 0") << impulse << 0 << QStringList{"((I))", "((II))", "((III))", "((IV))", "((V))"};
        // Degrees 0 and 6 give the same corrective labels, so the degree cannot be recovered from
        // the label text and has to be stored itself.
        QTest::newRow("corrective 0") << corrective << 0 << QStringList{"((a))", "((b))", "((c))"};
        QTest::newRow("corrective 6") << corrective << 6 << QStringList{"((a))", "((b))", "((c))"};
        QTest::newRow("corrective 3") << corrective << 3 << QStringList{"((A))", "((B))", "((C))"};
        QTest::newRow("corrective 5") << corrective << 5 << QStringList{"A", "B", "C"};
        // Degrees outside the known range, -1 below and 9 above, give an empty label list. The
        // number itself is still kept and saved.
        QTest::newRow("no degree") << impulse << -1 << QStringList();
        QTest::newRow("degree 9") << corrective << 9 << QStringList();
    }
    void waveLabels()
    {
        QFETCH(int, type);
        QFETCH(int, degree);
        QFETCH(QStringList, labels);
        const QVector<QPointF> points = {{110, 1.1}, {115, 1.15}, {120, 1.12}, {125, 1.2}, {130, 1.16}, {135, 1.22}};
        // A wave has one more point than labels, because the starting point carries none: six
        // points for five impulse labels, four for three corrective ones.
        auto *wave = make<ElliottWave>(type, type == ElliottImpulseWaveType ? points : points.mid(0, 4));
        QVERIFY(wave);
        wave->setWaveSize(degree);
        QCOMPARE(wave->waveLabels(), labels);
        const QVariantMap record = wave->toVariantMap(5);
        QCOMPARE(record.value("object").toMap().value("waveSize").toInt(), degree);
        auto *back = dynamic_cast<ElliottWave *>(DrawingFactory::of(pane)->createFromMap(record));
        QCOMPARE(back->waveSize(), degree);
        QCOMPARE(back->waveLabels(), labels);
    }

    void waveLabelBoxes()
    {
        // Above the bars, which could show white bodies.
        const QVector<QPointF> points = {{110, 1.15}, {120, 1.19}, {130, 1.17}, {140, 1.22}, {150, 1.2}, {160, 1.235}};
        auto *wave = make<ElliottImpulseWave>(ElliottImpulseWaveType, points, Qt::white);
        wave->setWaveSize(5);
        QCOMPARE(wave->labelTextColor(), QColor(Qt::black));
        const QImage img = renderCanvas(pane);
        // The boxes hang below and to the left of points 1 to 5; none at point 0.
        for (int i = 1; i < 6; ++i)
            QVERIFY2(hasColorNear(img, canvasPoint(pane, points[i].x(), points[i].y()) + QPoint(-6, 8), Qt::white, 1),
                     qPrintable(QString::number(i)));
        QVERIFY(!hasColorNear(img, canvasPoint(pane, 110, 1.15) + QPoint(-6, 8), Qt::white, 1));
        // A record without a degree loads without labels and keeps -1.
        QVariantMap record = wave->toVariantMap(5);
        // The degree lives in the nested object map. Without it the wave must report -1, not 0,
        // since 0 is a real degree with labels of its own.
        record.remove("object");
        auto *bare = dynamic_cast<ElliottWave *>(DrawingFactory::of(pane)->createFromMap(record));
        QCOMPARE(bare->waveSize(), -1);
        QCOMPARE(bare->toVariantMap(5).value("object").toMap().value("waveSize").toInt(), -1);
    }

    void sameDegreeTwiceChangesNothing()
    {
        // Counts how often the labels are built.
        struct CountingWave : ElliottCorrectiveWave {
            // Mutable because the overridden labelsOfDegree() is const.
            mutable int builds = 0;
            QStringList labelsOfDegree(int degree) const override
            {
                ++builds;
                return ElliottCorrectiveWave::labelsOfDegree(degree);
            }
        } wave;
        wave.setWaveSize(2);
        QCOMPARE(wave.builds, 1);
        // Setting the degree it already has must return early; a second build would raise the
        // count to 2.
        wave.setWaveSize(2);
        QCOMPARE(wave.builds, 1);
        QCOMPARE(wave.waveLabels(), QStringList({"a", "b", "c"}));
    }

    void dismissedWaveGoesThroughThePane()
    {
        // Choosing -1 stands for a dismissed choice: the six clicks complete the shape, but no
        // wave may remain on the pane, in the selection or as the last created drawing.
        host->setWaveDegreeChooser([] { return -1; });
        host->setTool(Vantorel::DrawingTool, 108, {{"drawingTool", int(ElliottImpulseWaveType)}, {"pen", QPen(kPen)}});
        play(pane, "c 110,1.1 c 115,1.15 c 120,1.12 c 125,1.2 c 130,1.16 c 135,1.22");
        QCOMPARE(host->lastCreated(), nullptr);
        QVERIFY(pane->drawings().isEmpty());
        PlotItemEditor *editor = ChartPaneToolSet::of(pane)->plotItemEditor();
        QVERIFY(!editor->hasSelection());
        // A chosen degree keeps the wave, selected.
        host->setWaveDegreeChooser([] { return 7; });
        // The same six clicks work without another setTool(), so the tool stays armed after the
        // dismissed wave.
        play(pane, "c 110,1.1 c 115,1.15 c 120,1.12 c 125,1.2 c 130,1.16 c 135,1.22");
        auto *wave = dynamic_cast<ElliottImpulseWave *>(host->lastCreated());
        QVERIFY(wave);
        QCOMPARE(wave->waveLabels().first(), QString("(i)"));
        QCOMPARE(editor->selectedItems(), QList<QwtPlotItem *>{wave});
        QCOMPARE(pane->drawings(), QList<QwtPlotItem *>{wave});
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a source
// file; without it the class has no meta-object and does not link.
VANTOREL_TEST_CLASS(tst_Patterns)
#include "tst_Patterns.moc"

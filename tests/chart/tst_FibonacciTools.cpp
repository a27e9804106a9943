/*
 * Checks the Fibonacci and Gann tools on a pane with a fixed view: the JSON form of their levels,
 * the computed level lines and zones, the saved record, hit testing and what is painted. Geometry
 * is compared in plot coordinates straight from the tools. Painting is checked by rendering the
 * canvas to an image and looking for the pen's colour at pixels computed from plot points, so the
 * view must be set before a pixel is computed and stay the same until the image is rendered.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "DrawingFixture.h"
#include "chart/CandlePlot.h"
#include "chart/drawings/DrawingFactory.h"
#include "chart/drawings/DrawingType.h"
#include "chart/drawings/Fib.h"
#include "chart/drawings/FibCircle.h"
#include "chart/drawings/FibExtension.h"
#include "chart/drawings/FibTime.h"
#include "chart/drawings/GannRetracement.h"
#include "chart/drawings/StyledLevel.h"

#include <QJsonDocument>
#include <QTest>

using namespace drawingtest;
using namespace drawingobjects;

namespace {
// Pure magenta, so that a hit in the rendered image can be told from the other things on the
// chart.
const QColor kPen(255, 0, 255);

} // namespace

class tst_FibonacciTools : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartHost> host;
    CandlePlot *pane = nullptr;

    // Draws a tool of the given type through the host. Without options the tool keeps its
    // defaults, which extendedRightEvenFlipped() relies on; perLineColours() passes 0 instead.
    template <typename T>
    T *make(int type, const QVector<QPointF> &points, QVariant options = QVariant())
    {
        return drawAs<T>(*host, pane, type, points, QPen(kPen, 1), QBrush(), options);
    }

private slots:
    void init()
    {
        // Level labels follow the default locale, so it is fixed here to keep the decimal point
        // independent of the machine.
        QLocale::setDefault(QLocale::c());
        host.reset(new ChartHost);
        host->setBars(ChartHost::randomWalk(200));
        pane = host->pricePane();
        // Grid lines would cross the pixels the tests look at. The view then shows bars 100 to 200
        // and prices 1.0 to 1.2, which the anchors below are chosen for.
        pane->setShowGrid(false);
        fixView(pane, 100, 200, 1.0, 1.2);
    }
    void cleanup() { host.reset(); }

    // Colour and opacity are optional keys: a level without a valid colour writes neither, and an
    // opaque one leaves the opacity out.
    void levelJson_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("hasColor");
        QTest::addColumn<bool>("hasOpacity");
        QTest::newRow("opaque") << QColor(10, 20, 30) << true << false;
        QTest::newRow("translucent") << QColor(10, 20, 30, 128) << true << true;
        QTest::newRow("no colour") << QColor() << false << false;
    }
    void levelJson()
    {
        QFETCH(QColor, color);
        QFETCH(bool, hasColor);
        QFETCH(bool, hasOpacity);
        StyledLevel level;
        level.value = 0.618;
        level.color = color;
        level.width = 2.5;
        level.style = 3;
        level.enabled = false;
        const QJsonObject o = styledLevelToJson(level);
        QCOMPARE(o.contains("color"), hasColor);
        QCOMPARE(o.contains("opacity"), hasOpacity);
        // toInt(-1) gives -1 for a missing key or a boolean, so 0 shows that the flag was written,
        // and as a number.
        QCOMPARE(o.value("enabled").toInt(-1), 0);
        if (hasColor)
            QCOMPARE(o.value("color").toString(), color.name());
        const StyledLevel back = styledLevelFromJson(o);
        QCOMPARE(back.value, 0.618);
        QCOMPARE(back.width, 2.5);
        QCOMPARE(back.style, 3);
        QCOMPARE(back.enabled, false);
        QCOMPARE(back.color.isValid(), hasColor);
        if (hasColor) {
            // rgb() leaves the alpha out, so the opacity is compared on its own below, with a
            // margin for rounding: 128 is about 0.502.
            QCOMPARE(back.color.rgb(), color.rgb());
            QVERIFY(std::abs(back.color.alphaF() - color.alphaF()) < 0.01);
        }
        QCOMPARE(styledLevelsFromJson(styledLevelsToJson({level, level})).size(), 2);
    }

    void levelJsonReading()
    {
        const QJsonArray array = QJsonDocument::fromJson(R"([{"enabled": true, "value": 0.5},
                                                              {"enabled": 1, "color": "nonsense", "opacity": 0.5},
                                                              7])")
                                     .array();
        const QVector<StyledLevel> levels = styledLevelsFromJson(array);
        // An element that is no object, the 7, still takes up a place and becomes a disabled level
        // of zeros, so the list keeps its length. The unknown colour name gives an invalid colour
        // in spite of the opacity beside it.
        QCOMPARE(levels.size(), 3);
        QVERIFY(levels[0].enabled);
        QCOMPARE(levels[0].value, 0.5);
        QVERIFY(levels[1].enabled);
        QVERIFY(!levels[1].color.isValid());
        QVERIFY(!levels[2].enabled);
        QCOMPARE(levels[2].value, 0.0);
        QCOMPARE(levels[2].width, 0.0);
        QCOMPARE(levels[2].style, 0);
    }

    // Any number other than 0 tried here switches the level on, a boolean counts as itself, and
    // text does not count even when it reads "1".
    void levelEnabledFlag_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("1") << QByteArray(R"({"enabled": 1})") << true;
        QTest::newRow("0") << QByteArray(R"({"enabled": 0})") << false;
        QTest::newRow("2") << QByteArray(R"({"enabled": 2})") << true;
        QTest::newRow("true") << QByteArray(R"({"enabled": true})") << true;
        QTest::newRow("false") << QByteArray(R"({"enabled": false})") << false;
        QTest::newRow("text") << QByteArray(R"({"enabled": "1"})") << false;
        QTest::newRow("missing") << QByteArray(R"({"value": 0.5})") << false;
    }

    // Other writers put booleans where this program writes 1 or 0: both must read alike.
    void levelEnabledFlag()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, enabled);
        QCOMPARE(styledLevelFromJson(QJsonDocument::fromJson(json).object()).enabled, enabled);
        // Written back it is a number, whatever was read.
        StyledLevel level;
        level.enabled = enabled;
        QVERIFY(styledLevelToJson(level).value(QStringLiteral("enabled")).isDouble());
    }

    // The ratio is shown as a percentage with one decimal and the price with up to six significant
    // digits: 1.234567 becomes 1.23457, while 109.85 gets no zeros added.
    void labels_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("text");
        QTest::newRow("61.8") << QLocale::c() << 0.618 << 1.234567 << "61.8 (1.23457)";
        QTest::newRow("100") << QLocale::c() << 1.0 << 109.85 << "100.0 (109.85)";
        QTest::newRow("German") << QLocale(QLocale::German) << 0.618 << 1.234567 << "61,8 (1,23457)";
    }
    void labels()
    {
        QFETCH(QLocale, locale);
        QFETCH(double, value);
        QFETCH(double, price);
        QFETCH(QString, text);
        // styledLevelLabel() takes no locale, so the row's locale has to be in force before the
        // call.
        LocaleGuard guard(locale);
        QCOMPARE(styledLevelLabel(value, price), text);
    }

    void retracementLevels_data()
    {
        QTest::addColumn<QPointF>("a");
        QTest::addColumn<QPointF>("b");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<double>("startX");
        QTest::addColumn<double>("endX");
        QTest::newRow("up") << QPointF(120, 1.10) << QPointF(150, 1.15) << false << 120.0 << 150.0;
        // Two anchors on one bar would give lines of no length, so the end is put one bar further,
        // at 121.
        QTest::newRow("one bar") << QPointF(120, 1.10) << QPointF(120, 1.15) << false << 120.0 << 121.0;
        // The direction is kept: the lines start at the first anchor, 150, and end at 120, without
        // being sorted from left to right.
        QTest::newRow("right to left") << QPointF(150, 1.10) << QPointF(120, 1.15) << false << 150.0 << 120.0;
        QTest::newRow("reversed") << QPointF(120, 1.10) << QPointF(150, 1.15) << true << 120.0 << 150.0;
    }
    void retracementLevels()
    {
        QFETCH(QPointF, a);
        QFETCH(QPointF, b);
        QFETCH(bool, reverse);
        QFETCH(double, startX);
        QFETCH(double, endX);
        auto *fib = make<Fib>(FibType, {a, b});
        QVERIFY(fib);
        if (reverse) {
            QVariantMap record = fib->toVariantMap(5);
            // The reverse flag is set by way of the record's "object" map, and the tool is then
            // built anew from that record.
            record["object"] = QVariantMap{{"reverse", true}};
            fib = dynamic_cast<Fib *>(DrawingFactory::of(pane)->createFromMap(record));
            pane->addDrawing(fib);
        }
        const QVector<StyledLevelLine> lines = fib->levelLines();
        QCOMPARE(lines.size(), 7);
        const double first = reverse ? a.y() : b.y(), other = reverse ? b.y() : a.y();
        const QVector<double> values = {0, 0.236, 0.382, 0.5, 0.618, 0.786, 1};
        for (int i = 0; i < 7; ++i) {
            // Levels count from the second anchor back to the first. In the first row level 0.618
            // is at 1.15 - 0.618 * 0.05 = 1.1191; reversed, it is at 1.10 + 0.0309 = 1.1309.
            const double price = first - values[i] * (first - other);
            QVERIFY(std::abs(lines[i].start.y() - price) < 1e-12);
            QCOMPARE(lines[i].start.x(), startX);
            QCOMPARE(lines[i].end.x(), endX);
            QCOMPARE(lines[i].text, styledLevelLabel(values[i], lines[i].start.y()));
        }
        // Level 0 at the second anchor, level 1 at the first (reversed: the other way round).
        QCOMPARE(lines.first().start.y(), reverse ? a.y() : b.y());
    }

    // A point at (0, 0) counts as an anchor not yet placed. The tool then gives no lines, although
    // the other anchor and the levels are set.
    void nullAnchorBuildsNothing()
    {
        Fib fib;
        fib.setP1(QPointF(0, 0));
        fib.setP2(QPointF(10, 1.1));
        fib.setLevels(Fib::defaultLevels());
        QVERIFY(fib.levelLines().isEmpty());
    }

    // With both anchors at one price the range is 0, so each level falls on that price.
    void samePriceLevels()
    {
        auto *fib = make<Fib>(FibType, {{120, 1.1}, {150, 1.1}});
        for (const StyledLevelLine &line : fib->levelLines())
            QCOMPARE(line.start.y(), 1.1);
    }

    void gannLevels()
    {
        auto *gann = make<GannRetracement>(GannRetracementType, {{120, 1.1}, {150, 1.2}});
        QVERIFY(gann);
        QCOMPARE(gann->key(), QString("gann_retracement"));
        const QVector<StyledLevel> levels = gann->levels();
        QCOMPARE(levels.size(), 5);
        // The five levels are all present, but only the middle one, 0.5, is switched on at first.
        for (const StyledLevel &level : levels)
            QCOMPARE(level.enabled, level.value == 0.5);
    }

    void perLineColours()
    {
        auto *fib = make<Fib>(FibType, {{120, 1.05}, {150, 1.15}}, 0);
        QVector<StyledLevel> levels = fib->levels();
        for (StyledLevel &level : levels)
            level.color = QColor(0, 160, 0);
        fib->setLevels(levels);
        // The level 0.5 between 1.05 and 1.15 is at 1.10. It is sampled at bar 140 because the
        // guide between the anchors crosses that price at bar 135 and would show the pen's colour
        // there.
        const int y = canvasPoint(pane, 130, 1.10).y();
        const QImage plain = renderCanvas(pane);
        QVERIFY(hasColorNear(plain, QPoint(canvasPoint(pane, 140, 1.1).x(), y), kPen, 1));
        QVERIFY(!hasColorNear(plain, QPoint(canvasPoint(pane, 140, 1.1).x(), y), QColor(0, 160, 0), 1));
        fib->setDrawingOption(AbstractDrawing::PerLineColors, true);
        const QImage coloured = renderCanvas(pane);
        QVERIFY(hasColorNear(coloured, QPoint(canvasPoint(pane, 140, 1.1).x(), y), QColor(0, 160, 0), 1));
        // A level without a colour of its own (a new one from the level editor) takes the stroke's.
        QCOMPARE(levels[3].value, 0.5);
        levels[3].color = QColor();
        fib->setLevels(levels);
        const QImage uncoloured = renderCanvas(pane);
        QVERIFY(hasColorNear(uncoloured, QPoint(canvasPoint(pane, 140, 1.1).x(), y), kPen, 1));
        // An invalid QColor has black as its RGB value, so painting with it unchecked would show
        // up as a black line.
        QVERIFY(!hasColorNear(uncoloured, QPoint(canvasPoint(pane, 140, 1.1).x(), y), Qt::black, 1));
    }

    void extendedRightEvenFlipped()
    {
        // The first anchor is the right one here, so the extension must start from the left anchor
        // whichever was placed first. The line sampled is the 0.5 level at 1.10.
        make<Fib>(FibType, {{150, 1.05}, {120, 1.15}});
        const QImage img = renderCanvas(pane);
        const int y = canvasPoint(pane, 130, 1.10).y();
        // The level lines run from the left anchor to the right edge; nothing left of it.
        QVERIFY(hasColorNear(img, QPoint(img.width() - 3, y), kPen, 1));
        QVERIFY(!hasColorNear(img, QPoint(canvasPoint(pane, 110, 1.1).x(), y), kPen, 1));
    }

    void onlyTheGuideHits()
    {
        auto *fib = make<Fib>(FibType, {{120, 1.05}, {150, 1.15}});
        // (135, 1.10) is the middle of the guide. (145, 1.10) is on the 0.5 level line, but the
        // guide is at about 1.133 there, and a level line does not count as a hit.
        QVERIFY(fib->hitTest(QPointF(135, 1.10)));
        QVERIFY(!fib->hitTest(plotPoint(pane, canvasPointF(pane, 145, 1.10))));
    }

    void retracementRecord()
    {
        auto *fib = make<Fib>(FibType, {{120, 1.05}, {150, 1.15}});
        QVector<StyledLevel> levels = fib->levels();
        levels[1].enabled = false;
        levels[2].color = QColor(1, 2, 3, 100);
        fib->setLevels(levels);
        QVariantMap record = fib->toVariantMap(5);
        QCOMPARE(record.value("object").toMap().value("reverse").toBool(), false);
        // The levels are kept as JSON bytes under the key "parameters", and that JSON has an inner
        // object of the same name.
        QVERIFY(QJsonDocument::fromJson(record.value("parameters").toByteArray()).object().contains("parameters"));
        auto *back = dynamic_cast<Fib *>(DrawingFactory::of(pane)->createFromMap(record));
        QCOMPARE(back->levels().size(), levels.size());
        QCOMPARE(back->levels()[1].enabled, false);
        QCOMPARE(back->levels()[2].color.rgb(), QColor(1, 2, 3).rgb());
        // Bytes that are no JSON, or levels that are no array, keep the levels.
        record["parameters"] = QByteArray("not json");
        auto *broken = dynamic_cast<Fib *>(DrawingFactory::of(pane)->createFromMap(record));
        // Seven is the number of default levels, so a record that cannot be read leaves the new
        // tool with those.
        QCOMPARE(broken->levels().size(), 7);
        record["parameters"] = QByteArray(R"({"parameters": {"levels": 5}})");
        broken = dynamic_cast<Fib *>(DrawingFactory::of(pane)->createFromMap(record));
        QCOMPARE(broken->levels().size(), 7);
    }

    void extensionLevels_data()
    {
        QTest::addColumn<QVector<QPointF>>("points");
        // The length keeps its sign and comes from the first two anchors: 130 - 110 = 20, or -20
        // when the second is on the left. On the same bar it becomes 1, so that the lines stay
        // visible.
        QTest::addColumn<double>("length"); // end.x - start.x
        QTest::newRow("up") << QVector<QPointF>{{110, 1.05}, {130, 1.10}, {140, 1.08}} << 20.0;
        QTest::newRow("same bar") << QVector<QPointF>{{110, 1.05}, {110, 1.10}, {140, 1.08}} << 1.0;
        QTest::newRow("second left of first") << QVector<QPointF>{{130, 1.05}, {110, 1.10}, {140, 1.08}} << -20.0;
        QTest::newRow("same price") << QVector<QPointF>{{110, 1.05}, {130, 1.05}, {140, 1.08}} << 20.0;
    }
    void extensionLevels()
    {
        QFETCH(QVector<QPointF>, points);
        QFETCH(double, length);
        auto *ext = make<FibExtension>(FibExtensionType, points);
        QVERIFY(ext);
        const QVector<StyledLevelLine> lines = ext->levelLines();
        QCOMPARE(lines.size(), 8);
        const QVector<double> values = {0, 0.382, 0.5, 0.618, 1, 1.382, 1.5, 1.618};
        for (int i = 0; i < 8; ++i) {
            // The move from the first to the second anchor is projected from the third. In the
            // first row level 0.5 is at 1.08 + 0.5 * 0.05 = 1.105; with equal prices all levels
            // fall on 1.08.
            const double price = points[2].y() + values[i] * (points[1].y() - points[0].y());
            QVERIFY(std::abs(lines[i].start.y() - price) < 1e-12);
            QCOMPARE(lines[i].start.x(), points[2].x());
            QCOMPARE(lines[i].end.x() - lines[i].start.x(), length);
        }
        const QVariantMap record = ext->toVariantMap(5);
        QVERIFY(record.contains("parameters"));
        // Unlike the retracement, which saves its reverse flag there, the extension has no
        // "object" map.
        QVERIFY(!record.contains("object"));
        // A level line away from the guides is no hit.
        QVERIFY(!ext->hitTest(plotPoint(pane, canvasPointF(pane, points[2].x() + 5, lines[6].start.y()))));
        // The middle between the second and third anchors is on the guide that joins them.
        QVERIFY(ext->hitTest((points[1] + points[2]) / 2));
    }

    void circlesFollowThePixels()
    {
        auto *circle = make<FibCircle>(FibCircleType, {{150, 1.15}, {160, 1.10}});
        // Looks for the circle straight below its centre, the second anchor. The radius is the
        // ratio times the anchors' distance in pixels, not in bars or price. Coordinates are
        // computed afresh in each call, so the lambda still fits after the view has changed.
        auto radiusPixelHas = [&](double ratio) {
            const QImage img = renderCanvas(pane);
            const QPointF c1 = canvasPointF(pane, 150, 1.15), c2 = canvasPointF(pane, 160, 1.10);
            const double r = ratio * QLineF(c2, c1).length();
            return hasColorNear(img, QPoint(qRound(c2.x()), qRound(c2.y() + r)), kPen, 1);
        };
        QVERIFY(radiusPixelHas(0.618));
        QVERIFY(radiusPixelHas(1.618));
        // Zooming changes the pixel distance between the anchors, and the circles have to follow
        // it.
        fixView(pane, 130, 180, 1.05, 1.2);
        QVERIFY(radiusPixelHas(0.5));
        QVERIFY(circle->hitTest(QPointF(155, 1.125)));
        // 40 pixels below the centre is away from the guide, which runs from the centre up to the
        // first anchor.
        QVERIFY(!circle->hitTest(plotPoint(pane, canvasPointF(pane, 160, 1.10) + QPointF(0, 40))));
    }

    void timeZones_data()
    {
        QTest::addColumn<double>("x1");
        QTest::addColumn<double>("x2");
        QTest::addColumn<QVector<double>>("zones");
        // A zone is at x1 plus its number times the distance x2 - x1. With a distance of 2 the
        // numbers 1, 2, 3, 5, 8, 21 and 34 give 102 up to 168; in the next row the distance is -2
        // and they run to the left.
        QTest::newRow("right") << 100.0 << 102.0 << QVector<double>{102, 104, 106, 110, 116, 142, 168};
        QTest::newRow("left") << 150.0 << 148.0 << QVector<double>{148, 146, 144, 140, 134, 108, 82};
        QTest::newRow("same bar") << 120.0 << 120.0 << QVector<double>{120, 120, 120, 120, 120, 120, 120};
    }
    void timeZones()
    {
        QFETCH(double, x1);
        QFETCH(double, x2);
        QFETCH(QVector<double>, zones);
        auto *t = make<FibTime>(FibTimeType, {{x1, 1.1}, {x2, 1.12}});
        QCOMPARE(t->zonePositions(), zones);
        // The tool leaves out 13, so the step from 8 to 21 in the rows above is intended.
        QVERIFY(!t->zoneNumbers().contains(13));
    }

    void timeZonesOnALogarithmicScale()
    {
        // Created before the scale is changed, so that warnings from the switch and from the
        // painting are both collected for the check at the end.
        WarningCatcher catcher;
        pane->setAxisScaleType(Vantorel::Logarithmic);
        // The view is set again after the change of scale, because the pixel columns below rely on
        // bars 100 to 200 being shown.
        fixView(pane, 100, 200, 1.0, 1.2);
        make<FibTime>(FibTimeType, {{110, 1.1}, {115, 1.12}});
        const QImage img = renderCanvas(pane);
        // The start line (dashed) and the zones at 1, 2, 3, 5 and 8 times 5 bars span the canvas.
        for (double x : {110.0, 115.0, 120.0, 125.0, 135.0, 150.0}) {
            const int px = canvasPoint(pane, x, 1.1).x();
            // A third of the height is enough because the dashed line has gaps, yet it is far more
            // than a stray mark would fill.
            QVERIFY2(columnPixels(img, px, kPen) > img.height() / 3,
                     qPrintable(QString::number(x)));
        }
        QVERIFY2(catcher.warnings.isEmpty(), qPrintable(catcher.warnings.join('\n')));
    }
};

VANTOREL_TEST_CLASS(tst_FibonacciTools)
#include "tst_FibonacciTools.moc"

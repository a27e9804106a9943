/*
 * Checks the record a drawing is saved as: the map written by toVariantMap(), the drawing the
 * factory builds from it, and the round trip through an ini file. The record's rtti number selects
 * the unit of the anchor times, seconds for 5 and milliseconds for 1100, whereas the drawing in
 * memory works in milliseconds. A drawing read back holds times first, so the tests call reindex()
 * before they compare bar positions.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "DrawingFixture.h"
#include "chart/BarTime.h"
#include "chart/CandlePlot.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/drawings/DrawingFactory.h"
#include "chart/drawings/Trend.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace drawingtest;
using drawingobjects::AbstractDrawing;

class tst_DrawingRecord : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartHost> host;
    // Belongs to host and is fetched anew in init(), after the bars are set.
    CandlePlot *pane = nullptr;

    // Adds a trend line from bar 0 to bar 1 with the given in-memory option flags. Here the x
    // values are bar positions; the host turns them into bar times, as the written records show.
    AbstractDrawing *trend(int options)
    {
        QVariantMap o;
        o["drawingTool"] = 0;
        o["pen"] = QPen(Qt::blue, 2);
        o["drawingOptions"] = options;
        o["points"] = QVariantMap{{"p1", QPointF(0, 1.1)}, {"p2", QPointF(1, 1.2)}};
        return dynamic_cast<AbstractDrawing *>(host->addDrawing(pane, o));
    }

private slots:
    void init()
    {
        host.reset(new ChartHost);
        host->setBars(ChartHost::randomWalk(200));
        pane = host->pricePane();
    }
    void cleanup() { host.reset(); }

    void writesSecondsAndRecordOptions()
    {
        AbstractDrawing *d = trend(AbstractDrawing::ExtendRight | AbstractDrawing::ExtendLeft);
        QVERIFY(d);
        const QVariantMap r = d->toVariantMap(5);
        QCOMPARE(r.value("rtti").toInt(), 5);
        QCOMPARE(r.value("drawingType").toInt(), 0);
        QCOMPARE(r.value("key").toString(), QString("trend"));
        // The record has its own encoding of the options: both extensions together are written as
        // 0x1, not as the in-memory flags, and reading turns that into 0xa.
        QCOMPARE(r.value("drawingOptions").toInt(), 0x1);
        QCOMPARE(r.value("chartSymbol").toString(), QString("EUR/USD"));
        QCOMPARE(r.value("pen").value<QPen>(), QPen(Qt::blue, 2));
        const QVariantMap points = r.value("points").toMap();
        // Bar 0 is at 1600000000000 ms and bars are an hour apart, so in seconds p1 has 1600000000
        // and p2 has 3600 more. The unused third anchor is written as (0, 0).
        QCOMPARE(points.value("p1").toPointF(), QPointF(1600000000.0, 1.1));
        QCOMPARE(points.value("p2").toPointF(), QPointF(1600003600.0, 1.2));
        QCOMPARE(points.value("p3").toPointF(), QPointF(0, 0));
    }

    void readsBackTimesAndOptions()
    {
        const QVariantMap r = trend(AbstractDrawing::ExtendRight | AbstractDrawing::ExtendLeft)->toVariantMap(5);
        auto *back = dynamic_cast<AbstractDrawing *>(ChartHost::drawingFactory(pane)->createFromMap(r));
        QVERIFY(back);
        pane->addDrawing(back);
        // The record holds times, so the positions 0 and 1 are known only after the times have
        // been matched with the pane's bars.
        back->reindex();
        QCOMPARE(back->drawingOptions(), 0xa);
        QCOMPARE(back->anchorTime(0), 1600000000000.0);
        QCOMPARE(back->anchorTime(1), 1600003600000.0);
        QCOMPARE(back->p1(), QPointF(0, 1.1));
        QCOMPARE(back->p2(), QPointF(1, 1.2));
        QCOMPARE(back->pen(), QPen(Qt::blue, 2));
        QCOMPARE(back->chartSymbol(), QString("EUR/USD"));
    }

    // The three rows describe the same moment, the time of bar 1. A record without rtti is read
    // like version 5, so its x of 1600003600 is multiplied by 1000.
    void versions_data()
    {
        QTest::addColumn<QVariant>("rtti");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("time");
        QTest::newRow("no rtti: seconds") << QVariant() << 1600003600.0 << 1600003600000.0;
        QTest::newRow("5: seconds") << QVariant(5) << 1600003600.0 << 1600003600000.0;
        QTest::newRow("1100: milliseconds") << QVariant(1100) << 1600003600000.0 << 1600003600000.0;
    }
    void versions()
    {
        QFETCH(QVariant, rtti);
        QFETCH(double, x);
        QFETCH(double, time);
        QVariantMap r{{"drawingType", 0},
                      {"points", QVariantMap{{"p1", QPointF(x, 1.0)}, {"p2", QPointF(x, 1.1)}}}};
        if (rtti.isValid())
            r.insert("rtti", rtti);
        auto *d = dynamic_cast<AbstractDrawing *>(ChartHost::drawingFactory(pane)->createFromMap(r));
        QVERIFY(d);
        QCOMPARE(d->anchorTime(0), time);
        // The drawing was not added to the pane by the test, yet re-indexing finds bar 1, so what
        // the factory returns can already reach the pane's bars.
        d->reindex();
        QCOMPARE(d->p1().x(), 1.0);
    }

    // A record with nothing but its type must still give a usable drawing: default pen and brush,
    // no options, an empty symbol and null anchors.
    void absentKeysGiveDefaults()
    {
        auto *d = dynamic_cast<AbstractDrawing *>(ChartHost::drawingFactory(pane)->createFromMap({{"drawingType", 0}}));
        QVERIFY(d);
        QCOMPARE(d->pen(), QPen());
        QCOMPARE(d->brush(), QBrush());
        QCOMPARE(d->drawingOptions(), 0);
        QCOMPARE(d->chartSymbol(), QString());
        QCOMPARE(d->p1(), QPointF());
    }

    // The version number may change rtti and the unit of the times, but not the keys listed here.
    void writingKeepsTheBaseKeys()
    {
        AbstractDrawing *d = trend(AbstractDrawing::ExtendRight);
        const QVariantMap a = d->toVariantMap(5);
        const QVariantMap b = d->toVariantMap(1100);
        for (const char *key : {"drawingType", "key", "pen", "brush", "drawingOptions", "chartSymbol"})
            QCOMPARE(a.value(key), b.value(key));
        QCOMPARE(b.value("rtti").toInt(), 1100);
        QCOMPARE(b.value("points").toMap().value("p2").toPointF(), QPointF(1600003600000.0, 1.2));
    }

    void settingsRoundTrip()
    {
        trend(AbstractDrawing::ExtendLeft);
        // Declared before the settings objects so that it is destroyed after them: a QSettings
        // writes pending changes when it goes, and the directory must still exist then.
        QTemporaryDir dir;
        QSettings out(dir.filePath("chart.ini"), QSettings::IniFormat);
        ChartHost::writeDrawings(pane, out);
        // Puts the values into the file before a second QSettings opens it.
        out.sync();

        ChartHost other;
        // The same bar times are needed in the second chart, or the saved times would not map back
        // to bars 0 and 1.
        other.setBars(ChartHost::randomWalk(200));
        QSettings in(dir.filePath("chart.ini"), QSettings::IniFormat);
        QCOMPARE(ChartHost::readDrawings(other.pricePane(), in), 1);
        auto *d = dynamic_cast<AbstractDrawing *>(other.pricePane()->drawings().value(0));
        QVERIFY(d);
        d->reindex();
        QCOMPARE(d->drawingOptions(), int(AbstractDrawing::ExtendLeft));
        QCOMPARE(d->p2(), QPointF(1, 1.2));
        QCOMPARE(d->pen(), QPen(Qt::blue, 2));
    }
};

VANTOREL_TEST_CLASS(tst_DrawingRecord)
#include "tst_DrawingRecord.moc"

/*
 * Draws closed trades and pivot levels over a chart's bars and checks the resulting plot items. A
 * test builds an OverlayFixture, puts rows into its closed-trade table or bars into its daily-bar
 * store, adds the overlay to the pane and reads its items back by type. Order matters: what is
 * stored before the overlay is added is drawn at once if the session is loaded, while a later
 * trade row waits for updateAll(). Expected x positions are bar indexes and expected anchors are
 * times in milliseconds, so the tests can tell a line that kept its time from one that kept its
 * index.
 */
#include "common/TestMain.h"

#include "OverlayFixture.h"
#include "chart/TimeScaleDraw.h"
#include "chartwindow/ClosedTradePlot.h"
#include "chartwindow/OverlaySegment.h"
#include "chartwindow/PivotLevels.h"
#include "chartwindow/PivotPointIndicator.h"
#include "chartwindow/QTAChartChart.h"

#include <QDateTime>
#include <QTest>
#include <qwt_symbol.h>

using haverlund::brokerconnect::ClosedTrade;

namespace {

// Builds one table row. Times are milliseconds since the epoch, and 0 gives a valid time in 1970
// rather than an unset one. The default instrument is the one the fixture's chart shows, so a row
// drops out of the drawing only when a test passes another instrument.
ClosedTrade closed(const char *id, bool buy, qint64 open, double openRate, qint64 close, double closeRate,
                   const char *instrument = "EUR/USD")
{
    ClosedTrade t;
    t.tradeId = id;
    t.accountId = "A1";
    t.buySell = buy ? "B" : "S";
    t.openRate = openRate;
    t.openTime = QDateTime::fromMSecsSinceEpoch(open);
    t.closeRate = closeRate;
    t.closeTime = QDateTime::fromMSecsSinceEpoch(close);
    t.instrument = instrument;
    return t;
}

// Picks the items of one type by dynamic_cast and keeps the overlay's own order, which the tests
// rely on when they index the result. The pointers are borrowed: the overlay's shared pointers own
// the items, so a result must not be used after an update that may drop them.
template <typename T>
QList<T *> itemsOf(const IndicatorPlot *overlay)
{
    QList<T *> out;
    for (const QSharedPointer<QwtPlotItem> &item : overlay->plotItems())
        if (auto *typed = dynamic_cast<T *>(item.data()))
            out.append(typed);
    return out;
}

QList<PlotMarker *> symbolMarkers(const IndicatorPlot *overlay)
{
    return itemsOf<PlotMarker>(overlay);
}

// Steps by calendar day in local time, not by 24 hours. Over a daylight-saving change the step is
// 23 or 25 hours, so adding 86400000 instead would miss the expected anchor there.
double nextDay(double ms)
{
    return double(QDateTime::fromMSecsSinceEpoch(qint64(ms)).addDays(1).toMSecsSinceEpoch());
}

// Milliseconds in a minute, in 64 bits like the time stamps it is added to; 60 * kMinute is an
// hour, or 12 bars of five minutes.
constexpr qint64 kMinute = 60000;

} // namespace

class tst_ReferenceOverlays : public QObject
{
    Q_OBJECT

private slots:
    void closedTradeItemsPerRow_data()
    {
        QTest::addColumn<bool>("buy");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("lineStyle");
        QTest::newRow("buy") << true << QColor(0, 255, 0) << int(Qt::DashLine);
        QTest::newRow("sell") << false << QColor(255, 0, 0) << int(Qt::SolidLine);
    }

    void closedTradeItemsPerRow()
    {
        QFETCH(bool, buy);
        QFETCH(QColor, color);
        QFETCH(int, lineStyle);
        OverlayFixture o;
        const qint64 open = ChartFixture::baseTime() - 60 * kMinute;
        const qint64 close = ChartFixture::baseTime() - 30 * kMinute;
        o.closedTrades.slotInsert(closed("C1", buy, open, 1.1000, close, 1.1050));
        // A second trade in another instrument. It must add nothing, which the item count below
        // shows: 3 and not 6.
        o.closedTrades.slotInsert(closed("C2", buy, open, 1.3, close, 1.31, "GBP/USD"));
        auto *plot = o.add<ClosedTradePlot>();
        TimeScaleDraw *axis = plot->timeScaleDraw();
        QVERIFY(axis);

        // One trade makes three items: the line from open to close and a triangle at each end.
        QCOMPARE(plot->plotItems().size(), 3);
        const auto segments = itemsOf<OverlaySegment>(plot);
        QCOMPARE(segments.size(), 1);
        OverlaySegment *line = segments.first();
        // The expected x comes from the same axis the plot uses, so the check holds wherever the
        // fixture's bars lie.
        QCOMPARE(line->p1(), QPointF(axis->indexOf(double(open), true), 1.1000));
        QCOMPARE(line->p2(), QPointF(axis->indexOf(double(close), true), 1.1050));
        QCOMPARE(line->anchorTime(0), double(open));
        QCOMPARE(line->anchorTime(1), double(close));
        QCOMPARE(line->pen().color(), color);
        QCOMPARE(int(line->pen().style()), lineStyle);
        QCOMPARE(line->pen().widthF(), 2.0);
        // The trade lines are OverlaySegment drawings, but neither flag may be set: the user must
        // not be able to drag or select a trade that comes from the table.
        QCOMPARE(line->drawingAttributes() & (drawingobjects::AbstractDrawing::Movable
                                              | drawingobjects::AbstractDrawing::Selectable), 0);
        QCOMPARE(line->drawingOptions(), 0);

        const auto markers = symbolMarkers(plot);
        QCOMPARE(markers.size(), 2);
        struct Expect { PlotMarker *marker; qint64 time; double price; QwtSymbol::Style style; };
        // The markers come in the order open, close. The open has the triangle pointing right and
        // the close the one pointing left, so the two face each other along the line.
        for (const Expect &e : {Expect{markers.at(0), open, 1.1000, QwtSymbol::RTriangle},
                                Expect{markers.at(1), close, 1.1050, QwtSymbol::LTriangle}}) {
            QCOMPARE(e.marker->time(), double(e.time));
            QCOMPARE(e.marker->xValue(), double(axis->indexOf(double(e.time), true)));
            QCOMPARE(e.marker->yValue(), e.price);
            QVERIFY(e.marker->symbol());
            QCOMPARE(e.marker->symbol()->style(), e.style);
            QCOMPARE(e.marker->symbol()->size(), QSize(8, 8));
            QCOMPARE(e.marker->symbol()->brush().color(), color);
            QCOMPARE(e.marker->symbol()->pen().color(), QColor(Qt::black));
            QCOMPARE(e.marker->symbol()->pen().widthF(), 1.0);
            QCOMPARE(e.marker->attributes(), 0);
            QCOMPARE(e.marker->lineStyle(), QwtPlotMarker::NoLine);
            QVERIFY(e.marker->label().isEmpty());
            // The marker must be attached to the pane itself; an item merely held in the overlay's
            // list would never paint.
            QCOMPARE(e.marker->plot(), static_cast<QwtPlot *>(o.pane()));
        }
        QCOMPARE(plot->name(), QStringLiteral("Closed Trades Plot"));
    }

    void closedTradesWaitForTheTables()
    {
        OverlayFixture o;
        // Cleared before the overlay is added, so that it starts in the waiting state. setLoaded()
        // further down flips the state and tells the overlay.
        o.f.session.loaded = false;
        const qint64 t = ChartFixture::baseTime();
        o.closedTrades.slotInsert(closed("C1", true, t - 60 * kMinute, 1.1, t - 30 * kMinute, 1.105));
        auto *plot = o.add<ClosedTradePlot>();
        QVERIFY(!plot->isEnabled());
        // While disabled an update still reports success, yet it draws nothing.
        QVERIFY(plot->updateAll());
        QVERIFY(plot->plotItems().isEmpty());
        o.f.session.setLoaded();
        QVERIFY(plot->isEnabled());
        // Becoming enabled does not draw by itself; the trade appears with the updateAll() that
        // follows.
        QVERIFY(plot->plotItems().isEmpty());
        plot->updateAll();
        QCOMPARE(plot->plotItems().size(), 3);
    }

    // A new closed trade appears with the next update; an update without one changes nothing.
    void closedTradesFollowTheTable()
    {
        OverlayFixture o;
        const qint64 t = ChartFixture::baseTime();
        o.closedTrades.slotInsert(closed("C1", true, t - 60 * kMinute, 1.1, t - 30 * kMinute, 1.105));
        auto *plot = o.add<ClosedTradePlot>();
        // The copied shared pointers keep these items alive after the plot has dropped them. The
        // pointer comparisons below therefore stay valid, and no new item can reuse an old
        // address.
        const QList<QSharedPointer<QwtPlotItem>> before = plot->plotItems();
        QCOMPARE(before.size(), 3);
        plot->updateAll();
        // Compares pointers, not contents: an idle update must keep the very same items instead of
        // building equal ones.
        QCOMPARE(plot->plotItems(), before);

        o.closedTrades.slotInsert(closed("C2", false, t - 50 * kMinute, 1.102, t - 10 * kMinute, 1.101));
        // The insert alone changes nothing; the second trade is drawn by the next updateAll(),
        // giving 2 * 3 = 6 items.
        QCOMPARE(plot->plotItems().size(), 3);
        plot->updateAll();
        QCOMPARE(plot->plotItems().size(), 6);
        QCOMPARE(plot->drawnTradeCount(), 2);
        // The first trade's three items are kept as they were and the new ones are appended after
        // them.
        QVERIFY(plot->plotItems().mid(0, 3) == before);

        o.closedTrades.slotDelete("C1");
        plot->updateAll();
        QCOMPARE(plot->plotItems().size(), 3);
        for (const auto &item : before)
            QVERIFY(!o.pane()->itemList().contains(item.data()));
        // A row without times has no place on the chart.
        ClosedTrade undated = closed("C3", true, 0, 1.1, 0, 1.2);
        // closed() turned the 0 into a valid time in 1970, so the open time has to be replaced by
        // a null one to make the row undated. Only C2 is then counted as drawn.
        undated.openTime = QDateTime();
        o.closedTrades.slotInsert(undated);
        plot->updateAll();
        QCOMPARE(plot->drawnTradeCount(), 1);
    }

    // Older bars loaded: the lines and triangles stay on their times.
    void closedTradesStayOnTheirBars()
    {
        OverlayFixture o;
        const qint64 t = ChartFixture::baseTime();
        o.closedTrades.slotInsert(closed("C1", true, t - 60 * kMinute, 1.1, t - 30 * kMinute, 1.105));
        // Older than the first bar: placed left of the bars.
        o.closedTrades.slotInsert(closed("C2", false, t - 3000 * kMinute, 1.1, t - 2900 * kMinute, 1.1));
        // C2 opened 3000 minutes before the last bar, which is 600 bars of five minutes, while the
        // chart holds 200. Its x values must therefore run on below 0 and keep their order instead
        // of both sticking to the first bar.
        auto *plot = o.add<ClosedTradePlot>();
        OverlaySegment *line = itemsOf<OverlaySegment>(plot).first();
        OverlaySegment *old = itemsOf<OverlaySegment>(plot).last();
        const double x1 = line->p1().x();
        // The last of the 200 bars has index 199. The trade opened 60 minutes earlier, 12 bars of
        // five minutes, so its line starts at 187.
        QCOMPARE(x1, 199.0 - 12);
        QVERIFY(old->p1().x() < 0);
        QVERIFY(old->p2().x() < 0);
        QVERIFY(old->p1().x() < old->p2().x());

        o.chart->reload();
        // The reload is answered with 300 bars ending at the same time, which puts 100 older bars
        // in front. Pending events are then processed so that queued work is done before the
        // checks.
        o.f.answer(ChartFixture::bars(ChartFixture::baseTime(), 300));
        QCoreApplication::processEvents();
        // The same segment object is moved, not replaced. Its start goes from 187 to 287, because
        // its time now lies 100 bars further right.
        QCOMPARE(itemsOf<OverlaySegment>(plot).first(), line);
        QCOMPARE(line->p1().x(), x1 + 100);
        QCOMPARE(symbolMarkers(plot).first()->xValue(), x1 + 100);
    }

    void closedTradesFollowTheSymbol()
    {
        OverlayFixture o;
        const qint64 t = ChartFixture::baseTime();
        o.closedTrades.slotInsert(closed("C1", true, t - 60 * kMinute, 1.1, t - 30 * kMinute, 1.105));
        o.closedTrades.slotInsert(closed("C2", true, t - 60 * kMinute, 1.3, t - 30 * kMinute, 1.305, "GBP/USD"));
        // Instrument names are matched with case: this row is not drawn on the GBP/USD chart,
        // where the count stays at 1.
        o.closedTrades.slotInsert(closed("C3", true, t - 60 * kMinute, 1.3, t - 30 * kMinute, 1.305, "gbp/usd"));
        auto *plot = o.add<ClosedTradePlot>();
        QCOMPARE(plot->drawnTradeCount(), 1);
        o.chart->setSymbol(QStringLiteral("GBP/USD"));
        // The old symbol's lines go at once, before the new bars arrive; otherwise prices near 1.1
        // would stay on a chart scaled for 1.3.
        QVERIFY(plot->plotItems().isEmpty());
        o.f.answer(ChartFixture::bars(ChartFixture::baseTime(), 200, 300000, 1.3));
        QCoreApplication::processEvents();
        QCOMPARE(plot->drawnTradeCount(), 1);
        QCOMPARE(itemsOf<OverlaySegment>(plot).first()->p1().y(), 1.3);
    }

    // Taking many items off (symbol change, removal) lays the pane out once, not once per item.
    void removingManyItemsReplotsOnce()
    {
        OverlayFixture o;
        const qint64 t = ChartFixture::baseTime();
        for (int i = 0; i < 40; ++i)
            o.closedTrades.slotInsert(closed(QByteArray::number(100 + i).constData(), i % 2, t - (60 + i) * kMinute,
                                             1.1, t - (30 + i) * kMinute, 1.105));
        auto *plot = o.add<ClosedTradePlot>();
        QCOMPARE(plot->drawnTradeCount(), 40);
        // Created after the trades are drawn, so that it counts only the layouts caused by the
        // removal.
        PaneLayoutProbe probe(o.pane());
        // With auto replot off no removal would lay the pane out and the check below would prove
        // nothing.
        QVERIFY(o.pane()->autoReplot());
        plot->removeIndicatorPlotItems();
        QVERIFY(plot->plotItems().isEmpty());
        // 40 trades are 120 items, and taking them off may cost one layout at most. Auto replot
        // must be on again afterwards, or later changes to the pane would not show.
        QVERIFY2(probe.layouts <= 1, qPrintable(QString::number(probe.layouts)));
        QVERIFY(o.pane()->autoReplot());
    }

    void pivotLevels_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("value");
        // For high 1.21, low 1.20 and close 1.205, P is (1.21 + 1.20 + 1.205) / 3 = 1.205 and S1
        // is 2 * 1.205 - 1.21 = 1.2. The M levels are midpoints of neighbouring levels: M1 lies
        // between S3 and S2, (1.18 + 1.195) / 2 = 1.1875, and M6 between R2 and R3. The order must
        // match the indexes of PivotLevels::values.
        const double expected[] = {1.2050, 1.2000, 1.1950, 1.1800, 1.2100, 1.2150, 1.2300,
                                   1.1875, 1.1975, 1.2025, 1.2075, 1.2125, 1.2225};
        const char *names[] = {"P", "S1", "S2", "S3", "R1", "R2", "R3", "M1", "M2", "M3", "M4", "M5", "M6"};
        for (int i = 0; i < PivotLevels::Count; ++i)
            QTest::newRow(names[i]) << i << expected[i];
    }

    void pivotLevels()
    {
        QFETCH(int, level);
        QFETCH(double, value);
        // The arguments are high, low and close; the open plays no part in the levels.
        const PivotLevels levels = PivotLevels::fromBar(1.2100, 1.2000, 1.2050);
        QVERIFY2(std::abs(levels.values[size_t(level)] - value) < 1e-12,
                 qPrintable(QString::number(levels.values[size_t(level)], 'f', 10)));
    }

    void pivotBarsThatCarryNoLevels_data()
    {
        QTest::addColumn<TACandle>("bar");
        QTest::addColumn<bool>("usable");
        const double t = double(ChartFixture::baseTime());
        // The candle takes open, high, low and close first and its time last. Open and close must
        // lie within low to high, ends included, and both a time and a price are required.
        QTest::newRow("consistent") << TACandle(1.2, 1.21, 1.2, 1.205, 0, 0, t) << true;
        QTest::newRow("open on the high") << TACandle(1.21, 1.21, 1.2, 1.205, 0, 0, t) << true;
        QTest::newRow("close above high") << TACandle(1.2, 1.21, 1.2, 1.22, 0, 0, t) << false;
        QTest::newRow("open below low") << TACandle(1.19, 1.21, 1.2, 1.205, 0, 0, t) << false;
        QTest::newRow("high below low") << TACandle(1.2, 1.19, 1.21, 1.2, 0, 0, t) << false;
        QTest::newRow("no stored bar") << TACandle() << false;
        QTest::newRow("no time") << TACandle(1.2, 1.21, 1.2, 1.205, 0, 0, 0) << false;
        QTest::newRow("no price") << TACandle(0, 0, 0, 0, 0, 0, t) << false;
    }

    void pivotBarsThatCarryNoLevels()
    {
        QFETCH(TACandle, bar);
        QFETCH(bool, usable);
        QCOMPARE(PivotLevels::usable(bar), usable);
    }

    void pivotsDrawThirteenLinesPerDay()
    {
        OverlayFixture o;
        const double day0 = double(ChartFixture::baseTime());
        // Index 0 of the daily store is the newest bar and index 1 the one before it.
        const double day1 = day0 - 24 * 60 * kMinute;
        o.dailyBars.bars.insert(qMakePair(QStringLiteral("EUR/USD"), 0), TACandle(1.2, 1.21, 1.2, 1.205, 0, 0, day0));
        o.dailyBars.bars.insert(qMakePair(QStringLiteral("EUR/USD"), 1), TACandle(1.1, 1.12, 1.09, 1.11, 0, 0, day1));
        auto *pivots = o.add<PivotPointIndicator>();
        QCOMPARE(pivots->name(), QStringLiteral("PIVOTS"));
        const auto lines = itemsOf<OverlaySegment>(pivots);
        // Two usable bars give 2 * 13 lines, the newest bar's 13 first, in the order of
        // PivotLevels::values.
        QCOMPARE(lines.size(), 26);
        const PivotLevels levels = PivotLevels::fromBar(1.21, 1.2, 1.205);
        const QColor colors[] = {QColor(242, 211, 53), QColor(31, 146, 191), QColor(242, 75, 106), QColor(217, 130, 54)};
        for (int i = 0; i < PivotLevels::Count; ++i) {
            OverlaySegment *line = lines.at(i);
            // Chooses the pen by index: 0 is P, 1 to 3 are S1 to S3, 4 to 6 are R1 to R3, and 7 to
            // 12 are the M levels, which alone are thin and dashed.
            const int pen = i == 0 ? 0 : i <= 3 ? 1 : i <= 6 ? 2 : 3;
            QCOMPARE(line->p1().y(), levels.values[size_t(i)]);
            QCOMPARE(line->p2().y(), levels.values[size_t(i)]);
            QCOMPARE(line->pen().color(), colors[pen]);
            QCOMPARE(line->pen().widthF(), pen == 3 ? 1.0 : 2.0);
            QCOMPARE(line->pen().style(), pen == 3 ? Qt::DashLine : Qt::SolidLine);
            // Across the calendar day after the bar; beyond the last bar here.
            QCOMPARE(line->anchorTime(0), nextDay(day0));
            QCOMPARE(line->anchorTime(1), nextDay(nextDay(day0)));
            QVERIFY(line->p1().x() > 199);
        }
        QCOMPARE(lines.at(13)->anchorTime(0), nextDay(day1));
        QCOMPARE(lines.at(13)->p1().x(), 199.0);
        QCOMPARE(lines.at(13)->p1().y(), PivotLevels::fromBar(1.12, 1.09, 1.11).values[0]);
    }

    // An instrument without stored daily bars gets no lines at price 0 in 1970.
    void pivotsWithoutDailyBarsDrawNothing()
    {
        OverlayFixture o;
        auto *pivots = o.add<PivotPointIndicator>();
        QVERIFY(pivots->plotItems().isEmpty());
        // Both day slots are still held although nothing was stored for them; the empty bars are
        // left out when drawing.
        QCOMPARE(pivots->dailyBars().size(), 2);
        // A bad bar skips its day only.
        o.dailyBars.bars.insert(qMakePair(QStringLiteral("EUR/USD"), 1),
                                TACandle(1.1, 1.12, 1.09, 1.13, 0, 0, double(ChartFixture::baseTime())));
        // The bar above went straight into the map with its close of 1.13 over its high of 1.12.
        // This set() makes the indicator recalculate, and only the good day's 13 lines result.
        o.dailyBars.set(QStringLiteral("EUR/USD"), 0,
                        TACandle(1.2, 1.21, 1.2, 1.205, 0, 0, double(ChartFixture::baseTime())));
        QCOMPARE(itemsOf<OverlaySegment>(pivots).size(), 13);
    }

    void pivotsRecalculateOnTheirDailyOpen()
    {
        OverlayFixture o;
        o.f.session.loaded = false;
        auto *pivots = o.add<PivotPointIndicator>();
        QVERIFY(!pivots->isEnabled());
        const double t = double(ChartFixture::baseTime());
        // A daily open of another symbol must leave this chart's pivots alone.
        o.dailyBars.set(QStringLiteral("GBP/USD"), 0, TACandle(1.2, 1.21, 1.2, 1.205, 0, 0, t));
        QVERIFY(pivots->plotItems().isEmpty());
        // The daily open of the chart's symbol recomputes at once, enabled or not.
        pivots->setDirty(false);
        // The dirty flag was cleared just before, so finding it set again shows that this daily
        // open marked the indicator for another update, besides computing the 13 lines.
        o.dailyBars.set(QStringLiteral("EUR/USD"), 0, TACandle(1.2, 1.21, 1.2, 1.205, 0, 0, t));
        QCOMPARE(itemsOf<OverlaySegment>(pivots).size(), 13);
        QVERIFY(pivots->isDirty());

        // Enabled by the tables, drawn with the next update.
        o.f.session.setLoaded();
        QVERIFY(pivots->isEnabled());
        QVERIFY(pivots->updateAll());
        QVERIFY(!pivots->isDirty());
        QCOMPARE(itemsOf<OverlaySegment>(pivots).size(), 13);

        // The old lines go at once on an interval change, since their bar indexes mean nothing on
        // the new bars.
        o.chart->setInterval(QStringLiteral("H1"));
        QVERIFY(pivots->plotItems().isEmpty());
    }

    // On weekly bars the following day lies inside one bar: the lines reach into the next bar.
    void pivotsOnWeeklyBars()
    {
        OverlayFixture o;
        o.chart->setInterval(QStringLiteral("W1"));
        const qint64 week = 7 * 24 * 60 * kMinute;
        // The last weekly bar starts two days before the base time. The day after the daily bar
        // then runs from two to three days into that week, well inside one bar.
        o.f.answer(ChartFixture::bars(ChartFixture::baseTime() - 2 * 24 * 60 * kMinute, 60, week));
        QCoreApplication::processEvents();
        const double day0 = double(ChartFixture::baseTime()) - 24 * 60 * kMinute;
        o.dailyBars.bars.insert(qMakePair(QStringLiteral("EUR/USD"), 0), TACandle(1.2, 1.21, 1.2, 1.205, 0, 0, day0));
        auto *pivots = o.add<PivotPointIndicator>();
        TimeScaleDraw *axis = pivots->timeScaleDraw();
        const double start = nextDay(day0);
        // Guards the setup: start and end of the day must share one bar index, or the widening
        // checked below would not be needed.
        QCOMPARE(axis->indexOf(start, true), axis->indexOf(nextDay(start), true));
        const auto lines = itemsOf<OverlaySegment>(pivots);
        QCOMPARE(lines.size(), 13);
        // With both ends in one bar the line would have no width. The end is therefore moved to a
        // day after the start of the following bar, whose time the axis supplies even past the
        // last bar.
        QCOMPARE(lines.first()->anchorTime(1), nextDay(axis->timeAt(axis->indexOf(start, true) + 1)));
        QVERIFY(lines.first()->p2().x() > lines.first()->p1().x());
    }
};

VANTOREL_TEST_CLASS(tst_ReferenceOverlays)
#include "tst_ReferenceOverlays.moc"

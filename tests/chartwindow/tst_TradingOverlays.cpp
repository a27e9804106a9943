/*
 * Checks how trades and orders become price lines on a chart pane, and how dragging such a line
 * turns into a request to change the order. Records go into the fixture's stores; TradesPlot draws
 * trades with their working stops and limits, OrderPlot draws entry orders with stops and limits
 * still pending, and the tests read back the marker maps and the pane's items. A drop emits the
 * overlay's signal at once, but the dialog call is recorded only when the event loop runs, so a
 * check that no call was made needs a turn of the loop first.
 */
#include "chart/RichTextRewrite.h"
#include "common/TestMain.h"

#include "OverlayFixture.h"
#include "chartwindow/IndicatorPlot2.h"
#include "chartwindow/OrderPlot.h"
#include "chartwindow/TradesPlot.h"
#include "chartwindow/QTAChartChart.h"
#include "marketdata/CandleStream.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <qwt_text.h>

using namespace overlaytest;
using Target = hvdata::trading::IOrderEditDialogs::Target;

namespace {

// QMap iterates in key order, so the texts come out sorted by record id and can be compared with a
// plain list.
QStringList labels(const QMap<QString, QSharedPointer<TradePlotMarker>> &lines)
{
    QStringList out;
    for (const auto &line : lines)
        out << line->label().text();
    return out;
}

// Looks at both sides of the link, the marker's own plot pointer and the pane's item list, so a
// marker detached on one side only does not count. A null line gives false.
bool onPane(QTAChartPlot *pane, const QSharedPointer<TradePlotMarker> &line)
{
    return line && line->plot() == pane && pane->itemList().contains(line.data());
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. Records stored before an overlay is added test its first drawing; those stored
// afterwards test its reaction to the stores' changes.
class tst_TradingOverlays : public QObject
{
    Q_OBJECT

private slots:
    // A price marker's label may come from a study's script: rich text is drawn as the program
    // rewrote it, within its caps, never as the script wrote it.
    void markerLabelIsRewritten_data()
    {
        // The two expectations are the number of table tags left in the label and whether an image
        // tag is left.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tables");
        QTest::addColumn<bool>("image");
        QTest::newRow("bold") << QStringLiteral("<b>Entry</b>") << 0 << false;
        // The tables are opened 100 times and not closed; only maxTableDepth of them may remain in
        // the label.
        QTest::newRow("tables 100 deep") << QStringLiteral("<table><tr><td>").repeated(100) + QLatin1Char('x')
                                         << RichTextRewrite::maxTableDepth << false;
        // /dev/zero has no end, so a label that tried to load this image could read without
        // stopping. The tag has to be gone before the text is drawn.
        QTest::newRow("image file") << QStringLiteral("<img src=\"/dev/zero\">") << 0 << false;
    }
    void markerLabelIsRewritten()
    {
        QFETCH(QString, text);
        QFETCH(int, tables);
        QFETCH(bool, image);
        const QwtText label = IndicatorPlot2::markerLabel(text, QPen(Qt::blue), IndicatorPlot2::labelFont());
        QCOMPARE(label.text().count(QStringLiteral("<table")), tables);
        QCOMPARE(label.text().contains(QStringLiteral("<img")), image);
        QImage picture(400, 60, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        // The label is drawn into exactly its own text size, starting at the corner of the white
        // picture.
        label.draw(&painter, QRectF(QPointF(0, 0), label.textSize(IndicatorPlot2::labelFont())));
        painter.end();
        // Pixel (2, 2) lies just inside the label's corner, so a colour other than white shows
        // that something was painted there, even for the row whose image tag was dropped.
        QVERIFY(picture.pixel(2, 2) != QColor(Qt::white).rgb());
    }

    void tradesOverlayDrawsTradesAndWorkingOrders()
    {
        OverlayFixture o;
        o.tradeStore.slotInsert(trade("123", 1.1004));
        o.tradeStore.slotInsert(trade("124", 1.1006));
        // Trades 200 and 201 must not appear: one has another symbol, the other has the chart's
        // symbol in lower case, which does not count as a match.
        o.tradeStore.slotInsert(trade("200", 1.3, "GBP/USD"));
        o.tradeStore.slotInsert(trade("201", 1.1, "eur/usd"));
        // After the working flag come two ids. The first is the trade, shown in brackets by this
        // overlay; the second is the one OrderPlot shows for a stop or limit that is still
        // pending.
        o.orderStore.slotInsert(order("456", "S", 1.0990, true, "123"));
        o.orderStore.slotInsert(order("457", "L", 1.1030, true, "123"));
        // Not working yet, so this stop is left to OrderPlot; order 459 below is working but has
        // another symbol.
        o.orderStore.slotInsert(order("458", "S", 1.0980, false, "", "789"));
        o.orderStore.slotInsert(order("459", "S", 1.29, true, "200", "", "GBP/USD"));
        auto *trades = o.add<TradesPlot>();

        QCOMPARE(trades->tradeMarkers().keys(), (QStringList{"123", "124"}));
        QCOMPARE(labels(trades->tradeMarkers()), (QStringList{"123", "124"}));
        QCOMPARE(trades->orderMarkers().keys(), (QStringList{"456", "457"}));
        QCOMPARE(labels(trades->orderMarkers()), (QStringList{"456 [123]", "457 [123]"}));

        const auto entry = trades->tradeMarkers().value("123");
        const auto stop = trades->orderMarkers().value("456");
        const auto limit = trades->orderMarkers().value("457");
        QCOMPARE(entry->yValue(), 1.1004);
        QCOMPARE(stop->yValue(), 1.0990);
        // One row for each kind of line. They share width, style and label box and differ in
        // colour, and only the stop and the limit may be moved.
        struct Expect { QSharedPointer<TradePlotMarker> line; QColor color; bool movable; };
        for (const Expect &e : {Expect{entry, QColor(172, 208, 147), false}, Expect{stop, QColor(255, 90, 90), true},
                                Expect{limit, QColor(212, 178, 232), true}}) {
            QCOMPARE(e.line->linePen().color(), e.color);
            QCOMPARE(e.line->linePen().widthF(), 2.0);
            QCOMPARE(e.line->linePen().style(), Qt::SolidLine);
            QCOMPARE(e.line->label().backgroundBrush().color(), e.color);
            QCOMPARE(e.line->label().borderPen().widthF(), 4.0);
            QCOMPARE(bool(e.line->attributes() & PlotMarker::Movable), e.movable);
            QCOMPARE(e.line->attributes() & PlotMarker::Selectable, 0);
            QVERIFY(onPane(o.pane(), e.line));
        }
        // Text in the contrast colour of the box: black on these light colours.
        QCOMPARE(entry->label().color(), QColor(Qt::black));
        QCOMPARE(trades->name(), QStringLiteral("Trades Plot"));
        QCOMPARE(trades->type(), QStringLiteral("b"));
        QVERIFY(trades->flags() & IndicatorPlot::Overlay);
    }

    void ordersOverlayDrawsPendingOrders_data()
    {
        // An empty label in a row means that no line is expected for that order.
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("working");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("color");

        QTest::newRow("limit entry") << QByteArray("LE") << false << "789" << QColor(121, 193, 193);
        // The working flag makes no difference to an entry order, but it decides for a stop: the
        // same "S" is drawn here while pending and left to TradesPlot once it works.
        QTest::newRow("stop entry, working") << QByteArray("SE") << true << "789" << QColor(121, 193, 193);
        QTest::newRow("stop of a pending entry") << QByteArray("S") << false << "789 [700]" << QColor(255, 90, 90);
        // Green is 179 here and 178 for the limit line of TradesPlot. The comparison is exact, so
        // the two values cannot be swapped.
        QTest::newRow("limit of a pending entry") << QByteArray("L") << false << "789 [700]" << QColor(212, 179, 232);
        QTest::newRow("stop of a trade") << QByteArray("S") << true << QString() << QColor();
        QTest::newRow("market") << QByteArray("OM") << false << QString() << QColor();
        QTest::newRow("close market") << QByteArray("CM") << true << QString() << QColor();
    }

    void ordersOverlayDrawsPendingOrders()
    {
        QFETCH(QByteArray, type);
        QFETCH(bool, working);
        QFETCH(QString, label);
        QFETCH(QColor, color);
        OverlayFixture o;
        // Every row gets both ids, so the label shows which one is used: 700 in brackets for a
        // pending stop or limit, none for an entry order, and 55 for neither.
        o.orderStore.slotInsert(order("789", type.constData(), 1.1010, working, "55", "700"));
        // An order of another symbol, which would show up as a second key or fill a map expected
        // to be empty.
        o.orderStore.slotInsert(order("790", "LE", 1.2, false, "", "", "GBP/USD"));
        auto *orders = o.add<OrderPlot>();

        if (label.isEmpty()) {
            QVERIFY(orders->orderMarkers().isEmpty());
            return;
        }
        QCOMPARE(orders->orderMarkers().keys(), QStringList{"789"});
        const auto line = orders->orderMarkers().value("789");
        QCOMPARE(line->label().text(), label);
        QCOMPARE(line->linePen().color(), color);
        // Dashes set pending orders apart from the solid lines of TradesPlot.
        QCOMPARE(line->linePen().style(), Qt::DashLine);
        QCOMPARE(line->linePen().widthF(), 2.0);
        QCOMPARE(line->yValue(), 1.1010);
        QVERIFY(line->attributes() & PlotMarker::Movable);
        QVERIFY(onPane(o.pane(), line));
        QCOMPARE(orders->name(), QStringLiteral("Orders Plot"));
    }

    // One drop, one change at the broker: the right dialog, ids and price.
    void droppedLineAsksForOneChange_data()
    {
        QTest::addColumn<bool>("ordersOverlay");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("working");
        QTest::addColumn<int>("target");
        // The id is that of the record to change: the trade T7 for a working stop or limit, the
        // order O9 itself for an entry order, and P1 for the stop or limit of an entry.
        QTest::addColumn<QString>("id");

        QTest::newRow("stop of a trade") << false << QByteArray("S") << true << int(Target::PositionStop) << "T7";
        QTest::newRow("limit of a trade") << false << QByteArray("L") << true << int(Target::PositionLimit) << "T7";
        QTest::newRow("entry order") << true << QByteArray("LE") << false << int(Target::EntryOrder) << "O9";
        QTest::newRow("stop of an entry") << true << QByteArray("S") << false << int(Target::EntryOrderStop) << "P1";
        QTest::newRow("limit of an entry") << true << QByteArray("L") << false << int(Target::EntryOrderLimit) << "P1";
    }

    void droppedLineAsksForOneChange()
    {
        QFETCH(bool, ordersOverlay);
        QFETCH(QByteArray, type);
        QFETCH(bool, working);
        QFETCH(int, target);
        QFETCH(QString, id);
        // Declared before the fixture and so destroyed after it, which keeps it in force for the
        // fixture's whole life.
        MagnetOff magnet;
        OverlayFixture o;
        QVERIFY(o.shown);
        o.fixPriceRange();
        // The order carries three different ids, so a dialog asked with the wrong one fails the
        // comparison.
        o.orderStore.slotInsert(order("O9", type.constData(), 1.1000, working, "T7", "P1"));
        QSharedPointer<TradePlotMarker> line;
        if (ordersOverlay)
            line = o.add<OrderPlot>()->orderMarkers().value("O9");
        else
            line = o.add<TradesPlot>()->orderMarkers().value("O9");
        QVERIFY(line);
        const QString label = line->label().text();

        o.dragLine(1.1000, 1.1040);
        // A drop lands on a whole pixel, so its price is that of the pixel row nearest 1.1040 and
        // not 1.1040 itself. The call must carry this price, which the last check keeps within
        // 0.0001 of the target.
        const double dropped = o.priceAt(o.pixelOf(1.1040).y());
        // The line is back at the order's rate with its own label at once; the change waits
        // for the event loop, outside the drop.
        QCOMPARE(line->yValue(), 1.1000);
        QCOMPARE(line->label().text(), label);
        QVERIFY(o.dialogs.calls.isEmpty());
        QTRY_COMPARE(o.dialogs.calls.size(), 1);
        const RecordingEditDialogs::Call call = o.dialogs.calls.first();
        QCOMPARE(call.target, target);
        QCOMPARE(call.id, id);
        QCOMPARE(call.accountId, QStringLiteral("A1"));
        QCOMPARE(call.price, dropped);
        QVERIFY(std::abs(dropped - 1.1040) < 0.0001);
        // One more turn of the loop, so that a second queued call for the same drop would be seen.
        QCoreApplication::processEvents();
        QCOMPARE(o.dialogs.calls.size(), 1);
    }

    void entryLinesCannotBeDragged()
    {
        MagnetOff magnet;
        OverlayFixture o;
        QVERIFY(o.shown);
        o.fixPriceRange();
        o.tradeStore.slotInsert(trade("T7", 1.1000));
        auto *trades = o.add<TradesPlot>();
        o.dragLine(1.1000, 1.1040);
        QCOMPARE(trades->tradeMarkers().value("T7")->yValue(), 1.1000);
        // Without this turn the check below would pass even if a change had been queued.
        QCoreApplication::processEvents();
        QVERIFY(o.dialogs.calls.isEmpty());
    }

    // A drop after an update goes back to the updated rate, not the one the line was made with.
    void updateMovesLineAndLaterDropsReturnToIt()
    {
        MagnetOff magnet;
        OverlayFixture o;
        QVERIFY(o.shown);
        o.fixPriceRange();
        o.orderStore.slotInsert(order("456", "S", 1.0990, true, "123"));
        auto *trades = o.add<TradesPlot>();
        // Taken before the update and checked after it, so the existing marker has to move; a new
        // marker in its place would leave this one at 1.0990.
        const auto line = trades->orderMarkers().value("456");
        o.orderStore.slotUpdate(order("456", "S", 1.0970, true, "123"));
        QCOMPARE(line->yValue(), 1.0970);
        QCOMPARE(line->label().text(), QStringLiteral("456 [123]"));

        o.dragLine(1.0970, 1.1000);
        QCOMPARE(line->yValue(), 1.0970);
        QTRY_COMPARE(o.dialogs.calls.size(), 1);
        // The call names the trade 123 and not the order 456, because a working stop is changed
        // through its trade.
        QCOMPARE(o.dialogs.calls.first().id, QStringLiteral("123"));
    }

    // Whatever a receiver of the drop does to the order, the line being handled stays valid.
    void receiverRemovingTheOrderDuringTheDrop()
    {
        MagnetOff magnet;
        OverlayFixture o;
        QVERIFY(o.shown);
        o.fixPriceRange();
        o.orderStore.slotInsert(order("456", "S", 1.0990, true, "123"));
        o.orderStore.slotInsert(order("789", "LE", 1.1020, false));
        auto *trades = o.add<TradesPlot>();
        auto *orders = o.add<OrderPlot>();
        // Sender and context object live in one thread, so the lambda runs inside the emission and
        // the order is deleted while its marker is still being handled. Naming the store as
        // context also ends the connection when the store goes.
        connect(trades, &TradesPlot::showModifyStop, &o.orderStore, [&] { o.orderStore.slotDelete("456"); });
        connect(orders, &OrderPlot::showModifyOrder, &o.orderStore, [&] { o.orderStore.slotDelete("789"); });
        o.dragLine(1.0990, 1.1000);
        o.dragLine(1.1020, 1.1050);
        QVERIFY(trades->orderMarkers().isEmpty());
        QVERIFY(orders->orderMarkers().isEmpty());
        // Both changes are still asked for, although the orders were gone before the event loop
        // ran.
        QTRY_COMPARE(o.dialogs.calls.size(), 2);
    }

    void overlaysHandOverAStopThatStartsWorking()
    {
        OverlayFixture o;
        // With both ids set, the label tells which overlay drew the line: "456 [789]" comes from
        // OrderPlot and "456 [123]" from TradesPlot.
        o.orderStore.slotInsert(order("456", "S", 1.0990, false, "123", "789"));
        auto *trades = o.add<TradesPlot>();
        auto *orders = o.add<OrderPlot>();
        QVERIFY(!trades->orderMarkers().contains("456"));
        QCOMPARE(orders->orderMarkers().value("456")->label().text(), QStringLiteral("456 [789]"));
        // The entry order filled: the stop works for the new trade.
        o.orderStore.slotUpdate(order("456", "S", 1.0990, true, "123", "789"));
        // A single update has to make one overlay drop the line and the other create it, so an
        // update may concern an order the overlay has not drawn so far.
        QVERIFY(!orders->orderMarkers().contains("456"));
        QCOMPARE(trades->orderMarkers().value("456")->label().text(), QStringLiteral("456 [123]"));
        QVERIFY(trades->orderMarkers().value("456")->attributes() & PlotMarker::Movable);
        // And back (the broker never does this, the overlays cope): each takes its own part.
        o.orderStore.slotUpdate(order("456", "S", 1.0990, false, "123", "789"));
        QVERIFY(!trades->orderMarkers().contains("456"));
        QCOMPARE(orders->orderMarkers().value("456")->label().text(), QStringLiteral("456 [789]"));
    }

    // A stop that became working has no entry order left to change: no line, no drop.
    void workingStopLeavesNoDraggableLineInOrdersOverlay()
    {
        MagnetOff magnet;
        OverlayFixture o;
        QVERIFY(o.shown);
        o.fixPriceRange();
        o.orderStore.slotInsert(order("456", "S", 1.0990, false, "", "789"));
        auto *orders = o.add<OrderPlot>();
        // The shared pointer keeps the marker alive after the overlay drops it, so the pane can
        // still be searched for it.
        const auto line = orders->orderMarkers().value("456");
        QVERIFY(onPane(o.pane(), line));
        o.orderStore.slotUpdate(order("456", "S", 1.0990, true, "123", "789"));
        QVERIFY(orders->orderMarkers().isEmpty());
        QVERIFY(!onPane(o.pane(), line));
        // Drags from where the line used to be; nothing there may react.
        o.dragLine(1.0990, 1.1000);
        QCoreApplication::processEvents();
        QVERIFY(o.dialogs.calls.isEmpty());
    }

    void removalsTakeOnlyTheirLines()
    {
        OverlayFixture o;
        o.tradeStore.slotInsert(trade("123", 1.1004));
        o.tradeStore.slotInsert(trade("124", 1.1006));
        o.orderStore.slotInsert(order("456", "S", 1.0990, true, "123"));
        o.orderStore.slotInsert(order("789", "LE", 1.1020, false));
        auto *trades = o.add<TradesPlot>();
        auto *orders = o.add<OrderPlot>();
        const auto gone = trades->tradeMarkers().value("123");
        o.tradeStore.slotDelete("123");
        QCOMPARE(trades->tradeMarkers().keys(), QStringList{"124"});
        // Deleting trade 123 leaves the line of its stop 456, which goes only with its own order
        // record.
        QCOMPARE(trades->orderMarkers().keys(), QStringList{"456"});
        QVERIFY(!onPane(o.pane(), gone));
        o.orderStore.slotDelete("789");
        QVERIFY(orders->orderMarkers().isEmpty());
        QCOMPARE(trades->orderMarkers().keys(), QStringList{"456"});
        // Updates and removals of orders never drawn change nothing.
        o.orderStore.slotDelete("nothing");
        // A market order is stored but gets no line, so the update that follows finds no marker to
        // move.
        o.orderStore.slotInsert(order("999", "OM", 1.1, false));
        o.orderStore.slotUpdate(order("999", "OM", 1.2, false));
        QCOMPARE(trades->orderMarkers().keys(), QStringList{"456"});
        // New records of the symbol appear at once.
        o.tradeStore.slotInsert(trade("125", 1.1008));
        QVERIFY(trades->tradeMarkers().contains("125"));
        o.orderStore.slotInsert(order("790", "SE", 1.1030, false));
        QVERIFY(orders->orderMarkers().contains("790"));
    }

    void symbolAndIntervalChangesRedraw()
    {
        OverlayFixture o;
        o.tradeStore.slotInsert(trade("123", 1.1004));
        o.tradeStore.slotInsert(trade("200", 1.3004, "GBP/USD"));
        o.orderStore.slotInsert(order("789", "LE", 1.1020, false));
        auto *trades = o.add<TradesPlot>();
        auto *orders = o.add<OrderPlot>();
        const auto old = trades->tradeMarkers().value("123");

        // The lines go at once with the interval. No candles are answered for the new one here, so
        // the redraw is asked for by hand with updateAll().
        o.chart->setInterval(QStringLiteral("H1"));
        QVERIFY(trades->tradeMarkers().isEmpty());
        QVERIFY(orders->orderMarkers().isEmpty());
        QVERIFY(!onPane(o.pane(), old));
        trades->updateAll();
        orders->updateAll();
        QCOMPARE(trades->tradeMarkers().keys(), QStringList{"123"});
        QCOMPARE(orders->orderMarkers().keys(), QStringList{"789"});

        o.chart->setSymbol(QStringLiteral("GBP/USD"));
        QCOMPARE(trades->symbol(), QStringLiteral("GBP/USD"));
        QVERIFY(trades->tradeMarkers().isEmpty());
        QVERIFY(orders->orderMarkers().isEmpty());
        // This time the lines come back through the answered candles, without a call to
        // updateAll(). Only trade 200 fits the new symbol, so OrderPlot stays empty.
        o.f.answer(ChartFixture::bars(ChartFixture::baseTime(), 50, 300000, 1.3));
        QCoreApplication::processEvents();
        QCOMPARE(trades->tradeMarkers().keys(), QStringList{"200"});
        QVERIFY(orders->orderMarkers().isEmpty());
        QCOMPARE(o.pane()->itemList(PlotMarker::Rtti).size() >= 1, true);
    }

    // Made without a chart (a chart file), the overlay follows the chart that takes it.
    void overlayOfAChartFileJoinsItsChart()
    {
        OverlayFixture o;
        o.tradeStore.slotInsert(trade("123", 1.1004));
        // Made from the services alone, so it has no chart and no symbol to draw for until
        // addOverlayIndicator() gives it one.
        auto *trades = new TradesPlot(o.services);
        QCOMPARE(trades->chart(), nullptr);
        o.chart->addOverlayIndicator(trades);
        QCOMPARE(trades->chart(), o.chart.get());
        QCOMPARE(trades->symbol(), QStringLiteral("EUR/USD"));
        // The lines need not be there when addOverlayIndicator() returns, so this waits for them.
        QTRY_COMPARE(trades->tradeMarkers().keys(), QStringList{"123"});
        o.chart->setSymbol(QStringLiteral("GBP/USD"));
        QVERIFY(trades->tradeMarkers().isEmpty());
    }

    // Many lines come with one layout of the pane; a live price with nothing new lays out
    // nothing and keeps the lines.
    void linesComeInOneBatch()
    {
        OverlayFixture o;
        // Thirty entry orders, SE and LE in turn, from 1.1 up to 1.1029. All are marked working
        // and still belong to OrderPlot.
        for (int i = 0; i < 30; ++i) {
            const QByteArray id = QByteArray::number(500 + i);
            o.orderStore.slotInsert(order(id.constData(), i % 2 ? "LE" : "SE", 1.1 + 0.0001 * i, true));
        }
        // Ten trades, 100 to 109, each with its own working stop, 200 to 209, make the 20 lines
        // expected of TradesPlot.
        for (int i = 0; i < 10; ++i) {
            const QByteArray id = QByteArray::number(100 + i);
            o.tradeStore.slotInsert(trade(id.constData(), 1.1));
            // The temporary id lives until the end of the whole statement, so the pointer from
            // constData() is valid throughout the insert.
            o.orderStore.slotInsert(order(QByteArray::number(200 + i).constData(), "S", 1.09, true, id.constData()));
        }
        auto *orders = o.add<OrderPlot>();
        auto *trades = o.add<TradesPlot>();
        QCOMPARE(orders->orderMarkers().size(), 30);
        QCOMPARE(trades->tradeMarkers().size() + trades->orderMarkers().size(), 20);
        const auto kept = orders->orderMarkers().first();

        // Set up after both overlays have drawn, so the layouts of the first drawing are not
        // counted.
        PaneLayoutProbe probe(o.pane());
        orders->updateAll();
        trades->updateAll();
        QCOMPARE(probe.layouts, 0);
        // The same pointer as before shows that the marker was kept and not made anew.
        QCOMPARE(orders->orderMarkers().first(), kept);

        orders->removeIndicatorPlotItems();
        trades->removeIndicatorPlotItems();
        // Taking the lines off may lay out the pane as well, so the count starts again just before
        // the redraw to be measured.
        probe.layouts = 0;
        orders->updateAll();
        QCOMPARE(orders->orderMarkers().size(), 30);
        // One layout for all 30 lines is the most allowed; a layout for each line would give about
        // 30.
        QVERIFY2(probe.layouts <= 1, qPrintable(QString::number(probe.layouts)));
        probe.layouts = 0;
        trades->updateAll();
        QCOMPARE(trades->tradeMarkers().size() + trades->orderMarkers().size(), 20);
        QVERIFY2(probe.layouts <= 1, qPrintable(QString::number(probe.layouts)));
    }

    void removingTheOverlayTakesItsLinesOff()
    {
        OverlayFixture o;
        o.tradeStore.slotInsert(trade("123", 1.1004));
        o.orderStore.slotInsert(order("456", "S", 1.0990, true, "123"));
        auto *trades = o.add<TradesPlot>();
        const auto line = trades->tradeMarkers().value("123");
        QVERIFY(onPane(o.pane(), line));
        o.chart->removeOverlayIndicator(trades);
        QVERIFY(!o.pane()->itemList().contains(line.data()));
        // deleteLater() takes effect only when its event is delivered, so it is delivered here.
        // From this point the trades pointer must not be used.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The mediators' signals reach no deleted overlay.
        o.orderStore.slotUpdate(order("456", "S", 1.0950, true, "123"));
        // Together with the update above, this sends both stores' changes after the overlay is
        // gone; a connection left behind would call into freed memory.
        o.tradeStore.slotInsert(trade("124", 1.1006));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the output of moc has to be included at
// the end, after the class.
VANTOREL_TEST_CLASS(tst_TradingOverlays)
#include "tst_TradingOverlays.moc"

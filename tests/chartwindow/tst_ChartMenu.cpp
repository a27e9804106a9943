#include "common/TestMain.h"

#include "ChartFixture.h"
#include "ProbeStudy.h"
#include "chart/CandlePlot.h"
#include "chart/PlotMarker.h"
#include "chartwindow/ChartContextMenu.h"
#include "chartwindow/ChartDropText.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <qwt_plot_canvas.h>
#include <qwt_scale_widget.h>


namespace {

// The menu as text: entries by their text, "-" for separators, submenus as "Title>".
QStringList texts(const QMenu *menu)
{
    QStringList out;
    const auto actions = menu->actions();
    for (QAction *a : actions) {
        if (a->isSeparator())
            out << QStringLiteral("-");
        else if (a->menu())
            out << a->text() + QLatin1Char('>');
        else
            out << a->text();
    }
    return out;
}

QAction *find(const QMenu *menu, const QString &prefix)
{
    const auto actions = menu->actions();
    for (QAction *a : actions) {
        if (a->text().startsWith(prefix))
            return a;
        if (a->menu())
            if (QAction *inner = find(a->menu(), prefix))
                return inner;
    }
    return nullptr;
}

struct MenuFixture
{
    ChartFixture f;
    std::unique_ptr<QTAChartChart> chart;
    bool exposed = false;

    MenuFixture()
    {
        chart = f.makeChart();
        chart->resize(800, 600);
        chart->show();
        exposed = QTest::qWaitForWindowExposed(chart.get());
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 100));
        // The last price: 1.2000 on the bid side.
        f.tick(1.2, ChartFixture::baseTime() + 60000);
    }

    std::unique_ptr<QMenu> menuAt(QWidget *under, QPoint local = QPoint(10, 10))
    {
        return std::unique_ptr<QMenu>(ChartContextMenu(chart.get()).build(under->mapToGlobal(local), under));
    }

    QWidget *priceAxis() const { return chart->pricePane()->axisWidget(QwtPlot::yRight); }
};

} // namespace

// The context menu by the widget under the pointer, the order and alert commands on the price
// axis, and dropped symbols.
class tst_ChartMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<hvdata::trading::OrderType>("hvdata::trading::OrderType");
        qRegisterMetaType<hvdata::trading::BuySell>("hvdata::trading::BuySell");
    }

    void priceCanvasWithoutStudies()
    {
        MenuFixture m;
        auto menu = m.menuAt(m.chart->pricePane()->canvas());
        const QStringList t = texts(menu.get());
        QVERIFY(!t.contains(QStringLiteral("Remove Study>")));
        QVERIFY(!t.contains(QStringLiteral("Remove Overlay>")));
        QVERIFY(!t.contains(QStringLiteral("Remove All Studies")));
        QVERIFY(t.contains(QStringLiteral("Interval>")));
        QVERIFY(t.contains(QStringLiteral("Reload")));
        QVERIFY(t.contains(QStringLiteral("Show Toolbar")));
        QVERIFY(t.contains(QStringLiteral("Export as Image...")));
        QCOMPARE(t.last(), QStringLiteral("Properties"));
        QVERIFY(!find(menu.get(), QStringLiteral("Create Alarm")));
    }

    void priceCanvasWithStudies()
    {
        MenuFixture m;
        m.chart->addOverlayIndicator(new ProbeStudy(QStringLiteral("O"), true));
        m.chart->addIndicator(new ProbeStudy(QStringLiteral("A")));
        m.chart->addIndicator(new ProbeStudy(QStringLiteral("B")));
        auto menu = m.menuAt(m.chart->pricePane()->canvas());
        QAction *removeStudy = find(menu.get(), QStringLiteral("Remove Study"));
        QVERIFY(removeStudy && removeStudy->menu());
        QCOMPARE(texts(removeStudy->menu()), (QStringList{QStringLiteral("A (1)"), QStringLiteral("B (1)")}));
        QAction *second = removeStudy->menu()->actions().at(1);
        QCOMPARE(second->data().toInt(), 1);
        second->trigger();
        QCOMPARE(m.chart->indicatorPanes().size(), 1);
        QCOMPARE(m.chart->indicatorPanes().first()->name(), QStringLiteral("A"));

        QAction *removeOverlay = find(menu.get(), QStringLiteral("Remove Overlay"));
        QVERIFY(removeOverlay && removeOverlay->menu());
        removeOverlay->menu()->actions().first()->trigger();
        QVERIFY(m.chart->overlayIndicators().isEmpty());
        find(menu.get(), QStringLiteral("Remove All Studies"))->trigger();
        QVERIFY(m.chart->indicatorPanes().isEmpty());
    }

    void studyPaneMenu()
    {
        MenuFixture m;
        auto *a = new ProbeStudy(QStringLiteral("A"));
        m.chart->addIndicator(a);
        auto menu = m.menuAt(a->canvas());
        const QStringList t = texts(menu.get());
        QCOMPARE(t.first(), QStringLiteral("Edit A (1)"));
        QCOMPARE(menu->actions().first()->data().toInt(), 0);
        QVERIFY(t.contains(QStringLiteral("Remove Study")));
        // Its own time axis gives the time-axis menu, not the pane's.
        auto axisMenu = m.menuAt(a->axisWidget(QwtPlot::xBottom));
        QCOMPARE(texts(axisMenu.get()).first(), QStringLiteral("Reset Scale"));
        QVERIFY(!find(axisMenu.get(), QStringLiteral("Edit")));
    }

    void timeAxisMenu()
    {
        MenuFixture m;
        auto menu = m.menuAt(m.chart->pricePane()->axisWidget(QwtPlot::xBottom));
        QCOMPARE(texts(menu.get()),
                 (QStringList{QStringLiteral("Reset Scale"), QStringLiteral("Fit Data Range"), QStringLiteral("-"),
                              QStringLiteral("Displayed Time Zone>"), QStringLiteral("Show Weekend Data"),
                              QStringLiteral("Show Session Breaks")}));
        QAction *utc = find(menu.get(), QStringLiteral("UTC"));
        QAction *local = find(menu.get(), QStringLiteral("Local"));
        QVERIFY(local->isChecked());
        QVERIFY(!utc->isChecked());
        utc->trigger();
        QCOMPARE(m.chart->pricePane()->timeSpec(), Qt::UTC);
        find(menu.get(), QStringLiteral("Show Session Breaks"))->trigger();
        QVERIFY(m.chart->showSessionBreaks());
    }

    void priceAxisOrdersAboveTheLastPrice()
    {
        MenuFixture m;
        QSignalSpy orders(m.chart.get(), &QTAChartChart::newEntryStopLimitOrder);
        // Near the top of the price axis: above the last price.
        auto menu = m.menuAt(m.priceAxis(), QPoint(5, 5));
        QAction *limit = find(menu.get(), QStringLiteral("Create Limit Entry at "));
        QAction *stop = find(menu.get(), QStringLiteral("Create Stop Entry at "));
        QAction *alarm = find(menu.get(), QStringLiteral("Create Alarm at "));
        QVERIFY(limit && stop && alarm);
        const double rate = limit->property("rate").toDouble();
        QVERIFY(rate > 1.2);
        QCOMPARE(limit->text(), QStringLiteral("Create Limit Entry at %1")
                                    .arg(QTAChartChart::formatNumber(m.chart->locale(), rate, 4)));
        limit->trigger();
        stop->trigger();
        QCOMPARE(orders.count(), 2);
        QCOMPARE(orders.at(0).at(0).toString(), QStringLiteral("EUR/USD"));
        QCOMPARE(orders.at(0).at(2).toInt(), int(hvdata::trading::LimitEntry));
        QCOMPARE(orders.at(0).at(3).toInt(), int(hvdata::trading::Sell));
        QCOMPARE(orders.at(1).at(2).toInt(), int(hvdata::trading::StopEntry));
        QCOMPARE(orders.at(1).at(3).toInt(), int(hvdata::trading::Buy));
        alarm->trigger();
        QCOMPARE(m.f.alerts.requests.size(), 1);
        const ChartAlertRequest r = m.f.alerts.requests.first();
        QCOMPARE(r.condition, int(ChartAlertRequest::Above));
        QCOMPARE(r.side, int(ChartAlertRequest::Bid));
        QCOMPARE(r.level, rate);
        QCOMPARE(r.symbol, fx::ChartSymbol(QStringLiteral("EUR/USD"), QStringLiteral("Haverlund")));
        QVERIFY(find(menu.get(), QStringLiteral("Show Countdown")));
        QVERIFY(find(menu.get(), QStringLiteral("Log Scale")));
    }

    void rateAtTheLastPrice()
    {
        MenuFixture m;
        m.chart->askAction()->trigger();
        m.f.answer(ChartFixture::bars(ChartFixture::baseTime(), 100));
        m.f.tick(1.2, ChartFixture::baseTime() + 60000);
        const double last = m.chart->candleStream()->lastPrice();
        QSignalSpy orders(m.chart.get(), &QTAChartChart::newEntryStopLimitOrder);
        auto menu = m.menuAt(m.priceAxis(), QPoint(5, 100));
        for (const char *entry : {"Create Limit Entry at ", "Create Stop Entry at ", "Create Alarm at "}) {
            QAction *a = find(menu.get(), QString::fromLatin1(entry));
            a->setProperty("rate", last);
            a->trigger();
        }
        QCOMPARE(orders.at(0).at(3).toInt(), int(hvdata::trading::Buy));
        QCOMPARE(orders.at(1).at(3).toInt(), int(hvdata::trading::Buy));
        QCOMPARE(m.f.alerts.requests.last().condition, int(ChartAlertRequest::Below));
        QCOMPARE(m.f.alerts.requests.last().side, int(ChartAlertRequest::Ask));
        // A limit or stop without a usable rate does nothing.
        QAction *limit = find(menu.get(), QStringLiteral("Create Limit Entry at "));
        limit->setProperty("rate", 0.0);
        limit->trigger();
        QCOMPARE(orders.count(), 2);
        // At market carries no side.
        find(menu.get(), QStringLiteral("Create At Market Entry"))->trigger();
        QCOMPARE(orders.last().at(2).toInt(), int(hvdata::trading::Market));
        QCOMPARE(orders.last().at(3).toInt(), 0);
    }

    void removeAllDrawingsKeepsOtherSymbols()
    {
        MenuFixture m;
        QTAChartPlot *price = m.chart->pricePane();
        auto *mine = new PlotMarker;
        mine->setChartSymbol(QStringLiteral("EUR/USD"));
        auto *other = new PlotMarker;
        other->setChartSymbol(QStringLiteral("GBP/USD"));
        auto *everywhere = new PlotMarker;
        for (PlotMarker *marker : {mine, other, everywhere}) {
            marker->attach(price);
            price->addDrawing(marker);
        }
        auto menu = m.menuAt(price->canvas());
        QAction *all = find(menu.get(), QStringLiteral("Remove All Drawings"));
        QVERIFY(all);
        QCOMPARE(all->data().toString(), QStringLiteral("EUR/USD"));
        all->trigger();
        QCOMPARE(price->drawings().size(), 2);
        QVERIFY(price->drawings().contains(other));
        QVERIFY(price->drawings().contains(everywhere));
    }

    void dropText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("plain") << "EUR/USD" << "" << "EUR/USD";
        QTest::newRow("table row") << "GBP/USD\t1.25\t1.26\nEUR/USD\t1.1" << "" << "GBP/USD";
        QTest::newRow("list") << "USD/JPY,EUR/USD" << "" << "USD/JPY";
        QTest::newRow("feed") << "Haverlund:GBP/USD" << "Haverlund" << "GBP/USD";
        QTest::newRow("url") << "https://example.com/x" << "https" << "//example.com/x";
        QTest::newRow("empty") << "\n\t" << "" << "";
    }

    void dropText()
    {
        QFETCH(QString, text);
        QFETCH(QString, feed);
        QFETCH(QString, symbol);
        const ChartDropText drop = ChartDropText::parse(text);
        QCOMPARE(drop.dataFeed, feed);
        QCOMPARE(drop.symbol, symbol);
    }

    void drops_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("feed");
        QTest::newRow("known") << "GBP/USD" << true << "GBP/USD" << "Haverlund";
        QTest::newRow("unknown") << "XAU/CHF" << false << "EUR/USD" << "Haverlund";
        QTest::newRow("feed and symbol") << "Haverlund:USD/JPY" << true << "USD/JPY" << "Haverlund";
        // A link is no symbol: neither the feed nor the symbol changes.
        QTest::newRow("url") << "https://example.com" << false << "EUR/USD" << "Haverlund";
        QTest::newRow("unknown feed") << "OTHER:GBP/USD" << false << "EUR/USD" << "Haverlund";
    }

    void drops()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, symbol);
        QFETCH(QString, feed);
        ChartFixture f;
        auto chart = f.makeChart();
        QMimeData data;
        data.setText(text);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chart.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QApplication::sendEvent(chart.get(), &drop);
        QCOMPARE(drop.isAccepted(), accepted);
        QCOMPARE(chart->symbol(), symbol);
        QCOMPARE(chart->dataFeed(), feed);
    }
};

VANTOREL_TEST_CLASS(tst_ChartMenu)
#include "tst_ChartMenu.moc"

/*
 * Builds the chart's context menu for a given widget and position, triggers its entries and checks
 * the effect on the chart, the order signal and the alerts. On the price axis the pointer's height
 * becomes a price, which is stored on the entry, shown in its text and handed on when the entry is
 * triggered. One test follows such a price through the alert model, table and dialog until a tick
 * fires the alert. The last tests parse dropped text and send drop events to a chart.
 */
#include "common/TestMain.h"

#include "ChartFixture.h"
#include "ProbeStudy.h"
#include "chart/CandlePlot.h"
#include "chart/PlotMarker.h"
#include "chartwindow/ChartContextMenu.h"
#include "chartwindow/ChartDropText.h"
#include "chartwindow/OverlayServices.h"
#include "chartwindow/PriceAlertChartService.h"
#include "chartwindow/PriceAlertDialog.h"
#include "chartwindow/PriceAlertItem.h"
#include "chartwindow/PriceAlertModel.h"
#include "chartwindow/PriceAlertProxyModel.h"
#include "chartwindow/PriceAlertTableWidget.h"
#include "tables/DecimalPrecisionItemDelegate.h"
#include "tables/TableView.h"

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

// Depth-first search by prefix; an entry's own text is tried before its submenu. So "Remove Study"
// yields the submenu's owner and not a row in it, while "UTC" is found inside the time zone
// submenu. The first match wins and nullptr means no match. Prefixes are needed because some
// entries end in a price.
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

// A shown chart with bars and a last price. The chart is declared after the fixture it was built
// from, so it is destroyed first.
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
        // Runs the event loop until the window is on screen, so that panes and axes have their
        // laid-out sizes when menuAt() maps points on them.
        exposed = QTest::qWaitForWindowExposed(chart.get());
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 100));
        // The last price: 1.2000 on the bid side.
        f.tick(1.2, ChartFixture::baseTime() + 60000);
    }

    std::unique_ptr<QMenu> menuAt(QWidget *under, QPoint local = QPoint(10, 10))
    {
        // The builder is a temporary and is gone when this returns, so the entries must work
        // without it. The widget serves twice: as origin of the local point and as the choice of
        // menu.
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
        // QSignalSpy stores arguments as QVariant and can only do so for types known to the
        // meta-object system, under the name used in the signal.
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
        // The submenu lists the study panes in the order they were added; the overlay O has a
        // submenu of its own. An entry's data is the pane's index, so B carries 1.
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
        // The same menu is used after two removals: pane A is still there, and this entry clears
        // it.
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
        // No ">" here: on a study's own pane this is a plain entry, while the price pane offers a
        // submenu.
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
        // The entry keeps its price in the "rate" property; the text shows it to 4 decimals.
        const double rate = limit->property("rate").toDouble();
        QVERIFY(rate > 1.2);
        QCOMPARE(limit->text(), QStringLiteral("Create Limit Entry at %1")
                                    .arg(QTAChartChart::formatNumber(m.chart->locale(), rate, 4)));
        limit->trigger();
        stop->trigger();
        QCOMPARE(orders.count(), 2);
        QCOMPARE(orders.at(0).at(0).toString(), QStringLiteral("EUR/USD"));
        // Argument 2 is the order type and argument 3 the side. Above the last price a limit
        // sells, at a better price than the market's, and a stop buys once the market has risen to
        // it.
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
        // After the switch to ask prices, bars and a tick are fed anew. The last price is then
        // read back from the stream instead of being assumed to be 1.2.
        m.chart->askAction()->trigger();
        m.f.answer(ChartFixture::bars(ChartFixture::baseTime(), 100));
        m.f.tick(1.2, ChartFixture::baseTime() + 60000);
        const double last = m.chart->candleStream()->lastPrice();
        QSignalSpy orders(m.chart.get(), &QTAChartChart::newEntryStopLimitOrder);
        auto menu = m.menuAt(m.priceAxis(), QPoint(5, 100));
        for (const char *entry : {"Create Limit Entry at ", "Create Stop Entry at ", "Create Alarm at "}) {
            QAction *a = find(menu.get(), QString::fromLatin1(entry));
            // The handlers read "rate" when triggered, so overwriting it puts the entry exactly on
            // the last price, which a pointer position would hardly hit.
            a->setProperty("rate", last);
            a->trigger();
        }
        // On the last price itself the limit counts as not above it and buys, and the alarm
        // becomes Below. The stop buys here too, as it does above the price.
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

    // The price the price axis offers is the one its menu shows, to the instrument's digits:
    // the order entries carry it, and the alert made there holds it in the list, the table and
    // the alert dialog, and fires at it.
    void priceAxisEntriesHoldTheShownPrice_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<double>("last");
        // y is a height on an axis taken as 600 pixels high and is scaled to the real one: 433 on
        // an axis of 540 gives 433 * 540 / 600 = 389 in whole pixels.
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("digits");
        QTest::addColumn<double>("tick");
        QTest::addColumn<double>("pip");
        QTest::newRow("EUR/USD above the last price") << "EUR/USD" << 1.1 << 7 << 4 << 0.00001 << 0.0001;
        QTest::newRow("EUR/USD below the last price") << "EUR/USD" << 1.1 << 433 << 4 << 0.00001 << 0.0001;
        QTest::newRow("USD/JPY below the last price") << "USD/JPY" << 150.0 << 401 << 2 << 0.001 << 0.01;
    }
    void priceAxisEntriesHoldTheShownPrice()
    {
        QFETCH(QString, symbol);
        QFETCH(double, last);
        QFETCH(int, y);
        QFETCH(int, digits);
        QFETCH(double, tick);
        QFETCH(double, pip);
        // PriceAlertEvent is later recorded by a signal spy, which needs its type registered.
        registerPriceAlertMetaTypes();
        ChartFixture f;
        f.session.setLoaded();
        // A real alert model takes the place of the fixture's recording service before the chart
        // is built. Model and service are declared ahead of the chart, so they outlive it.
        PriceAlertModel alerts(&f.mediator, QString());
        PriceAlertChartService service(&alerts);
        f.services.alerts = &service;
        std::unique_ptr<QTAChartChart> chart = f.makeChart(symbol);
        chart->resize(800, 600);
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        QVERIFY(QTest::qWaitFor([&] { return alerts.isLoaded(); }, 5000));
        // Bars some 40 pips high around the last price.
        auto bars = QSharedPointer<TACandles>::create();
        // Times run forward in steps of 300000 ms and end at the base time. (100 - i) % 37 - 20
        // runs from -20 to 16, so the opens wave around the last price. With i = 99 and last = 1.1
        // the open is 19 pips down at 1.0981, with extremes 1.0986 and 1.0976 and a close of
        // 1.0983. The full span is 1.0975 to 1.1021.
        for (int i = 99; i >= 0; --i) {
            const double o = last + pip * ((100 - i) % 37 - 20);
            bars->append(TACandle(o, o + 5 * pip, o - 5 * pip, o + 2 * pip, 10, 0,
                                  double(ChartFixture::baseTime() - i * 300000)));
        }
        f.answer(bars);
        f.tick(last, ChartFixture::baseTime() + 60000, symbol);
        // Display stops at the pip: 4 decimals for EUR/USD, although its tick of 0.00001 has 5.
        QCOMPARE(chart->candleStream()->displayDigits(), digits);

        QWidget *axis = chart->pricePane()->axisWidget(QwtPlot::yRight);
        const QPoint at(10, y * axis->height() / 600);
        const double raw = chart->pricePane()->invTransform(QwtPlot::yRight, at.y());
        std::unique_ptr<QMenu> menu(ChartContextMenu(chart.get()).build(axis->mapToGlobal(at), axis));
        QAction *alarm = find(menu.get(), QStringLiteral("Create Alarm at "));
        QVERIFY(alarm);
        const QString text = alarm->text().mid(QStringLiteral("Create Alarm at ").size());
        bool ok = false;
        // Parsed with the chart's locale, since the text was formatted with it.
        const double shown = chart->locale().toDouble(text, &ok);
        QVERIFY2(ok, qPrintable(text));
        QCOMPARE(text, QTAChartChart::formatNumber(chart->locale(), raw, digits));
        // The pointer lies between two shown prices, as it nearly always does.
        QVERIFY(raw != shown);
        const bool above = shown > chart->candleStream()->lastPrice();
        QCOMPARE(above, y < 100);

        // Orders: the ticket gets the shown price.
        QSignalSpy orders(chart.get(), &QTAChartChart::newEntryStopLimitOrder);
        for (const char *entry : {"Create Limit Entry at ", "Create Stop Entry at ", "Create At Market Entry"}) {
            QAction *a = find(menu.get(), QString::fromLatin1(entry));
            QVERIFY(a);
            // The comparison is case-sensitive: "Create At Market Entry" holds " At ", not " at ",
            // so its text is not expected to end in a price. The order it sends still carries the
            // shown price as argument 1.
            if (a->text().contains(QLatin1String(" at ")))
                QCOMPARE(a->text(), QString::fromLatin1(entry) + text);
            a->trigger();
        }
        QCOMPARE(orders.count(), 3);
        for (const QList<QVariant> &order : qAsConst(orders)) {
            QCOMPARE(order.at(0).toString(), symbol);
            QCOMPARE(order.at(1).toDouble(), shown);
        }

        // The alert: both levels are the shown price.
        alarm->trigger();
        QCOMPARE(alerts.rowCount(), 1);
        // The id is kept so that the alert can be looked up afresh after the dialog has been
        // accepted.
        const PriceAlertId id = alerts.index(0, 0).data(PriceAlertModel::IdRole).value<PriceAlertId>();
        PriceAlertItem *item = alerts.alertById(id);
        QVERIFY(item);
        QCOMPARE(item->condition, int(above ? PriceAlertItem::Above : PriceAlertItem::Below));
        QCOMPARE(item->y2, shown);
        QCOMPARE(item->y3, shown);

        // The table shows that level with every digit the instrument quotes.
        OverlayServices services;
        services.session = &f.session;
        services.alerts = &alerts;
        services.mediator = &f.mediator;
        PriceAlertTableWidget table(services);
        const QModelIndex cell = table.proxyModel()->index(0, PriceAlertModel::Y2Column);
        auto *delegate = qobject_cast<DecimalPrecisionItemDelegate *>(table.tableView()->itemDelegate(cell));
        QVERIFY(delegate);
        QStyleOptionViewItem option;
        option.locale = QLocale::c();
        const QString tableText = delegate->cellText(option, cell);
        QCOMPARE(QLocale::c().toDouble(tableText), shown);
        // A prefix check, as the cell may show more decimals than the menu: 1.1023 may appear as
        // 1.10230. The comparison before it makes sure that extra digits add nothing.
        QVERIFY(tableText.startsWith(QLocale::c().toString(shown, 'f', digits)));

        // OK in the alert dialog, with nothing changed, keeps the level.
        auto *dialog = new PriceAlertDialog(services);
        dialog->setCurrentIndex(alerts.index(0, 0));
        dialog->accept();
        item = alerts.alertById(id);
        QVERIFY(item);
        QCOMPARE(item->y2, shown);
        QCOMPARE(item->y3, shown);

        // A bid one tick short of the level leaves it waiting; the level itself fires it.
        QSignalSpy fired(&alerts, &PriceAlertModel::priceAlertTriggered);
        // One tick short means just below a level awaited from below and just above one awaited
        // from above: for 1.1020 that is 1.10199 or 1.10201. Reaching the level exactly is enough
        // to fire.
        f.tick(above ? shown - tick : shown + tick, ChartFixture::baseTime() + 61000, symbol);
        QCOMPARE(fired.count(), 0);
        f.tick(shown, ChartFixture::baseTime() + 62000, symbol);
        QCOMPARE(fired.count(), 1);
        QCOMPARE(fired.first().first().value<PriceAlertEvent>().y2, shown);
        // Deletes what was scheduled with deleteLater() while the model, session and services on
        // the stack still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
            // attach() puts the marker on the plot; addDrawing() enters it in the pane's list of
            // drawings, which is what is checked below.
            marker->attach(price);
            price->addDrawing(marker);
        }
        auto menu = m.menuAt(price->canvas());
        QAction *all = find(menu.get(), QStringLiteral("Remove All Drawings"));
        QVERIFY(all);
        QCOMPARE(all->data().toString(), QStringLiteral("EUR/USD"));
        all->trigger();
        // The entry removes drawings of the symbol in its data. The GBP/USD marker stays, and so
        // does the one without a symbol.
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
        // A tab or a comma ends the symbol, so of a copied table row or a list only the first name
        // counts.
        QTest::newRow("table row") << "GBP/USD\t1.25\t1.26\nEUR/USD\t1.1" << "" << "GBP/USD";
        QTest::newRow("list") << "USD/JPY,EUR/USD" << "" << "USD/JPY";
        QTest::newRow("feed") << "Haverlund:GBP/USD" << "Haverlund" << "GBP/USD";
        // The parser only splits at the colon and does not judge the parts: "https" lands in the
        // feed field. It takes the drop itself to turn such text down.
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
        // GBP/USD alone would be accepted; the unknown feed is enough to refuse the drop, and the
        // chart keeps both its symbol and its feed.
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
        // Entering is accepted for all the texts in the table, also those refused later; the
        // decision falls at the drop.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Clears the flag, so that a set flag afterwards can only come from handling the event.
        drop.setAccepted(false);
        QApplication::sendEvent(chart.get(), &drop);
        QCOMPARE(drop.isAccepted(), accepted);
        QCOMPARE(chart->symbol(), symbol);
        QCOMPARE(chart->dataFeed(), feed);
    }
};

VANTOREL_TEST_CLASS(tst_ChartMenu)
#include "tst_ChartMenu.moc"

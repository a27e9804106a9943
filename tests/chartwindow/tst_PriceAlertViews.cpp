/*
 * Exercises the price alert views, meaning the chart overlay, the notifier, the table and the
 * dialog, against one shared alert model. Each test builds its own OverlayFixture, waits for the
 * alert list to load, then puts alerts into o.alerts and checks what the views make of them.
 * Prices enter through the fixture's handler, so a simulated tick takes the route from handler to
 * model to view. Edits travel the other way: a dragged line, a clicked cell or an accepted dialog
 * must show up in the model. Loading has to finish before the first alert is added.
 */
#include "common/TestMain.h"

#include "OverlayFixture.h"
#include "chartwindow/ChartAlertService.h"
#include "chartwindow/PriceAlertChartService.h"
#include "chartwindow/PriceAlertDialog.h"
#include "chartwindow/PriceAlertItem.h"
#include "chartwindow/PriceAlertNotifier.h"
#include "chartwindow/PriceAlertProxyModel.h"
#include "chartwindow/PriceAlertStudy.h"
#include "chartwindow/PriceAlertTableWidget.h"
#include "chartwindow/QTAChartChart.h"
#include "tables/DecimalPrecisionItemDelegate.h"
#include "tables/EmptyModelViewLabel.h"
#include "tables/TableView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QSet>
#include <QTest>
#include <qwt_plot_zoneitem.h>

namespace {

// Builds an enabled-by-default alert with a fresh id, ready for the model. The tests hand it to
// addAlarm or insertAlarm and never delete it themselves. The feed defaults to the one the
// fixture's chart uses, so passing another feed gives an alert that chart must ignore.
PriceAlertItem *alert(const QString &symbol, int condition, double y2, double y3, int repeat = 1,
                      const QString &feed = QStringLiteral("Haverlund"))
{
    auto *item = new PriceAlertItem;
    item->id = newPriceAlertId();
    item->chartSymbol = fx::ChartSymbol(symbol, feed);
    item->condition = condition;
    item->y2 = y2;
    item->y3 = y3;
    item->repeat = repeat;
    return item;
}

// Sends one tick straight into the handler, and the tests read the model right after the call. The
// symbol is fixed, so alerts on other instruments never get a price here. The ask follows from the
// bid, 1.1000 giving 1.1002, and the time is constant, so two calls with the same bid are
// identical updates.
void price(OverlayFixture &o, double bid)
{
    hvdata::marketdata::PriceUpdate p;
    p.symbol = QStringLiteral("EUR/USD");
    p.bid = bid;
    p.ask = bid + 0.0002;
    p.time = ChartFixture::baseTime();
    o.f.handler.price(p);
}

QStringList texts(const QMenu *menu)
{
    QStringList out;
    // Mnemonic ampersands are stripped so the expected lists can hold plain text. A separator
    // would appear as an empty string, so the comparison covers the full layout of the menu and
    // not just its commands.
    for (QAction *a : menu->actions())
        out << a->text().remove(QLatin1Char('&'));
    return out;
}

// Finds a dialog input by object name and widget type together. Both must match or the result is
// null, so renaming an input in the dialog or changing its class breaks the tests that use it.
template <typename T>
T *field(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

// Loaded alert list of a fixture (read on the first event-loop turn).
bool loaded(OverlayFixture &o)
{
    // Runs the event loop for at most five seconds while polling. Callers wrap it in QVERIFY,
    // which ends the test at once if the list never loads.
    return QTest::qWaitFor([&] { return o.alerts.isLoaded(); }, 5000);
}

// Counts the cells a view paints.
class CountingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Records the index and then paints as usual, so the view behaves normally while being
    // counted. The indexes are not persistent: they hold only until rows are added, removed or
    // reordered, so read them before the model changes.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painted << index;
        QStyledItemDelegate::paint(painter, option, index);
    }
    // Mutable because paint() is const in the Qt interface. Tests clear it between steps to count
    // one step's painting alone.
    mutable QList<QModelIndex> painted;
};

} // namespace

class tst_PriceAlertViews : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so the registration must
    // tolerate being repeated.
    void init() { registerPriceAlertMetaTypes(); }

    // Alerts are added before the study, so this covers picking up what the model already holds.
    // Of four alerts, two match both the chart's symbol and its feed; one differs in feed, one in
    // symbol.
    void overlayDrawsTheChartsAlerts()
    {
        OverlayFixture o;
        QVERIFY(loaded(o));
        PriceAlertItem *above = alert(QStringLiteral("EUR/USD"), PriceAlertItem::Above, 1.1020, 1.1020);
        PriceAlertItem *band = alert(QStringLiteral("EUR/USD"), PriceAlertItem::Outside, 1.1040, 1.0980);
        PriceAlertItem *otherFeed = alert(QStringLiteral("EUR/USD"), 0, 1.1, 1.1, 1, QStringLiteral("Other"));
        PriceAlertItem *otherSymbol = alert(QStringLiteral("GBP/USD"), 0, 1.1, 1.1);
        above->enabled = false;
        for (PriceAlertItem *item : {above, band, otherFeed, otherSymbol})
            o.alerts.addAlarm(item);
        auto *study = o.add<PriceAlertStudy>();
        QCOMPARE(study->name(), QStringLiteral("Offer Alarm Plot"));
        QCOMPARE(study->drawnAlertCount(), 2);

        // A disabled alert is drawn like any other.
        const auto line = study->y2Marker(above->id);
        QVERIFY(line);
        QCOMPARE(line->yValue(), 1.1020);
        QCOMPARE(line->label().text(), QStringLiteral("Alarm (y2)"));
        QCOMPARE(line->linePen().color(), QColor(123, 123, 77));
        QCOMPARE(line->linePen().widthF(), 2.0);
        QVERIFY(line->attributes() & PlotMarker::Movable);
        // The marker carries its alert's id as a dynamic property, which ties a line on the chart
        // back to a model entry.
        QCOMPARE(line->property("id").value<PriceAlertId>(), above->id);
        QVERIFY(!study->y3Marker(above->id));
        QVERIFY(!study->band(above->id));

        QCOMPARE(study->y2Marker(band->id)->yValue(), 1.1040);
        QCOMPARE(study->y3Marker(band->id)->yValue(), 1.0980);
        QCOMPARE(study->y3Marker(band->id)->label().text(), QStringLiteral("Alarm (y3)"));
        // The band runs from the smaller to the larger level whatever their order. Here y2 is
        // 1.1040 and y3 is 1.0980, so the interval must come out as 1.0980 to 1.1040.
        const auto zone = study->band(band->id);
        QCOMPARE(zone->interval().minValue(), 1.0980);
        QCOMPARE(zone->interval().maxValue(), 1.1040);
        QCOMPARE(zone->orientation(), Qt::Horizontal);
        QCOMPARE(zone->brush().color(), QColor(123, 123, 77, 150));
        QCOMPARE(zone->plot(), static_cast<QwtPlot *>(o.pane()));
    }

    // Takes one alert through firing, re-arming, replacement and a change of symbol, checking
    // after each step that the overlay matches the model without calculate() being called.
    void linesFollowTheModel()
    {
        OverlayFixture o;
        QVERIFY(loaded(o));
        auto *study = o.add<PriceAlertStudy>();
        PriceAlertItem *item = alert(QStringLiteral("EUR/USD"), PriceAlertItem::Inside, 1.1040, 1.0980, 2);
        o.alerts.addAlarm(item);
        QVERIFY(study->y3Marker(item->id));
        const auto y2 = study->y2Marker(item->id);

        // Fired: both lines red and wider, the band too.
        price(o, 1.1000);
        QCOMPARE(item->status, int(PriceAlertItem::Triggered));
        for (const auto &line : {study->y2Marker(item->id), study->y3Marker(item->id)}) {
            QCOMPARE(line->linePen().color(), QColor(255, 0, 0));
            QCOMPARE(line->linePen().widthF(), 4.0);
            QCOMPARE(line->label().backgroundBrush().color(), QColor(255, 0, 0));
        }
        QCOMPARE(study->band(item->id)->brush().color(), QColor(255, 0, 0, 150));

        // A level moved elsewhere re-arms the alert: back to the waiting pen, band follows.
        o.alerts.setY2(item->id, 1.0950);
        // The very same marker must survive a level change: the study moves it instead of making a
        // new one.
        QCOMPARE(study->y2Marker(item->id), y2);
        QCOMPARE(y2->yValue(), 1.0950);
        QCOMPARE(y2->linePen().color(), QColor(123, 123, 77));
        // With y2 moved to 1.0950 the levels have swapped order, so y2 is now the lower edge and
        // y3, still 1.0980, the upper.
        QCOMPARE(study->band(item->id)->interval().minValue(), 1.0950);
        QCOMPARE(study->band(item->id)->interval().maxValue(), 1.0980);

        // Edited into an Above alert (the dialog replaces it): one line, no band.
        const QModelIndex row = o.alerts.index(o.alerts.rowOf(item->id), 0);
        PriceAlertItem *edited = alert(QStringLiteral("EUR/USD"), PriceAlertItem::Above, 1.1010, 1.1010);
        // The replacement takes over the old id before the removal, so the old item is not read
        // once it has left the model. The study finds its lines by this id.
        edited->id = item->id;
        o.alerts.removeAlarm(row);
        QCOMPARE(study->drawnAlertCount(), 0);
        // Forgetting the alert is not enough; its line must also be detached from the pane, or it
        // would stay visible.
        QVERIFY(!o.pane()->itemList().contains(y2.data()));
        o.alerts.insertAlarm(0, edited);
        QCOMPARE(study->y2Marker(edited->id)->yValue(), 1.1010);
        QVERIFY(!study->y3Marker(edited->id));
        QVERIFY(!study->band(edited->id));
        // Counts zones on the pane itself, which would reveal a leftover band that the study no
        // longer reports.
        QCOMPARE(o.pane()->itemList(QwtPlotItem::Rtti_PlotZone).size(), 0);

        // Another symbol or feed: the lines go.
        PriceAlertItem *moved = o.alerts.alertById(edited->id);
        // Writing the field directly bypasses the model's setters, so the setY2 call that follows
        // is what makes the study look at the alert again and drop it.
        moved->chartSymbol.symbol = QStringLiteral("GBP/USD");
        o.alerts.setY2(moved->id, 1.2);
        QCOMPARE(study->drawnAlertCount(), 0);
    }

    // Two charts show the same alert. Dragging its line in one must update the model once, and the
    // model must then bring both overlays to the new level.
    void draggedLineMovesTheLevelInEveryChart()
    {
        MagnetOff magnet;
        OverlayFixture o;
        QVERIFY(o.shown);
        QVERIFY(loaded(o));
        o.fixPriceRange();
        PriceAlertItem *item = alert(QStringLiteral("EUR/USD"), PriceAlertItem::Inside, 1.1040, 1.0980, 2);
        o.alerts.addAlarm(item);
        auto *study = o.add<PriceAlertStudy>();
        // A second chart on the same symbol.
        std::unique_ptr<QTAChartChart> second = o.f.makeChart();
        auto *secondStudy = new PriceAlertStudy(o.services);
        second->addOverlayIndicator(secondStudy);
        o.f.answer(ChartFixture::bars(ChartFixture::baseTime(), 200));
        // Polls because the second chart may need turns of the event loop after its bars are
        // answered before its overlay has drawn.
        QTRY_COMPARE(secondStudy->drawnAlertCount(), 1);
        price(o, 1.1000);
        QCOMPARE(item->status, int(PriceAlertItem::Triggered));

        // Created after the alert has fired, so the count covers the drag alone.
        QSignalSpy updated(&o.alerts, &PriceAlertModel::priceAlertUpdated);
        o.dragLine(1.1040, 1.0960);
        // A drop lands on a whole pixel, so the resulting level is not exactly 1.0960. Converting
        // that price to a pixel and back gives the value the drag can really produce.
        const double dropped = o.priceAt(o.pixelOf(1.0960).y());
        QCOMPARE(updated.count(), 1);
        QCOMPARE(item->y2, dropped);
        QCOMPARE(item->status, int(PriceAlertItem::Waiting));
        // The alert began with a repeat of 2 and firing used one. Dragging re-arms it but does not
        // give that one back.
        QCOMPARE(item->repeat, 1);
        for (PriceAlertStudy *s : {study, secondStudy}) {
            QCOMPARE(s->y2Marker(item->id)->yValue(), dropped);
            QCOMPARE(s->y2Marker(item->id)->label().text(), QStringLiteral("Alarm (y2)"));
            QCOMPARE(s->y3Marker(item->id)->linePen().color(), QColor(123, 123, 77));
            // Dragged below y3: the band still runs from the lower to the upper level.
            QCOMPARE(s->band(item->id)->interval().minValue(), dropped);
            QCOMPARE(s->band(item->id)->interval().maxValue(), 1.0980);
        }

        // Dropped where it was: the model hears nothing, the line keeps its label.
        const auto line = study->y3Marker(item->id);
        // Overwrites the label first, so the last comparison proves that the study restores its
        // own text even when the value has not changed.
        line->setLabel(QwtText(QStringLiteral("1.09800")));
        line->emitValueChanged();
        QCOMPARE(updated.count(), 1);
        QCOMPARE(line->label().text(), QStringLiteral("Alarm (y3)"));
    }

    // A change of interval, symbol or feed empties the overlay at once, and the lines come back
    // only with the next calculate(). Each step therefore checks the count both before and after
    // that call.
    void overlayFollowsTheChartsSymbolAndInterval()
    {
        OverlayFixture o;
        QVERIFY(loaded(o));
        o.alerts.addAlarm(alert(QStringLiteral("EUR/USD"), 0, 1.1, 1.1));
        o.alerts.addAlarm(alert(QStringLiteral("GBP/USD"), 2, 1.3, 1.31));
        auto *study = o.add<PriceAlertStudy>();
        QCOMPARE(study->drawnAlertCount(), 1);
        o.chart->setInterval(QStringLiteral("H1"));
        QCOMPARE(study->drawnAlertCount(), 0);
        study->calculate();
        QCOMPARE(study->drawnAlertCount(), 1);
        o.chart->setSymbol(QStringLiteral("GBP/USD"));
        QCOMPARE(study->drawnAlertCount(), 0);
        QVERIFY(o.pane()->itemList(PlotMarker::Rtti).isEmpty());
        study->calculate();
        QCOMPARE(study->drawnAlertCount(), 1);
        // The alert on the second symbol has a two-level condition, so its band must appear too.
        QCOMPARE(o.pane()->itemList(QwtPlotItem::Rtti_PlotZone).size(), 1);
        o.chart->setDataFeed(QStringLiteral("Other"));
        QCOMPARE(study->drawnAlertCount(), 0);
        study->calculate();
        // Recalculating brings nothing back here, because both alerts belong to the default feed
        // and matching needs symbol and feed together.
        QCOMPARE(study->drawnAlertCount(), 0);
    }

    // "Create Alarm" of the chart becomes an enabled alert that fires once.
    void chartCommandAddsAnAlert()
    {
        OverlayFixture o;
        QVERIFY(loaded(o));
        PriceAlertChartService service(&o.alerts);
        ChartAlertRequest request;
        request.symbol = fx::ChartSymbol(QStringLiteral("EUR/USD"), QStringLiteral("Haverlund"));
        request.condition = ChartAlertRequest::Above;
        request.side = ChartAlertRequest::Ask;
        request.level = 1.1234;
        service.addAlert(request);
        QCOMPARE(o.alerts.rowCount(), 1);
        // The new row is reached through IdRole and alertById, so the checks read the stored item
        // and not the display text.
        const PriceAlertItem *item = o.alerts.alertById(o.alerts.index(0, 0).data(PriceAlertModel::IdRole).toByteArray());
        QCOMPARE(item->id.size(), 32);
        QVERIFY(item->enabled);
        QCOMPARE(item->repeat, 1);
        // The Ask side of the request is stored as 4, while an untouched dialog stores 3.
        QCOMPARE(int(item->y1), 4);
        QCOMPARE(item->condition, 0);
        QCOMPARE(item->y2, 1.1234);
        // The request has a single level, and it is written to both y2 and y3.
        QCOMPARE(item->y3, 1.1234);
        QCOMPARE(item->chartSymbol, request.symbol);
        // Adding the alert must also leave its symbol subscribed; otherwise no price would reach
        // it.
        QCOMPARE(o.f.handler.subscriptions.value(QStringLiteral("EUR/USD")) >= 1, true);
    }

    // Many alerts fired by one price: one sound and one message, after the price's handling.
    void notifierGivesOneSoundPerTurn()
    {
        OverlayFixture o;
        QVERIFY(loaded(o));
        // The levels run from 1.000 to 1.099, all below the coming price of 1.2, so that one price
        // fires all hundred.
        for (int i = 0; i < 100; ++i)
            o.alerts.addAlarm(alert(QStringLiteral("EUR/USD"), 0, 1.0 + i / 1000.0, 0));
        int sounds = 0;
        // The callback holds a reference to sounds, which is declared first and so outlives the
        // notifier.
        PriceAlertNotifier notifier(&o.alerts, [&] { ++sounds; });
        QSignalSpy fired(&notifier, &PriceAlertNotifier::alertFired);
        QSignalSpy message(&notifier, &PriceAlertNotifier::alertMessage);
        price(o, 1.2);
        QCOMPARE(fired.count(), 100);
        // The fired signals have already arrived while no sound has played, which shows that sound
        // and message wait for a later turn of the event loop.
        QCOMPARE(sounds, 0);
        // QSignalSpy::wait only notices new emissions, so the count is checked first; a message
        // that had already arrived would otherwise cost the full timeout and fail.
        QVERIFY(message.count() || message.wait(5000));
        QCOMPARE(sounds, 1);
        QCOMPARE(message.count(), 1);
        // One alert is named, the last one added at 1.099, and the remaining 99 are only counted.
        QCOMPARE(message.first().first().toString(), QStringLiteral("EUR/USD ABOVE %1 :  (and 99 more)")
                                                         .arg(QLocale().toString(1.099, 'g', 6)));
        // The price of 1.1 also lies above the earlier hundred levels, but those alerts had a
        // repeat of 1 and are spent. Only the new one fires, so its message has no count at the
        // end.
        o.alerts.addAlarm(alert(QStringLiteral("EUR/USD"), 1, 1.15, 0));
        price(o, 1.1);
        QVERIFY(message.count() > 1 || message.wait(5000));
        QCOMPARE(message.last().first().toString(),
                 QStringLiteral("EUR/USD BELOW %1 : ").arg(QLocale().toString(1.15, 'g', 6)));
        QCOMPARE(sounds, 2);
    }

    void tableShowsTheAlerts()
    {
        OverlayFixture o(false);
        QVERIFY(loaded(o));
        PriceAlertTableWidget table(o.services);
        table.resize(900, 300);
        table.show();
        // The clicks below are aimed with visualRect, so the table has to be on screen and laid
        // out first.
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        TableView *view = table.tableView();
        QCOMPARE(view->placeholderText(), QStringLiteral("<big>No price alerts</big>"));
        QVERIFY(view->placeholderLabel()->isVisible());
        QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(view->verticalHeader()->isHidden());

        o.alerts.addAlarm(alert(QStringLiteral("EUR/USD"), 0, 1.1, 1.1));
        o.alerts.addAlarm(alert(QStringLiteral("GBP/USD"), 1, 1.3, 1.3));
        QTRY_VERIFY(!view->placeholderLabel()->isVisible());
        PriceAlertProxyModel *proxy = table.proxyModel();
        QCOMPARE(proxy->columnCount(), 11);
        QCOMPARE(proxy->headerData(10, Qt::Horizontal).toString(), QStringLiteral("Delete"));
        QCOMPARE(proxy->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Symbol"));
        QCOMPARE(proxy->index(1, 10).data().toString(), QStringLiteral("Delete"));
        QCOMPARE(proxy->index(1, 10).data(Qt::CheckStateRole), QVariant());
        // Enabled only: the cell reacts to clicks but can be neither selected nor edited.
        QCOMPARE(proxy->flags(proxy->index(1, 10)), Qt::ItemIsEnabled);
        QCOMPARE(proxy->index(1, 1).data().toString(), QStringLiteral("GBP/USD"));
        // The Delete column exists only in the proxy, so it has no source index. Code that maps a
        // clicked cell to the model must allow for an invalid result.
        QVERIFY(!proxy->mapToSource(proxy->index(1, 10)).isValid());

        // A click on another cell removes nothing; the Delete cell removes its row at once.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(proxy->index(0, 1)).center());
        QCOMPARE(o.alerts.rowCount(), 2);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(proxy->index(0, 10)).center());
        QCOMPARE(o.alerts.rowCount(), 1);
        // Rows follow the order of adding, so removing the first leaves the second alert at row 0.
        QCOMPARE(o.alerts.index(0, 1).data().toString(), QStringLiteral("GBP/USD"));

        // The check box toggles the alert.
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = view->visualRect(proxy->index(0, 0));
        // The check box is painted by the style and is not a widget, so its position has to be
        // asked for. The feature flag tells the style that the cell has an indicator.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect check = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
        PriceAlertItem *item = o.alerts.alertById(o.alerts.index(0, 0).data(PriceAlertModel::IdRole).toByteArray());
        QVERIFY(item->enabled);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, check.center());
        QVERIFY(!item->enabled);
    }

    // Prices show every digit their instrument is quoted in: a level of 1.2497 on a five-digit
    // pair reads 1.24970. A number on an instrument the feed does not know keeps its digits.
    void tablePricesHaveTheInstrumentsDigits()
    {
        OverlayFixture o(false);
        QVERIFY(loaded(o));
        o.alerts.addAlarm(alert(QStringLiteral("EUR/USD"), PriceAlertItem::Above, 1.2497, 0));
        o.alerts.addAlarm(alert(QStringLiteral("USD/JPY"), PriceAlertItem::Inside, 150.1, 151));
        o.alerts.addAlarm(alert(QStringLiteral("XAU/USD"), PriceAlertItem::Above, 2345.12345, 0));
        PriceAlertTableWidget table(o.services);
        // Only the first alert's symbol gets a price, so the Last cell of the USD/JPY row must
        // stay empty.
        price(o, 1.2);
        QStyleOptionViewItem option;
        // The C locale fixes the decimal point, so the expected texts do not depend on the
        // machine's settings.
        option.locale = QLocale::c();
        const auto text = [&](int row, int column) {
            const QModelIndex index = table.proxyModel()->index(row, column);
            auto *delegate = qobject_cast<DecimalPrecisionItemDelegate *>(table.tableView()->itemDelegate(index));
            // A column with some other delegate yields a telling text, so the comparison fails
            // readably instead of dereferencing null.
            return delegate ? delegate->cellText(option, index) : QStringLiteral("no fixed decimals");
        };
        QCOMPARE(o.alerts.index(0, 0).data(PriceAlertModel::DigitsRole), QVariant(5));
        QCOMPARE(text(0, PriceAlertModel::LastColumn), QStringLiteral("1.20000"));
        QCOMPARE(text(0, PriceAlertModel::Y2Column), QStringLiteral("1.24970"));
        QCOMPARE(text(0, PriceAlertModel::Y3Column), QStringLiteral("0.00000"));
        QCOMPARE(text(1, PriceAlertModel::LastColumn), QString());
        QCOMPARE(text(1, PriceAlertModel::Y2Column), QStringLiteral("150.100"));
        QCOMPARE(text(1, PriceAlertModel::Y3Column), QStringLiteral("151.000"));
        // An unknown instrument gives an invalid QVariant, not zero, which tells the delegate to
        // leave the number's digits alone.
        QCOMPARE(o.alerts.index(2, 0).data(PriceAlertModel::DigitsRole), QVariant());
        QCOMPARE(text(2, PriceAlertModel::Y2Column), QStringLiteral("2345.12345"));
        // The model itself still gives the levels as numbers.
        QCOMPARE(o.alerts.index(0, PriceAlertModel::Y2Column).data(), QVariant(1.2497));
    }

    void contextMenuEntries()
    {
        OverlayFixture o(false);
        QVERIFY(loaded(o));
        o.alerts.addAlarm(alert(QStringLiteral("EUR/USD"), 0, 1.1, 1.1));
        PriceAlertTableWidget table(o.services);
        table.resize(900, 300);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        TableView *view = table.tableView();
        // Five pixels above the viewport's bottom edge lies well below the single row, so the menu
        // is built for empty space. The caller owns the returned menu.
        std::unique_ptr<QMenu> empty(table.createContextMenu(QPoint(5, view->viewport()->height() - 5)));
        QCOMPARE(texts(empty.get()), QStringList{"Add Alarm"});
        std::unique_ptr<QMenu> onRow(
            table.createContextMenu(view->visualRect(table.proxyModel()->index(0, 3)).center()));
        QCOMPARE(texts(onRow.get()), (QStringList{"Add Alarm", "Remove Alarm", "Edit Alarm"}));

        // Edit opens a dialog on the row; Remove removes it.
        onRow->actions().at(2)->trigger();
        auto *dialog = table.findChild<PriceAlertDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->currentIndex(), o.alerts.index(0, 0));
        QVERIFY(dialog->isVisible());
        onRow->actions().at(1)->trigger();
        QCOMPARE(o.alerts.rowCount(), 0);
        // The row vanished while its dialog was open, so the dialog must end up with an invalid
        // index and not point at another row.
        QVERIFY(!dialog->currentIndex().isValid());
    }

    // A dialog opened for a new alert and closed with OK, untouched.
    void newAlertFromTheDialog()
    {
        OverlayFixture o(false);
        QVERIFY(loaded(o));
        o.alerts.addAlarm(alert(QStringLiteral("USD/JPY"), 0, 150, 150));
        auto *dialog = new PriceAlertDialog(o.services);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Price Alert"));
        // An invalid index puts the dialog into its state for a new alert.
        dialog->setCurrentIndex(QModelIndex());
        QCOMPARE(field<QComboBox>(dialog, "symbol")->currentText(), QStringLiteral("EUR/USD"));
        QCOMPARE(field<QSpinBox>(dialog, "repeat")->maximum(), 99);
        QPointer<PriceAlertDialog> guard(dialog);
        dialog->accept();
        QCOMPARE(o.alerts.rowCount(), 2);
        // The dialog inserts at the top, ahead of the USD/JPY alert that was there before.
        const PriceAlertItem *item = o.alerts.alertById(o.alerts.index(0, 0).data(PriceAlertModel::IdRole).toByteArray());
        QVERIFY(!item->enabled);
        QCOMPARE(item->chartSymbol, fx::ChartSymbol(QStringLiteral("EUR/USD"), QStringLiteral("Haverlund")));
        QCOMPARE(int(item->y1), 3);
        QCOMPARE(item->condition, 0);
        QCOMPARE(item->y2, 0.0);
        QCOMPARE(item->y3, 0.0);
        QCOMPARE(item->repeat, 1);
        QCOMPARE(item->id.size(), 32);
        // Deferred deletions need an explicit push here because no event loop is running. The
        // guard then becomes null only if the dialog disposed of itself after closing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
    }

    // A new alert starts with the model's repeat of 1: made with the dialog's other defaults and
    // enabled, it fires once. A repeat of 0 stays a choice, and editing keeps it.
    void newAlertFiresOnce()
    {
        OverlayFixture o(false);
        QVERIFY(loaded(o));
        auto *dialog = new PriceAlertDialog(o.services);
        dialog->setCurrentIndex(QModelIndex());
        auto *repeat = field<QSpinBox>(dialog, "repeat");
        QCOMPARE(repeat->value(), 1);
        QCOMPARE(repeat->minimum(), 0);
        // The untouched defaults are Above with a level of 0, so the first price of 1.1 already
        // fires the alert. That lowers the repeat from 1 to 0, and the price of 1.2 must then do
        // nothing.
        field<QCheckBox>(dialog, "enabled")->setChecked(true);
        dialog->accept();
        QCOMPARE(o.alerts.rowCount(), 1);
        QSignalSpy triggered(&o.alerts, &PriceAlertModel::priceAlertTriggered);
        price(o, 1.1);
        price(o, 1.2);
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(o.alerts.index(0, PriceAlertModel::StatusColumn).data().toString(), QStringLiteral("T"));
        QCOMPARE(o.alerts.index(0, PriceAlertModel::RepeatColumn).data().toInt(), 0);
    }

    void repeatOfZeroIsKept()
    {
        OverlayFixture o(false);
        QVERIFY(loaded(o));
        auto *chosen = new PriceAlertDialog(o.services);
        chosen->setCurrentIndex(QModelIndex());
        field<QSpinBox>(chosen, "repeat")->setValue(0);
        chosen->accept();
        // The id is kept because accepting an edit replaces the stored item under the same id;
        // later checks look it up anew.
        const PriceAlertId id = o.alerts.index(0, 0).data(PriceAlertModel::IdRole).value<PriceAlertId>();
        QCOMPARE(o.alerts.alertById(id)->repeat, 0);

        auto *edited = new PriceAlertDialog(o.services);
        edited->setCurrentIndex(o.alerts.index(0, 0));
        QCOMPARE(field<QSpinBox>(edited, "repeat")->value(), 0);
        field<QPlainTextEdit>(edited, "comment")->setPlainText(QStringLiteral("spent"));
        edited->accept();
        QCOMPARE(o.alerts.rowCount(), 1);
        QCOMPARE(o.alerts.alertById(id)->repeat, 0);
        QCOMPARE(o.alerts.alertById(id)->comment, QStringLiteral("spent"));
    }

    void editedAlertMovesToTheTop()
    {
        OverlayFixture o(false);
        QVERIFY(loaded(o));
        for (int i = 0; i < 6; ++i)
            o.alerts.addAlarm(alert(QStringLiteral("EUR/USD"), 0, 1.0 + i / 10.0, 0, 1));
        // Row 5 is the sixth alert, made with i = 5 and therefore a y2 of 1.5. The name counts
        // from zero.
        PriceAlertItem *fifth = o.alerts.alertById(o.alerts.index(5, 0).data(PriceAlertModel::IdRole).toByteArray());
        fifth->comment = QStringLiteral("five");
        fifth->chartSymbol.dataFeed = QStringLiteral("Haverlund");
        fifth->y1 = PriceAlertItem::Mid;
        fifth->condition = PriceAlertItem::Outside;
        fifth->y3 = 2.5;
        fifth->repeat = 150;
        price(o, 1.25);
        // Proves that a price was recorded, so the empty Last cell after the edit shows a real
        // reset.
        QVERIFY(fifth->lastValid != 0);
        const PriceAlertId id = fifth->id;

        auto *dialog = new PriceAlertDialog(o.services);
        dialog->setCurrentIndex(o.alerts.index(5, 0));
        QCOMPARE(field<QComboBox>(dialog, "y1")->currentText(), QStringLiteral("Mid"));
        QCOMPARE(field<QComboBox>(dialog, "alarmCondition")->currentText(), QStringLiteral("Outside"));
        QCOMPARE(field<QDoubleSpinBox>(dialog, "y3")->value(), 2.5);
        // The repeat was set to 150, but the spin box stops at 99. Accepting the dialog writes the
        // limited value back, as checked below.
        QCOMPARE(field<QSpinBox>(dialog, "repeat")->value(), 99);
        QCOMPARE(field<QPlainTextEdit>(dialog, "comment")->toPlainText(), QStringLiteral("five"));
        QVERIFY(field<QCheckBox>(dialog, "enabled")->isChecked());
        dialog->accept();
        QCOMPARE(o.alerts.rowCount(), 6);
        QCOMPARE(o.alerts.rowOf(id), 0);
        const PriceAlertItem *edited = o.alerts.alertById(id);
        QCOMPARE(edited->repeat, 99);
        QCOMPARE(edited->condition, int(PriceAlertItem::Outside));
        QCOMPARE(o.alerts.index(0, PriceAlertModel::LastColumn).data(), QVariant());
        QCOMPARE(o.alerts.index(0, PriceAlertModel::StatusColumn).data().toString(), QStringLiteral("W"));
    }

    // An alert on an instrument the list does not show keeps it, unless the user picks another.
    void editingKeepsAnUnlistedSymbol()
    {
        OverlayFixture o(false);
        QVERIFY(loaded(o));
        o.alerts.addAlarm(alert(QStringLiteral("XAU/USD"), 0, 2000, 2000));
        auto *dialog = new PriceAlertDialog(o.services);
        dialog->setCurrentIndex(o.alerts.index(0, 0));
        dialog->accept();
        QCOMPARE(o.alerts.index(0, 1).data().toString(), QStringLiteral("XAU/USD"));

        dialog = new PriceAlertDialog(o.services);
        dialog->setCurrentIndex(o.alerts.index(0, 0));
        auto *symbol = field<QComboBox>(dialog, "symbol");
        // Shown so that the combo box can receive the simulated key press.
        symbol->show();
        QTest::keyClick(symbol, Qt::Key_Down);
        QCOMPARE(symbol->currentText(), QStringLiteral("GBP/USD"));
        dialog->accept();
        QCOMPARE(o.alerts.index(0, 1).data().toString(), QStringLiteral("GBP/USD"));
    }

    // Levels keep every digit the instrument quotes.
    void levelPrecisionFollowsTheInstrument_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("step");
        QTest::newRow("five-digit") << "GBP/USD" << 5 << 0.0001;
        QTest::newRow("three-digit") << "USD/JPY" << 3 << 0.01;
    }

    void levelPrecisionFollowsTheInstrument()
    {
        QFETCH(QString, symbol);
        QFETCH(int, decimals);
        QFETCH(double, step);
        OverlayFixture o(false);
        QVERIFY(loaded(o));
        auto *dialog = new PriceAlertDialog(o.services);
        auto *y2 = field<QDoubleSpinBox>(dialog, "y2");
        // Six decimals apply until a symbol is chosen; the choice then sets the precision of the
        // level boxes.
        QCOMPARE(y2->decimals(), 6);
        field<QComboBox>(dialog, "symbol")->setCurrentText(symbol);
        QCOMPARE(y2->decimals(), decimals);
        QCOMPARE(field<QDoubleSpinBox>(dialog, "y3")->singleStep(), step);
        y2->setValue(1.23456);
        // The spin box rounds to its decimals, so with three of them 1.23456 becomes 1.235.
        QCOMPARE(y2->value(), decimals == 5 ? 1.23456 : 1.235);
        delete dialog;
    }

    void deleteInTheDialog()
    {
        OverlayFixture o(false);
        QVERIFY(loaded(o));
        o.alerts.addAlarm(alert(QStringLiteral("EUR/USD"), 0, 1.1, 1.1));
        auto *fresh = new PriceAlertDialog(o.services);
        QCOMPARE(fresh->deleteButton()->text(), QStringLiteral("Delete"));
        // This dialog was never given a row, so Delete has nothing to remove and the existing
        // alert must survive.
        fresh->deleteButton()->click();
        QCOMPARE(o.alerts.rowCount(), 1);
        auto *existing = new PriceAlertDialog(o.services);
        existing->setCurrentIndex(o.alerts.index(0, 0));
        existing->deleteButton()->click();
        QCOMPARE(o.alerts.rowCount(), 0);
        // Cancel changes nothing.
        o.alerts.addAlarm(alert(QStringLiteral("EUR/USD"), 0, 1.1, 1.1));
        auto *cancelled = new PriceAlertDialog(o.services);
        cancelled->setCurrentIndex(o.alerts.index(0, 0));
        cancelled->reject();
        QCOMPARE(o.alerts.rowCount(), 1);
        QCOMPARE(o.alerts.index(0, 6).data().toDouble(), 1.1);
    }

    // A price repaints the "Last" cells of its symbol's alerts and nothing else of the table,
    // however the rows of that symbol lie among the others; a repeated price repaints nothing.
    void priceRepaintsOnlyItsLastCells()
    {
        OverlayFixture o(false);
        QVERIFY(loaded(o));
        // Every fourth row starting at 1 is EUR/USD, that is 1, 5, up to 37, ten in all. The
        // levels of 2.0 stay above the prices sent later, so no alert fires and no other cell
        // changes for that reason.
        for (int i = 0; i < 40; ++i)
            o.alerts.addAlarm(alert(i % 4 == 1 ? QStringLiteral("EUR/USD") : QStringLiteral("GBP/USD"), 0, 2.0, 2.0));
        PriceAlertTableWidget table(o.services);
        table.resize(1000, 500);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        TableView *view = table.tableView();
        auto *counter = new CountingDelegate(view);
        view->setItemDelegate(counter);
        // The price cells have a delegate of their own.
        for (int column : {PriceAlertModel::LastColumn, PriceAlertModel::Y2Column, PriceAlertModel::Y3Column})
            view->setItemDelegateForColumn(column, counter);
        view->viewport()->repaint();
        QCoreApplication::processEvents();
        // Guards against a vacuous pass: if the delegate were not in use, the later checks for
        // missing paints would prove nothing.
        QVERIFY(counter->painted.size() > 40); // the whole visible table
        QSet<int> eurRows;
        for (int row = 0; row < o.alerts.rowCount(); ++row)
            if (o.alerts.index(row, PriceAlertModel::SymbolColumn).data().toString() == QLatin1String("EUR/USD"))
                eurRows << row;
        QCOMPARE(eurRows.size(), 10);

        // A first price fills the empty Last cells, and its painting is discarded. The measured
        // step is then a plain change from 1.1233 to 1.1234.
        price(o, 1.1233);
        QCoreApplication::processEvents();
        counter->painted.clear();
        price(o, 1.1234);
        QCoreApplication::processEvents();
        QVERIFY(!counter->painted.isEmpty());
        for (const QModelIndex &index : qAsConst(counter->painted)) {
            QVERIFY2(index.column() == int(PriceAlertModel::LastColumn),
                     qPrintable(QStringLiteral("row %1 column %2").arg(index.row()).arg(index.column())));
            // Painted indexes belong to the proxy while eurRows holds source rows, so they must be
            // mapped before comparing.
            QVERIFY2(eurRows.contains(table.proxyModel()->mapToSource(index).row()), qPrintable(QString::number(index.row())));
        }
        counter->painted.clear();
        price(o, 1.1234);
        QCoreApplication::processEvents();
        QCOMPARE(counter->painted.size(), 0);
    }
};

// The Q_OBJECT class is defined in this source file and not in a header, so its generated moc code
// has to be included at the end, after the class.
VANTOREL_TEST_CLASS(tst_PriceAlertViews)
#include "tst_PriceAlertViews.moc"

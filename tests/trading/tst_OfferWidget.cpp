/*
 * Shows an OfferWidget over a logged-in Fixture and checks both its layout and how its parts pass
 * a symbol or an order on to each other. The pane is given the broker connection and then the
 * offer model before anything is read from it. Selecting a table row binds the mini ticket, and a
 * pending request from the mini ticket opens the order ticket page. The layout checks wait for the
 * window system and the layouts to settle, as widths read earlier would mean nothing. Setting
 * VANTOREL_SCREENSHOT_DIR also makes the two table and layout tests save pictures.
 */
#include "OrderEntryFixture.h"

#include "tables/TableView.h"
#include "trading/MiniOrderTicket.h"
#include "trading/OfferWidget.h"
#include "trading/OrderTicketWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using namespace orderentrytest;

class tst_OfferWidget : public QObject
{
    Q_OBJECT

    static QStringList listed(QAbstractItemModel *m)
    {
        // Reads the symbols from column 1 and sorts them, so that comparisons do not depend on the
        // view's row order.
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 1).data().toString();
        out.sort();
        return out;
    }

private slots:
    // The pane keeps its default width; the ticket with stop and limit ticked must fit it whole.
    void orderTicketFitsThePane_data()
    {
        // The order type travels as an int and is cast back to the enum in the test.
        QTest::addColumn<int>("orderType");
        QTest::newRow("market") << int(hvdata::trading::Market);
        QTest::newRow("entry") << int(hvdata::trading::LimitEntry);
    }

    // Opens the ticket page at the pane's default width, ticks stop and limit, then checks three
    // things in turn: nothing scrolls sideways, the named fields lie inside the viewport, and
    // their texts are not cut short.
    void orderTicketFitsThePane()
    {
        QFETCH(int, orderType);
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        OfferWidget pane;
        pane.setBrokerConnect(f.facade.get());
        pane.setOfferModel(f.offers);
        pane.resize(pane.sizeHint().width(), 700);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.slotNewEntryStopLimitOrder(QStringLiteral("EUR/USD"), 0.0, hvdata::trading::OrderType(orderType),
                                        hvdata::trading::Buy);
        OrderTicketWidget *ticket = pane.orderTicket();
        QTRY_VERIFY(ticket->isVisible());
        ticket->findChild<QCheckBox *>(QStringLiteral("useStopLoss"))->setChecked(true);
        ticket->findChild<QCheckBox *>(QStringLiteral("useLimit"))->setChecked(true);
        // QScrollArea makes its widget a child of the viewport, so the scroll area is two parents
        // up. The cast gives null if that nesting changes, which the next check catches.
        auto *scroll = qobject_cast<QScrollArea *>(ticket->parentWidget()->parentWidget());
        QVERIFY(scroll);
        QTRY_VERIFY(ticket->width() <= scroll->viewport()->width());
        // A maximum of 0 means there is nothing to scroll to sideways, whether or not the bar is
        // drawn.
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        QTRY_VERIFY(!scroll->horizontalScrollBar()->isVisible());
        QVERIFY2(ticket->minimumSizeHint().width() <= scroll->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(ticket->minimumSizeHint().width())
                                .arg(scroll->viewport()->width())));
        // Only the horizontal extent is checked; the ticket may still scroll vertically.
        // QRect::right() is left + width - 1, so both edges are inclusive: a viewport 300 wide
        // ends at 299.
        const QRect shown = scroll->viewport()->rect();
        for (const char *name : {"longBtn", "shortBtn", "stopPips", "limitPips", "expiry", "stopRate", "limitRate"}) {
            QWidget *w = ticket->findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(w, name);
            const QRect r(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
            QVERIFY2(shown.left() <= r.left() && r.right() <= shown.right(), name);
        }
        // A label can lie within the viewport and still clip its text, so its width is also held
        // against its size hint.
        for (const char *name : {"stopPips", "limitPips"}) {
            auto *label = ticket->findChild<QLabel *>(QLatin1String(name));
            QVERIFY2(label->width() >= label->sizeHint().width(), name);
        }
        // What a combo needs to show its longest entry whole ("Immediate Or Cancel").
        auto *expiry = ticket->findChild<QComboBox *>(QStringLiteral("expiry"));
        // A separate combo supplies the reference width, because the size hint of the one under
        // test depends on its own size policy.
        QComboBox needed;
        needed.setFont(expiry->font());
        needed.setSizeAdjustPolicy(QComboBox::AdjustToContents);
        for (int i = 0; i < expiry->count(); ++i)
            needed.addItem(expiry->itemText(i));
        QVERIFY2(expiry->width() >= needed.sizeHint().width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(expiry->width()).arg(needed.sizeHint().width())));
        // The data tag is part of the file name, so the market and entry rows do not overwrite
        // each other's picture.
        const QString dir = qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            pane.grab().save(dir + QStringLiteral("/order-ticket-stop-limit-%1.png").arg(QTest::currentDataTag()));
    }

    // The view's model is what remains after filtering, so a subscription status or a typed text
    // shows up as rows missing from it.
    void subscribedOffersAndFilter()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        OfferWidget pane;
        pane.setBrokerConnect(f.facade.get());
        pane.setOfferModel(f.offers);
        pane.resize(360, 640);
        pane.show();
        QAbstractItemModel *model = pane.tableView()->model();
        QVERIFY(!listed(model).contains(QStringLiteral("EUR/GBP")));  // "D"
        QVERIFY(listed(model).contains(QStringLiteral("GBP/USD")));   // "V"
        QVERIFY(pane.tableView()->isColumnHidden(0));
        QVERIFY(!pane.tableView()->isColumnHidden(3));
        // The "Instrument" header is shown whole in the pane's default width.
        pane.resize(pane.sizeHint().width(), 640);
        QHeaderView *header = pane.tableView()->horizontalHeader();
        QTRY_VERIFY(header->sectionSize(1) >= header->sectionSizeHint(1));
        // The section is measured against its hint above, so the hint itself must be wide enough
        // for the text; otherwise a hint that is too small would let both pass.
        QVERIFY(header->sectionSizeHint(1)
                >= header->fontMetrics().horizontalAdvance(QStringLiteral("Instrument")));
        // ...and so is every rate: an elided "0.…" tells a trader nothing.
        QAbstractItemView *view = pane.tableView();
        // The hint is asked for through the base class pointer because QTableView declares its
        // override of sizeHintForColumn() protected.
        for (int c : {3, 4, 24}) {
            QVERIFY2(view->sizeHintForColumn(c) <= header->sectionSize(c),
                     qPrintable(QStringLiteral("column %1: %2 > %3").arg(c).arg(view->sizeHintForColumn(c))
                                    .arg(header->sectionSize(c))));
        }
        pane.resize(360, 640);
        // The filter ignores case and the slash: "usdjpy" finds USD/JPY.
        QTest::keyClicks(pane.findChild<QLineEdit *>(QStringLiteral("lineEditOffersTableFilter")), QStringLiteral("usdjpy"));
        QCOMPARE(listed(model), QStringList{QStringLiteral("USD/JPY")});
        pane.tableView()->setCurrentIndex(model->index(0, 1));
        QCOMPARE(pane.miniTicket()->symbol(), QStringLiteral("USD/JPY"));

        const QString dir = qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            // The filter is emptied so that the picture shows the whole list and not the single
            // match.
            pane.findChild<QLineEdit *>(QStringLiteral("lineEditOffersTableFilter"))->clear();
            pane.tableView()->setCurrentIndex(model->index(0, 1));
            QTest::qWait(300);
            pane.grab().save(dir + QStringLiteral("/quotes-pane.png"));
            auto *ticket = new OrderTicketWidget(f.facade.get());
            // The ticket is on the heap because close() has Qt delete it.
            ticket->setAttribute(Qt::WA_DeleteOnClose);
            ticket->resize(340, 520);
            ticket->show();
            QTest::qWait(300);
            ticket->grab().save(dir + QStringLiteral("/order-ticket.png"));
            ticket->close();
        }
    }

    // A pane that was hidden when the request came shows itself for the order and hides again once
    // the order is sent.
    void pendingRequestOpensTicketPageAndHidesAgain()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        QWidget window;
        auto *pane = new OfferWidget(&window);
        pane->setBrokerConnect(f.facade.get());
        pane->setOfferModel(f.offers);
        // The parent window must be on screen, as isVisible() is false for a child of a hidden
        // window whatever the pane does.
        window.show();
        pane->hide();
        QTest::mouseClick(pane->miniTicket()->findChild<QPushButton *>(QStringLiteral("buyPendingPushButton")),
                          Qt::LeftButton);
        QVERIFY(pane->isVisible());
        auto *stack = pane->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        QCOMPARE(stack->currentIndex(), 1);
        // The combo box has to follow the page change, so both are at index 1.
        QCOMPARE(pane->findChild<QComboBox *>(QStringLiteral("comboBox"))->currentIndex(), 1);
        QCOMPARE(pane->orderTicket()->symbol(), QStringLiteral("EUR/USD"));
        const int before = f.recordedCount();
        QTest::mouseClick(pane->orderTicket()->findChild<QPushButton *>(QStringLiteral("longBtn")), Qt::LeftButton);
        // The pane is already hidden when the click returns, before the recorded request is looked
        // at.
        QVERIFY(!pane->isVisible());
        const simbroker::SimRequest r = f.nextRecorded(before);
        QCOMPARE(textOf(r, simbroker::KeyOrderType), QByteArray("LE"));
    }
};

VANTOREL_TEST_CLASS(tst_OfferWidget)
#include "tst_OfferWidget.moc"

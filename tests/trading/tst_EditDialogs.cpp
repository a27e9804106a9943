/*
 * Drives the dialogs that create, edit and delete stops and limits, and the one that edits an
 * entry order, and checks the requests the simulated broker records. Each test logs in on its own
 * fixture, waits for the tables, opens a trade or an entry order through the request manager and
 * points a dialog at it by id. A new order must have reached the facade's order table before a
 * dialog is opened on it. The count of recorded requests is taken just before a step, so that the
 * request this step causes can be picked out afterwards.
 */
#include "OrderEntryFixture.h"

#include "session/OrdersMediator.h"
#include "session/PositionsMediator.h"
#include "trading/EditEntryOrderDialog.h"
#include "trading/EditStopLimitOrderDialog.h"
#include "trading/OrderEditDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QtTest>

using namespace orderentrytest;
using hvdata::trading::Buy;
using hvdata::trading::Sell;

// The two helpers stand outside the slots section, so QtTest does not run them as tests. A slot
// ending in _data supplies the rows for the test of the same name.
class tst_EditDialogs : public QObject
{
    Q_OBJECT

    static QByteArray openTrade(Fixture &f, hvdata::trading::BuySell side)
    {
        // The row count is taken before the request, so a trade that arrives quickly still counts
        // as new. The caller gets an empty id if the request is not sent or no row appears within
        // kWait, and has to check for that.
        const int before = f.trades->rowCount();
        if (f.requests->createTrueMarketOrder("1", "D100", 10000, side).isEmpty())
            return QByteArray();
        if (!QTest::qWaitFor([&] { return f.trades->rowCount() > before; }, kWait))
            return QByteArray();
        // The id is read from column 0 of the last row, so this relies on the trades proxy placing
        // a new trade at the end.
        return f.trades->index(f.trades->rowCount() - 1, 0).data().toString().toLatin1();
    }

    // Looks through the facade's order records for the first order of the given type on this
    // trade; "L" finds a limit in the same way. An empty result means there is none, which the
    // tests use to wait for a stop to appear and also for it to go.
    static QByteArray stopOf(Fixture &f, const QByteArray &tradeId, const QByteArray &type = "S")
    {
        for (const auto &o : f.facade->tableBridge()->orderTableModel()->records())
            if (o.tradeId == tradeId && o.type == type)
                return o.orderId;
        return QByteArray();
    }

private slots:
    // Takes one stop through its whole life with a fresh dialog for each step. The same accept()
    // sends CreateOrder when the trade has no stop, EditOrder when it has one, and DeleteOrder
    // when the group of an existing stop is unchecked.
    void positionStopCreateEditDelete()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        const QByteArray trade = openTrade(f, Buy);
        QVERIFY(!trade.isEmpty());
        double bid = 0, ask = 0;
        QVERIFY(f.broker->quote("EUR/USD", &bid, &ask));

        // Create in rate mode.
        QPointer<EditPositionStopOrderDialog> d = new EditPositionStopOrderDialog;
        // With this attribute the dialog deletes itself on closing, which clears the QPointer. The
        // tests wait for that null to know the dialog has finished.
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setBrokerConnect(f.facade.get());
        d->setTrade(QString::fromLatin1(trade), QStringLiteral("D100"));
        d->show();
        auto *group = child<QGroupBox>(d, "stopGroup");
        QVERIFY(group->isEnabled());
        QVERIFY(!group->isChecked());
        group->setChecked(true);
        d->setRate(1.1900);
        int before = f.recordedCount();
        d->accept();
        // accept() must leave the dialog open with its progress bar while the request is under
        // way. isVisible() can only hold here because the dialog was really shown above.
        QVERIFY(child<QProgressBar>(d, "progressBar")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), kWait);
        simbroker::SimRequest r = f.nextRecorded(before);
        QCOMPARE(r.command(), QByteArray("CreateOrder"));
        // The lists are compared in order, so a parameter that is added, left out or moved makes
        // this fail.
        QCOMPARE(keysOf(r), (QList<int>{1, 22, 38, 2, 4, 5, 6, 7, 11}));
        QCOMPARE(textOf(r, simbroker::KeyOrderType), QByteArray("S"));
        QCOMPARE(textOf(r, simbroker::KeySymbol), QByteArray("EUR/USD"));
        QCOMPARE(textOf(r, simbroker::KeyTradeId), trade);
        // The stop closes a buy, so the order itself is a sell, for the trade's full amount of
        // 10000.
        QCOMPARE(textOf(r, simbroker::KeyBuySell), QByteArray("S"));
        QCOMPARE(intOf(r, simbroker::KeyAmount), 10000);
        QCOMPARE(realOf(r, simbroker::KeyRate), 1.19);
        QCOMPARE(intOf(r, simbroker::KeyTrailStep), 0);
        // The dialog opened next has to find this stop as the attached order, so the test goes on
        // only once the order table holds it.
        QTRY_VERIFY_WITH_TIMEOUT(!stopOf(f, trade).isEmpty(), kWait);
        const QByteArray stop = stopOf(f, trade);

        // Edit in pips mode: -20 pips from the open rate, sent as a rate.
        d = new EditPositionStopOrderDialog;
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setBrokerConnect(f.facade.get());
        d->setTrade(QString::fromLatin1(trade));
        QVERIFY(child<QGroupBox>(d, "stopGroup")->isChecked());
        QCOMPARE(d->attachedOrderId(), stop);
        child<QRadioButton>(d, "stopInPips")->setChecked(true);
        child<QDoubleSpinBox>(d, "stopPips")->setValue(-20);
        double openRate = 0;
        for (const auto &t : f.facade->tableBridge()->tradeTableModel()->records())
            if (t.tradeId == trade)
                openRate = t.openRate;
        // Changing the pips must move the rate box as well. For a trade opened at 1.2000, -20 pips
        // of 0.0001 show as 1.1980.
        QVERIFY(qAbs(child<QDoubleSpinBox>(d, "stopRate")->value() - (openRate - 0.0020)) < 1e-6);
        before = f.recordedCount();
        d->accept();
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), kWait);
        r = f.nextRecorded(before);
        QCOMPARE(r.command(), QByteArray("EditOrder"));
        QCOMPARE(keysOf(r), (QList<int>{1, 14, 2, 7, 11}));
        QCOMPARE(textOf(r, simbroker::KeyOrderId), stop);
        QVERIFY(qAbs(realOf(r, simbroker::KeyRate) - (openRate - 0.0020)) < 1e-9);

        // Delete by unchecking the group.
        d = new EditPositionStopOrderDialog;
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setBrokerConnect(f.facade.get());
        d->setTrade(QString::fromLatin1(trade));
        child<QGroupBox>(d, "stopGroup")->setChecked(false);
        before = f.recordedCount();
        d->accept();
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), kWait);
        r = f.nextRecorded(before);
        QCOMPARE(r.command(), QByteArray("DeleteOrder"));
        QCOMPARE(textOf(r, simbroker::KeyOrderId), stop);
        QTRY_VERIFY_WITH_TIMEOUT(stopOf(f, trade).isEmpty(), kWait);
    }

    // Pips count from the open rate, negative towards a loss: a buy's stop lies below, a sell's
    // above; a buy's limit above, a sell's below. Offsets worked out by hand (pip 0.0001).
    void positionStopAndLimitInPips_data()
    {
        QTest::addColumn<bool>("buy");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<double>("pips");
        QTest::addColumn<double>("offset");
        // For a trade opened at 1.2000 the four rows put the order at 1.1980, 1.2020, 1.2030 and
        // 1.1970.
        QTest::newRow("buy stop") << true << true << -20.0 << -0.0020;
        QTest::newRow("sell stop") << false << true << -20.0 << 0.0020;
        QTest::newRow("buy limit") << true << false << 30.0 << 0.0030;
        QTest::newRow("sell limit") << false << false << 30.0 << -0.0030;
    }

    void positionStopAndLimitInPips()
    {
        QFETCH(bool, buy);
        QFETCH(bool, stop);
        QFETCH(double, pips);
        QFETCH(double, offset);
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        const QByteArray trade = openTrade(f, buy ? Buy : Sell);
        QVERIFY(!trade.isEmpty());
        double openRate = 0;
        for (const auto &t : f.facade->tableBridge()->tradeTableModel()->records())
            if (t.tradeId == trade)
                openRate = t.openRate;
        QVERIFY(openRate > 0);

        // The rest of the test works through the common base class; only creating the dialog and
        // giving it the trade is done on the concrete type.
        QPointer<EditStopLimitOrderDialog> d;
        if (stop) {
            auto *dialog = new EditPositionStopOrderDialog;
            dialog->setBrokerConnect(f.facade.get());
            dialog->setTrade(QString::fromLatin1(trade), QStringLiteral("D100"));
            d = dialog;
        } else {
            auto *dialog = new EditPositionLimitOrderDialog;
            dialog->setBrokerConnect(f.facade.get());
            dialog->setTrade(QString::fromLatin1(trade), QStringLiteral("D100"));
            d = dialog;
        }
        d->setAttribute(Qt::WA_DeleteOnClose);
        // A failed check must not leave the dialog for the next test to find.
        const auto cleanup = qScopeGuard([&d] { delete d.data(); });
        d->show();
        // The child widgets of the two dialogs differ only in this first word, as in stopGroup and
        // limitGroup, so one test body serves both.
        const QByteArray word = stop ? "stop" : "limit";
        child<QGroupBox>(d, (word + "Group").constData())->setChecked(true);
        auto *rate = child<QDoubleSpinBox>(d, (word + "Rate").constData());
        auto *pipsBox = child<QDoubleSpinBox>(d, (word + "Pips").constData());

        // Rate to pips.
        d->setRate(openRate + offset);
        // The dialog is still in rate mode, and the pips box has to follow the rate. For a sell
        // opened at 1.2000, a stop rate of 1.2020 must read as -20 pips, since it lies on the
        // losing side.
        QVERIFY2(qAbs(pipsBox->value() - pips) < 1e-6, qPrintable(QString::number(pipsBox->value())));
        // Pips to rate.
        child<QRadioButton>(d, (word + "InPips").constData())->setChecked(true);
        // Going to zero first brings the rate back to the open rate. Without this step the next
        // check could pass on the rate that setRate() left in the box.
        pipsBox->setValue(0);
        QVERIFY(qAbs(rate->value() - openRate) < 1e-9);
        pipsBox->setValue(pips);
        QVERIFY2(qAbs(rate->value() - (openRate + offset)) < 1e-6, qPrintable(QString::number(rate->value(), 'f', 6)));

        const int before = f.recordedCount();
        d->accept();
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), kWait);
        const simbroker::SimRequest r = f.nextRecorded(before);
        QCOMPARE(r.command(), QByteArray("CreateOrder"));
        QCOMPARE(textOf(r, simbroker::KeyOrderType), stop ? QByteArray("S") : QByteArray("L"));
        QCOMPARE(textOf(r, simbroker::KeyBuySell), buy ? QByteArray("S") : QByteArray("B"));
        // The request carries a rate and not the pips, so the offset from the open rate has to be
        // worked out by the dialog before sending.
        QVERIFY2(qAbs(realOf(r, simbroker::KeyRate) - (openRate + offset)) < 1e-9,
                 qPrintable(QString::number(realOf(r, simbroker::KeyRate), 'f', 6)));
    }

    // An unchecked group asks for a deletion only if there is an order to delete. With none
    // attached, accept() must send nothing, explain itself in the error label and leave OK enabled
    // for another try.
    void noDeleteWithoutAnAttachedOrder()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        const QByteArray trade = openTrade(f, Sell);
        QVERIFY(!trade.isEmpty());
        // This dialog lives on the stack without WA_DeleteOnClose, so its label and button can
        // still be read after accept().
        EditPositionLimitOrderDialog d;
        d.setBrokerConnect(f.facade.get());
        d.setTrade(QString::fromLatin1(trade));
        QVERIFY(!child<QGroupBox>(&d, "limitGroup")->isChecked());
        const int before = f.recordedCount();
        d.accept();
        QVERIFY(f.nothingSentSince(before));
        QVERIFY(!child<QLabel>(&d, "errorLabel")->text().isEmpty());
        QVERIFY(child<QDialogButtonBox>(&d, "buttonBox")->button(QDialogButtonBox::Ok)->isEnabled());
    }

    // Switching to another position while the broker gives no login rules: nothing of the
    // first position's stop may remain, or OK would edit that stop instead of attaching one.
    void switchingParentsWithoutLoginRulesForgetsTheFirstStop()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        const QByteArray first = openTrade(f, Buy);
        const QByteArray second = openTrade(f, Buy);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        double bid = 0, ask = 0;
        QVERIFY(f.broker->quote("EUR/USD", &bid, &ask));
        // The stop is placed 0.01 below the bid, as a buy's stop has to lie below the market.
        QVERIFY(!f.requests->createStopLimitOrder("1", "D100", first, 10000, bid - 0.01, Sell, "S").isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!stopOf(f, first).isEmpty(), kWait);

        // The rules are hidden only from here on, so the login, both trades and the first stop are
        // set up while they are still there.
        f.session->hideLoginRules = true;
        QPointer<EditPositionStopOrderDialog> d = new EditPositionStopOrderDialog;
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setBrokerConnect(f.facade.get());
        d->setTrade(QString::fromLatin1(first));
        // The dialog must really hold the first stop at this point; otherwise finding it empty
        // after the switch would prove nothing.
        QCOMPARE(d->attachedOrderId(), stopOf(f, first));
        QVERIFY(child<QGroupBox>(d, "stopGroup")->isChecked());
        d->setTrade(QString::fromLatin1(second));
        QCOMPARE(d->attachedOrderId(), QByteArray());
        QVERIFY(!child<QGroupBox>(d, "stopGroup")->isChecked());

        child<QGroupBox>(d, "stopGroup")->setChecked(true);
        d->setRate(bid - 0.02);
        const int before = f.recordedCount();
        d->accept();
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), kWait);
        const simbroker::SimRequest r = f.nextRecorded(before);
        // An EditOrder here would mean the first trade's stop id had survived the switch. The new
        // stop must be created, and on the second trade.
        QCOMPARE(r.command(), QByteArray("CreateOrder"));
        QCOMPARE(textOf(r, simbroker::KeyTradeId), second);
        f.session->hideLoginRules = false;
    }

    // A request the broker turns down must not close the dialog: the user gets the reason and can
    // correct the rate.
    void brokerRefusalIsShown()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        const QByteArray trade = openTrade(f, Buy);
        QVERIFY(!trade.isEmpty());
        QPointer<EditPositionStopOrderDialog> d = new EditPositionStopOrderDialog;
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setBrokerConnect(f.facade.get());
        d->setTrade(QString::fromLatin1(trade));
        child<QGroupBox>(d, "stopGroup")->setChecked(true);
        d->setRate(1.5); // a buy's stop above the market
        d->accept();
        auto *ok = child<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Ok);
        // OK being enabled again is taken as the sign that the refusal has come back, so the label
        // is read only after this wait.
        QTRY_VERIFY_WITH_TIMEOUT(ok->isEnabled(), kWait);
        QVERIFY(!d.isNull());
        QVERIFY(!child<QLabel>(d, "errorLabel")->text().isEmpty());
        // The test never shows the dialog, so isVisible() would be false for its children.
        // isVisibleTo() asks whether the label would appear if the dialog did.
        QVERIFY(child<QLabel>(d, "errorLabel")->isVisibleTo(d));
        d->close();
    }

    void entryOrderEditAndPeggedStop()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        const int rows = f.orders->rowCount();
        // The return value only tells whether the request went out. The order's own id is read
        // from the order table below, by its type "LE".
        QVERIFY(!f.requests->createEntryLimitStopOrder("1", "D100", 10000, 1.15, Buy, hvdata::trading::LimitEntry,
                                                       "GTC").isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(f.orders->rowCount() > rows, kWait);
        QByteArray orderId;
        for (const auto &o : f.facade->tableBridge()->orderTableModel()->records())
            if (o.type == "LE")
                orderId = o.orderId;
        QVERIFY(!orderId.isEmpty());

        QPointer<EditEntryOrderDialog> d = new EditEntryOrderDialog;
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setBrokerConnect(f.facade.get());
        d->setOrder(QString::fromLatin1(orderId), QStringLiteral("D100"));
        // The dialog must start from the order's present values, so that a field the user leaves
        // alone is not changed by OK.
        QCOMPARE(child<QDoubleSpinBox>(d, "amount")->value(), 10000.0);
        QCOMPARE(child<QDoubleSpinBox>(d, "rate")->value(), 1.15);
        child<QDoubleSpinBox>(d, "amount")->setValue(20000);
        d->setRate(1.14);
        int before = f.recordedCount();
        d->accept();
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), kWait);
        simbroker::SimRequest r = f.nextRecorded(before);
        // The new amount and the new rate have to arrive together in a single EditOrder.
        QCOMPARE(r.command(), QByteArray("EditOrder"));
        QCOMPARE(textOf(r, simbroker::KeyOrderId), orderId);
        QCOMPARE(textOf(r, simbroker::KeyAccountId), QByteArray("D100"));
        QCOMPARE(realOf(r, simbroker::KeyRate), 1.14);
        QCOMPARE(intOf(r, simbroker::KeyAmount), 20000);

        // A stop of the entry order in pips goes as a peg.
        QPointer<EditStopOrderDialog> s = new EditStopOrderDialog;
        s->setAttribute(Qt::WA_DeleteOnClose);
        s->setBrokerConnect(f.facade.get());
        s->setOrder(QString::fromLatin1(orderId));
        child<QGroupBox>(s, "stopGroup")->setChecked(true);
        child<QRadioButton>(s, "stopInPips")->setChecked(true);
        child<QDoubleSpinBox>(s, "stopPips")->setValue(-30);
        before = f.recordedCount();
        s->accept();
        r = f.nextRecorded(before);
        QCOMPARE(r.command(), QByteArray("CreateOrder"));
        QCOMPARE(textOf(r, simbroker::KeyPegType), QByteArray("O"));
        QCOMPARE(realOf(r, simbroker::KeyPegOffset), -30.0);
        // A peg is sent instead of a rate, never beside it. This differs from a position's stop,
        // where pips entered by the user go out as a rate.
        QVERIFY(!r.find(simbroker::KeyRate));
        // nextRecorded() waits for the broker to record the request, not for the dialog to close,
        // so the dialog may or may not still exist here.
        if (!s.isNull())
            s->close();
    }

    // A pegged stop or limit of an entry order, for both sides: the pips the user enters are in
    // the order's favour (a stop negative, a limit positive), the peg sent is a distance in
    // rate direction (negated for a sell), and the dialog shows the user's pips again when it
    // reopens on that order.
    void entryOrderPegs_data()
    {
        // The side travels as an int and is cast back to BuySell in the test, so the enum itself
        // need not be registered as a metatype.
        QTest::addColumn<int>("side");
        QTest::addColumn<double>("entryRate");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<double>("pips");
        QTest::addColumn<double>("pegSent");
        QTest::addColumn<double>("rate");
        QTest::newRow("buy stop") << int(Buy) << 1.15 << true << -30.0 << -30.0 << 1.147;
        QTest::newRow("buy limit") << int(Buy) << 1.15 << false << 40.0 << 40.0 << 1.154;
        // For a sell at 1.25, a stop of -30 pips becomes a peg of +30 and so a rate of 1.253; a
        // limit of +40 pips becomes a peg of -40 and a rate of 1.246.
        QTest::newRow("sell stop") << int(Sell) << 1.25 << true << -30.0 << 30.0 << 1.253;
        QTest::newRow("sell limit") << int(Sell) << 1.25 << false << 40.0 << -40.0 << 1.246;
    }

    void entryOrderPegs()
    {
        QFETCH(int, side);
        QFETCH(double, entryRate);
        QFETCH(bool, stop);
        QFETCH(double, pips);
        QFETCH(double, pegSent);
        QFETCH(double, rate);
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        const int rows = f.orders->rowCount();
        QVERIFY(!f.requests->createEntryLimitStopOrder("1", "D100", 10000, entryRate, hvdata::trading::BuySell(side),
                                                       hvdata::trading::LimitEntry, "GTC").isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(f.orders->rowCount() > rows, kWait);
        QByteArray orderId;
        for (const auto &o : f.facade->tableBridge()->orderTableModel()->records())
            if (o.type == "LE")
                orderId = o.orderId;
        QVERIFY(!orderId.isEmpty());

        const QByteArray word = stop ? "stop" : "limit";
        auto name = [&](const char *part) { return QByteArray(word + part); };
        // Called twice, first to attach the order and later to read it back, so both dialogs are
        // set up alike. The result deletes itself on closing, which is why the callers keep it in
        // a QPointer.
        auto open = [&]() -> EditStopLimitOrderDialog * {
            EditStopLimitOrderDialog *d = nullptr;
            if (stop) {
                auto *s = new EditStopOrderDialog;
                s->setBrokerConnect(f.facade.get());
                s->setOrder(QString::fromLatin1(orderId));
                d = s;
            } else {
                auto *l = new EditLimitOrderDialog;
                l->setBrokerConnect(f.facade.get());
                l->setOrder(QString::fromLatin1(orderId));
                d = l;
            }
            d->setAttribute(Qt::WA_DeleteOnClose);
            return d;
        };
        QPointer<EditStopLimitOrderDialog> d = open();
        child<QGroupBox>(d, name("Group").constData())->setChecked(true);
        child<QRadioButton>(d, name("InPips").constData())->setChecked(true);
        child<QDoubleSpinBox>(d, name("Pips").constData())->setValue(pips);
        const int before = f.recordedCount();
        d->accept();
        const simbroker::SimRequest r = f.nextRecorded(before);
        QCOMPARE(r.command(), QByteArray("CreateOrder"));
        QCOMPARE(textOf(r, simbroker::KeyOrderType), QByteArray(stop ? "S" : "L"));
        QCOMPARE(textOf(r, simbroker::KeyPegType), QByteArray("O"));
        QCOMPARE(realOf(r, simbroker::KeyPegOffset), pegSent);
        QVERIFY(!r.find(simbroker::KeyRate));
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), kWait);

        // The broker placed it where the pips say, and the dialog reads it back as it was entered.
        const QByteArray type = stop ? "S" : "L";
        haverlund::brokerconnect::Order attached;
        // The lambda runs again on every poll and copies the order out once it is there. The match
        // is on primaryId, since this order hangs on an entry order and not on a trade, and the
        // type tells a stop from a limit.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const auto &o : f.facade->tableBridge()->orderTableModel()->records())
                    if (o.primaryId == orderId && o.type == type)
                        attached = o;
                return !attached.orderId.isEmpty();
            }(),
            kWait);
        // QCOMPARE allows for rounding in doubles, so 1.15 less 30 pips of 0.0001 matches 1.147.
        QCOMPARE(attached.rate, rate);
        QCOMPARE(attached.pegType, QByteArray("O"));
        QPointer<EditStopLimitOrderDialog> again = open();
        QVERIFY(child<QGroupBox>(again, name("Group").constData())->isChecked());
        // Nobody selects pips in this second dialog; it has to pick that mode itself because the
        // order is pegged. The sign must be turned back too: a sell stop sent as +30 shows as -30.
        QVERIFY(child<QRadioButton>(again, name("InPips").constData())->isChecked());
        QCOMPARE(child<QDoubleSpinBox>(again, name("Pips").constData())->value(), pips);
        QCOMPARE(child<QDoubleSpinBox>(again, name("Rate").constData())->value(), rate);
        again->close();
    }

    // The mediators' drag: unknown ids send nothing; a known one is accepted at once.
    void mediatorDragAcceptsAtOnce()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        const QByteArray trade = openTrade(f, Buy);
        QVERIFY(!trade.isEmpty());
        OrderEditDialogs dialogs(f.facade.get());
        hvdata::trading::PositionsMediator positions;
        positions.setEditDialogs(&dialogs);
        int before = f.recordedCount();
        positions.slotModifyTradeStop(QStringLiteral("D100"), QStringLiteral("NO-SUCH"), 1.1);
        QVERIFY(f.nothingSentSince(before));
        // The dialog of the unknown id stays open, locked.
        auto open = QApplication::topLevelWidgets();
        // The mediator opens the dialogs itself and hands out no pointer, so the test looks for
        // them by type among the application's top-level widgets.
        for (QWidget *w : open)
            if (qobject_cast<EditPositionStopOrderDialog *>(w)) {
                QVERIFY(!child<QDialogButtonBox>(w, "buttonBox")->button(QDialogButtonBox::Ok)->isEnabled());
                w->close();
            }

        // An existing limit is edited in rate mode with the dragged rate.
        QVERIFY(!f.requests->createStopLimitOrder("1", "D100", trade, 10000, 1.25, Sell, "L").isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!stopOf(f, trade, "L").isEmpty(), kWait);
        before = f.recordedCount();
        // No accept() follows in the test: the drag alone must send the edit that moves the limit
        // from 1.25 to 1.26.
        positions.slotModifyTradeLimit(QStringLiteral("D100"), QString::fromLatin1(trade), 1.26);
        const simbroker::SimRequest r = f.nextRecorded(before);
        QCOMPARE(r.command(), QByteArray("EditOrder"));
        QCOMPARE(textOf(r, simbroker::KeyOrderId), stopOf(f, trade, "L"));
        QCOMPARE(realOf(r, simbroker::KeyRate), 1.26);
        // The dialog behind the drag must also close by itself. Waiting for it here keeps it from
        // outliving the fixture or turning up in a later test's search.
        QTRY_VERIFY_WITH_TIMEOUT(
            [] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (qobject_cast<EditPositionLimitOrderDialog *>(w))
                        return false;
                return true;
            }(),
            kWait);
    }

    // Closes the trade while a dialog is open on it. The dialog must notice this without being
    // asked, lock OK and name the lost trade in its message.
    void vanishedParentKeepsItsIdAndLocks()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        const QByteArray first = openTrade(f, Buy);
        const QByteArray second = openTrade(f, Buy);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        EditPositionStopOrderDialog d;
        d.setBrokerConnect(f.facade.get());
        d.setTrade(QString::fromLatin1(second));
        QVERIFY(child<QDialogButtonBox>(&d, "buttonBox")->button(QDialogButtonBox::Ok)->isEnabled());
        QSignalSpy done(f.facade.get(), &QBrokerConnect::orderCompleted);
        // The fixture creates the trade manager as a child of the facade and keeps no pointer to
        // it, so it is found through the object tree.
        auto *manager = f.facade->findChild<TradeManager *>();
        QVERIFY(manager);
        manager->closeTrade(second, 0);
        // Two trades were opened, so a single remaining row means the second one has been closed.
        QTRY_VERIFY_WITH_TIMEOUT(f.trades->rowCount() == 1, kWait);
        // There is no further wait here: by the time the row has left the table, the dialog must
        // already be locked.
        QVERIFY(!child<QDialogButtonBox>(&d, "buttonBox")->button(QDialogButtonBox::Ok)->isEnabled());
        QVERIFY(child<QLabel>(&d, "errorLabel")->text().contains(QString::fromLatin1(second)));
        const int before = f.recordedCount();
        // Calling accept() directly goes past the disabled button, so the dialog itself has to
        // refuse to send.
        d.accept();
        QVERIFY(f.nothingSentSince(before));
    }
};

VANTOREL_TEST_CLASS(tst_EditDialogs)
#include "tst_EditDialogs.moc"

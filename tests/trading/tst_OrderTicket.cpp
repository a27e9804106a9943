/*
 * Tests the full order ticket and the two symbol dialogs against a simulated broker. The ticket
 * tests fill in the child widgets, click a side and then read the recorded request key by key,
 * including the keys that must be missing. Others check what the ticket shows when it has no
 * session, no known instrument or no way to build a request, and that it then sends nothing. The
 * dialog tests check that a symbol is chosen exactly once, and that subscription changes stay
 * pending until the broker answers.
 */
#include "OrderEntryFixture.h"

#include "trading/OrderTicketWidget.h"
#include "trading/SymbolDialog.h"
#include "trading/SymbolSubscriptionDialog.h"
#include "trading/TicketMath.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

using namespace orderentrytest;

class tst_OrderTicket : public QObject
{
    Q_OBJECT

private slots:
    // Follows a ticket from its initial entry order to a market order. Stop and limit go out here
    // as absolute rates, under other keys than the pip pegs of the mini ticket.
    void marketOrderWithStopAndLimitRates()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        OrderTicketWidget ticket(f.facade.get());
        // The ticket has to be on screen for the expiryDate check below: isVisible() is false for
        // a child of a hidden window in any case.
        ticket.show();
        QCOMPARE(ticket.symbol(), QStringLiteral("EUR/USD"));
        QVERIFY(child<QPushButton>(&ticket, "longBtn")->isEnabled());
        // A good-till-cancelled order needs no date, so the date field stays hidden. Switching to
        // a market order below changes the expiry to IOC and locks the rate, which is why the
        // initial state is checked first.
        QCOMPARE(child<QComboBox>(&ticket, "expiry")->currentData().toString(), QStringLiteral("GTC"));
        QVERIFY(!child<QDateTimeEdit>(&ticket, "expiryDate")->isVisible());
        ticket.setOrderType(hvdata::trading::Market);
        QCOMPARE(child<QComboBox>(&ticket, "expiry")->currentData().toString(), QStringLiteral("IOC"));
        QVERIFY(!child<QDoubleSpinBox>(&ticket, "rate")->isEnabled());
        // The account is looked up by its text, so the test does not depend on its position in the
        // list.
        child<QComboBox>(&ticket, "account")->setCurrentIndex(child<QComboBox>(&ticket, "account")->findText("D100"));
        child<QSpinBox>(&ticket, "amount")->setValue(3);
        child<QCheckBox>(&ticket, "useStopLoss")->setChecked(true);
        child<QDoubleSpinBox>(&ticket, "stopRate")->setValue(1.1950);
        child<QCheckBox>(&ticket, "useLimit")->setChecked(true);
        child<QDoubleSpinBox>(&ticket, "limitRate")->setValue(1.2100);
        QVERIFY(child<QLabel>(&ticket, "riskLabel")->text().contains(QLatin1String("Account Risk")));

        const int before = f.recordedCount();
        QSignalSpy sent(&ticket, &OrderTicketWidget::orderSent);
        QTest::mouseClick(child<QPushButton>(&ticket, "longBtn"), Qt::LeftButton);
        // The signal is counted without waiting, so it must be emitted while the click is handled.
        // The request itself is fetched from the broker's record afterwards.
        QCOMPARE(sent.count(), 1);
        const simbroker::SimRequest r = f.nextRecorded(before);
        QCOMPARE(r.command(), QByteArray("CreateOrder"));
        QCOMPARE(textOf(r, simbroker::KeyOrderType), QByteArray("OM"));
        QCOMPARE(textOf(r, simbroker::KeyAccountId), QByteArray("D100"));
        QCOMPARE(textOf(r, simbroker::KeyOfferId), QByteArray("1"));
        QCOMPARE(textOf(r, simbroker::KeyBuySell), QByteArray("B"));
        // The field counts thousands: 3 becomes 3000.
        QCOMPARE(intOf(r, simbroker::KeyAmount), 3000);
        QCOMPARE(realOf(r, simbroker::KeyRateStop), 1.1950);
        QCOMPARE(realOf(r, simbroker::KeyRateLimit), 1.2100);
        QCOMPARE(textOf(r, simbroker::KeyTimeInForce), QByteArray("IOC"));
        // A market order carries no rate and an IOC order no expiry date. The keys must be left
        // out altogether, not sent as zero or empty.
        QVERIFY(!r.find(simbroker::KeyRate));
        QVERIFY(!r.find(simbroker::KeyExpireDateTime));
    }

    // Sends a stop entry order with a date and neither stop nor limit ticked, so the rate and
    // expiry keys appear and the stop and limit keys do not.
    void entryOrderGoodTillDateInUtc()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        OrderTicketWidget ticket(f.facade.get());
        ticket.setSymbol(QStringLiteral("USD/JPY"));
        ticket.setOrderType(hvdata::trading::StopEntry);
        ticket.setRate(111.5);
        auto *expiry = child<QComboBox>(&ticket, "expiry");
        // The entry is found by its data, which is also the code sent to the broker, and not by
        // its displayed text.
        expiry->setCurrentIndex(expiry->findData(QStringLiteral("GTD")));
        // The time is given in UTC and must come out with the same digits: 7:08:09 on 6 May 2031
        // is sent as 20310506-07:08:09. A conversion to local time would shift the hour on a
        // machine outside UTC. The single-digit parts also show that each is padded with a zero.
        const QDateTime until(QDate(2031, 5, 6), QTime(7, 8, 9), Qt::UTC);
        child<QDateTimeEdit>(&ticket, "expiryDate")->setDateTime(until);
        const int before = f.recordedCount();
        QTest::mouseClick(child<QPushButton>(&ticket, "shortBtn"), Qt::LeftButton);
        const simbroker::SimRequest r = f.nextRecorded(before);
        QCOMPARE(textOf(r, simbroker::KeyOrderType), QByteArray("SE"));
        QCOMPARE(textOf(r, simbroker::KeyOfferId), QByteArray("4"));
        QCOMPARE(textOf(r, simbroker::KeyBuySell), QByteArray("S"));
        QCOMPARE(realOf(r, simbroker::KeyRate), 111.5);
        QCOMPARE(textOf(r, simbroker::KeyTimeInForce), QByteArray("GTD"));
        QCOMPARE(textOf(r, simbroker::KeyExpireDateTime), QByteArray("20310506-07:08:09"));
        QVERIFY(!r.find(simbroker::KeyRateStop));
        QVERIFY(!r.find(simbroker::KeyRateLimit));
    }

    // An unknown symbol unbinds the instrument: no order can go to the previous one.
    void unknownSymbolUnbinds()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        OrderTicketWidget ticket(f.facade.get());
        // The ticket starts out bound, so the empty id further down is a real change.
        QVERIFY(!ticket.offerId().isEmpty());
        QSignalSpy changed(&ticket, &OrderTicketWidget::symbolChanged);
        ticket.setSymbol(QStringLiteral("XXX/YYY"));
        // Losing the instrument counts as a change of symbol and is announced once, like any
        // other.
        QCOMPARE(changed.count(), 1);
        QVERIFY(ticket.offerId().isEmpty());
        QVERIFY(!child<QPushButton>(&ticket, "longBtn")->isEnabled());
        QVERIFY(!child<QPushButton>(&ticket, "shortBtn")->isEnabled());
        const int before = f.recordedCount();
        QSignalSpy sent(&ticket, &OrderTicketWidget::orderSent);
        // Emits clicked() directly. A mouse click would stop at the disabled button, and this has
        // to reach the ticket's own check for a bound instrument.
        QVERIFY(QMetaObject::invokeMethod(child<QPushButton>(&ticket, "longBtn"), "clicked"));
        QCOMPARE(sent.count(), 0);
        // A chart symbol from another data feed is ignored, even though the broker has an offer of
        // that name: the ticket stays on XXX/YYY. The same symbol from the broker's own feed,
        // next, binds it to offer 2.
        ticket.setChartSymbol(fx::ChartSymbol(QStringLiteral("GBP/USD"), QStringLiteral("OTHER")));
        QCOMPARE(ticket.symbol(), QStringLiteral("XXX/YYY"));
        ticket.setChartSymbol(fx::ChartSymbol(QStringLiteral("GBP/USD"), QStringLiteral("Haverlund")));
        QCOMPARE(ticket.offerId(), QByteArray("2"));
        QVERIFY(child<QPushButton>(&ticket, "longBtn")->isEnabled());
        // Requests reach the broker in the order sent: the first it sees after the unbound
        // click is this one, so that click sent nothing.
        child<QPushButton>(&ticket, "longBtn")->click();
        QCOMPARE(sent.count(), 1);
        const simbroker::SimRequest r = f.nextRecorded(before);
        QCOMPARE(textOf(r, simbroker::KeyOfferId), QByteArray("2"));
    }

    // After logout the ticket shows no price and offers no trade; the next login brings both back.
    void blankAfterLogout()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        OrderTicketWidget ticket(f.facade.get());
        auto *rate = child<QLabel>(&ticket, "rateBig");
        auto *buy = child<QPushButton>(&ticket, "longBtn");
        // Waits for a live ticket first, so that the blank state after logout is known to be a
        // change.
        QTRY_VERIFY(buy->isEnabled());
        QVERIFY(rate->text() != QString(TicketMath::kNoValue));

        QSignalSpy gone(f.facade.get(), &QBrokerConnect::disconnected);
        f.facade->logout();
        QVERIFY(gone.count() || gone.wait(kWait));
        // There is no retry here: once the disconnected signal has been seen, the price must
        // already be replaced by the placeholder and both buttons must be off.
        QCOMPARE(rate->text(), QString(TicketMath::kNoValue));
        QVERIFY(!buy->isEnabled());
        QVERIFY(!child<QPushButton>(&ticket, "shortBtn")->isEnabled());

        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        // Prices and buttons come back on their own schedule after the tables load, so these
        // checks do retry.
        QTRY_VERIFY(buy->isEnabled());
        QTRY_VERIFY(rate->text() != QString(TicketMath::kNoValue));
    }

    // A ticket built before any login must begin in the same blank state that blankAfterLogout()
    // reaches by logging out.
    void blankWithoutSession()
    {
        Fixture f;
        OrderTicketWidget ticket(f.facade.get());
        QCOMPARE(child<QLabel>(&ticket, "rateBig")->text(), QString(TicketMath::kNoValue));
        QVERIFY(!child<QPushButton>(&ticket, "longBtn")->isEnabled());
    }

    // The broker's refusal to build a request is shown, and orderSent() is not emitted.
    void unbuiltRequestIsShownNotSent()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        OrderTicketWidget ticket(f.facade.get());
        ticket.setOrderType(hvdata::trading::LimitEntry);
        child<QDoubleSpinBox>(&ticket, "rate")->setValue(1.18);
        // A request service without a session builds nothing and says why.
        OrderRequestManager broken(nullptr, f.log, f.facade.get());
        // The object lives on the stack, so it is taken out of the parent's ownership and its
        // scope alone ends its life.
        broken.setParent(nullptr);
        // From here on the ticket builds its requests through the sessionless service, while the
        // fixture's own session stays up. The failure therefore comes from the service and not
        // from a disabled button.
        ticket.setOrderRequests(&broken);
        QSignalSpy sent(&ticket, &OrderTicketWidget::orderSent);
        const int before = f.recordedCount();
        QTest::mouseClick(child<QPushButton>(&ticket, "longBtn"), Qt::LeftButton);
        QCOMPARE(sent.count(), 0);
        // isVisibleTo() asks whether the label would show if the ticket did. The ticket is never
        // shown here, so isVisible() would be false even with an error displayed.
        QVERIFY(child<QLabel>(&ticket, "errorLabel")->isVisibleTo(&ticket));
        QVERIFY(!child<QLabel>(&ticket, "errorLabel")->text().isEmpty());
        QVERIFY(f.nothingSentSince(before));
    }

    // Figures worked out by hand for EUR/USD (pip 0.0001, pip cost 0.1 per 1000) on D100
    // (balance 50000, base unit 1000), entry rate 1.2: a stop below the rate is a buy's, above
    // it a sell's.
    void riskFiguresForBuyAndSell_data()
    {
        // The figures follow from each other: the amount in thousands times 0.1 is the value per
        // pip, that times the stop's pips is the risk, and the limit's pips over the stop's give
        // the ratio. The last four columns are strings because they are compared as displayed: the
        // percentage keeps two decimals ("1.00"), while the ratio drops trailing zeros ("2",
        // "0.4").
        QTest::addColumn<int>("amountK");
        QTest::addColumn<double>("stopRate");
        QTest::addColumn<double>("limitRate");
        QTest::addColumn<double>("perPip");
        QTest::addColumn<double>("risk");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<QString>("stopPips");
        QTest::addColumn<QString>("limitPips");
        // 100K: 10 per pip; 50 pips = 500 = 1% of 50000; 100 pips reward = 2:1.
        QTest::newRow("buy") << 100 << 1.1950 << 1.2100 << 10.0 << 500.0 << "1.00" << "2" << "50" << "100";
        // The mirror image of the buy: stop and limit swap sides of 1.2 at the same distances, so
        // each figure must come out the same.
        QTest::newRow("sell") << 100 << 1.2050 << 1.1900 << 10.0 << 500.0 << "1.00" << "2" << "50" << "100";
        // 30K: 3 per pip; 25 pips = 75 = 0.15%; 10 pips reward = 0.4:1.
        QTest::newRow("sell small") << 30 << 1.2025 << 1.1990 << 3.0 << 75.0 << "0.15" << "0.4" << "25" << "10";
        QTest::newRow("buy small") << 30 << 1.1975 << 1.2010 << 3.0 << 75.0 << "0.15" << "0.4" << "25" << "10";
    }

    // Enters a row's rates and compares the pip labels and the complete risk text, markup
    // included. For "sell small" the stop is 0.0025 from 1.2, which is 25 pips; at 3.00 per pip
    // that risks 75.00, or 0.15% of 50000, and a limit 10 pips away gives 10 / 25 = 0.4.
    void riskFiguresForBuyAndSell()
    {
        QFETCH(int, amountK);
        QFETCH(double, stopRate);
        QFETCH(double, limitRate);
        QFETCH(double, perPip);
        QFETCH(double, risk);
        QFETCH(QString, percent);
        QFETCH(QString, ratio);
        QFETCH(QString, stopPips);
        QFETCH(QString, limitPips);
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        OrderTicketWidget ticket(f.facade.get());
        const QLocale c = QLocale::c();
        // With the C locale the number and currency formats do not depend on the machine, and the
        // expected text below is built with the same one.
        ticket.setLocale(c);
        ticket.setSymbol(QStringLiteral("EUR/USD"));
        auto *account = child<QComboBox>(&ticket, "account");
        account->setCurrentIndex(account->findText(QStringLiteral("D100")));
        ticket.setOrderType(hvdata::trading::LimitEntry);
        // The entry rate is what both pip distances are measured from.
        ticket.setRate(1.2);
        child<QSpinBox>(&ticket, "amount")->setValue(amountK);
        child<QCheckBox>(&ticket, "useStopLoss")->setChecked(true);
        child<QDoubleSpinBox>(&ticket, "stopRate")->setValue(stopRate);
        child<QCheckBox>(&ticket, "useLimit")->setChecked(true);
        child<QDoubleSpinBox>(&ticket, "limitRate")->setValue(limitRate);
        QCOMPARE(child<QLabel>(&ticket, "stopPips")->text(), QStringLiteral("= %1 p").arg(stopPips));
        QCOMPARE(child<QLabel>(&ticket, "limitPips")->text(), QStringLiteral("= %1 p").arg(limitPips));
        const QString currency = TicketMath::accountCurrency(f.facade.get());
        // The four values go in with one arg() call, which replaces the markers in a single pass.
        // The percent sign after %3 is literal text.
        const QString expected = QStringLiteral("<b>Per Pip</b> %1<br>Account Risk: %2 (%3%). R:R %4:1")
                                     .arg(c.toCurrencyString(perPip, currency), c.toCurrencyString(risk, currency),
                                          percent, ratio);
        QCOMPARE(child<QLabel>(&ticket, "riskLabel")->text(), expected);
    }

    // A risk cannot be given as a share of a zero balance, so the ticket puts a dash in place of
    // the percentage instead of the result of a division by zero.
    void riskWithZeroBalanceShowsDash()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        OrderTicketWidget ticket(f.facade.get());
        auto *account = child<QComboBox>(&ticket, "account");
        account->setCurrentIndex(account->findText(QStringLiteral("D200")));
        QCOMPARE(child<QSpinBox>(&ticket, "amount")->singleStep(), 1); // not re-read on account change
        ticket.setRate(1.2);
        child<QCheckBox>(&ticket, "useStopLoss")->setChecked(true);
        // A stop 100 pips below the entry rate makes the ticket work out a risk at all.
        child<QDoubleSpinBox>(&ticket, "stopRate")->setValue(1.19);
        const QString text = child<QLabel>(&ticket, "riskLabel")->text();
        // U+2013 is the en dash. Only the bracketed percentage is matched, so the test does not
        // fix the amounts around it.
        QVERIFY2(text.contains(QStringLiteral("(%1%)").arg(QChar(0x2013))), qPrintable(text));
    }

    // Return in the table activates the current row; Return in the search field makes the first
    // row current and presses OK. Either accepts with that symbol.
    void symbolSearchEmitsChosenSymbol_data()
    {
        QTest::addColumn<bool>("inTable");
        QTest::newRow("return in the table") << true;
        QTest::newRow("return in the search field") << false;
    }

    // Both routes must end alike: one symbolSelected signal, an accepted dialog, and a symbol that
    // carries the broker's data feed.
    void symbolSearchEmitsChosenSymbol()
    {
        QFETCH(bool, inTable);
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        auto *dialog = new SymbolDialog(f.facade.get());
        // Only offers with status "T" are to be listed, which is why the search for EUR/GBP below
        // finds no row even though the broker has it.
        dialog->setFilterSubscriptionStatus(QRegExp(QStringLiteral("T")));
        QSignalSpy chosen(dialog, &SymbolDialog::symbolSelected);
        dialog->show();
        auto *edit = child<QLineEdit>(dialog, "lineEdit");
        auto *view = child<QTableView>(dialog, "tableView");
        QTest::keyClicks(edit, QStringLiteral("eurgbp"));
        QCOMPARE(view->model()->rowCount(), 0); // "D": not subscribed
        // Without clearing, the second text would be appended to the first and match nothing.
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("usdjpy"));
        QCOMPARE(view->model()->rowCount(), 1);
        QPointer<SymbolDialog> alive(dialog);
        // The guard deletes the dialog on every way out, including the early return of a failed
        // check. If the dialog has already deleted itself the QPointer is null, and deleting null
        // does nothing.
        const auto cleanup = qScopeGuard([&alive] { delete alive.data(); });
        if (inTable) {
            // Down typed in the search field has to move on to the table and make a row current,
            // since Return there acts on the current row.
            QTest::keyClick(edit, Qt::Key_Down);
            QVERIFY(view->currentIndex().isValid());
            QTest::keyClick(view, Qt::Key_Return);
        } else {
            QTest::keyClick(edit, Qt::Key_Return);
        }
        // Exactly one signal: Return must not be handled once by the widget and again by the
        // dialog's default button.
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        const auto symbol = chosen.at(0).at(0).value<fx::ChartSymbol>();
        QCOMPARE(symbol.symbol, QStringLiteral("USD/JPY"));
        QCOMPARE(symbol.dataFeed, QStringLiteral("Haverlund"));
    }

    // Apply with nothing changed only shows a message. Apply with a change shows the busy bar
    // until the broker answers, and leaves the dialog open.
    void subscriptionApplyAndNothingToSend()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        QPointer<SymbolSubscriptionDialog> dialog = new SymbolSubscriptionDialog(f.facade.get());
        dialog->show();
        auto *bar = child<QProgressBar>(dialog, "progressBar");
        // Nothing pending: say so, no busy bar.
        dialog->applyChanges();
        QVERIFY(!bar->isVisible());
        QVERIFY(child<QLabel>(dialog, "message")->isVisible());

        auto *view = child<QTableView>(dialog, "tableView");
        QAbstractItemModel *model = view->model();
        // The row is searched for by symbol, as its position is not fixed; -1 means it was not
        // found and fails the check below.
        int row = -1;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toString() == QLatin1String("EUR/GBP"))
                row = r;
        QVERIFY(row >= 0);
        // Column 1 holds the check box. Setting its check state through the model makes the change
        // pending without a mouse click.
        QVERIFY(model->setData(model->index(row, 1), Qt::Checked, Qt::CheckStateRole));
        const int before = f.recordedCount();
        dialog->applyChanges();
        // The bar is checked before the event loop runs again, so it must be up as soon as the
        // request is on its way.
        QVERIFY(bar->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), kWait);
        const simbroker::SimRequest r = f.nextRecorded(before);
        QCOMPARE(r.command(), QByteArray("SetSubscriptionStatus"));
        // One child means that only the changed instrument is sent, not the whole list; "T" asks
        // for it to be subscribed.
        QCOMPARE(r.children.size(), 1);
        QCOMPARE(textOf(r.children.at(0), simbroker::KeySubscriptionStatus), QByteArray("T"));
        // Apply must not close the dialog, unlike accept() in the next test.
        QVERIFY(!dialog.isNull());
        dialog->close();
    }

    // OK with pending changes closes on the answer, whether or not the dialog (and so its
    // busy bar) is on screen.
    void subscriptionOkClosesOnTheAnswerWhenHidden()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        // The dialog is never shown here, so isVisible() is false for its busy bar throughout and
        // cannot serve as the sign that an answer is due.
        QPointer<SymbolSubscriptionDialog> dialog = new SymbolSubscriptionDialog(f.facade.get());
        QAbstractItemModel *model = child<QTableView>(dialog, "tableView")->model();
        int row = -1;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toString() == QLatin1String("EUR/GBP"))
                row = r;
        QVERIFY(row >= 0);
        QVERIFY(model->setData(model->index(row, 1), Qt::Checked, Qt::CheckStateRole));
        QSignalSpy accepted(dialog.data(), &QDialog::accepted);
        const int before = f.recordedCount();
        dialog->accept();
        QCOMPARE(accepted.count(), 0); // waits for the answer
        // The request is out although accepted() has not been emitted yet, so the dialog is held
        // open by the missing answer and not by a missing request.
        QCOMPARE(f.nextRecorded(before).command(), QByteArray("SetSubscriptionStatus"));
        QTRY_COMPARE_WITH_TIMEOUT(accepted.count(), 1, kWait);
        // The dialog deletes itself after being accepted, which turns the QPointer null. The check
        // retries because that may take another pass of the event loop.
        QTRY_VERIFY(dialog.isNull());
    }
};

VANTOREL_TEST_CLASS(tst_OrderTicket)
#include "tst_OrderTicket.moc"

#include "OrderEntryFixture.h"

#include "session/ClosedTradeTableModel.h"
#include "trading/EditEntryOrderDialog.h"
#include "trading/MiniOrderTicket.h"
#include "trading/OrderTicketWidget.h"
#include "trading/QuoteButton.h"
#include "trading/TicketMath.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QRegularExpression>
#include <QSpinBox>
#include <QtTest>

using namespace orderentrytest;
using haverlund::brokerconnect::ClosedTrade;

// The money the tickets show for a pip, a stop and a take-profit, against what the simulated
// broker books: its pip cost is the value of one pip on one lot of the instrument (1,000 units
// of a currency pair, 1 of gold, oil or an index, 50 of silver), and a position that hits its
// stop loses exactly the risk the ticket showed for that stop.
class tst_TicketPipValue : public QObject
{
    Q_OBJECT

    // Prices move only when a test moves this clock; one for the run, as the SDK's threads may
    // still read it after a fixture has gone.
    static inline simbroker::VirtualClock clock{0};

    // The shipped broker with the instruments of the tests, room for their margins, and a
    // second account that trades currencies in steps of 10,000.
    static simbroker::SimConfig config()
    {
        simbroker::SimConfig c = shippedConfig();
        c.settings.alwaysOpen = true;
        const QList<QByteArray> kept{"EUR/USD", "XAU/USD", "XAG/USD", "US30", "USOil", "NGAS", "Copper"};
        QVector<simbroker::SimInstrument> instruments;
        for (const simbroker::SimInstrument &in : qAsConst(c.instruments))
            if (kept.contains(in.name))
                instruments.append(in);
        c.instruments = instruments;
        for (simbroker::SimAccount &a : c.accounts)
            a.balance = 100000000;
        simbroker::SimAccount tenK = c.accounts.first();
        tenK.id = tenK.name = "02101010";
        tenK.baseUnitSize = 10000;
        c.accounts.append(tenK);
        for (simbroker::SimLogin &l : c.logins)
            if (l.userId == "VDEMO")
                l.accounts.append(tenK.id);
        return c;
    }

    // The first tick after `fromMs` whose bid is at or below `level`; -1 when none comes in
    // `maxTicks` ticks. Every earlier tick's bid lies above the level.
    static qint64 firstTickAtOrBelow(simbroker::SimBroker &broker, const QByteArray &instrument, qint64 fromMs,
                                     double level, double *bid, int maxTicks = 15000)
    {
        const qint64 step = broker.config().settings.tickIntervalMs;
        for (int i = 1; i <= maxTicks; ++i) {
            const qint64 t = fromMs + i * step;
            double b = 0;
            if (!broker.quoteAt(instrument, simbroker::msToOle(t), &b, nullptr))
                return -1;
            if (b <= level) {
                *bid = b;
                return t;
            }
        }
        return -1;
    }

    // The broker replays every tick up to the time the clock is moved to, each through the SDK
    // and the tables: a wait for what those ticks bring gets a budget for each of them. Some
    // 0.2 ms a tick idle, up to 6 ms under the sanitizers on a machine loaded several times over
    // (where the 4,800 ticks to a pair's 5-pip stop took up to 29 s, against a flat 8 s).
    static int replayBudget(const Fixture &f, qint64 fromMs, qint64 toMs)
    {
        const qint64 ticks = (toMs - fromMs) / f.broker->config().settings.tickIntervalMs;
        return int(qBound<qint64>(kWait, kWait + ticks * 10, 600000));
    }

    static bool waitClosed(Fixture &f, const QByteArray &tradeId, ClosedTrade *closed, int budget)
    {
        return QTest::qWaitFor(
            [&] {
                for (const ClosedTrade &c : f.facade->tableBridge()->closedTradeTableModel()->records()) {
                    if (c.tradeId == tradeId) {
                        *closed = c;
                        return true;
                    }
                }
                return false;
            },
            budget);
    }

    // The position the broker opened for the test's order.
    static bool waitOpened(Fixture &f, simbroker::TradeState *trade)
    {
        return QTest::qWaitFor(
            [&] {
                const auto trades = f.broker->trades();
                if (trades.isEmpty())
                    return false;
                *trade = trades.last();
                return true;
            },
            kWait);
    }

    static void instrumentRows()
    {
        QTest::addColumn<QByteArray>("instrument");
        QTest::addColumn<QByteArray>("account");
        QTest::addColumn<int>("amount");     // as the ticket's field shows it: K of a pair, else units
        QTest::addColumn<int>("stopPips");   // how far the test lets the price fall
        QTest::addColumn<double>("perPip");  // worked out by hand from the broker's pip cost and lot
        // Each stop is one the price reaches within a few hundred ticks of the start: the broker
        // replays every tick up to it through the tables, slow under the sanitizers.
        // 10,000 units at 0.1 per 1,000.
        QTest::newRow("currency pair") << QByteArray("EUR/USD") << QByteArray("02101001") << 10 << 2 << 1.0;
        // The same on an account that trades in steps of 10,000: the pip cost is still per 1,000.
        QTest::newRow("currency pair, 10K account") << QByteArray("EUR/USD") << QByteArray("02101010") << 10 << 2
                                                    << 1.0;
        // 1,000 ounces at 0.01 per ounce.
        QTest::newRow("metal") << QByteArray("XAU/USD") << QByteArray("02101001") << 1000 << 10 << 10.0;
        // 1,000 ounces at 0.05 per 50.
        QTest::newRow("metal in lots of 50") << QByteArray("XAG/USD") << QByteArray("02101001") << 1000 << 5 << 1.0;
        // 1,000 contracts at 1.0 each.
        QTest::newRow("index") << QByteArray("US30") << QByteArray("02101001") << 1000 << 10 << 1000.0;
        // 1,000 barrels at 0.01 each.
        QTest::newRow("commodity") << QByteArray("USOil") << QByteArray("02101001") << 1000 << 5 << 10.0;
    }

private slots:
    void orderTicketRiskIsTheLossAtTheStop_data() { instrumentRows(); }

    // The order ticket shows the risk of a buy at the ask with a stop; the ticket sends that
    // order, the price falls to the stop, and the broker books that risk as the loss.
    void orderTicketRiskIsTheLossAtTheStop()
    {
        QFETCH(QByteArray, instrument);
        QFETCH(QByteArray, account);
        QFETCH(int, amount);
        QFETCH(int, stopPips);
        QFETCH(double, perPip);
        clock.setNow(midweekMs());
        Fixture f(config(), &clock);
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        const simbroker::SimInstrument *in = f.broker->config().findInstrument(instrument);
        QVERIFY(in);
        double bid0 = 0, ask0 = 0;
        QVERIFY(f.broker->quote(instrument, &bid0, &ask0));
        // The stop sits on the bid of the first tick that reaches the level, so the position
        // closes at the stop itself.
        double stopRate = 0;
        const qint64 hitMs = firstTickAtOrBelow(*f.broker, instrument, clock.nowMs(), bid0 - stopPips * in->pointSize,
                                                &stopRate);
        QVERIFY2(hitMs > 0, "the price does not fall that far");

        OrderTicketWidget ticket(f.facade.get());
        ticket.setLocale(QLocale::c());
        ticket.setSymbol(QString::fromLatin1(instrument));
        auto *accounts = child<QComboBox>(&ticket, "account");
        accounts->setCurrentIndex(accounts->findText(QString::fromLatin1(account)));
        ticket.setOrderType(hvdata::trading::LimitEntry);
        ticket.setRate(ask0);
        child<QSpinBox>(&ticket, "amount")->setValue(amount);
        QCOMPARE(child<QSpinBox>(&ticket, "amount")->value(), amount);
        child<QCheckBox>(&ticket, "useStopLoss")->setChecked(true);
        child<QDoubleSpinBox>(&ticket, "stopRate")->setValue(stopRate);
        const QString currency = TicketMath::accountCurrency(f.facade.get());
        const QString text = child<QLabel>(&ticket, "riskLabel")->text();
        const QRegularExpressionMatch shown =
            QRegularExpression(QStringLiteral("^<b>Per Pip</b> (.+)<br>Account Risk: (.+) \\((.+)%\\)\\. $")).match(text);
        QVERIFY2(shown.hasMatch(), qPrintable(text));
        QCOMPARE(shown.captured(1), QLocale::c().toCurrencyString(perPip, currency));

        // Sent at market, the buy fills at the ask the ticket was given.
        ticket.setOrderType(hvdata::trading::Market);
        QTest::mouseClick(child<QPushButton>(&ticket, "longBtn"), Qt::LeftButton);
        simbroker::TradeState opened;
        QVERIFY(waitOpened(f, &opened));
        QCOMPARE(opened.openRate, ask0);
        QVERIFY(qAbs(opened.stop - stopRate) < in->pointSize * 1e-3);

        const int budget = replayBudget(f, clock.nowMs(), hitMs);
        clock.setNow(hitMs);
        ClosedTrade closed;
        QVERIFY(waitClosed(f, opened.tradeId, &closed, budget));
        QVERIFY(qAbs(closed.closeRate - stopRate) < in->pointSize * 1e-3);
        QVERIFY2(closed.grossPl < 0, qPrintable(QString::number(closed.grossPl)));
        QCOMPARE(shown.captured(2), QLocale::c().toCurrencyString(-closed.grossPl, currency));
        const double pips = (closed.openRate - closed.closeRate) / in->pointSize;
        QVERIFY2(qAbs(-closed.grossPl / pips - perPip) <= 0.006 / pips,
                 qPrintable(QStringLiteral("booked %1 for %2 pips").arg(closed.grossPl).arg(pips)));
    }

    void miniTicketRiskIsTheLossAtTheStop_data() { instrumentRows(); }

    // The mini ticket's buy with a stop in pips: the broker's loss at the stop, per pip the
    // position lost (spread and the last tick's move included), is the ticket's risk per pip
    // of its stop.
    void miniTicketRiskIsTheLossAtTheStop()
    {
        QFETCH(QByteArray, instrument);
        QFETCH(QByteArray, account);
        QFETCH(int, amount);
        QFETCH(int, stopPips);
        QFETCH(double, perPip);
        clock.setNow(midweekMs());
        Fixture f(config(), &clock);
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        const simbroker::SimInstrument *in = f.broker->config().findInstrument(instrument);
        QVERIFY(in);
        double bid0 = 0, ask0 = 0;
        QVERIFY(f.broker->quote(instrument, &bid0, &ask0));
        double hitBid = 0;
        const qint64 hitMs = firstTickAtOrBelow(*f.broker, instrument, clock.nowMs(), bid0 - stopPips * in->pointSize,
                                                &hitBid);
        QVERIFY2(hitMs > 0, "the price does not fall that far");

        MiniOrderTicket ticket(f.facade.get());
        ticket.setLocale(QLocale::c());
        ticket.setCurrentSymbol(QString::fromLatin1(instrument));
        auto *accounts = child<QComboBox>(&ticket, "accounts");
        accounts->setCurrentIndex(accounts->findText(QString::fromLatin1(account)));
        child<QSpinBox>(&ticket, "amount")->setValue(amount);
        QCOMPARE(child<QSpinBox>(&ticket, "amount")->value(), amount);
        child<QSpinBox>(&ticket, "stopLossPips")->setValue(stopPips);
        child<QSpinBox>(&ticket, "takeProfitPips")->setValue(0);
        const QString currency = TicketMath::accountCurrency(f.facade.get());
        auto *label = child<QLabel>(&ticket, "riskLabel");
        QTRY_VERIFY(label->text().startsWith(QLatin1String("Account Risk: ")));
        const QRegularExpressionMatch shown =
            QRegularExpression(QStringLiteral("^Account Risk: (.+) \\((.+)%\\)\\. $")).match(label->text());
        QVERIFY2(shown.hasMatch(), qPrintable(label->text()));
        QCOMPARE(shown.captured(1), QLocale::c().toCurrencyString(perPip * stopPips, currency));

        auto *buy = child<QuoteButton>(&ticket, "buyAtMarketPushButton");
        QTRY_VERIFY(buy->isEnabled());
        QTest::mouseClick(buy, Qt::LeftButton);
        simbroker::TradeState opened;
        QVERIFY(waitOpened(f, &opened));
        QCOMPARE(opened.openRate, ask0);

        const int budget = replayBudget(f, clock.nowMs(), hitMs);
        clock.setNow(hitMs);
        ClosedTrade closed;
        QVERIFY(waitClosed(f, opened.tradeId, &closed, budget));
        QVERIFY(qAbs(closed.closeRate - hitBid) < in->pointSize * 1e-3);
        const double pips = (closed.openRate - closed.closeRate) / in->pointSize;
        QVERIFY(pips >= stopPips);
        const double risk = moneyValue(shown.captured(1));
        QVERIFY2(qAbs(-closed.grossPl / pips * stopPips - risk) <= 0.006 * stopPips / pips + 1e-9,
                 qPrintable(QStringLiteral("booked %1 for %2 pips, ticket %3 for %4")
                                .arg(closed.grossPl).arg(pips).arg(risk).arg(stopPips)));
    }

    // Per Pip, risk and R:R on both tickets and the entry-order dialog's Per Pip, for one lot
    // size each: 1,000 (a pair), 1 (oil), 10 (gas), 50 (silver), 100 (copper). Worked out by
    // hand: the amount over the lot, times the pip cost.
    void figuresShownForEachLotSize_data()
    {
        QTest::addColumn<QByteArray>("instrument");
        QTest::addColumn<QByteArray>("account");
        QTest::addColumn<int>("amount");      // as the field shows it: K of a pair, else units
        QTest::addColumn<int>("units");       // what the order carries
        QTest::addColumn<QString>("perPip");  // in the C locale's money format
        QTest::addColumn<QString>("risk50");  // of a 50-pip stop
        const QByteArray oneK("02101001"), tenK("02101010");
        // 1,000 barrels of oil with a stop 50 pips away: the broker books 500 at the stop.
        QTest::newRow("USOil") << QByteArray("USOil") << oneK << 1000 << 1000 << "10.00USD" << "500.00USD";
        QTest::newRow("USOil, one barrel") << QByteArray("USOil") << oneK << 1 << 1 << "0.01USD" << "0.50USD";
        QTest::newRow("EUR/USD") << QByteArray("EUR/USD") << oneK << 1 << 1000 << "0.10USD" << "5.00USD";
        QTest::newRow("EUR/USD 100K") << QByteArray("EUR/USD") << oneK << 100 << 100000 << "10.00USD" << "500.00USD";
        QTest::newRow("EUR/USD 10K account") << QByteArray("EUR/USD") << tenK << 10 << 10000 << "1.00USD"
                                             << "50.00USD";
        QTest::newRow("NGAS") << QByteArray("NGAS") << oneK << 2000 << 2000 << "2.00USD" << "100.00USD";
        QTest::newRow("XAG/USD") << QByteArray("XAG/USD") << oneK << 1000 << 1000 << "1.00USD" << "50.00USD";
        QTest::newRow("Copper") << QByteArray("Copper") << oneK << 3000 << 3000 << "0.30USD" << "15.00USD";
    }

    void figuresShownForEachLotSize()
    {
        QFETCH(QByteArray, instrument);
        QFETCH(QByteArray, account);
        QFETCH(int, amount);
        QFETCH(int, units);
        QFETCH(QString, perPip);
        QFETCH(QString, risk50);
        clock.setNow(midweekMs());
        Fixture f(config(), &clock);
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        const simbroker::SimInstrument *in = f.broker->config().findInstrument(instrument);
        QVERIFY(in);
        double bid = 0, ask = 0;
        QVERIFY(f.broker->quote(instrument, &bid, &ask));
        QCOMPARE(TicketMath::accountCurrency(f.facade.get()), QStringLiteral("USD"));

        OrderTicketWidget ticket(f.facade.get());
        ticket.setLocale(QLocale::c());
        ticket.setSymbol(QString::fromLatin1(instrument));
        auto *accounts = child<QComboBox>(&ticket, "account");
        accounts->setCurrentIndex(accounts->findText(QString::fromLatin1(account)));
        ticket.setOrderType(hvdata::trading::LimitEntry);
        ticket.setRate(ask);
        child<QSpinBox>(&ticket, "amount")->setValue(amount);
        child<QCheckBox>(&ticket, "useStopLoss")->setChecked(true);
        child<QDoubleSpinBox>(&ticket, "stopRate")->setValue(ask - 50 * in->pointSize);
        child<QCheckBox>(&ticket, "useLimit")->setChecked(true);
        child<QDoubleSpinBox>(&ticket, "limitRate")->setValue(ask + 150 * in->pointSize);
        QCOMPARE(child<QLabel>(&ticket, "riskLabel")->text(),
                 QStringLiteral("<b>Per Pip</b> %1<br>Account Risk: %2 (0.00%). R:R 3:1").arg(perPip, risk50));

        MiniOrderTicket mini(f.facade.get());
        mini.setLocale(QLocale::c());
        mini.setCurrentSymbol(QString::fromLatin1(instrument));
        auto *miniAccounts = child<QComboBox>(&mini, "accounts");
        miniAccounts->setCurrentIndex(miniAccounts->findText(QString::fromLatin1(account)));
        child<QSpinBox>(&mini, "amount")->setValue(amount);
        child<QSpinBox>(&mini, "stopLossPips")->setValue(50);
        child<QSpinBox>(&mini, "takeProfitPips")->setValue(150);
        QTRY_COMPARE(child<QLabel>(&mini, "riskLabel")->text(),
                     QStringLiteral("Account Risk: %1 (0.00%). R:R 3:1").arg(risk50));

        // The entry-order dialog shows the same Per Pip for an order of that amount.
        const int before = f.recordedCount();
        f.requests->createEntryLimitStopOrder(in->offerId, account, units,
                                              bid - 300 * in->pointSize, hvdata::trading::Buy,
                                              hvdata::trading::LimitEntry, "GTC");
        (void)f.nextRecorded(before);
        QVERIFY(QTest::qWaitFor([&] { return f.orders->rowCount() > 0; }, kWait));
        const QString orderId = f.orders->index(0, 0).data().toString();
        QPointer<EditEntryOrderDialog> dialog = new EditEntryOrderDialog;
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setLocale(QLocale::c());
        dialog->setBrokerConnect(f.facade.get());
        dialog->setOrder(orderId, QString::fromLatin1(account));
        QCOMPARE(child<QDoubleSpinBox>(dialog, "amount")->value(), double(units));
        QCOMPARE(child<QLabel>(dialog, "pipValue")->text(), perPip);
        dialog->close();
    }

    // At market the ticket's rate is the mid price: the stop's distance in pips and the risk
    // follow it tick by tick, not the price the stop was typed at.
    void atMarketRiskFollowsThePrice()
    {
        clock.setNow(midweekMs());
        Fixture f(config(), &clock);
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        const QByteArray instrument("XAU/USD");
        const simbroker::SimInstrument *in = f.broker->config().findInstrument(instrument);
        QVERIFY(in);
        double bid = 0, ask = 0;
        QVERIFY(f.broker->quote(instrument, &bid, &ask));
        const QLocale c = QLocale::c();

        OrderTicketWidget ticket(f.facade.get());
        ticket.setLocale(c);
        ticket.setSymbol(QString::fromLatin1(instrument));
        auto *accounts = child<QComboBox>(&ticket, "account");
        accounts->setCurrentIndex(accounts->findText(QStringLiteral("02101001")));
        ticket.setOrderType(hvdata::trading::Market);
        child<QSpinBox>(&ticket, "amount")->setValue(10); // 10 ounces: 0.10 a pip
        const double stop = bid - 300 * in->pointSize;
        child<QCheckBox>(&ticket, "useStopLoss")->setChecked(true);
        child<QDoubleSpinBox>(&ticket, "stopRate")->setValue(stop);
        auto *rate = child<QDoubleSpinBox>(&ticket, "rate");
        auto *stopPips = child<QLabel>(&ticket, "stopPips");
        auto *risk = child<QLabel>(&ticket, "riskLabel");
        const QString currency = TicketMath::accountCurrency(f.facade.get());

        QSet<QString> shown;
        const qint64 step = f.broker->config().settings.tickIntervalMs;
        for (int i = 1; i <= 8; ++i) {
            const qint64 t = midweekMs() + i * step;
            double b = 0, a = 0;
            QVERIFY(f.broker->quoteAt(instrument, simbroker::msToOle(t), &b, &a));
            const double mid = (b + a) * 0.5;
            clock.setNow(t);
            QTRY_VERIFY_WITH_TIMEOUT(qAbs(rate->value() - mid) <= in->pointSize * 0.5 + 1e-9, kWait);
            const double pips = (rate->value() - stop) / in->pointSize;
            QVERIFY(pips > 0);
            QCOMPARE(stopPips->text(), QStringLiteral("= %1 p").arg(c.toString(pips, 'g', 6)));
            const QString expected = QStringLiteral("<b>Per Pip</b> %1<br>Account Risk: %2 (")
                                         .arg(c.toCurrencyString(0.1, currency),
                                              c.toCurrencyString(10 * in->pipCost / in->lotSize * pips, currency));
            QVERIFY2(risk->text().startsWith(expected), qPrintable(risk->text() + " / " + expected));
            shown.insert(stopPips->text());
        }
        // The price did move, and the figures with it.
        QVERIFY2(shown.size() >= 3, qPrintable(QStringList(shown.values()).join(QLatin1Char(' '))));
    }

    void entryOrderMarginIsWhatTheBrokerBooks_data()
    {
        QTest::addColumn<QByteArray>("instrument");
        QTest::addColumn<QByteArray>("account");
        QTest::addColumn<int>("units");
        const QByteArray oneK("02101001"), tenK("02101010");
        QTest::newRow("pair") << QByteArray("EUR/USD") << oneK << 10000;
        // The broker's margin is per lot of the pair (1,000), not per the account's step.
        QTest::newRow("pair, 10K account") << QByteArray("EUR/USD") << tenK << 10000;
        QTest::newRow("pair, 10K account, 50K") << QByteArray("EUR/USD") << tenK << 50000;
        QTest::newRow("metal") << QByteArray("XAU/USD") << oneK << 3;
        QTest::newRow("metal, 10K account") << QByteArray("XAU/USD") << tenK << 3;
        QTest::newRow("metal in 50s") << QByteArray("XAG/USD") << tenK << 100;
        QTest::newRow("index") << QByteArray("US30") << oneK << 2;
    }

    // The entry-order dialog's "Usd Mr" for an order's amount is the margin the broker books
    // for a position of that amount.
    void entryOrderMarginIsWhatTheBrokerBooks()
    {
        QFETCH(QByteArray, instrument);
        QFETCH(QByteArray, account);
        QFETCH(int, units);
        clock.setNow(midweekMs());
        Fixture f(config(), &clock);
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        const simbroker::SimInstrument *in = f.broker->config().findInstrument(instrument);
        QVERIFY(in);
        double bid = 0, ask = 0;
        QVERIFY(f.broker->quote(instrument, &bid, &ask));

        int before = f.recordedCount();
        f.requests->createEntryLimitStopOrder(in->offerId, account, units, bid - 300 * in->pointSize,
                                              hvdata::trading::Buy, hvdata::trading::LimitEntry, "GTC");
        (void)f.nextRecorded(before);
        QVERIFY(QTest::qWaitFor([&] { return f.orders->rowCount() > 0; }, kWait));
        QPointer<EditEntryOrderDialog> dialog = new EditEntryOrderDialog;
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setLocale(QLocale::c());
        dialog->setBrokerConnect(f.facade.get());
        dialog->setOrder(f.orders->index(0, 0).data().toString(), QString::fromLatin1(account));
        QCOMPARE(child<QDoubleSpinBox>(dialog, "amount")->value(), double(units));
        const QString shown = child<QLabel>(dialog, "usedMargin")->text();
        dialog->close();

        // The same amount bought at market, at the ask the margin was worked out at.
        before = f.recordedCount();
        f.requests->createTrueMarketOrder(in->offerId, account, units, hvdata::trading::Buy);
        (void)f.nextRecorded(before);
        haverlund::brokerconnect::Trade booked;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const auto &t : f.facade->tableBridge()->tradeTableModel()->records())
                    if (t.offerId == in->offerId && t.accountId == account && t.usedMargin > 0) {
                        booked = t;
                        return true;
                    }
                return false;
            },
            kWait));
        QCOMPARE(booked.amount, units);
        QCOMPARE(booked.openRate, ask);
        // The broker's margin figure is rounded to the cent per lot.
        const double lots = double(units) / in->lotSize;
        QVERIFY2(qAbs(moneyValue(shown) - booked.usedMargin) <= 0.005 * lots + 0.005,
                 qPrintable(QStringLiteral("shown %1, booked %2").arg(shown).arg(booked.usedMargin)));
    }

    // Without the trading settings the tickets cannot tell what the pip cost is per: no
    // figure of money, no infinity, and the reward ratio, which needs none, still shows.
    void unknownLotShowsNoMoney()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        f.session->hideLoginRules = true;
        const QString dash(TicketMath::kNoValue);

        OrderTicketWidget ticket(f.facade.get());
        ticket.setLocale(QLocale::c());
        ticket.setSymbol(QStringLiteral("EUR/USD"));
        ticket.setOrderType(hvdata::trading::LimitEntry);
        ticket.setRate(1.2);
        child<QCheckBox>(&ticket, "useStopLoss")->setChecked(true);
        child<QDoubleSpinBox>(&ticket, "stopRate")->setValue(1.1950);
        child<QCheckBox>(&ticket, "useLimit")->setChecked(true);
        child<QDoubleSpinBox>(&ticket, "limitRate")->setValue(1.2100);
        QCOMPARE(child<QLabel>(&ticket, "riskLabel")->text(),
                 QStringLiteral("<b>Per Pip</b> %1<br>Account Risk: %1 (%1%). R:R 2:1").arg(dash));

        MiniOrderTicket mini(f.facade.get());
        mini.setLocale(QLocale::c());
        QTRY_COMPARE(child<QLabel>(&mini, "riskLabel")->text(),
                     QStringLiteral("Account Risk: %1 (%1%). R:R 4:1").arg(dash));
        f.session->hideLoginRules = false;
    }

    void pipValueOfAnUnknownLot()
    {
        QCOMPARE(TicketMath::pipValue(2000, 0.1, 1000), 0.2);
        QCOMPARE(TicketMath::pipValue(1000, 0.01, 1), 10.0);
        QVERIFY(qIsNaN(TicketMath::pipValue(1000, 0.1, 0)));
        QVERIFY(qIsNaN(TicketMath::pipValue(1000, 0.1, -1)));
        const QString dash(TicketMath::kNoValue);
        QCOMPARE(TicketMath::money(QLocale::c(), qQNaN(), QStringLiteral("USD")), dash);
        QCOMPARE(TicketMath::money(QLocale::c(), qInf(), QStringLiteral("USD")), dash);
        QCOMPARE(TicketMath::percentOf(QLocale::c(), qQNaN(), 1000), dash);
        QCOMPARE(TicketMath::pipCostUnits(nullptr, QStringLiteral("EUR/USD")), 0);
    }
};

VANTOREL_TEST_CLASS(tst_TicketPipValue)
#include "tst_TicketPipValue.moc"

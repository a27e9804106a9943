/*
 * Clicks through a MiniOrderTicket on top of a simulated broker and compares what the broker
 * recorded with what the fields held. An order test logs a Fixture in, waits for its tables and
 * only then builds the ticket; recordedCount() is taken before the click so that nextRecorded()
 * picks out the request the click caused. Other tests follow the ticket through a missing or ended
 * session, where prices go blank and buttons go dead. QuoteButton is also tested alone, since its
 * direction depends only on the sequence of prices it is given.
 */
#include "OrderEntryFixture.h"

#include "trading/MiniOrderTicket.h"
#include "trading/QuoteButton.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace orderentrytest;

class tst_MiniOrderTicket : public QObject
{
    Q_OBJECT

private slots:
    // Pegs are signed distances in pips: a buy has its stop below (-50) and its limit above (200),
    // and a sell mirrors both. A 0 in either field means that side sends no peg.
    void marketOrderPegs_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("stop");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QByteArray>("side");
        QTest::addColumn<double>("stopPeg");   // -99999: no peg
        QTest::addColumn<double>("limitPeg");
        QTest::newRow("buy") << "buyAtMarketPushButton" << 50 << 200 << QByteArray("B") << -50.0 << 200.0;
        QTest::newRow("sell") << "sellAtMarketPushButton" << 50 << 200 << QByteArray("S") << 50.0 << -200.0;
        QTest::newRow("no stop") << "buyAtMarketPushButton" << 0 << 200 << QByteArray("B") << -99999.0 << 200.0;
        QTest::newRow("no limit") << "sellAtMarketPushButton" << 30 << 0 << QByteArray("S") << 30.0 << -99999.0;
    }

    void marketOrderPegs()
    {
        QFETCH(QString, button);
        QFETCH(int, stop);
        QFETCH(int, limit);
        QFETCH(QByteArray, side);
        QFETCH(double, stopPeg);
        QFETCH(double, limitPeg);
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        MiniOrderTicket ticket(f.facade.get());
        QCOMPARE(ticket.symbol(), QStringLiteral("EUR/USD"));
        child<QSpinBox>(&ticket, "amount")->setValue(2);
        child<QSpinBox>(&ticket, "stopLossPips")->setValue(stop);
        child<QSpinBox>(&ticket, "takeProfitPips")->setValue(limit);
        // The button may become enabled only after the ticket is built, and a click on a disabled
        // button would send nothing.
        QTRY_VERIFY(child<QuoteButton>(&ticket, qPrintable(button))->isEnabled());
        const int before = f.recordedCount();
        QTest::mouseClick(child<QuoteButton>(&ticket, qPrintable(button)), Qt::LeftButton);
        const simbroker::SimRequest r = f.nextRecorded(before);
        QCOMPARE(textOf(r, simbroker::KeyOrderType), QByteArray("OM"));
        QCOMPARE(textOf(r, simbroker::KeyBuySell), side);
        // The amount field counts thousands, so 2 goes out as 2000.
        QCOMPARE(intOf(r, simbroker::KeyAmount), 2000);
        QCOMPARE(realOf(r, simbroker::KeyPegOffsetStop), stopPeg);
        QCOMPARE(realOf(r, simbroker::KeyPegOffsetLimit), limitPeg);
        // In the "no stop" row the key itself must be missing; -99999 is just what realOf() yields
        // then, not a value that was sent.
        QCOMPARE(r.find(simbroker::KeyPegTypeStop) != nullptr, stopPeg != -99999.0);
        if (stop == 0) {
            QTRY_VERIFY(child<QLabel>(&ticket, "riskLabel")->text().startsWith(QLatin1String("Unlimited Risk")));
        }
    }

    // The range is the full width of the band, centred on the ask for a buy: 10 pips of 0.0001
    // give 0.0005 on either side, so an ask of 1.2002 would allow 1.1997 to 1.2007.
    void rangeOrderBand()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        MiniOrderTicket ticket(f.facade.get());
        child<QSpinBox>(&ticket, "rangePips")->setValue(10);
        double bid = 0, ask = 0;
        // The band is checked against this ask, so it has to be the price the ticket uses at the
        // click.
        QVERIFY(f.broker->quote("EUR/USD", &bid, &ask));
        const int before = f.recordedCount();
        QTRY_VERIFY(child<QuoteButton>(&ticket, "buyAtMarketPushButton")->isEnabled());
        QTest::mouseClick(child<QuoteButton>(&ticket, "buyAtMarketPushButton"), Qt::LeftButton);
        const simbroker::SimRequest r = f.nextRecorded(before);
        QCOMPARE(textOf(r, simbroker::KeyOrderType), QByteArray("OR"));
        QVERIFY(qAbs(realOf(r, simbroker::KeyRateMin) - (ask - 0.0005)) < 1e-9);
        QVERIFY(qAbs(realOf(r, simbroker::KeyRateMax) - (ask + 0.0005)) < 1e-9);
    }

    void nothingSentWithoutAmountOrSession()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        MiniOrderTicket ticket(f.facade.get());
        child<QSpinBox>(&ticket, "amount")->setValue(0);
        const int before = f.recordedCount();
        // Waiting for an enabled button shows that the zero amount, not a dead button, is what
        // holds the order back.
        QTRY_VERIFY(child<QuoteButton>(&ticket, "buyAtMarketPushButton")->isEnabled());
        QTest::mouseClick(child<QuoteButton>(&ticket, "buyAtMarketPushButton"), Qt::LeftButton);
        QVERIFY(f.nothingSentSince(before));
        QSignalSpy pending(&ticket, &MiniOrderTicket::newEntryStopLimitOrder);
        // A pending button places no order itself: it emits a signal for another widget to act on,
        // and does so even with the amount at 0. Argument 0 is the symbol and argument 3 the side.
        QTest::mouseClick(child<QPushButton>(&ticket, "sellPendingPushButton"), Qt::LeftButton);
        QCOMPARE(pending.count(), 1);
        QCOMPARE(pending.at(0).at(0).toString(), QStringLiteral("EUR/USD"));
        QCOMPARE(pending.at(0).at(3).value<hvdata::trading::BuySell>(), hvdata::trading::Sell);
    }

    // After logout the ticket must not show the last prices as live nor offer dead buttons;
    // the next login brings both back.
    void blankAfterLogout()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        MiniOrderTicket ticket(f.facade.get());
        auto *buy = child<QuoteButton>(&ticket, "buyAtMarketPushButton");
        auto *sell = child<QuoteButton>(&ticket, "sellAtMarketPushButton");
        QTRY_VERIFY(buy->isEnabled());
        QVERIFY(!buy->text().isEmpty());
        QVERIFY(!child<QLabel>(&ticket, "high")->text().isEmpty());

        // The spy exists before logout() because the signal may arrive during the call; wait()
        // sees only later emissions, hence the count() check first.
        QSignalSpy gone(f.facade.get(), &QBrokerConnect::disconnected);
        f.facade->logout();
        QVERIFY(gone.count() || gone.wait(kWait));
        // The casts give the braced list a single element type, without which the loop would not
        // compile.
        for (QPushButton *b : {static_cast<QPushButton *>(buy), static_cast<QPushButton *>(sell),
                               child<QPushButton>(&ticket, "buyPendingPushButton"),
                               child<QPushButton>(&ticket, "sellPendingPushButton")}) {
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        }
        QCOMPARE(buy->text(), QString());
        QCOMPARE(sell->text(), QString());
        QVERIFY(!buy->hasQuote());
        // The blank state has its own grey, distinct from the colours for a rise and a fall, so no
        // old direction lingers.
        QCOMPARE(buy->currentColor(), QColor(165, 165, 165));
        QCOMPARE(child<QLabel>(&ticket, "high")->text(), QString());
        QCOMPARE(child<QLabel>(&ticket, "low")->text(), QString());

        // The same ticket object has to recover on the second login, without being rebuilt.
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        QTRY_VERIFY(buy->isEnabled());
        QTRY_VERIFY(!buy->text().isEmpty());
    }

    void blankWithoutSession()
    {
        Fixture f;
        MiniOrderTicket ticket(f.facade.get());
        QVERIFY(!child<QuoteButton>(&ticket, "buyAtMarketPushButton")->isEnabled());
        QCOMPARE(child<QuoteButton>(&ticket, "buyAtMarketPushButton")->text(), QString());
        QVERIFY(!child<QPushButton>(&ticket, "sellPendingPushButton")->isEnabled());
    }

    // Each price is compared with the one before: 1.2 comes first and gives 0, 1.3 is a rise and
    // gives 1, 1.1 is a fall and gives 2.
    void quoteButtonDirections()
    {
        QuoteButton b;
        b.setEnabled(true);
        b.setDigits(4);
        b.setQuote(1.2);
        QCOMPARE(b.direction(), 0);
        QCOMPARE(b.text(), QStringLiteral("1.2000"));
        b.setQuote(1.3);
        QCOMPARE(b.direction(), 1);
        QCOMPARE(b.currentColor(), QColor(76, 142, 251));
        b.setQuote(1.1);
        QCOMPARE(b.direction(), 2);
        QCOMPARE(b.currentColor(), QColor(255, 48, 18));
        b.clearQuote();
        QCOMPARE(b.text(), QString());
        // Changing the digits formats the text again, which must not bring back the cleared price.
        b.setDigits(3);
        QCOMPARE(b.text(), QString());
        // The first price after a gap has no direction, even when it equals the old one.
        b.setQuote(1.1);
        QCOMPARE(b.direction(), 0);
        QCOMPARE(b.text(), QStringLiteral("1.100"));
    }
};

VANTOREL_TEST_CLASS(tst_MiniOrderTicket)
#include "tst_MiniOrderTicket.moc"

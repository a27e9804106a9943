/*
 * Fills two rows of a basket in the basket dialog, presses its sell button and checks the two
 * orders the simulated broker recorded, then opens a second dialog to see that it starts on the
 * same basket.
 */
#include "OrderEntryFixture.h"

#include "trading/BasketEntryDialog.h"
#include "trading/BasketModel.h"

#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

using namespace orderentrytest;

class tst_BasketEntry : public QObject
{
    Q_OBJECT

private slots:
    void sellBasketSendsOneOrderPerFilledRow()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        auto *dialog = new BasketEntryDialog(f.facade.get());
        auto *basket = dialog->findChild<QComboBox *>(QStringLiteral("basketCase"));
        QCOMPARE(basket->currentText(), QStringLiteral("USD Basket"));
        basket->setCurrentIndex(2); // EUR Basket
        BasketModel *m = dialog->model();
        QCOMPARE(m->rowCount(), 4);
        QCOMPARE(m->index(3, 0).data().toByteArray(), QByteArray("EUR/USD"));
        // Column 2 takes the amount in thousands, column 3 the stop pips and column 4 the limit
        // pips: this 2 is sent as an amount of 2000.
        m->setData(m->index(3, 2), 2);
        m->setData(m->index(3, 3), 20);
        m->setData(m->index(2, 2), -1);  // EUR/JPY: the sign does not change the side
        m->setData(m->index(2, 4), 35);
        const int before = f.recordedCount();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("sell")), Qt::LeftButton);
        // The two rows left alone give no order, and the others go out in row order, so row 2
        // (offer 5) comes before row 3 (offer 1).
        const auto sent = f.recordedAfter(before, 2);
        QCOMPARE(sent.size(), 2);
        const simbroker::SimRequest &jpy = sent.at(0);
        QCOMPARE(textOf(jpy, simbroker::KeyOfferId), QByteArray("5"));
        QCOMPARE(textOf(jpy, simbroker::KeyBuySell), QByteArray("S"));
        QCOMPARE(intOf(jpy, simbroker::KeyAmount), 1000);
        QVERIFY(!jpy.find(simbroker::KeyPegOffsetStop)); // empty stop: no peg
        // A sell gains when the rate falls, so the limit's 35 pips are sent negated, while the
        // stop's 20 keep their sign.
        QCOMPARE(realOf(jpy, simbroker::KeyPegOffsetLimit), -35.0);
        const simbroker::SimRequest &usd = sent.at(1);
        QCOMPARE(textOf(usd, simbroker::KeyOfferId), QByteArray("1"));
        QCOMPARE(textOf(usd, simbroker::KeyBuySell), QByteArray("S"));
        QCOMPARE(intOf(usd, simbroker::KeyAmount), 2000);
        QCOMPARE(realOf(usd, simbroker::KeyPegOffsetStop), 20.0);
        QVERIFY(!usd.find(simbroker::KeyPegOffsetLimit));
        QCOMPARE(textOf(usd, simbroker::KeyOrderType), QByteArray("OM"));

        // The dialog is destroyed before the file is read, so the check sees what was stored and
        // not a widget's state.
        delete dialog;
        QSettings settings(f.file(QStringLiteral("baskets.ini")), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("baskets/current")).toInt(), 2);
        BasketEntryDialog again(f.facade.get());
        QCOMPARE(again.findChild<QComboBox *>(QStringLiteral("basketCase"))->currentText(), QStringLiteral("EUR Basket"));
        QCOMPARE(again.model()->index(0, 2).data().toInt(), 0);
    }
};

VANTOREL_TEST_CLASS(tst_BasketEntry)
#include "tst_BasketEntry.moc"

#include "OrderEntryFixture.h"

#include "trading/MiniOrderTicket.h"
#include "trading/OrderTicketWidget.h"
#include "trading/QuoteButton.h"
#include "trading/TicketMath.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace orderentrytest;
using haverlund::brokerconnect::Trade;

// The amounts the tickets offer, on the shipped demo account: currency pairs in thousands,
// everything the broker trades in lots below 1,000 in its own units, from the broker's minimum
// quantity. The smallest order of each goes out as shown, the broker books it, and its P/L per
// pip is the ticket's Per Pip.
class tst_TicketAmounts : public QObject
{
    Q_OBJECT

    // Prices move only when a test moves this clock; one for the run, as the SDK's threads may
    // still read it after a fixture has gone.
    static inline simbroker::VirtualClock clock{0};

    static constexpr const char *kDemoAccount = "02101001";

    // The position the broker opened on the offer, once the trades table carries its P/L.
    static bool waitBooked(Fixture &f, const QByteArray &offerId, Trade *trade)
    {
        return QTest::qWaitFor(
            [&] {
                for (const Trade &t : f.facade->tableBridge()->tradeTableModel()->records()) {
                    if (t.offerId == offerId && t.pl != 0) {
                        *trade = t;
                        return true;
                    }
                }
                return false;
            },
            kWait);
    }

    // A ticket of either kind on the demo account, bound to `instrument`.
    struct Ticket {
        std::unique_ptr<QWidget> widget;
        bool mini = false;

        QSpinBox *amount() const { return child<QSpinBox>(widget.get(), "amount"); }

        // What names the field's unit: the order ticket's label, the mini ticket's tool tip.
        QString unitName() const
        {
            if (mini)
                return amount()->toolTip();
            for (QLabel *label : widget->findChildren<QLabel *>())
                if (label->buddy() == amount())
                    return label->text();
            return QString();
        }

        void bind(const QByteArray &instrument)
        {
            if (mini)
                static_cast<MiniOrderTicket *>(widget.get())->setCurrentSymbol(QString::fromLatin1(instrument));
            else
                static_cast<OrderTicketWidget *>(widget.get())->setSymbol(QString::fromLatin1(instrument));
        }

        QPushButton *buy() const
        {
            return mini ? static_cast<QPushButton *>(child<QuoteButton>(widget.get(), "buyAtMarketPushButton"))
                        : child<QPushButton>(widget.get(), "longBtn");
        }
    };

    static Ticket makeTicket(Fixture &f, bool mini)
    {
        Ticket t;
        t.mini = mini;
        if (mini) {
            t.widget.reset(new MiniOrderTicket(f.facade.get()));
            auto *accounts = child<QComboBox>(t.widget.get(), "accounts");
            accounts->setCurrentIndex(accounts->findText(QLatin1String(kDemoAccount)));
        } else {
            auto *ticket = new OrderTicketWidget(f.facade.get());
            t.widget.reset(ticket);
            auto *accounts = child<QComboBox>(ticket, "account");
            accounts->setCurrentIndex(accounts->findText(QLatin1String(kDemoAccount)));
            ticket->setOrderType(hvdata::trading::Market);
        }
        t.widget->setLocale(QLocale::c());
        return t;
    }

private slots:
    void smallestOrderIsBooked_data()
    {
        QTest::addColumn<bool>("mini");
        QTest::addColumn<QByteArray>("instrument");
        QTest::addColumn<QString>("shown");   // the amount field's text
        QTest::addColumn<int>("units");       // the order's amount
        QTest::addColumn<double>("perPip");   // the broker's pip cost over its lot, times the units
        struct Row {
            const char *name;
            const char *instrument;
            const char *shown;
            int units;
            double perPip;
        };
        // A pair's smallest order is one base unit of the account; the others start at the
        // broker's minimum quantity.
        const Row rows[] = {
            {"pair", "EUR/USD", "1 K", 1000, 0.10},       // 0.1 per 1,000
            {"metal", "XAU/USD", "1 units", 1, 0.01},     // 0.01 per ounce
            {"metal in 50s", "XAG/USD", "50 units", 50, 0.05},
            {"index", "US30", "1 units", 1, 1.00},
            {"index in tenths", "SPX500", "1 units", 1, 0.10},
            {"oil", "USOil", "1 units", 1, 0.01},
            {"gas", "NGAS", "10 units", 10, 0.01},        // 0.01 per 10
            {"copper", "Copper", "100 units", 100, 0.01}, // 0.01 per 100
        };
        for (bool mini : {false, true})
            for (const Row &r : rows)
                QTest::addRow("%s, %s", mini ? "mini ticket" : "order ticket", r.name)
                    << mini << QByteArray(r.instrument) << QString::fromLatin1(r.shown) << r.units << r.perPip;
    }

    void smallestOrderIsBooked()
    {
        QFETCH(bool, mini);
        QFETCH(QByteArray, instrument);
        QFETCH(QString, shown);
        QFETCH(int, units);
        QFETCH(double, perPip);
        clock.setNow(midweekMs());
        Fixture f(shippedConfig(), &clock);
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        const simbroker::SimInstrument *in = f.broker->config().findInstrument(instrument);
        QVERIFY(in);
        const QString currency = TicketMath::accountCurrency(f.facade.get());
        QCOMPARE(currency, QStringLiteral("USD"));

        // Bound first to the pair every ticket starts on, then to the instrument.
        Ticket ticket = makeTicket(f, mini);
        ticket.bind(instrument);
        QSpinBox *amount = ticket.amount();
        QCOMPARE(amount->text(), shown);
        const bool inUnits = in->lotSize < 1000;
        QCOMPARE(ticket.unitName(), QString(inUnits ? "Amount (units)" : "Amount (K)") + (mini ? "" : ":"));
        if (inUnits) {
            // Nothing smaller is offered, and the field steps by the broker's lot.
            QCOMPARE(amount->minimum(), units);
            QCOMPARE(amount->singleStep(), in->lotSize);
        }

        // Per Pip: the order ticket shows it; the mini ticket shows the risk of its stop.
        auto *label = child<QLabel>(ticket.widget.get(), "riskLabel");
        if (mini) {
            const int stopPips = child<QSpinBox>(ticket.widget.get(), "stopLossPips")->value();
            // Worked out one pass of the event loop after the price that bound it.
            const QString risk =
                QStringLiteral("Account Risk: %1 ").arg(QLocale::c().toCurrencyString(perPip * stopPips, currency));
            QTRY_VERIFY2(label->text().startsWith(risk), qPrintable(label->text()));
        } else {
            QVERIFY2(label->text().startsWith(
                         QStringLiteral("<b>Per Pip</b> %1<br>").arg(QLocale::c().toCurrencyString(perPip, currency))),
                     qPrintable(label->text()));
        }

        QSignalSpy failed(f.facade.get(), &QBrokerConnect::orderFailed);
        const int before = f.recordedCount();
        QTRY_VERIFY(ticket.buy()->isEnabled());
        QTest::mouseClick(ticket.buy(), Qt::LeftButton);
        const simbroker::SimRequest sent = f.nextRecorded(before);
        QCOMPARE(sent.command(), QByteArray("CreateOrder"));
        QCOMPARE(textOf(sent, simbroker::KeyOfferId), in->offerId);
        QCOMPARE(textOf(sent, simbroker::KeyAccountId), QByteArray(kDemoAccount));
        QCOMPARE(intOf(sent, simbroker::KeyAmount), units);

        Trade booked;
        if (!waitBooked(f, in->offerId, &booked))
            QFAIL(qPrintable(QStringLiteral("not booked: %1")
                                 .arg(failed.isEmpty() ? QStringLiteral("no answer") : failed.last().at(1).toString())));
        QCOMPARE(booked.amount, units);
        QCOMPARE(booked.accountId, QByteArray(kDemoAccount));
        // Just opened, the position has lost the spread: its P/L per pip, to the cent the
        // broker rounds it to, is the ticket's.
        const double bookedPerPip = booked.grossPl / booked.pl;
        QVERIFY2(qAbs(bookedPerPip - perPip) <= 0.005 / qAbs(booked.pl) + 1e-9,
                 qPrintable(QStringLiteral("booked %1 for %2 pips").arg(booked.grossPl).arg(booked.pl)));
    }

    void smallestAmountMeetsTheBrokersMinimum_data()
    {
        QTest::addColumn<bool>("mini");
        QTest::addColumn<int>("minimum");  // the broker's minimum quantity of gas, traded in lots of 10
        QTest::addColumn<int>("smallest"); // the ticket's smallest amount
        struct Row {
            const char *name;
            int minimum;
            int smallest;
        };
        // The broker takes whole lots at or above its minimum: the smallest is the first such.
        const Row rows[] = {
            {"minimum above the lot", 40, 40},
            {"minimum between two lots", 25, 30},
            {"minimum of one lot", 10, 10},
            {"minimum below the lot", 5, 10},
        };
        for (bool mini : {false, true})
            for (const Row &r : rows)
                QTest::addRow("%s, %s", mini ? "mini ticket" : "order ticket", r.name) << mini << r.minimum << r.smallest;
    }

    // The smallest amount a ticket offers, and the next one up, are orders the broker books.
    void smallestAmountMeetsTheBrokersMinimum()
    {
        QFETCH(bool, mini);
        QFETCH(int, minimum);
        QFETCH(int, smallest);
        clock.setNow(midweekMs());
        // The shipped broker with gas's minimum quantity changed.
        QFile shipped(QStringLiteral(VANTOREL_SOURCE_DIR "/share/simbroker/simbroker.json"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(shipped.readAll()).object();
        QJsonArray instruments = root.value(QStringLiteral("instruments")).toArray();
        bool changed = false;
        for (int i = 0; i < instruments.size(); ++i) {
            QJsonObject instrument = instruments.at(i).toObject();
            if (instrument.value(QStringLiteral("name")).toString() == QLatin1String("NGAS")) {
                instrument.insert(QStringLiteral("minQuantity"), minimum);
                instruments.replace(i, instrument);
                changed = true;
            }
        }
        QVERIFY(changed);
        root.insert(QStringLiteral("instruments"), instruments);
        QTemporaryDir dir(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("simbroker-XXXXXX")));
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("simbroker.json"));
        QFile copy(path);
        QVERIFY(copy.open(QIODevice::WriteOnly));
        QVERIFY(copy.write(QJsonDocument(root).toJson()) > 0);
        copy.close();

        Fixture f(Fixture::loadConfig(path), &clock);
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        const simbroker::SimInstrument *in = f.broker->config().findInstrument("NGAS");
        QVERIFY(in);
        QCOMPARE(in->minQuantity, minimum);
        QCOMPARE(in->lotSize, 10);

        Ticket ticket = makeTicket(f, mini);
        ticket.bind("NGAS");
        QSpinBox *amount = ticket.amount();
        QCOMPARE(amount->text(), QStringLiteral("%1 units").arg(smallest));
        QCOMPARE(amount->minimum(), smallest);
        QCOMPARE(amount->singleStep(), 10);
        // Nothing below it; one lot up is the next amount.
        QTest::keyClick(amount, Qt::Key_Down);
        QCOMPARE(amount->value(), smallest);

        QSignalSpy failed(f.facade.get(), &QBrokerConnect::orderFailed);
        for (const int units : {smallest, smallest + 10}) {
            QCOMPARE(amount->text(), QStringLiteral("%1 units").arg(units));
            const int before = f.recordedCount();
            QTRY_VERIFY(ticket.buy()->isEnabled());
            QTest::mouseClick(ticket.buy(), Qt::LeftButton);
            const simbroker::SimRequest sent = f.nextRecorded(before);
            QCOMPARE(sent.command(), QByteArray("CreateOrder"));
            QCOMPARE(textOf(sent, simbroker::KeyOfferId), in->offerId);
            QCOMPARE(intOf(sent, simbroker::KeyAmount), units);
            const bool booked = QTest::qWaitFor(
                [&] {
                    for (const Trade &t : f.facade->tableBridge()->tradeTableModel()->records()) {
                        if (t.offerId == in->offerId && t.amount == units)
                            return true;
                    }
                    return !failed.isEmpty();
                },
                kWait);
            QVERIFY2(booked && failed.isEmpty(),
                     qPrintable(QStringLiteral("%1 units not booked: %2")
                                    .arg(units)
                                    .arg(failed.isEmpty() ? QStringLiteral("no answer")
                                                          : failed.last().at(1).toString())));
            QTest::keyClick(amount, Qt::Key_Up);
        }
    }

    void switchingInstrumentsConvertsTheAmount_data()
    {
        QTest::addColumn<bool>("mini");
        QTest::newRow("order ticket") << false;
        QTest::newRow("mini ticket") << true;
    }

    // Units of one instrument mean nothing for another, and thousands nothing for either: a
    // change between them starts at the new instrument's smallest amount, and what goes out is
    // what the field shows.
    void switchingInstrumentsConvertsTheAmount()
    {
        QFETCH(bool, mini);
        clock.setNow(midweekMs());
        Fixture f(shippedConfig(), &clock);
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        Ticket ticket = makeTicket(f, mini);
        const QString colon = mini ? QString() : QStringLiteral(":");
        ticket.bind("EUR/USD");
        QSpinBox *amount = ticket.amount();
        amount->setValue(5);
        QCOMPARE(amount->text(), QStringLiteral("5 K"));
        QCOMPARE(ticket.unitName(), "Amount (K)" + colon);

        ticket.bind("US30");
        QCOMPARE(amount->text(), QStringLiteral("1 units"));
        QCOMPARE(ticket.unitName(), "Amount (units)" + colon);
        amount->setValue(3);
        ticket.bind("XAG/USD");
        QCOMPARE(amount->text(), QStringLiteral("50 units"));
        QCOMPARE(amount->singleStep(), 50);
        amount->stepBy(1);
        QCOMPARE(amount->value(), 100);
        ticket.bind("XAU/USD");
        QCOMPARE(amount->text(), QStringLiteral("1 units"));
        QCOMPARE(amount->singleStep(), 1);
        amount->setValue(2);
        // A pair again: one base unit of the account, in thousands.
        ticket.bind("GBP/USD");
        QCOMPARE(amount->text(), QStringLiteral("1 K"));
        QCOMPARE(ticket.unitName(), "Amount (K)" + colon);
        amount->setValue(7);
        // Between pairs the amount stays, as it always has.
        ticket.bind("EUR/USD");
        QCOMPARE(amount->text(), QStringLiteral("7 K"));

        // 7 K of a pair, then gold: one ounce goes out, neither 7 nor 7,000.
        ticket.bind("XAU/USD");
        int before = f.recordedCount();
        QTRY_VERIFY(ticket.buy()->isEnabled());
        QTest::mouseClick(ticket.buy(), Qt::LeftButton);
        simbroker::SimRequest sent = f.nextRecorded(before);
        QCOMPARE(textOf(sent, simbroker::KeyOfferId), QByteArray("38"));
        QCOMPARE(intOf(sent, simbroker::KeyAmount), 1);
        // And back: one thousand euros, not one.
        ticket.bind("EUR/USD");
        before = f.recordedCount();
        QTRY_VERIFY(ticket.buy()->isEnabled());
        QTest::mouseClick(ticket.buy(), Qt::LeftButton);
        sent = f.nextRecorded(before);
        QCOMPARE(textOf(sent, simbroker::KeyOfferId), QByteArray("1"));
        QCOMPARE(intOf(sent, simbroker::KeyAmount), 1000);
    }

    // An amount in thousands must fit the order's amount once multiplied: the order ticket's
    // field stops where a thousand times it still does.
    void thousandsFitTheOrder()
    {
        Fixture f;
        QVERIFY(f.login());
        QVERIFY(f.waitTablesLoaded());
        OrderTicketWidget ticket(f.facade.get());
        auto *amount = child<QSpinBox>(&ticket, "amount");
        amount->setValue(amount->maximum());
        QVERIFY(qint64(amount->value()) * 1000 <= std::numeric_limits<int>::max());
        QVERIFY(amount->value() >= 2000000);
        const int before = f.recordedCount();
        ticket.setOrderType(hvdata::trading::Market);
        QTest::mouseClick(child<QPushButton>(&ticket, "longBtn"), Qt::LeftButton);
        const simbroker::SimRequest sent = f.nextRecorded(before);
        QCOMPARE(intOf(sent, simbroker::KeyAmount), amount->value() * 1000);
    }
};

VANTOREL_TEST_CLASS(tst_TicketAmounts)
#include "tst_TicketAmounts.moc"

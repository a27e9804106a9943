/*
 * Checks that linked windows follow each other's symbol by channel number, and that a combo box
 * picks the channel. Hub stands in for a main window and Participant for a document: setSymbol
 * announces through symbolChanged, the hub sends that to its participants, and changeSymbol turns
 * it into activate where it applies. The Participant answers activate with setSymbol, which
 * announces once more. The chain ends because a symbol already held is neither announced nor
 * activated again. The calls run directly in one thread, so results can be checked as soon as
 * setSymbol returns.
 */
#include "common/TestMain.h"

#include "shell/LinkSymbol.h"
#include "shell/LinkSymbolComboBox.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The relay a main window provides: every announcement goes back to all its participants.
class Hub : public QObject
{
    Q_OBJECT
public:
    // Counts announcements that reach the relay, so a test can show that following ends instead of
    // circling.
    int passes = 0;
public slots:
    // The sender is connected too and hears its own announcement, so LinkSymbol has to hold the
    // new symbol before it emits.
    void linkSymbol(int channel, fx::ChartSymbol symbol)
    {
        ++passes;
        emit linkSymbolChanged(channel, symbol);
    }
signals:
    void linkSymbolChanged(int channel, fx::ChartSymbol symbol);
};

// A document: follows activate by switching and telling its LinkSymbol.
struct Participant {
    LinkSymbol link;
    QList<fx::ChartSymbol> switches;

    // The lambda captures this, so a Participant has to stay where it was built.
    Participant(Hub &hub, int channel)
    {
        link.setChannel(channel);
        QObject::connect(&link, &LinkSymbol::symbolChanged, &hub, &Hub::linkSymbol);
        QObject::connect(&hub, &Hub::linkSymbolChanged, &link, &LinkSymbol::changeSymbol);
        QObject::connect(&link, &LinkSymbol::activate, [this](fx::ChartSymbol s) {
            switches.append(s);
            link.setSymbol(s);
        });
    }
    void userChooses(const fx::ChartSymbol &s) { link.setSymbol(s); }
};

// Both share one feed and differ in the symbol name only.
const fx::ChartSymbol eurusd(QStringLiteral("EUR/USD"), QStringLiteral("Haverlund"));
const fx::ChartSymbol usdjpy(QStringLiteral("USD/JPY"), QStringLiteral("Haverlund"));

} // namespace

class tst_LinkSymbol : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy records arguments as variants and needs the type registered before the first test
    // creates a spy.
    void initTestCase() { qRegisterMetaType<fx::ChartSymbol>("fx::ChartSymbol"); }

    void unlinkedStoresSilently()
    {
        LinkSymbol link;
        QCOMPARE(link.channel(), 0);
        QSignalSpy changed(&link, &LinkSymbol::symbolChanged);
        QSignalSpy activated(&link, &LinkSymbol::activate);
        link.setSymbol(eurusd);
        QCOMPARE(link.symbol(), eurusd);
        QCOMPARE(changed.count(), 0);
        // Own channel 0 and the announced 0 are equal and the symbol differs, yet nothing
        // activates: 0 means unlinked, not a channel that unlinked windows share.
        link.changeSymbol(0, usdjpy);
        link.changeSymbol(1, usdjpy);
        QCOMPARE(activated.count(), 0);
    }

    void setChannelSignalsChangesOnly()
    {
        LinkSymbol link;
        QSignalSpy channel(&link, &LinkSymbol::channelChanged);
        QSignalSpy changed(&link, &LinkSymbol::symbolChanged);
        link.setChannel(3);
        link.setChannel(3);
        QCOMPARE(channel.count(), 1);
        QCOMPARE(channel.first().first().toInt(), 3);
        // Choosing a channel announces nothing.
        QCOMPARE(changed.count(), 0);
    }

    void setSymbolAnnouncesOnChannel()
    {
        LinkSymbol link;
        link.setChannel(2);
        QSignalSpy changed(&link, &LinkSymbol::symbolChanged);
        // The second call brings the symbol already held, so the count stays at 1. This check is
        // what ends the relay between participants.
        link.setSymbol(eurusd);
        link.setSymbol(eurusd);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toInt(), 2);
        QCOMPARE(changed.first().at(1).value<fx::ChartSymbol>(), eurusd);
    }

    void changeSymbolRules_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("feed");
        QTest::addColumn<bool>("activates");
        QTest::newRow("own channel, other symbol") << 2 << "USD/JPY" << "Haverlund" << true;
        QTest::newRow("own channel, same symbol") << 2 << "EUR/USD" << "Haverlund" << false;
        QTest::newRow("other feed counts as different") << 2 << "EUR/USD" << "Other" << true;
        QTest::newRow("case counts") << 2 << "eur/usd" << "Haverlund" << true;
        QTest::newRow("other channel") << 3 << "USD/JPY" << "Haverlund" << false;
        // The receiver in this table is on channel 2, so this is a mismatch; 0 announced to a
        // receiver on 0 is covered by unlinkedStoresSilently.
        QTest::newRow("channel 0") << 0 << "USD/JPY" << "Haverlund" << false;
    }

    void changeSymbolRules()
    {
        QFETCH(int, channel);
        QFETCH(QString, symbol);
        QFETCH(QString, feed);
        QFETCH(bool, activates);
        LinkSymbol link;
        link.setChannel(2);
        link.setSymbol(eurusd);
        // The spy starts after the setup, so it counts only what changeSymbol causes.
        QSignalSpy activated(&link, &LinkSymbol::activate);
        link.changeSymbol(channel, fx::ChartSymbol(symbol, feed));
        QCOMPARE(activated.count(), activates ? 1 : 0);
        // The stored symbol only changes through setSymbol.
        QCOMPARE(link.symbol(), eurusd);
    }

    void channelTwoReachesOnlyChannelTwoOfSameWindow()
    {
        Hub window;
        Hub otherWindow;
        Participant chart(window, 2);
        Participant ticket(window, 2);
        Participant watchList(window, 1);
        Participant quoteBar(window, 0);
        Participant otherChart(otherWindow, 2);
        // Gives everyone the same start, which itself causes traffic: chart announces, ticket
        // follows and announces, watchList announces on 1, so window.passes is 3 and
        // otherWindow.passes 1. Switches and passes are therefore cleared before the real step.
        for (Participant *p : {&chart, &ticket, &watchList, &quoteBar, &otherChart})
            p->link.setSymbol(usdjpy);
        for (Participant *p : {&chart, &ticket, &watchList, &quoteBar, &otherChart})
            p->switches.clear();
        window.passes = otherWindow.passes = 0;

        // Pass 1 carries chart's choice; ticket holds usdjpy, activates and stores eurusd, which
        // makes pass 2. In that pass chart and ticket both hold eurusd already, so there is no
        // third.
        chart.userChooses(eurusd);
        QCOMPARE(ticket.switches, QList<fx::ChartSymbol>{eurusd});
        QCOMPARE(ticket.link.symbol(), eurusd);
        QVERIFY(chart.switches.isEmpty());
        QVERIFY(watchList.switches.isEmpty());
        QVERIFY(quoteBar.switches.isEmpty());
        QVERIFY(otherChart.switches.isEmpty());
        QCOMPARE(otherChart.link.symbol(), usdjpy);
        // The announcement and the follower's own, then the relay stops.
        QCOMPARE(window.passes, 2);
        QCOMPARE(otherWindow.passes, 0);
    }

    void twoOnChannelOneOneOnTwo()
    {
        Hub window;
        Participant a(window, 1);
        Participant b(window, 1);
        Participant c(window, 2);
        // No symbol was set before, so this also covers a follower that starts without one.
        a.userChooses(eurusd);
        QCOMPARE(b.switches.size(), 1);
        QVERIFY(c.switches.isEmpty());
        QCOMPARE(window.passes, 2);
    }

    void comboBoxAgreesWithChannel()
    {
        LinkSymbolComboBox box;
        QCOMPARE(box.count(), 5);
        const QStringList texts{"-", "1", "2", "3", "4"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(box.itemText(i), texts.at(i));
            // The items carry no data, so the index itself has to serve as the channel: "-" at 0
            // is unlinked and "3" at 3 is channel 3.
            QVERIFY(box.itemData(i).isNull());
        }
        QCOMPARE(box.toolTip(), QStringLiteral("Linking Symbol by Channel"));
        QCOMPARE(box.linkSymbol()->parent(), &box);
        QCOMPARE(box.linkSymbol()->channel(), 0);

        QSignalSpy channel(box.linkSymbol(), &LinkSymbol::channelChanged);
        box.setCurrentIndex(3);
        QCOMPARE(channel.count(), 1);
        QCOMPARE(channel.first().first().toInt(), 3);
        QCOMPARE(box.linkSymbol()->channel(), 3);

        // The other direction: the channel moves the index. The count rises from 2 - 1 to exactly
        // 2, so bringing the index into step does not signal the channel a second time.
        box.linkSymbol()->setChannel(1);
        QCOMPARE(box.currentIndex(), 1);
        QCOMPARE(box.currentText(), QStringLiteral("1"));
        QCOMPARE(channel.count(), 2);
    }
};

VANTOREL_TEST_CLASS(tst_LinkSymbol)
#include "tst_LinkSymbol.moc"

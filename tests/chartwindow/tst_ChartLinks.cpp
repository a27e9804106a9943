/*
 * Checks how a chart takes on a symbol, an interval and a data feed from its setters, combo boxes
 * and interval actions, and how linked charts keep in step. A linked chart announces a change
 * together with its channel number; the relay passes it on unfiltered, and the receiving side
 * compares the channel with its own. Charts must be joined to the relay before the change that is
 * to travel. The signals run as direct calls in one thread, so results can be read as soon as a
 * setter returns.
 */
#include "common/TestMain.h"

#include "ChartFixture.h"
#include "shell/LinkSymbol.h"
#include "shell/LinkSymbolComboBox.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

namespace {

// Stands in for the main window's relay: every interval a chart announces reaches every chart.
class IntervalHub : public QObject
{
    Q_OBJECT

public:
    // The relay also reaches the chart that spoke, so an exchange ends only because a chart
    // already on the interval stays silent.
    void join(QTAChartChart *chart)
    {
        connect(chart, &QTAChartChart::linkIntervalChanged, this, &IntervalHub::linkIntervalChanged);
        connect(this, &IntervalHub::linkIntervalChanged, chart, &QTAChartChart::linkInterval);
    }

    // The symbol relay: what a chart's link announces reaches every chart's link.
    void joinSymbols(QTAChartChart *chart)
    {
        connect(chart->linkSymbol(), &LinkSymbol::symbolChanged, this, &IntervalHub::linkSymbolChanged);
        connect(this, &IntervalHub::linkSymbolChanged, chart->linkSymbol(), &LinkSymbol::changeSymbol);
    }

signals:
    void linkIntervalChanged(int channel, QString interval);
    void linkSymbolChanged(int channel, fx::ChartSymbol symbol);
};

} // namespace

// Symbol, interval and side choices, and the exchange of intervals over link channels.
class tst_ChartLinks : public QObject
{
    Q_OBJECT

private slots:
    void intervalChangeEmits()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        QSignalSpy changed(chart.get(), &QTAChartChart::intervalChanged);
        QSignalSpy linked(chart.get(), &QTAChartChart::linkIntervalChanged);
        // An empty code and the interval the chart already has are both ignored; a new chart
        // starts on m5.
        chart->setInterval(QString());
        chart->setInterval(QStringLiteral("m5"));
        QCOMPARE(changed.count(), 0);
        chart->setInterval(QStringLiteral("H1"));
        QCOMPARE(changed.count(), 1);
        // Channel 0 is not linked: nothing goes out.
        QCOMPARE(linked.count(), 0);
        QCOMPARE(chart->interval(), QStringLiteral("H1"));
        QCOMPARE(chart->intervalCombo()->currentText(), QStringLiteral("H1"));
    }

    void threeChartRelay()
    {
        ChartFixture f;
        auto a = f.makeChart();
        auto b = f.makeChart(QStringLiteral("GBP/USD"));
        auto c = f.makeChart(QStringLiteral("USD/JPY"));
        a->setIntervalChannel(2);
        b->setIntervalChannel(2);
        c->setIntervalChannel(3);
        IntervalHub hub;
        for (QTAChartChart *chart : {a.get(), b.get(), c.get()})
            hub.join(chart);
        QSignalSpy fromA(a.get(), &QTAChartChart::linkIntervalChanged);
        QSignalSpy fromB(b.get(), &QTAChartChart::linkIntervalChanged);
        QSignalSpy fromC(c.get(), &QTAChartChart::linkIntervalChanged);
        // A sends (2, H1) to all three charts: A already has it, B switches and sends (2, H1) in
        // turn, C listens on 3 and stays on m5. The second round finds A and B on H1, so it ends
        // there.
        a->setInterval(QStringLiteral("H1"));
        QCOMPARE(b->interval(), QStringLiteral("H1"));
        QCOMPARE(c->interval(), QStringLiteral("m5"));
        QCOMPARE(fromA.count(), 1);
        QCOMPARE(fromA.first().at(0).toInt(), 2);
        // B takes it over and announces it once, which changes nothing further.
        QCOMPARE(fromB.count(), 1);
        QCOMPARE(fromC.count(), 0);
        // A chart already on the interval does nothing.
        QSignalSpy bChanged(b.get(), &QTAChartChart::intervalChanged);
        b->linkInterval(2, QStringLiteral("H1"));
        QCOMPARE(bChanged.count(), 0);
    }

    void threeChartSymbolRelay()
    {
        ChartFixture f;
        auto a = f.makeChart();
        auto b = f.makeChart();
        auto c = f.makeChart();
        a->linkSymbol()->setChannel(1);
        b->linkSymbol()->setChannel(1);
        c->linkSymbol()->setChannel(2);
        // The combo row equals the channel number, and setting the channel on the link object
        // moves the combo with it.
        QCOMPARE(b->symbolLinkCombo()->currentIndex(), 1);
        IntervalHub hub;
        for (QTAChartChart *chart : {a.get(), b.get(), c.get()})
            hub.joinSymbols(chart);
        QSignalSpy relayed(&hub, &IntervalHub::linkSymbolChanged);
        a->setSymbol(QStringLiteral("GBP/USD"));
        QCOMPARE(b->symbol(), QStringLiteral("GBP/USD"));
        QCOMPARE(c->symbol(), QStringLiteral("EUR/USD"));
        // A's change and B's takeover: two announcements, then quiet.
        QCOMPARE(relayed.count(), 2);
        // Channel 0 leaves the exchange.
        b->linkSymbol()->setChannel(0);
        a->setSymbol(QStringLiteral("USD/JPY"));
        QCOMPARE(b->symbol(), QStringLiteral("GBP/USD"));
    }

    void channelBounds_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("expected");
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("four") << 4 << 4;
        // Out-of-range channels fall back to 0, the unlinked row, instead of being clamped: 7
        // gives 0, not the highest channel.
        QTest::newRow("seven") << 7 << 0;
        QTest::newRow("negative") << -1 << 0;
    }

    void channelBounds()
    {
        QFETCH(int, channel);
        QFETCH(int, expected);
        ChartFixture f;
        auto chart = f.makeChart();
        chart->setIntervalChannel(channel);
        QCOMPARE(chart->intervalLinkCombo()->currentIndex(), expected);
    }

    void symbolComboSwitchesToTheDefaultFeed()
    {
        ChartFixture f;
        f.handler.precisions.insert(QStringLiteral("USD/JPY"), hvdata::marketdata::SymbolPrecision{0.01, 0.001});
        auto chart = f.makeChart();
        // The feed is moved off the default first, or the switch back at the end would show
        // nothing.
        chart->setDataFeed(QStringLiteral("OTHER"));
        QCOMPARE(chart->dataFeed(), QStringLiteral("OTHER"));
        // The main window's setSymbol keeps the feed.
        chart->setSymbol(QStringLiteral("GBP/USD"));
        QCOMPARE(chart->dataFeed(), QStringLiteral("OTHER"));
        // Choosing in the combo goes back to the mediator's default feed.
        f.session.setLoaded();
        const int row = chart->symbolCombo()->findText(QStringLiteral("USD/JPY"));
        QVERIFY(row >= 0);
        chart->symbolCombo()->setCurrentIndex(row);
        // setCurrentIndex() does not emit textActivated(), which Qt reserves for a choice by the
        // user, so the test sends it itself.
        emit chart->symbolCombo()->textActivated(QStringLiteral("USD/JPY"));
        QCOMPARE(chart->symbol(), QStringLiteral("USD/JPY"));
        QCOMPARE(chart->dataFeed(), QStringLiteral("Haverlund"));
    }

    void symbolComboFollowsTheTablesLoad()
    {
        ChartFixture f;
        FakeChartSession empty(QStringList{});
        // The session is swapped before makeChart(), so this chart is built against a list without
        // symbols and its combo has nothing to select. The empty session is declared ahead of the
        // chart and therefore outlives it.
        f.services.session = &empty;
        auto chart = f.makeChart(QStringLiteral("GBP/USD"));
        QCOMPARE(chart->symbolCombo()->currentIndex(), -1);
        f.services.session = &f.session;
        auto second = f.makeChart(QStringLiteral("GBP/USD"));
        // Listed but not yet loaded: selected as soon as the stream names it.
        QCOMPARE(second->symbolCombo()->currentText(), QStringLiteral("GBP/USD"));
        // Loading the table must not drop a selection that was made from the listed names.
        f.session.setLoaded();
        QCOMPARE(second->symbolCombo()->currentText(), QStringLiteral("GBP/USD"));
    }

    void intervalCodesAreCaseSensitive()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        // M1 and m1 are separate rows. A lookup that ignored case would land on the same row both
        // times, and one of the two checks would fail.
        chart->setInterval(QStringLiteral("M1"));
        QCOMPARE(chart->intervalCombo()->currentText(), QStringLiteral("M1"));
        chart->setInterval(QStringLiteral("m1"));
        QCOMPARE(chart->intervalCombo()->currentText(), QStringLiteral("m1"));
    }

    void intervalActionSetsTheInterval()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        const auto actions = chart->timeFrameGroup()->actions();
        // Index 3 ties the test to the order of the group's actions: the fourth one stands for D1.
        actions.at(3)->trigger();
        QCOMPARE(chart->interval(), QStringLiteral("D1"));
        QVERIFY(actions.at(3)->isChecked());
    }
};

VANTOREL_TEST_CLASS(tst_ChartLinks)
#include "tst_ChartLinks.moc"

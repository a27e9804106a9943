#include "common/TestMain.h"
#include "SimFixture.h"

#include "platform/simbroker/TradingEngine.h"

#include <QHash>
#include <cmath>

using namespace simbroker;
using simtest::marketOrder;

namespace {

// Pairs whose quote currency is joined to USD (and to EUR) by one pair or through USD, a cross
// with no pair for its quote currency (EUR/SEK), an index quoted in JPY and a metal. The pip
// costs are those of the shipped configuration, worked out at the base prices.
const char kConfig[] = R"({
  "settings": {"alwaysOpen": true, "baseCurrency": "USD"},
  "instruments": [
    {"offerId": "1", "name": "EUR/USD", "digits": 5, "pointSize": 0.0001, "pipCost": 0.1, "contractCurrency": "EUR", "basePrice": 1.0355, "volatility": 0.1, "spread": 1},
    {"offerId": "2", "name": "USD/JPY", "digits": 3, "pointSize": 0.01, "pipCost": 0.0636, "contractCurrency": "USD", "basePrice": 157.2, "volatility": 0.1, "spread": 1},
    {"offerId": "3", "name": "GBP/USD", "digits": 5, "pointSize": 0.0001, "pipCost": 0.1, "contractCurrency": "GBP", "basePrice": 1.2515, "volatility": 0.1, "spread": 1},
    {"offerId": "4", "name": "USD/CHF", "digits": 5, "pointSize": 0.0001, "pipCost": 0.1103, "contractCurrency": "USD", "basePrice": 0.9065, "volatility": 0.1, "spread": 1},
    {"offerId": "5", "name": "EUR/GBP", "digits": 5, "pointSize": 0.0001, "pipCost": 0.1252, "contractCurrency": "EUR", "basePrice": 0.8272, "volatility": 0.1, "spread": 1},
    {"offerId": "6", "name": "EUR/CHF", "digits": 5, "pointSize": 0.0001, "pipCost": 0.1103, "contractCurrency": "EUR", "basePrice": 0.9385, "volatility": 0.1, "spread": 1},
    {"offerId": "7", "name": "AUD/JPY", "digits": 3, "pointSize": 0.01, "pipCost": 0.0636, "contractCurrency": "AUD", "basePrice": 97.25, "volatility": 0.1, "spread": 1},
    {"offerId": "8", "name": "EUR/SEK", "digits": 5, "pointSize": 0.0001, "pipCost": 0.00905, "contractCurrency": "EUR", "basePrice": 11.46, "volatility": 0.1, "spread": 1},
    {"offerId": "9", "name": "JPN225", "digits": 0, "pointSize": 10, "pipCost": 0.636, "lotSize": 1, "contractCurrency": "JPY", "instrumentType": 2, "contractMultiplier": 10, "basePrice": 39800, "volatility": 0.1, "spread": 1, "minQuantity": 1},
    {"offerId": "10", "name": "XAU/USD", "digits": 2, "pointSize": 0.01, "pipCost": 0.01, "lotSize": 1, "contractCurrency": "XAU", "instrumentType": 4, "basePrice": 2625, "volatility": 0.1, "spread": 1, "minQuantity": 1}
  ],
  "accounts": [{"id": "A1", "balance": 50000, "leverage": 50}],
  "logins": [{"userId": "u", "password": "p"}]
})";

SimConfig configFor(const QByteArray &accountCurrency)
{
    SimConfig c;
    QString error;
    if (!SimConfig::parse(QByteArray(kConfig), QStringLiteral("pip cost test"), &c, &error))
        qFatal("%s", qPrintable(error));
    c.settings.baseCurrency = accountCurrency;
    return c;
}

// Mid prices of the test, apart from the base prices: USD/JPY as the issue saw it.
QHash<QByteArray, double> mids()
{
    return {{"EUR/USD", 1.25}, {"USD/JPY", 166.41}, {"GBP/USD", 1.3}, {"USD/CHF", 0.9}, {"EUR/GBP", 0.94},
            {"EUR/CHF", 0.95}, {"AUD/JPY", 97.25}, {"EUR/SEK", 11.5}, {"JPN225", 39800}, {"XAU/USD", 2625}};
}

// Quotes one pip wide around the mids.
QVector<TradingEngine::Quote> quotes(const SimConfig &c, const QHash<QByteArray, double> &mid)
{
    QVector<TradingEngine::Quote> out;
    for (int i = 0; i < c.instruments.size(); ++i) {
        const SimInstrument &in = c.instruments.at(i);
        const double m = mid.value(in.name);
        out.append({i, m - in.pointSize / 2, m + in.pointSize / 2, m * 0.99, m * 1.01, 1});
    }
    return out;
}

// An engine on the quotes of `mid`; change it and move() sends the new quotes.
struct Market
{
    explicit Market(const QByteArray &accountCurrency) : config(configFor(accountCurrency)), engine(config)
    {
        engine.initQuotes(quotes(config, mid), now, true);
    }
    QVector<TableEvent> move(qint64 afterMs) { return engine.applyQuotes(quotes(config, mid), now + afterMs); }
    const OfferState *offer(const QByteArray &name) const
    {
        const SimInstrument *in = config.instrumentByName(name);
        return in ? engine.offer(in->offerId) : nullptr;
    }

    const SimConfig config;
    TradingEngine engine;
    const qint64 now = simtest::wednesdayMs();
    QHash<QByteArray, double> mid = mids();
};

bool near(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b)); }

} // namespace

class tst_PipCost : public QObject
{
    Q_OBJECT

private slots:
    // A pip of a currency pair is 1000 × pip size of its quote currency per 1K, turned into the
    // account's currency at the mid of the converting pair now.
    void pipCostFromTheConversionRate_data()
    {
        QTest::addColumn<QByteArray>("account");
        QTest::addColumn<QByteArray>("instrument");
        QTest::addColumn<double>("pipCost");
        QTest::newRow("USD: quoted in USD") << QByteArray("USD") << QByteArray("EUR/USD") << 0.1;
        QTest::newRow("USD: USD/JPY") << QByteArray("USD") << QByteArray("USD/JPY") << 10 / 166.41;
        QTest::newRow("USD: JPY cross") << QByteArray("USD") << QByteArray("AUD/JPY") << 10 / 166.41;
        QTest::newRow("USD: CHF cross") << QByteArray("USD") << QByteArray("EUR/CHF") << 0.1 / 0.9;
        QTest::newRow("USD: GBP cross") << QByteArray("USD") << QByteArray("EUR/GBP") << 0.1 * 1.3;
        QTest::newRow("USD: no pair for SEK") << QByteArray("USD") << QByteArray("EUR/SEK") << 0.00905;
        QTest::newRow("USD: index in JPY") << QByteArray("USD") << QByteArray("JPN225") << 0.636 * 157.2 / 166.41;
        QTest::newRow("USD: metal in USD") << QByteArray("USD") << QByteArray("XAU/USD") << 0.01;
        QTest::newRow("EUR: quoted in USD") << QByteArray("EUR") << QByteArray("GBP/USD") << 0.1 / 1.25;
        QTest::newRow("EUR: JPY through USD") << QByteArray("EUR") << QByteArray("AUD/JPY") << 10 / 166.41 / 1.25;
        QTest::newRow("EUR: GBP by EUR/GBP") << QByteArray("EUR") << QByteArray("EUR/GBP") << 0.1 / 0.94;
        QTest::newRow("EUR: CHF by EUR/CHF") << QByteArray("EUR") << QByteArray("EUR/CHF") << 0.1 / 0.95;
    }

    void pipCostFromTheConversionRate()
    {
        QFETCH(QByteArray, account);
        QFETCH(QByteArray, instrument);
        QFETCH(double, pipCost);
        const Market m(account);
        const OfferState *o = m.offer(instrument);
        QVERIFY(o);
        QVERIFY2(near(o->pipCost, pipCost), qPrintable(QString::number(o->pipCost, 'g', 12)));
    }

    // The issue's figures: a 1.9-pip loss on 1K AUD/JPY with USD/JPY at 166.41 is 1.9 × 10 / 166.41
    // = 0.114 USD, -0.11 in cents (the configured 0.0636 gave -0.12). Open, closed and booked alike.
    void crossProfitAtTheConversionRate()
    {
        Market m("USD");
        TradingEngine &engine = m.engine;
        const RequestResult opened = engine.execute(marketOrder("B", 1000, "A1", "7"), m.now);
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QCOMPARE(engine.trades().size(), 1);
        QCOMPARE(engine.trades().first().openRate, 97.255);

        // The bid falls to 1.9 pips under the opening ask.
        m.mid["AUD/JPY"] = 97.241;
        m.move(1000);
        const TradeState t = engine.trades().first();
        QVERIFY2(near(t.pl, -1.9), qPrintable(QString::number(t.pl)));
        QCOMPARE(t.grossPl, -0.11);
        QCOMPARE(engine.accounts().first().grossPl, -0.11);
        QCOMPARE(engine.summaries().first().grossPl, -0.11);

        SimRequest close;
        close.requestId = "R2";
        close.setString(KeyCommand, "CreateOrder").setString(KeyOrderType, "CM").setString(KeyAccountId, "A1")
            .setString(KeyOfferId, "7").setString(KeyTradeId, t.tradeId).setInt(KeyAmount, 1000).setString(KeyBuySell, "S");
        const RequestResult closed = engine.execute(close, m.now + 2000);
        QVERIFY2(closed.ok, qPrintable(closed.error));
        QCOMPARE(engine.closedTrades().first().grossPl, -0.11);
        QCOMPARE(engine.accounts().first().balance, 50000 - 0.11);
    }

    // USD/JPY moves while AUD/JPY stands still: the AUD/JPY offer's update carries the new pip
    // cost, and the position's P/L and margin follow it.
    void pipCostAndMarginFollowTheConversionPair()
    {
        Market m("USD");
        TradingEngine &engine = m.engine;
        QVERIFY(engine.execute(marketOrder("B", 10000, "A1", "7"), m.now).ok);
        m.mid["AUD/JPY"] = 97.241;
        m.move(1000);
        // Margin: 10K AUD at the opening rate in JPY, in USD at USD/JPY, over the leverage of 50.
        QVERIFY(std::fabs(engine.trades().first().usedMargin - 10000 * 97.255 / 166.41 / 50) < 1e-9);
        QCOMPARE(engine.trades().first().grossPl, std::round(-1.9 * 10 * 10 / 166.41 * 100) / 100);

        m.mid["USD/JPY"] = 150.0;
        const QVector<TableEvent> events = m.move(2000);
        const quint64 pipCostBit = quint64(1) << PipCostColumn;
        QHash<QByteArray, quint64> offerMasks;
        const TradeState *tradeUpdate = nullptr;
        const AccountState *accountUpdate = nullptr;
        for (const TableEvent &e : events) {
            if (e.table == OffersTable) {
                offerMasks.insert(e.offer()->instrument, e.changedMask);
                if (e.offer()->instrument == "AUD/JPY")
                    QVERIFY(near(e.offer()->pipCost, 10 / 150.0));
            }
            if (e.table == TradesTable)
                tradeUpdate = e.trade();
            if (e.table == AccountsTable)
                accountUpdate = e.account();
        }
        QVERIFY(offerMasks.value("AUD/JPY") & pipCostBit);
        QVERIFY(offerMasks.value("USD/JPY") & pipCostBit);
        QVERIFY(offerMasks.value("JPN225") & pipCostBit);
        QVERIFY(!(offerMasks.value("AUD/JPY") & (quint64(1) << BidColumn)));
        QVERIFY(!(offerMasks.value("EUR/USD") & pipCostBit));
        QVERIFY(near(m.offer("AUD/JPY")->pipCost, 10 / 150.0));

        QVERIFY2(tradeUpdate, "the position is worth more in USD");
        QCOMPARE(tradeUpdate->grossPl, std::round(-1.9 * 10 * 10 / 150.0 * 100) / 100);
        QVERIFY(std::fabs(tradeUpdate->usedMargin - 10000 * 97.255 / 150.0 / 50) < 1e-9);
        QVERIFY(accountUpdate);
        QCOMPARE(accountUpdate->grossPl, tradeUpdate->grossPl);
        QCOMPARE(accountUpdate->usedMargin, std::round(10000 * 97.255 / 150.0 / 50 * 100) / 100);
    }

    // The shipped configuration's pip costs are what the conversion gives at its base prices.
    void shippedPipCostsAgreeAtTheBasePrices()
    {
        SimConfig c;
        QString error;
        QVERIFY2(SimConfig::load(QStringLiteral(VANTOREL_SOURCE_DIR "/share/simbroker/simbroker.json"), &c, &error),
                 qPrintable(error));
        TradingEngine engine(c);
        QVector<TradingEngine::Quote> base;
        for (int i = 0; i < c.instruments.size(); ++i) {
            const double m = c.instruments.at(i).basePrice;
            base.append({i, m, m, m, m, 1});
        }
        engine.initQuotes(base, simtest::wednesdayMs(), true);
        for (const SimInstrument &in : c.instruments) {
            const double now = engine.offer(in.offerId)->pipCost;
            QVERIFY2(std::fabs(now - in.pipCost) <= 0.01 * in.pipCost,
                     qPrintable(QStringLiteral("%1: %2 against %3").arg(QString::fromLatin1(in.name)).arg(now).arg(in.pipCost)));
        }
    }
};

VANTOREL_TEST_CLASS(tst_PipCost)
#include "tst_PipCost.moc"

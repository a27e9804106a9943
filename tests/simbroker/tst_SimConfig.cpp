/*
 * Checks the reading of the simulated broker's configuration, from a file with load and from bytes
 * with parse. The shipped file must load, offer the logins and instruments that are looked for,
 * and give a broker usable quotes and history. Broken variants are made from one valid text and
 * must be refused with a message that names the source and the field. A refusal must leave the
 * caller's SimConfig as it was.
 */
#include "common/TestMain.h"
#include "SimFixture.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

using namespace simbroker;

class tst_SimConfig : public QObject
{
    Q_OBJECT

private slots:
    void shippedFileLoads()
    {
        SimConfig c;
        QString error;
        // The source folder is a string macro joined to the path at compile time, so the test
        // doesn't depend on the folder it is started from.
        QVERIFY2(SimConfig::load(QStringLiteral(VANTOREL_SOURCE_DIR "/share/simbroker/simbroker.json"), &c, &error),
                 qPrintable(error));
        QVERIFY(c.instruments.size() >= 40);
        QSet<int> types;
        for (const SimInstrument &i : qAsConst(c.instruments))
            types.insert(i.instrumentType);
        QVERIFY(types.contains(1) && types.contains(2) && types.contains(3) && types.contains(4));
        for (const char *name : {"EUR/USD", "USD/JPY", "GBP/USD", "EUR/GBP", "XAU/USD", "XAG/USD", "US30", "USOil", "NGAS"})
            QVERIFY2(c.instrumentByName(name), name);
        // Points into c.logins, so that list must not change while demo is in use.
        const SimLogin *demo = nullptr;
        bool withPins = false, renew = false;
        for (const SimLogin &l : qAsConst(c.logins)) {
            // Takes the first plain login: on the Demo connection, without sub sessions and
            // without a forced password change.
            if (l.connection == "Demo" && l.subSessions.isEmpty() && !l.needChangePassword && !demo)
                demo = &l;
            // Both flags gather over the whole list, as the two special logins may stand anywhere
            // in it.
            withPins = withPins || !l.subSessions.isEmpty();
            renew = renew || l.needChangePassword;
        }
        QVERIFY(demo);
        QVERIFY(withPins);
        QVERIFY(renew);
        QCOMPARE(c.account(c.accounts.first().id)->baseUnitSize, 1000);

        // Every instrument's quotes are usable right away.
        VirtualClock clock(simtest::wednesdayMs());
        SimBroker broker(c, &clock);
        for (const OfferState &o : broker.offers()) {
            QVERIFY2(o.bid > 0 && o.ask > o.bid, o.instrument.constData());
            QCOMPARE(o.tradingStatus, QByteArray("O"));
        }
    }

    void brokenFile_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("field");
        // A valid instrument. The rows below spoil one thing each, so the message can be about
        // that field alone.
        const QByteArray instrument =
            R"({"offerId":"1","name":"EUR/USD","digits":5,"pointSize":0.0001,"pipCost":0.1,"contractCurrency":"EUR","basePrice":1.1,"volatility":0.1,"spread":1})";
        const QByteArray rest = R"(,"accounts":[{"id":"A","balance":100}],"logins":[{"userId":"u","password":"p"}]})";
        // Joins the instrument text and the closing part into a whole configuration, which would
        // load if the instrument were left as it is.
        auto withInstrument = [&](const QByteArray &i) { return "{\"instruments\":[" + i + "]" + rest; };
        QTest::newRow("not json") << QByteArray("{ nope") << QStringLiteral("not valid JSON");
        QTest::newRow("no instruments") << QByteArray(R"({"accounts":[],"logins":[]})") << QStringLiteral("instruments: missing");
        QTest::newRow("digits missing") << withInstrument(QByteArray(instrument).replace("\"digits\":5,", ""))
                                        << QStringLiteral("instruments[0].digits: missing");
        QTest::newRow("digits text") << withInstrument(QByteArray(instrument).replace("\"digits\":5", "\"digits\":\"5\""))
                                     << QStringLiteral("instruments[0].digits: expected a whole number");
        // The text 1.1 occurs just once in the instrument, as its base price, so the replacement
        // leaves the other fields alone.
        QTest::newRow("negative price") << withInstrument(QByteArray(instrument).replace("1.1", "-1"))
                                        << QStringLiteral("instruments[0].basePrice");
        // With 5 digits the smallest price step is 1e-05. A price of 1e-06 is a tenth of that and
        // would round to zero.
        QTest::newRow("price below the quote precision")
            << withInstrument(QByteArray(instrument).replace("\"basePrice\":1.1", "\"basePrice\":0.000001"))
            << QStringLiteral("instruments[0].basePrice: 1e-06 is below the quote precision 1e-05");
        // A pip of 0.000001 is smaller than the step of 0.00001 that 5 digits allow, so a price
        // could not move by one pip.
        QTest::newRow("pip finer than digits") << withInstrument(QByteArray(instrument).replace("0.0001", "0.000001"))
                                               << QStringLiteral("instruments[0].pointSize");
        // The second instrument gets another name, so the offer id is the one thing that collides.
        // The error names index 1, the later of the two.
        QTest::newRow("duplicate offer") << withInstrument(instrument + "," + QByteArray(instrument).replace("EUR/USD", "X"))
                                         << QStringLiteral("instruments[1].offerId");
        QTest::newRow("bad status") << withInstrument(QByteArray(instrument).replace("\"spread\":1", "\"spread\":1,\"tradingStatus\":\"X\""))
                                    << QStringLiteral("instruments[0].tradingStatus");
        // The login refers to account B while A is the one defined, so references between the
        // sections are checked too.
        QTest::newRow("unknown account of login")
            << QByteArray("{\"instruments\":[" + instrument
                          + R"(],"accounts":[{"id":"A","balance":100}],"logins":[{"userId":"u","password":"p","accounts":["B"]}]})")
            << QStringLiteral("logins[0].accounts[0]");
        QTest::newRow("bad tick interval")
            << QByteArray("{\"settings\":{\"tickIntervalMs\":0},\"instruments\":[" + instrument + "]" + rest)
            << QStringLiteral("settings.tickIntervalMs");
    }

    void brokenFile()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, field);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(json);
        // Closed by hand because f is still in scope when load opens the same path; the bytes must
        // be on disk by then.
        f.close();
        SimConfig c;
        // A marker value. If load filled the result before it had checked everything, the 99 would
        // be gone after the failure.
        c.settings.seed = 99;
        QString error;
        QVERIFY(!SimConfig::load(path, &c, &error));
        QVERIFY2(error.startsWith(path), qPrintable(error));
        QVERIFY2(error.contains(field), qPrintable(error));
        QCOMPARE(c.settings.seed, quint64(99)); // untouched on failure
    }

    // A "%1" in the file's name stays in the message as it is.
    void fileNameWithPercentInTheMessage()
    {
        SimConfig c;
        QString error;
        // If the message were built by chained calls of arg(), the %1 in the name would be taken
        // for a place to fill in, and later values would land in the file name.
        QVERIFY(!SimConfig::parse(QByteArray("{ nope"), QStringLiteral("rates %1 %2.json"), &c, &error));
        QVERIFY2(error.startsWith(QStringLiteral("rates %1 %2.json: not valid JSON at offset ")), qPrintable(error));
    }

    void everyShippedInstrumentHasSaneHistory()
    {
        SimConfig c;
        QString error;
        QVERIFY(SimConfig::load(QStringLiteral(VANTOREL_SOURCE_DIR "/share/simbroker/simbroker.json"), &c, &error));
        VirtualClock clock(simtest::wednesdayMs());
        SimBroker broker(c, &clock);
        for (const SimInstrument &in : qAsConst(c.instruments)) {
            // The three timeframes reach back very differently: 300 minutes are five hours, 300
            // months are 25 years.
            for (const QByteArray tf : {"m1", "D1", "M1"}) {
                bool ok = false;
                // Zero for both dates sets no bounds, so these are the latest 300 bars. The false
                // leaves out weekend bars.
                const QVector<SimBar> bars = broker.bars(in.name, tf, 0, 0, 300, false, &ok, &error);
                QVERIFY2(ok && bars.size() == 300, in.name.constData());
                for (const SimBar &b : bars) {
                    QVERIFY2(b.bidLow > 0 && b.bidLow <= b.bidOpen && b.bidHigh >= b.bidClose, in.name.constData());
                    // The ask stays above the bid in history too, so no bar shows a spread of zero
                    // or less.
                    QVERIFY2(b.askClose > b.bidClose, in.name.constData());
                    // Within a factor of six of the base price, even decades back.
                    QVERIFY2(b.bidClose < in.basePrice * 6 && b.bidClose > in.basePrice / 6, in.name.constData());
                }
            }
        }
    }

    void ticksPerSecond()
    {
        const QByteArray json = R"({"settings":{"ticksPerSecond":20},"instruments":[{"offerId":"1","name":"EUR/USD","digits":5,"pointSize":0.0001,"pipCost":0.1,"contractCurrency":"EUR","basePrice":1.1,"volatility":0.1,"spread":1}],"accounts":[{"id":"A","balance":100}],"logins":[{"userId":"u","password":"p"}]})";
        SimConfig c;
        QString error;
        QVERIFY2(SimConfig::parse(json, QStringLiteral("inline"), &c, &error), qPrintable(error));
        // The rate is turned into an interval: 1000 ms / 20 ticks = 50 ms.
        QCOMPARE(c.settings.tickIntervalMs, 50);
    }

    void missingFile()
    {
        SimConfig c;
        QString error;
        QVERIFY(!SimConfig::load(QStringLiteral("/nonexistent/simbroker.json"), &c, &error));
        // The path has to be in the message, as it tells the user which file was looked for.
        QVERIFY(error.contains(QStringLiteral("/nonexistent/simbroker.json")));
    }
};

VANTOREL_TEST_CLASS(tst_SimConfig)
#include "tst_SimConfig.moc"

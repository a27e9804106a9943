/*
 * Checks the main window's rules that need no window: how a session state is shown, how the quote
 * bar's text is parsed and which actions a plug-in's metadata yields. Each is a plain function
 * from input to result, so the tests are mostly tables, with a data function filling the rows and
 * its partner comparing one row at a time.
 */
#include "common/ScopedTimeZone.h"
#include "common/TestMain.h"

#include "app/DocumentPluginActions.h"
#include "app/QuoteCommand.h"
#include "app/SessionStatusPresentation.h"

#include <QTest>

// The declaration lets the enum travel through QVariant, which test columns and QFETCH use. It has
// to stand outside any namespace and before the first use as a column type.
Q_DECLARE_METATYPE(QuoteCommand::Kind)

// The widget-free parts of the main window: session-state display, quote-bar commands and
// the commands a document plug-in's metadata asks for.
class tst_MainWindowLogic : public QObject
{
    Q_OBJECT

private slots:
    // The colour state is not simply the state: 4 and 5 share colour 1 with connecting, and 6
    // shares 0 with disconnected. An unknown state such as -5 has no text, keeps its number as the
    // colour and leaves the login actions alone.
    void sessionStates_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("colourState");
        QTest::addColumn<int>("actions");
        using A = SessionStatusPresentation::LoginActions;
        // The login actions are stored as int, so this enum needs no metatype declaration of its
        // own.
        QTest::newRow("0") << 0 << "Disconnected" << 0 << int(A::LoggedOut);
        QTest::newRow("1") << 1 << "Connecting" << 1 << int(A::Unchanged);
        QTest::newRow("2 unused") << 2 << "" << 2 << int(A::Unchanged);
        QTest::newRow("3") << 3 << "Connected" << 3 << int(A::LoggedIn);
        QTest::newRow("4") << 4 << "Reconnecting" << 1 << int(A::Unchanged);
        QTest::newRow("5") << 5 << "Disconnecting" << 1 << int(A::Unchanged);
        QTest::newRow("6") << 6 << "Session lost" << 0 << int(A::LoggedOut);
        QTest::newRow("7") << 7 << "Price session reconnecting" << 7 << int(A::Unchanged);
        QTest::newRow("-5") << -5 << "" << -5 << int(A::Unchanged);
    }

    void sessionStates()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(int, colourState);
        QFETCH(int, actions);
        const auto display = SessionStatusPresentation::forState(state);
        QCOMPARE(display.text, text);
        QCOMPARE(display.colourState, colourState);
        QCOMPARE(int(display.loginActions), actions);
    }

    void serverTimeText()
    {
        // Chatham is 13:45 ahead in March: 22:05:09 UTC is 11:50:09 there.
        const vantorel::test::ScopedTimeZone chatham("Pacific/Chatham");
        const QLocale c(QLocale::C);
        const QDateTime time(QDate(2026, 3, 2), QTime(22, 5, 9), Qt::UTC);
        const QString text = SessionStatusPresentation::serverTimeText(time, c);
        // Local time is in the long format and UTC in the short one. Both expected parts are made
        // with the same locale that is passed in, so the test does not depend on the machine's own
        // settings.
        QCOMPARE(text, QStringLiteral("Server Time: <u><big>%1</big></u> Local, <u>%2</u> UTC")
                           .arg(c.toString(QTime(11, 50, 9), QLocale::LongFormat),
                                c.toString(QTime(22, 5, 9), QLocale::ShortFormat)));
    }

    // A one-letter prefix with a blank selects a chart command, which carries no feed. Other text
    // is an instrument with an optional feed before a colon: "dukas:eur/usd" gives feed DUKAS and
    // instrument EUR/USD, and text without a colon gets the default feed. Of "a:b:c" the third
    // part is dropped.
    void quoteCommands_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QuoteCommand::Kind>("kind");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("feed");
        QTest::newRow("chart") << "c gbp/usd" << QuoteCommand::NewChart << "GBP/USD" << "";
        QTest::newRow("replace") << "s Eur/Jpy" << QuoteCommand::ReplaceChartInstrument << "EUR/JPY" << "";
        // Intervals must keep their case, since m5 and M1 use it to tell different units apart,
        // while instruments are turned to upper case.
        QTest::newRow("interval keeps case") << "i m5" << QuoteCommand::ReplaceChartInterval << "m5" << "";
        QTest::newRow("interval upper") << "i M1" << QuoteCommand::ReplaceChartInterval << "M1" << "";
        QTest::newRow("instrument") << "eur/usd" << QuoteCommand::ShowInstrument << "EUR/USD" << "Haverlund";
        QTest::newRow("feed") << "dukas:eur/usd" << QuoteCommand::ShowInstrument << "EUR/USD" << "DUKAS";
        QTest::newRow("three parts") << "a:b:c" << QuoteCommand::ShowInstrument << "B" << "A";
        QTest::newRow("empty feed") << ":eur/usd" << QuoteCommand::ShowInstrument << "EUR/USD" << "";
        QTest::newRow("prefix is case sensitive") << "C gbp/usd" << QuoteCommand::ShowInstrument << "C GBP/USD"
                                                  << "Haverlund";
        QTest::newRow("prefix needs the blank") << "cgbp" << QuoteCommand::ShowInstrument << "CGBP" << "Haverlund";
        QTest::newRow("empty") << "" << QuoteCommand::ShowInstrument << "" << "Haverlund";
    }

    void quoteCommands()
    {
        QFETCH(QString, text);
        QFETCH(QuoteCommand::Kind, kind);
        QFETCH(QString, argument);
        QFETCH(QString, feed);
        const QuoteCommand command = QuoteCommand::parse(text);
        QCOMPARE(command.kind, kind);
        QCOMPARE(command.argument, argument);
        QCOMPARE(command.dataFeed, feed);
    }

    // Each key makes one action, and the text at the same position is its label. A key without a
    // text falls back to the name and the key, so "rss" becomes "Web Tools (rss)". Without keys
    // there are no actions, and surplus texts are ignored.
    void pluginActions_data()
    {
        QTest::addColumn<QVariantMap>("metaData");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("two keys, one text")
            << QVariantMap{{"name", "Web Tools"}, {"keys", QStringList{"browser", "rss"}}, {"texts", QStringList{"Browser"}}}
            << QStringList{"Browser", "Web Tools (rss)"} << QStringList{"browser", "rss"};
        QTest::newRow("name, no keys") << QVariantMap{{"name", "Empty"}} << QStringList() << QStringList();
        QTest::newRow("no name") << QVariantMap{{"keys", QStringList{"x"}}} << QStringList{" (x)"}
                                 << QStringList{"x"};
        QTest::newRow("more texts than keys")
            << QVariantMap{{"name", "N"}, {"keys", QStringList{"a"}}, {"texts", QStringList{"A", "B"}}}
            << QStringList{"A"} << QStringList{"a"};
    }

    void pluginActions()
    {
        QFETCH(QVariantMap, metaData);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, keys);
        QStringList gotTexts;
        QStringList gotKeys;
        // Texts and keys are gathered in the order returned and compared as whole lists, so a
        // wrong order, a missing action or an extra one fails.
        for (const DocumentPluginAction &action : documentPluginActions(metaData)) {
            gotTexts.append(action.text);
            gotKeys.append(action.key);
        }
        QCOMPARE(gotTexts, texts);
        QCOMPARE(gotKeys, keys);
    }
};

VANTOREL_TEST_CLASS(tst_MainWindowLogic)
#include "tst_MainWindowLogic.moc"

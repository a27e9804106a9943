/*
 * Exercises the one application object as a whole: its names, folders, settings, intervals,
 * servers, script studies, news, menu actions, event handling and font. Every slot works on the
 * same instance and Qt Test runs them in the order declared, so state carries over from one to the
 * next. The slots before the interval test must leave initialise() uncalled, while several later
 * ones call it themselves so that they can also run alone. Slots that change settings, the
 * environment, files or the font put them back for those that follow.
 */
#include "common/TestMain.h"

#include "app/ApplicationActions.h"
#include "shell/Folders.h"
#include "app/VantorelApplication.h"
#include "platform/brokerconnect/CBCTransport.h"
#include "app/VantorelSettings.h"
#include "log/LogItemModel.h"
#include "marketdata/PriceHistoryMediator.h"
#include "webapi/PriceStreamServer.h"
#include "webapi/WebQueryRequestHandlerFactory.h"
#include "app/StudyEditorChart.h"
#include "chart/IndicatorPlot.h"
#include "chartwindow/ChartStudyFactory.h"
#include "chartwindow/ChartStudyRecord.h"
#include "chartwindow/QTAChartChart.h"
#include "scripting/ScriptIndicatorDialog.h"
#include "scripting/ScriptIndicatorPlot.h"
#include "app/ApplicationServices.h"
#include "app/NetworkAccessManager.h"
#include "news/RssChannelData.h"
#include "news/RssChannelDownloader.h"
#include "news/RssChannelModel.h"
#include "telemetry/GoogleAnalytics.h"
#include "telemetry/GoogleAnalyticsPrivate.h"

#include <QAction>
#include <QFile>
#include <QSettings>
#include <QRegularExpression>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <memory>

class tst_VantorelApplication : public QObject
{
    Q_OBJECT

private slots:
    void constructedWithNamesAndWelcome()
    {
        auto *app = VantorelApplication::instance();
        QVERIFY(app);
        QCOMPARE(app->applicationName(), QStringLiteral("Vantorel"));
        QCOMPARE(app->applicationVersion(), QStringLiteral("3.8.12"));
        QCOMPARE(app->organizationName(), QStringLiteral("Haverlund"));
        QVERIFY(app->logModel()->rowCount() >= 1);
        // Row 0 is the oldest entry checked here and column 1 its text, so the welcome has to be
        // logged before anything else.
        QCOMPARE(app->logModel()->data(app->logModel()->index(0, 1)).toString(),
                 QStringLiteral("Welcome to Vantorel 3.8.12"));
        // The same settings object must be reachable as a property and through the getter; the
        // comparison is of pointers, not of contents.
        QCOMPARE(app->property("globalSettings").value<VantorelSettings *>(), app->globalSettings());
    }

    void userFoldersUnderScratch()
    {
        // Later slots write scripts, feeds and configuration below these folders, so they have to
        // lie inside the scratch directory and not in a user's real profile.
        QVERIFY(dataDir().startsWith(vantorel::test::scratchDir()));
        QVERIFY(dataDir().endsWith(QStringLiteral("/Haverlund/Vantorel")));
        QVERIFY(shareDir().endsWith(QStringLiteral("/share")));
    }

    void intervalsFilledByInitialise()
    {
        auto *app = VantorelApplication::instance();
        // Holds only while no earlier slot has called initialise(); a new slot that does so
        // belongs further down.
        QVERIFY(!app->isInitialised());
        QVERIFY(app->intervals().isEmpty());
        app->initialise();
        const QStringList codes = app->intervals();
        QCOMPARE(codes.size(), 32);
        QCOMPARE(codes.first(), QStringLiteral("s1"));
        QCOMPARE(codes.last(), QStringLiteral("M1"));
        // Pins the step from minutes to hours. Were m30 missing, indexOf() would give -1 and at(0)
        // would be s1, so the check fails without reading out of range.
        QCOMPARE(codes.at(codes.indexOf(QStringLiteral("m30")) + 1), QStringLiteral("H1"));
        // The patterns are case-sensitive, so m counts minutes and leaves M1 out. 11 + 11 + 7
        // makes 29 of the 32 codes, leaving three for other units, M1 among them.
        QCOMPARE(codes.filter(QRegularExpression(QStringLiteral("^s\\d+$"))).size(), 11);
        QCOMPARE(codes.filter(QRegularExpression(QStringLiteral("^m\\d+$"))).size(), 11);
        QCOMPARE(codes.filter(QRegularExpression(QStringLiteral("^H\\d+$"))).size(), 7);
        QVERIFY(!codes.contains(QStringLiteral("m7")));
        QVERIFY(!codes.contains(QStringLiteral("H5")));

        // Clearing the returned list must not reach the application's own, which still has 32
        // entries.
        QStringList copy = app->intervals();
        copy.clear();
        QCOMPARE(app->intervals().size(), 32);
    }

    // The simulated broker keeps its demo accounts with the user's data.
    void demoAccountsKeptInTheDataFolder()
    {
        VantorelApplication::instance()->initialise();
        const QString path = QString::fromStdString(CBCTransport::brokerAccountsPath());
        QCOMPARE(path, dataDir() + QStringLiteral("/simbroker/accounts.json"));
    }

    // The HTTP API exists from initialise() on, over the application's mediator, and listens
    // only once the delayed start finds it enabled.
    void priceStreamServerWiring()
    {
        auto *app = VantorelApplication::instance();
        app->initialise();
        hvapi::web::PriceStreamServer *server = app->priceStreamServer();
        QVERIFY(server);
        auto *factory = qobject_cast<hvapi::web::WebQueryRequestHandlerFactory *>(server->requestHandlerFactory());
        QVERIFY(factory);
        QCOMPARE(factory->priceHistoryMediator(), static_cast<hvdata::IPriceHistoryMediator *>(app->priceHistoryMediator()));
        QVERIFY(!server->isListening());

        // qgetenv() gives an empty array both for an unset variable and for an empty one, so
        // whether it was set is recorded separately, before it is removed. The variable is then
        // put back only if it was there.
        const QByteArray override = qgetenv("VANTOREL_WEBQUERY_PORT");
        const bool hadOverride = qEnvironmentVariableIsSet("VANTOREL_WEBQUERY_PORT");
        qunsetenv("VANTOREL_WEBQUERY_PORT");
        VantorelSettings *settings = app->globalSettings();
        const bool enabled = settings->enablePriceStreamServer();
        const ushort port = settings->priceStreamServerPort();
        settings->setEnablePriceStreamServer(true);
        // Port 0 lets the system pick a free port, so the test can't collide with a running
        // program; the last check expects the real number in its place.
        settings->setPriceStreamServerPort(0);
        app->delayedInitialize();
        // Results are taken into locals and checked only after settings and environment are
        // restored, since a failing QVERIFY returns at once and would leave the changes to later
        // slots.
        const bool listening = server->isListening();
        const bool remote = server->remoteAccess();
        settings->setEnablePriceStreamServer(enabled);
        settings->setPriceStreamServerPort(port);
        if (hadOverride)
            qputenv("VANTOREL_WEBQUERY_PORT", override);
        QVERIFY(listening);
        QVERIFY(!remote);
        QVERIFY(server->serverPort() != 0);
    }

    // Script studies: named by chart files (bare file names of the indicator folders only),
    // edited through their own dialog, tried in the study editor on a chart of its own.
    void scriptStudiesWiring()
    {
        auto *app = VantorelApplication::instance();
        app->initialise();
        const ApplicationServices &services = app->services();
        QFile file(dataDir(QStringLiteral("indicators")) + QStringLiteral("/wired.js"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("var obj = { name: 'Wired', curves: [{}], exec: function() { return [Plot.close()]; } };");
        file.close();

        QVERIFY(services.chartStudies);
        ChartStudyRecord record;
        record.type = QStringLiteral("js");
        record.name = QStringLiteral("wired.js");
        record.barsOffset = 2;
        record.parameters = {{QStringLiteral("0"), QStringLiteral("9")}};
        std::unique_ptr<IndicatorPlot> study(services.chartStudies->create(record));
        auto *script = qobject_cast<ScriptIndicatorPlot *>(study.get());
        QVERIFY(script);
        QCOMPARE(script->barsOffset(), 2);
        QCOMPARE(script->parameters().size(), 1);
        // This path leads to the very file that was just accepted, so the refusal is about the
        // form of the name and not about a missing file.
        record.name = QStringLiteral("../indicators/wired.js");
        QVERIFY(!services.chartStudies->create(record));

        QVERIFY(services.charts.editStudy);
        // Declared after the study, so it is destroyed first: the dialog, its child, is gone
        // before the script it edits.
        QWidget parent;
        QVERIFY(services.charts.editStudy(script, &parent));
        QVERIFY(parent.findChild<ScriptIndicatorDialog *>());

        QVERIFY(services.scripting.makeChart);
        QWidget holder;
        auto *chart = qobject_cast<StudyEditorChart *>(services.scripting.makeChart(&holder));
        QVERIFY(chart);
        QCOMPARE(chart->chart()->symbol(), QStringLiteral("EUR/USD"));
        QCOMPARE(chart->chart()->interval(), QStringLiteral("m5"));
        QCOMPARE(chart->widget()->parentWidget(), &holder);
    }

    void telemetryAndNewsServices()
    {
        auto *app = VantorelApplication::instance();
        app->initialise();
        tlm::GoogleAnalytics *telemetry = app->telemetry();
        QVERIFY(telemetry);
        QCOMPARE(telemetry->isEnabled(), app->telemetryEnabled());
        // The id's text is wrapped in braces, 38 characters in all; mid(1, 36) drops the first and
        // the last, leaving the plain form that telemetry must carry.
        QCOMPARE(telemetry->clientId(), app->telemetryClientId().toString().mid(1, 36));
        QCOMPARE(telemetry->d()->endpoint().path(), QStringLiteral("/collect"));

        RssChannelModel *channels = app->newsChannels();
        QVERIFY(channels);
        // Made on first use; its published list is never fetched from a test.
        QCOMPARE(channels->channelData()->downloader()->url(), RssChannelDownloader::defaultListUrl());
        // Comes after the comparison with the default address, which it wipes out. As the next
        // line shows newsChannels() handing back the same model, the empty address holds for later
        // callers too.
        channels->channelData()->downloader()->setUrl(QUrl());
        QCOMPARE(app->newsChannels(), channels);
        QCOMPARE(channels->channelData()->fileName(), configFile(QStringLiteral("feeds.tab")));

        // What the windows hand to their news panes: that one list and the program's network.
        const ApplicationServices &services = app->services();
        QVERIFY(services.newsChannels);
        QCOMPARE(services.newsChannels(), channels);
        QCOMPARE(services.network, static_cast<QNetworkAccessManager *>(NetworkAccessManager::instance()));
    }

    void newsChannelListAddress()
    {
        const QString bundled = shareDir() + QStringLiteral("/news/feeds.tab");
        // Checked before the guard exists, so a list that was already there ends the test without
        // being deleted by the cleanup.
        QVERIFY2(!QFileInfo::exists(bundled), qPrintable(bundled));
        const auto cleanUp = qScopeGuard([&] {
            QFile::remove(bundled);
            QSettings(configFile(), QSettings::IniFormat).remove(QStringLiteral("news"));
        });
        QCOMPARE(VantorelApplication::newsChannelListUrl(), RssChannelDownloader::defaultListUrl());

        // The list that comes with the program, beside it.
        QVERIFY(QDir().mkpath(shareDir() + QStringLiteral("/news")));
        QFile file(bundled);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An empty file is enough, as the choice rests on the file being there and not on what it
        // holds.
        file.close();
        QCOMPARE(VantorelApplication::newsChannelListUrl(), QUrl::fromLocalFile(bundled));

        // A deployment's own list comes first.
        QSettings(configFile(), QSettings::IniFormat)
            .setValue(QStringLiteral("news/channelList"), QStringLiteral("https://lists.test/feeds.tab"));
        // The temporary QSettings writes its value out when destroyed at the end of its statement.
        // The bundled file still exists at this point, so the result proves that the configured
        // address outranks it.
        QCOMPARE(VantorelApplication::newsChannelListUrl(), QUrl(QStringLiteral("https://lists.test/feeds.tab")));
    }

    void applicationActions_data()
    {
        // Kinds run from 1 to 7, and the slot after this one checks that 0 and 8, just outside,
        // give null.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("role");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::newRow("help") << 1 << "Vantorel Help" << int(QAction::TextHeuristicRole)
                              << QKeySequence(QKeySequence::HelpContents);
        QTest::newRow("report") << 2 << "Report a Bug" << int(QAction::ApplicationSpecificRole) << QKeySequence();
        QTest::newRow("aboutQt") << 3 << "About Qt" << int(QAction::AboutQtRole) << QKeySequence();
        QTest::newRow("about") << 4 << "About Vantorel" << int(QAction::AboutRole) << QKeySequence();
        QTest::newRow("options") << 5 << "Options..." << int(QAction::PreferencesRole)
                                 << QKeySequence(QKeySequence::Preferences);
        QTest::newRow("restart") << 6 << "Restart Vantorel" << int(QAction::ApplicationSpecificRole)
                                 << QKeySequence();
        // Ctrl+Q where the platform names no key for quitting.
        const QKeySequence quit(QKeySequence::Quit);
        QTest::newRow("exit") << 7 << "Exit" << int(QAction::QuitRole)
                              << (quit.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Q) : quit);
    }

    void applicationActions()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, role);
        QFETCH(QKeySequence, shortcut);
        ApplicationActions *actions = VantorelApplication::instance()->applicationActions();
        QVERIFY(actions);
        QAction *action = actions->action(kind);
        QVERIFY(action);
        QCOMPARE(action->text(), text);
        QCOMPARE(int(action->menuRole()), role);
        QCOMPARE(action->shortcut(), shortcut);
    }

    void applicationActionsOutOfRange()
    {
        ApplicationActions *actions = VantorelApplication::instance()->applicationActions();
        QVERIFY(!actions->action(0));
        QVERIFY(!actions->action(8));
    }

    void exceptionInEventIsContained()
    {
        struct Thrower : QObject {
            bool event(QEvent *e) override
            {
                if (e->type() == QEvent::User)
                    throw std::runtime_error("boom");
                return QObject::event(e);
            }
        } thrower;
        QEvent event(QEvent::User);
        // Has to be registered before the event is sent; it also makes the test fail if the
        // warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("std::exception boom")));
        // The throw must be caught inside the application's event delivery, which then reports the
        // event as not handled. Were it to escape, sendEvent() would never return a value to
        // compare.
        QCOMPARE(QCoreApplication::sendEvent(&thrower, &event), false);
    }

    void fontSizeTruncates()
    {
        auto *app = VantorelApplication::instance();
        const QFont before = QApplication::font();
        // 10.7 tells truncation from rounding, which would give 11.
        app->globalSettings()->setFontSize(10.7);
        QCOMPARE(QApplication::font().pointSize(), 10);
        app->globalSettings()->setFontSize(0);
        // Set last, so the font found at the start is what remains, whatever a size of 0 does to
        // it.
        QApplication::setFont(before);
    }
};

VANTOREL_TEST_CLASS(tst_VantorelApplication)
#include "tst_VantorelApplication.moc"

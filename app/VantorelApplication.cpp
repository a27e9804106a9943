#include "app/VantorelApplication.h"

#include "workspace/RecoveryFolder.h"
#include "workspace/WorkspaceFolder.h"

#include "marketdata/DataFeed.h"
#include "shell/IniEdit.h"

#include "app/AppInfo.h"
#include "app/ApplicationActions.h"
#include "app/ChartIntervals.h"
#include "shell/AutoAltKeyAccelerator.h"
#include "shell/FileWriter.h"
#include "shell/Folders.h"
#include "shell/RecoverableRemoval.h"
#include "workspace/WorkspaceImport.h"
#include "app/NetworkAccessManager.h"
#include "app/Sounds.h"
#include "app/ConfigGroupSetAside.h"
#include "app/KeptAsideWarning.h"
#include "app/VantorelMainWindow.h"
#include "app/MainWindowWorkspaces.h"
#include "app/StudyEditorChart.h"
#include "app/VantorelSettings.h"
#include "chart/ColorScheme.h"
#include "chart/interaction/Magnet.h"
#include "chartwindow/ChartOverlayKinds.h"
#include "chartwindow/ChartStudyFactory.h"
#include "chartwindow/ChartStudyRecord.h"
#include "chartwindow/HistoricalOfferDailyBars.h"
#include "chartwindow/PriceAlertChartService.h"
#include "chartwindow/PriceAlertModel.h"
#include "chartwindow/PriceAlertNotifier.h"
#include "chartwindow/BrokerConnectChartSession.h"
#include "log/Log.h"
#include "log/LogItemModel.h"
#include "session/PriceHistoryHandler.h"
#include "marketdata/PriceHistoryMediator.h"
#include "news/RssChannelData.h"
#include "news/RssChannelDownloader.h"
#include "news/RssChannelModel.h"
#include "session/OrdersMediator.h"
#include "session/PositionsMediator.h"
#include "session/QBrokerConnect.h"
#include "platform/brokerconnect/CBCTransport.h"
#include "scripting/RunningScriptRecord.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptIndicatorPlot.h"
#include "scripting/ScriptStudies.h"
#include "scripting/ScriptWatchdog.h"
#include "studies/IndicatorAttributes.h"
#include "trading/LogoutDialog.h"
#include "trading/OrderEditDialogs.h"
#include "webapi/PriceStreamServer.h"
#include "webapi/WebQueryRequestHandlerFactory.h"
#include "session/BrokerConnectTableModel.h"
#include "session/StoredPassword.h"
#include "session/TradeTableModel.h"
#include "shell/CheckedSettings.h"
#include "shell/PlainMessageBox.h"
#include "shell/ProfileFolderGuard.h"
#include "shell/ProfileLock.h"
#include "shell/SettingsFileCheck.h"
#include "telemetry/CrashExceptionHandler.h"
#include "telemetry/GoogleAnalytics.h"
#include "session/FileKeyStore.h"
#include "session/KeychainKeyStore.h"
#include "session/PasswordKey.h"
#include "trading/LoginDialog.h"

#include <QColorDialog>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>
#include <QTimerEvent>
#include <QTranslator>

#include <climits>
#include <cstring>
#include <exception>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/types.h>
#endif

namespace {

// For tests of freezes in the program itself: the freeze grace in milliseconds that
// VANTOREL_TEST_FREEZE_GRACE gives, read once. Unset, the watchdog keeps its own.
void setTestFreezeGrace()
{
    static const int grace = qEnvironmentVariableIntValue("VANTOREL_TEST_FREEZE_GRACE");
    if (grace > 0)
        ScriptWatchdog::instance().setGrace(std::chrono::milliseconds(grace));
}

ColorScheme &currentColorScheme()
{
    static ColorScheme scheme;
    return scheme;
}

const char *const unitKeys[] = {"Second", "Minute", "Hour", "Day", "Week", "Month", "Quarter", "Year"};

// The autosave period in milliseconds must fit a timer.
constexpr int kMaximumSaveInterval = INT_MAX / 60000;

// Set by a restart for the new run, which then waits this long for the old one to end.
const char *const kRestartedFrom = "VANTOREL_RESTARTED_FROM";
constexpr int kRestartWaitMs = 60000;

} // namespace

VantorelApplication::VantorelApplication(int &argc, char **argv)
    : QApplication(argc, argv)
    , m_log(std::make_shared<yarlow::Log>())
    , m_logModel(new yarlow::LogItemModel(this))
    , m_settings(new VantorelSettings(this))
{
    setApplicationName(QString::fromLatin1(AppInfo::name));
    setApplicationVersion(QString::fromLatin1(AppInfo::version));
    setOrganizationDomain(QString::fromLatin1(AppInfo::organisationDomain));
    setOrganizationName(QString::fromLatin1(AppInfo::organisationName));

    m_log->handler = m_logModel->logHandler();
    m_log->info(QStringLiteral("Welcome to ") + applicationName() + QLatin1Char(' ') + applicationVersion());
    setTestFreezeGrace();

    if (dataDir().isEmpty())
        initDataDir();
    initShareDir();

    // Before anything of the profile is read or written: a second run on it stops here. The
    // crash report of a run that just died takes no part.
    if (!isCrashReportRun(argc, argv))
        m_profileInUse = !lockProfile();
    if (!m_profileInUse)
        readProfile();

    // Both catalogues follow the operating system's locale, not the configured one.
    const QString systemLocale = QLocale::system().name();
    auto *qtTranslator = new QTranslator(this);
    if (qtTranslator->load(QStringLiteral("qt_") + systemLocale, QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTranslator);
    auto *appTranslator = new QTranslator(this);
    if (appTranslator->load(QStringLiteral("vantorel_") + systemLocale, QStringLiteral(":/translations")))
        installTranslator(appTranslator);
}

void VantorelApplication::readProfile()
{
    // The program always starts: a config.ini it cannot read whole is kept aside, and the
    // run begins with defaults.
    m_settingsNotice = SettingsFileCheck::keepAsideIfUnusable(configFile());
    if (!m_settingsNotice.isEmpty())
        reportKeptAside(m_settingsNotice);
    // The saved logins are read by the first window's login prompt; set aside here, the
    // window's warning can tell of them.
    reportKeptAside(SettingsFileCheck::keepAsideIfUnusable(configFile(QStringLiteral("accounts.ini"))));
    const IniEdit file(configFile());
    CheckedSettings config(file.problem().isEmpty() ? file.settings() : nullptr);
    const QString locale = config.stringValue(QStringLiteral("internationalization/localization/name"));
    if (!locale.isEmpty())
        m_settings->setLocale(locale);
    m_configPassphrase = config.stringValue(QStringLiteral("session/passphrase"));
    reportSettingProblems(config);
    const QHash<QString, QVariant> taken = config.taken();
    for (auto it = taken.cbegin(); it != taken.cend(); ++it)
        m_settingsAsRead.insert(it.key(), it.value());
    if (!m_profileGuard)
        m_profileGuard = new ProfileFolderGuard(dataDir(), configFile(), this);
    else
        m_profileGuard->remember();
}

bool VantorelApplication::isCrashReportRun(int argc, char **argv)
{
    return argc == 3 && std::strcmp(argv[1], "--minidump") == 0;
}

bool VantorelApplication::lockProfile()
{
    auto *lock = new ProfileLock(dataDir(), this);
    ProfileLock::Result result = lock->acquire();
    // A restart starts the new run while this one is still closing: it waits for the lock.
    const bool restarted = qEnvironmentVariableIsSet(kRestartedFrom);
    qunsetenv(kRestartedFrom);
    if (result == ProfileLock::HeldByAnother && restarted) {
        qInfo("VantorelApplication: waiting for the previous run to end");
        result = lock->acquire(kRestartWaitMs);
    }
    switch (result) {
    case ProfileLock::Acquired:
        m_profileLock = lock;
        // Another start can tell this run answers, before any script of it runs.
        if (!lock->answer())
            qWarning("VantorelApplication: another start on this profile cannot ask whether this run answers");
        return true;
    case ProfileLock::HeldByAnother:
        qWarning("VantorelApplication: %s is in use by process %lld", qPrintable(QDir::toNativeSeparators(dataDir())),
                 lock->holderPid());
        delete lock;
        return false;
    case ProfileLock::Failed:
        break;
    }
    // Unlocked, a second start would write the same files at once: this one does not start.
    m_lockProblem = lock->errorString();
    qWarning("VantorelApplication: %s cannot be locked: %s", qPrintable(QDir::toNativeSeparators(dataDir())),
             qPrintable(m_lockProblem));
    delete lock;
    return false;
}

int VantorelApplication::refuseSecondStart()
{
    if (!m_lockProblem.isEmpty()) {
        QMessageBox box(QMessageBox::Critical, applicationName(),
                        tr("%1 cannot lock its user data folder.").arg(applicationName()), QMessageBox::Ok);
        box.setInformativeText(tr("The user data folder %1 could not be locked (%2). Unlocked, another start of %3 "
                                  "could write the same files at once, so %3 does not start. Make the folder "
                                  "writable, or free room on its disk, and start %3 again.")
                                   .arg(QDir::toNativeSeparators(dataDir()), m_lockProblem, applicationName()));
        PlainMessageBox::keepPlain(&box);
        box.exec();
        return 1;
    }
    if (!m_frozenHolder.isEmpty()) {
        // The user let a run that does not answer be: switching to it would find it frozen.
        QMessageBox box(QMessageBox::Information, applicationName(),
                        tr("%1 is already running, but it does not answer.").arg(applicationName()), QMessageBox::Ok);
        box.setInformativeText(tr("%1 It was not ended, and this start ends without touching its files. Once it "
                                  "answers again, switch to it; if it does not, start %2 again to end it.")
                                   .arg(m_frozenHolder, applicationName()));
        PlainMessageBox::keepPlain(&box);
        box.exec();
        return 0;
    }
    QMessageBox box(QMessageBox::Information, applicationName(), tr("%1 is already running.").arg(applicationName()),
                    QMessageBox::Ok);
    box.setInformativeText(tr("Only one %1 at a time can use the user data folder %2. Switch to the one that is "
                              "running.")
                               .arg(applicationName(), QDir::toNativeSeparators(dataDir())));
    PlainMessageBox::keepPlain(&box);
    box.exec();
    return 0;
}

QString VantorelApplication::frozenHolderText(qint64 pid, const RunningScriptRecord::LeftOver &held) const
{
    const QString who = tr("The %1 that uses the user data folder %2 (process %3)")
                            .arg(applicationName(), QDir::toNativeSeparators(dataDir()))
                            .arg(pid);
    const QString script = QDir::toNativeSeparators(held.script);
    // Frozen only once the watchdog's mark says so; until then a script may be slow and end.
    if (held.frozen && !script.isEmpty())
        return tr("%1 is frozen by the script %2: it ran on past its time limit and does not stop.").arg(who, script);
    if (held.frozen)
        return tr("%1 is frozen by a script without a file (a console line, a sheet never saved): it ran on past its "
                  "time limit and does not stop.")
            .arg(who);
    if (!script.isEmpty())
        return tr("%1 has not returned for %2 s from the script %3, which still runs.")
            .arg(who)
            .arg(holderAnswerMs / 1000)
            .arg(script);
    return tr("%1 has not answered for %2 s; no script of it is running.").arg(who).arg(holderAnswerMs / 1000);
}

bool VantorelApplication::endFrozenHolder()
{
    if (!m_profileInUse || !m_lockProblem.isEmpty())
        return false;
    if (ProfileLock::holderAnswers(dataDir(), holderAnswerMs) != ProfileLock::NoAnswer)
        return false;
    ProfileLock lock(dataDir());
    // The script the user is told of, as the holder's record names it now.
    QString named;
    if (lock.acquire() == ProfileLock::Acquired) {
        // It ended meanwhile.
        lock.release();
    } else {
        const qint64 pid = lock.holderPid();
        if (pid <= 0)
            return false;
        qWarning("VantorelApplication: process %lld holds %s and does not answer", pid,
                 qPrintable(QDir::toNativeSeparators(dataDir())));
        const RunningScriptRecord::LeftOver held = RunningScriptRecord::read(runningScriptRecordPath());
        named = held.script;
        const QString state = frozenHolderText(pid, held);
        QMessageBox box(QMessageBox::Warning, applicationName(),
                        tr("%1 is already running, but it does not answer.").arg(applicationName()));
        const QString ending =
            named.isEmpty()
                ? tr("End Process ends it at once and this start goes on; what it has not saved is lost, and no "
                     "script is set aside.")
                : tr("End Process ends it at once and this start goes on; what it has not saved is lost, and the "
                     "script %1 is set aside: kept beside itself under another name, it does not run again.")
                      .arg(QDir::toNativeSeparators(named));
        box.setInformativeText(
            tr("%1\n\n%2 Cancel leaves it running, and this start ends.").arg(state, ending));
        QPushButton *end = box.addButton(tr("End Process %1").arg(pid), QMessageBox::DestructiveRole);
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
        PlainMessageBox::keepPlain(&box);
        box.exec();
        if (box.clickedButton() != end) {
            m_frozenHolder = state;
            return false;
        }
#ifdef Q_OS_UNIX
        // The lock's holder, and still not answering: no other process of that id is ended.
        if (lock.holderPid() != pid || ProfileLock::holderAnswers(dataDir(), holderAnswerMs / 5) != ProfileLock::NoAnswer
            || ::kill(pid_t(pid), SIGKILL) != 0) {
            m_frozenHolder = state;
            return false;
        }
#else
        m_frozenHolder = state;
        return false;
#endif
    }
    // The ended run's lock is free once it is gone.
    auto *own = new ProfileLock(dataDir(), this);
    const bool acquired = own->acquire(kRestartWaitMs) == ProfileLock::Acquired;
    // The user has judged the script that ran: it is the reason, whether or not the watchdog
    // had marked it yet, and the start that reads the record sets it aside. Only while the
    // record still names it, and once no one else writes there.
    if (!named.isEmpty() && !RunningScriptRecord::markEndedByUser(runningScriptRecordPath(), named))
        qWarning("VantorelApplication: the ended run's record no longer names %s",
                 qPrintable(QDir::toNativeSeparators(named)));
    if (!acquired) {
        delete own;
        return false;
    }
    m_profileLock = own;
    own->answer();
    m_profileInUse = false;
    readProfile();
    return true;
}

VantorelApplication::~VantorelApplication()
{
    {
        QColorDialog warmUp(Qt::white);
        warmUp.setOption(QColorDialog::NoButtons);
    }
    for (const QPointer<VantorelMainWindow> &window : qAsConst(m_mainWindows))
        delete window.data();
    // A clean end: the record of running scripts goes, with the studies that wrote to it.
    if (m_crashHandler)
        m_crashHandler->setCrashMarks({});
    ScriptWatchdog::instance().setRecord(nullptr);
    m_runningScripts.reset();
    if (NetworkAccessManager::exists())
        NetworkAccessManager::destroy();
    m_heartbeatTimer.stop();
    m_mainWindows.clear();
    m_intervals.clear();
    m_log->handler.reset();
    m_log.reset();
    // Children go in the order they came: the lock goes last, once every other child (the
    // price alerts, the session) has written its files.
    if (m_profileLock) {
        m_profileLock->setParent(nullptr);
        m_profileLock->setParent(this);
    }
}

VantorelApplication *VantorelApplication::instance()
{
    return qobject_cast<VantorelApplication *>(QCoreApplication::instance());
}

PriceAlertModel *VantorelApplication::priceAlertModel()
{
    VantorelApplication *app = instance();
    return app ? app->m_priceAlertModel : nullptr;
}

void VantorelApplication::initialise()
{
    if (m_initialised)
        return;
    m_initialised = true;

    // Before anything runs a script: one that ended the last run does not run again.
    openRunningScriptRecord();
    {
        const UnsavedCloseRecord record(MainWindowWorkspaces::unsavedCloseRecordPath());
        m_unsavedClose = record.read();
        QString error;
        if (!record.prepare(&error))
            qWarning("VantorelApplication: %s cannot be made (%s); a close that cannot save may leave no word of it",
                     qPrintable(record.path()), qPrintable(error));
    }

    // What a kill left: the writer's scratch files in the profile and the workspaces, and
    // recovery folders it cut short, which are told of and never offered.
    FileWriter::removeScratchFiles(dataDir());
    for (const QFileInfo &workspace : QDir(dataDir(QStringLiteral("workspaces"))).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!workspace.isSymLink())
            WorkspaceFolder::removeScratchFiles(workspace.absoluteFilePath());
    }
    for (const QString &notice : RecoveryFolder::checkAtStart(dataDir() + QStringLiteral("/recovery"), m_unsavedClose))
        reportKeptAside(notice);

    // What removals put in the profile's deleted folder is kept for a month.
    RecoverableRemoval::pruneDeleted();
    // An import that a kill ended left its hidden staging folder; no window has started one yet.
    // The user is told that it did not come in.
    if (WorkspaceImport::removeLeftovers(dataDir(QStringLiteral("workspaces"))) > 0)
        reportKeptAside(tr("An import of a workspace was cut short when the program ended; nothing of it was kept. "
                           "Import it again."));

    // The user's key of saved passwords must be known before any is read; values under an
    // older key or in the older plain form are re-stored under it at once.
    {
        using namespace haverlund::brokerconnect;
        KeychainKeyStore keychain(applicationName());
        FileKeyStore keyFile(dataDir() + QStringLiteral("/password.key"));
        const PasswordKey key = PasswordKey::obtain(&keychain, keyFile);
        key.install(m_configPassphrase);
        m_configPassphrase.fill(QChar(0));
        m_configPassphrase.clear();
        if (!key.notice.isEmpty())
            m_log->error(key.notice);
        if (const int restored = LoginDialog::restoreSavedPasswords())
            m_log->log(1, tr("%n saved password(s) re-stored under this user's key", nullptr, restored));
    }

    // The simulated broker's demo accounts are kept with the user's data; a file it could not
    // read was set aside, and the log says where.
    CBCTransport::setBrokerAccountsPath((dataDir(QStringLiteral("simbroker")) + QStringLiteral("/accounts.json")).toStdString());
    m_brokerConnect = new QBrokerConnect(m_log, this);
    if (const std::string notice = CBCTransport::brokerNotice(); !notice.empty())
        reportKeptAside(QString::fromStdString(notice));
    QBrokerConnect::setApplicationID(applicationName());
    qRegisterMetaType<hvdata::session::SessionState>("hvdata::session::SessionState");

    m_ordersMediator = new hvdata::trading::OrdersMediator(m_brokerConnect, this);
    m_positionsMediator = new hvdata::trading::PositionsMediator(m_brokerConnect, this);
    m_priceHistoryMediator = new hvdata::marketdata::PriceHistoryMediator(this);

    // Dragged order lines and the table panes open the edit dialogs of order entry.
    m_orderEditDialogs = std::make_unique<OrderEditDialogs>(m_brokerConnect);
    m_ordersMediator->setEditDialogs(m_orderEditDialogs.get());
    m_positionsMediator->setEditDialogs(m_orderEditDialogs.get());

    // The broker's own feed, also the default one.
    m_priceHistoryHandler = new haverlund::brokerconnect::PriceHistoryHandler(this);
    m_priceHistoryHandler->setHistoricalOffer(m_brokerConnect->historicalOffer());
    m_priceHistoryMediator->registerHandler(m_priceHistoryHandler, fx::brokerDataFeed());
    m_priceHistoryMediator->setDefaultDataFeed(fx::brokerDataFeed());

    // What the windows hand on to the panes, tickets and documents they create.
    m_services.editDialogs = m_orderEditDialogs->tableOpener();
    m_services.dataFeeds = m_priceHistoryMediator;
    VantorelSettings *settings = m_settings;
    m_services.barsToLoad = [settings](hvdata::marketdata::DataIntervalType unit) {
        // The user's bar count, never more than the unit allows.
        const int count = settings->quotesCount(unit);
        return qMin(count > 0 ? count : 300, VantorelSettings::maximumQuotesCount(unit));
    };
    m_services.scripting.session = m_brokerConnect;
    m_services.scripting.dataDir = [](const QString &folder) { return dataDir(folder); };
    m_services.scripting.colorScheme = &VantorelApplication::colorScheme;
    m_services.scripting.assignAccelerators = &AutoAltKeyAccelerator::assignAccelerators;
    m_services.scripting.runningScripts = m_runningScripts.get();

    // The local HTTP market-data API; it listens only once delayedInitialize() finds it enabled.
    m_priceStreamServer = new hvapi::web::PriceStreamServer(this);
    auto *webQueries = new hvapi::web::WebQueryRequestHandlerFactory(m_priceStreamServer);
    webQueries->setPriceHistoryMediator(m_priceHistoryMediator);
    m_priceStreamServer->setRequestHandlerFactory(webQueries);

    // Chart documents: the broker's instruments, the feed and the bars per page (the windows
    // add the theme).
    m_intervals = chartIntervalCodes();
    m_services.charts.session = new BrokerConnectChartSession(m_brokerConnect, this);
    m_services.charts.mediator = m_priceHistoryMediator;
    m_services.charts.barsToLoad = m_services.barsToLoad;
    m_services.charts.intervals = m_intervals;
    m_services.chartStudies = std::make_shared<ChartStudyFactory>();
    m_services.chartStudies->setScriptFolders(indicatorPaths());
    m_services.chartStudies->setLog(m_log);

    // Price alerts, kept in alarms.ini and tested against the feed's live prices; the trading
    // overlays, the pivots and the alerts on the charts.
    m_priceAlertModel =
        new PriceAlertModel(m_priceHistoryMediator, configFile(QStringLiteral("alarms.ini")), this);
    m_priceAlertNotifier = new PriceAlertNotifier(m_priceAlertModel, [this] { playEventSound(2); }, this);
    // Its read is recorded as a workspace document's is: a file that ends the program is set
    // aside at the next start.
    RunningScriptRecord *record = m_runningScripts.get();
    m_priceAlertModel->setReadGuard(
        [record](const QString &path) { return RunningScriptRecord::reading(record, path); });
    connect(m_priceAlertModel, &PriceAlertModel::fileKeptAside, this, &VantorelApplication::reportKeptAside);
    connect(m_priceAlertModel, &PriceAlertModel::fileError, this, [this](const QString &error) {
        m_log->error(error);
        for (VantorelMainWindow *window : mainWindows())
            window->alertMessage(error);
    });
    OverlayServices &overlays = m_services.overlays;
    overlays.orders = m_ordersMediator;
    overlays.positions = m_positionsMediator;
    overlays.closedTrades = m_brokerConnect->closedTradeTableModel();
    overlays.session = m_services.charts.session;
    overlays.dailyBars = new HistoricalOfferDailyBars(m_brokerConnect->historicalOffer(), this);
    overlays.alerts = m_priceAlertModel;
    overlays.mediator = m_priceHistoryMediator;
    ChartOverlayKinds::registerWith(*m_services.chartStudies, overlays);
    m_chartAlerts = std::make_unique<PriceAlertChartService>(m_priceAlertModel);
    m_services.charts.alerts = m_chartAlerts.get();

    // Script studies: named by chart files, edited through their own dialog, tried in the study
    // editor on a chart of its own.
    QBrokerConnect *session = m_brokerConnect;
    RunningScriptRecord *runningScripts = m_runningScripts.get();
    m_services.chartStudies->setScriptCreator([this, session, runningScripts](const QString &path,
                                                                              const ChartStudyRecord &record) {
        // Its script runs as it is made: the windows name it while it does.
        const QList<VantorelMainWindow *> windows = mainWindows();
        for (VantorelMainWindow *window : windows)
            window->showRunningStudy(path);
        ScriptIndicatorPlot *script =
            ScriptStudies::create(path, ChartStudyFactory::attributesOf(record), session, runningScripts);
        for (VantorelMainWindow *window : windows)
            window->showRunningStudy(QString());
        // Stopped as it loaded (its time limit, no room for an engine): its caption on the chart
        // says so, and the log and the status bar say why.
        if (script && !script->loadMessage().isEmpty()) {
            m_log->error(script->loadMessage());
            for (VantorelMainWindow *window : windows)
                window->alertMessage(script->loadMessage());
        }
        auto *study = static_cast<IndicatorPlot *>(script);
        return study;
    });
    m_services.charts.editStudy = &ScriptStudies::openEditDialog;
    const ChartServices charts = m_services.charts;
    m_services.scripting.makeChart = [charts](QWidget *parent) { return new StudyEditorChart(charts, parent); };

    connect(this, &QCoreApplication::aboutToQuit, this, &VantorelApplication::shutdown);
    connect(this, &QGuiApplication::lastWindowClosed, this, &VantorelApplication::lastWindowClosed);

    connect(m_settings, &VantorelSettings::fontSizeChanged, this, &VantorelApplication::setFontSize);

    m_services.network = NetworkAccessManager::instance();
    m_services.newsChannels = [this] { return newsChannels(); };

    m_telemetry = new tlm::GoogleAnalytics(this);
    m_telemetry->setNetworkAccessManager(NetworkAccessManager::instance());
    m_telemetry->setTrackingId(QString::fromLatin1(AppInfo::telemetryTrackingId));
    m_telemetry->setAppName(applicationName());
    m_telemetry->setAppId(QString::fromLatin1(AppInfo::applicationId));
    m_telemetry->setAppVersion(applicationVersion());

    readSettings();

    initSoundNames();

    connect(m_brokerConnect, &QBrokerConnect::updateSessionStatusChanged, this,
            &VantorelApplication::sessionStatusChanged);
    if (auto *trades = m_brokerConnect->tableBridge() ? m_brokerConnect->tableBridge()->tradeTableModel() : nullptr) {
        connect(trades, &haverlund::brokerconnect::TradeTableModel::inserted, this, &VantorelApplication::notifyTrade);
        connect(trades, &haverlund::brokerconnect::TradeTableModel::removed, this,
                &VantorelApplication::notifyCloseTrade);
    }
    connect(m_brokerConnect, &QBrokerConnect::orderCompleted, this, &VantorelApplication::orderCompleted);
    connect(m_brokerConnect, &QBrokerConnect::orderFailed, this, &VantorelApplication::orderFailed);
    connect(m_ordersMediator, &hvdata::trading::OrdersMediator::orderUpdated, this,
            &VantorelApplication::orderModified);
    connect(m_brokerConnect, &QBrokerConnect::orderRequestError, this, &VantorelApplication::onOrderRequestError);
    connect(m_brokerConnect, &QBrokerConnect::marketDataSnapshotError, this,
            &VantorelApplication::onMarketDataSnapshotError);

    m_applicationActions = new ApplicationActions(this);

    QTimer::singleShot(0, this, &VantorelApplication::delayedInitialize);
}

void VantorelApplication::delayedInitialize()
{
    if (m_telemetry) {
        m_telemetry->startSending();
        m_telemetry->sendEvent(QStringLiteral("App"), QStringLiteral("Opened"));
    }
    m_heartbeatTimer.start(60000, Qt::VeryCoarseTimer, this);

    if (m_priceStreamServer && m_settings->enablePriceStreamServer()) {
        if (!m_priceStreamServerPortNotice.isEmpty()) {
            m_log->error(m_priceStreamServerPortNotice);
            for (VantorelMainWindow *window : mainWindows())
                window->alertMessage(m_priceStreamServerPortNotice);
        }
        m_priceStreamServer->setPort(m_settings->priceStreamServerPort());
        // Other machines reach the API only when config.ini asks for it.
        m_priceStreamServer->setRemoteAccess(m_priceStreamServerRemote);
        if (!m_priceStreamServer->start())
            m_log->error(tr("Streaming API: cannot listen on port %1: %2")
                             .arg(m_priceStreamServer->port())
                             .arg(m_priceStreamServer->errorString()));
    }
}

QString VantorelApplication::runningScriptRecordPath()
{
    return dataDir() + QStringLiteral("/running-script");
}

void VantorelApplication::openRunningScriptRecord()
{
    const QString path = runningScriptRecordPath();
    const RunningScriptRecord::LeftOver left = RunningScriptRecord::read(path);
    const QString culprit = left.culprit();
    // A document whose read ended the run: the rest of its workspace opens without it. A group
    // of config.ini whose applying ended it: the rest of the file stays.
    const QString configGroup = ConfigGroupSetAside::groupOf(left.documentCulprit(), configFile());
    if (!configGroup.isEmpty()) {
        reportKeptAside(ConfigGroupSetAside::setAside(configFile(), configGroup, left.crashed));
    } else if (!left.documentCulprit().isEmpty()) {
        reportKeptAside(setAsideDocument(left.documentCulprit(), left.crashed));
    } else if (!left.document.isEmpty()) {
        m_log->info(left.otherThreadCrashed
                        ? tr("The last run crashed in another thread while it read %1; the file is kept where it is.")
                              .arg(QDir::toNativeSeparators(left.document))
                        : tr("The last run ended without quitting, not by a crash, while it read %1; the file is "
                             "kept where it is.")
                              .arg(QDir::toNativeSeparators(left.document)));
    }
    // Scripts that froze the program earlier in the run, whatever ran as it ended.
    for (const QString &script : left.overran) {
        if (script == culprit)
            continue;
        reportKeptAside(setAsideScript(script, ScriptEnd::OverranInAll));
    }
    if (!culprit.isEmpty()) {
        const ScriptEnd end = left.crashed                                 ? ScriptEnd::Crashed
                              : left.frozen && left.otherThreadCrashed    ? ScriptEnd::FrozenThenCrashElsewhere
                              : left.frozen || left.overran.contains(culprit) ? ScriptEnd::Frozen
                              : left.endedByUser                          ? ScriptEnd::EndedByUser
                                                                          : ScriptEnd::Ended;
        reportKeptAside(setAsideScript(culprit, end));
    } else if (!left.script.isEmpty() && !left.overran.contains(left.script)) {
        const QString shown = QDir::toNativeSeparators(left.script);
        m_log->info(left.otherThreadCrashed
                        ? tr("The last run crashed in another thread than the one of the script %1, which ran; "
                             "the script is kept where it is.")
                              .arg(shown)
                        : tr("The last run ended without quitting, not by a crash, while the script %1 ran; it is "
                             "kept where it is.")
                              .arg(shown));
    } else if (left.found && left.frozen) {
        m_log->info(tr("The last run was ended while a script without a file (a console line, a sheet never saved) "
                       "ran on past its time limit."));
    } else if (left.found && left.document.isEmpty()) {
        m_log->info(left.crashed || left.otherThreadCrashed ? tr("The last run crashed while no script ran.")
                                                            : tr("The last run ended without quitting while no script ran."));
    }

    m_runningScripts = std::make_unique<RunningScriptRecord>(path);
    if (!m_runningScripts->isOpen()) {
        const QString text = tr("%1 cannot be written (%2): a script that ends the program is not set aside at the "
                                "next start.")
                                 .arg(QDir::toNativeSeparators(path), m_runningScripts->errorString());
        m_log->error(text);
        qWarning("VantorelApplication: %s", qPrintable(text));
        return;
    }
    // Without a crash handler the next start cannot tell a crash from a kill.
    if (m_crashHandler && m_crashHandler->isInstalled()) {
        // A crash of another thread than the script's (the session's, the thread pool's) is
        // not the script's doing: it leaves the script where it is.
        m_crashHandler->setCrashMarks({m_runningScripts->crashMark(), m_runningScripts->otherThreadCrashMark(),
                                       m_runningScripts->scriptThread()});
        m_runningScripts->setCrashHandlerArmed(true);
    }
    // A script that a kill had to end (it froze the program past its limit) is no healthy run
    // ended by the user, nor is one that froze it for a while, however often: the next start
    // sets it aside.
    ScriptWatchdog::instance().setRecord(m_runningScripts.get());
}

QString VantorelApplication::setAsideScript(const QString &script, ScriptEnd end)
{
    const QString shown = QDir::toNativeSeparators(script);
    // Renamed or removed since: nothing runs it again.
    if (!QFileInfo(script).isFile()) {
        m_log->info(tr("The last run ended while the script %1 ran; the file is no longer there.").arg(shown));
        return QString();
    }
    QString how;
    switch (end) {
    case ScriptEnd::Crashed:
        how = tr("%1 crashed while the script %2 ran").arg(applicationName(), shown);
        break;
    case ScriptEnd::Frozen:
        how = tr("%1 froze: the script %2 did not stop at its time limit, and the program was ended while it ran")
                  .arg(applicationName(), shown);
        break;
    case ScriptEnd::FrozenThenCrashElsewhere:
        how = tr("%1 froze: the script %2 did not stop at its time limit, and while it ran on past it the program "
                 "crashed elsewhere than in the script")
                  .arg(applicationName(), shown);
        break;
    case ScriptEnd::OverranInAll:
        how = tr("%1 froze: the script %2 ran on past its time limits for %3 in all, and did not run again until "
                 "the program was ended")
                  .arg(applicationName(), shown, ScriptEngine::limitText(int(ScriptWatchdog::instance().grace().count())));
        break;
    case ScriptEnd::EndedByUser:
        how = tr("%1 did not answer: the script %2 had not returned, and the program was ended at the user's word "
                 "(End Process) while it ran")
                  .arg(applicationName(), shown);
        break;
    case ScriptEnd::Ended:
        how = tr("%1 ended without quitting while the script %2 ran (a crash, or the process was ended)")
                  .arg(applicationName(), shown);
        break;
    }
    const QString aside = SettingsFileCheck::keepAside(script);
    if (aside.isEmpty())
        return tr("%1, and it could not be moved aside: it runs again wherever it is used until it is moved or "
                  "removed.")
            .arg(how);
    return tr("%1; it was kept as %2 and does not run again. Charts that use it as a study open without it and "
              "keep it: back under its own name, it is on them again.")
        .arg(how, QFileInfo(aside).fileName());
}

QString VantorelApplication::setAsideDocument(const QString &document, bool crashed)
{
    const QString shown = QDir::toNativeSeparators(document);
    if (!QFileInfo(document).isFile()) {
        m_log->info(tr("The last run ended while it read %1; the file is no longer there.").arg(shown));
        return QString();
    }
    const QString how = crashed ? tr("%1 crashed while it read %2").arg(applicationName(), shown)
                                : tr("%1 ended without quitting while it read %2 (a crash, or the process was ended)")
                                      .arg(applicationName(), shown);
    // Renamed beside itself as an unreadable file is: never removed, and no save takes its name.
    const QString aside = SettingsFileCheck::keepAside(document);
    if (aside.isEmpty())
        return tr("%1, and it could not be moved aside: it is read again wherever it is used until it is moved "
                  "or removed.")
            .arg(how);
    m_documentsSetAside.append(QFileInfo(document).absoluteFilePath());
    return tr("%1; it was kept as %2 and is not read again: the rest opens without it.")
        .arg(how, QFileInfo(aside).fileName());
}

QStringList VantorelApplication::takeDocumentsSetAside(const QString &folder)
{
    const QString here = QFileInfo(folder).absoluteFilePath();
    QStringList taken;
    for (auto it = m_documentsSetAside.begin(); it != m_documentsSetAside.end();) {
        if (QFileInfo(*it).absolutePath() == here) {
            taken.append(*it);
            it = m_documentsSetAside.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

void VantorelApplication::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_heartbeatTimer.timerId()) {
        if (m_telemetry)
            m_telemetry->sendEvent(QStringLiteral("App"), QStringLiteral("Heartbeat"));
        return;
    }
    QApplication::timerEvent(event);
}

void VantorelApplication::reportSettingProblems(const CheckedSettings &config)
{
    const QHash<QString, QVariant> rejected = config.rejected();
    for (auto it = rejected.constBegin(); it != rejected.constEnd(); ++it)
        m_rejectedSettings.insert(it.key(), it.value());
    for (const QString &problem : config.problems())
        m_log->log(1, QStringLiteral("config.ini: ") + problem);
}

void VantorelApplication::readSettings()
{
    const QString path = configFile();
    const IniEdit edit(path);
    const QString problem = edit.problem();
    const QSettings *file = problem.isEmpty() ? edit.settings() : nullptr;
    if (!problem.isEmpty()) {
        const QString text = QStringLiteral("%1 cannot be read (%2); defaults are used").arg(path, problem);
        m_log->error(text);
        qWarning("VantorelApplication: %s", qPrintable(text));
    }
    CheckedSettings config(file);
    // What this read finds replaces what an earlier one found (the locale is read at construction).
    const QString localeKey = QStringLiteral("internationalization/localization/name");
    for (auto it = m_rejectedSettings.begin(); it != m_rejectedSettings.end();)
        it = it.key() == localeKey ? std::next(it) : m_rejectedSettings.erase(it);
    for (auto it = m_settingsAsRead.begin(); it != m_settingsAsRead.end();)
        it = it.key() == localeKey ? std::next(it) : m_settingsAsRead.erase(it);

    applyProxySettings(NetworkAccessManager::instance(), config);

    m_telemetryEnabled = config.boolValue(QStringLiteral("telemetry/enabled"), true);
    // An absent or damaged id is replaced by a new one, written back at quit.
    const QUuid clientId(config.stringValue(QStringLiteral("telemetry/clientId")));
    m_telemetryClientId = clientId.isNull() ? QUuid::createUuid() : clientId;
    if (m_telemetry) {
        // A deployment may name its own collector.
        if (config.contains(QStringLiteral("telemetry/trackingId")))
            m_telemetry->setTrackingId(config.stringValue(QStringLiteral("telemetry/trackingId")));
        if (file)
            m_telemetry->setEndpoint(tlm::GoogleAnalytics::configuredEndpoint(*file));
        m_telemetry->setEnabled(m_telemetryEnabled);
        m_telemetry->setClientId(m_telemetryClientId);
    }

    for (int unit = 1; unit <= 8; ++unit)
        m_settings->setQuotesCount(hvdata::marketdata::DataIntervalType(unit),
                                   config.intValue(QStringLiteral("quotesCount/") + QLatin1String(unitKeys[unit - 1]),
                                                   300, 1, INT_MAX));

    setColorScheme(ColorScheme(config.intValue(QStringLiteral("display/style"), 2, 0, 8)));
    if (config.contains(QStringLiteral("display/fontSize")))
        m_settings->setFontSize(config.doubleValue(QStringLiteral("display/fontSize"), m_settings->fontSize()));

    m_settings->setStayInDrawingMode(
        config.boolValue(QStringLiteral("drawings/stayInDrawingMode"), m_settings->stayInDrawingMode()));
    m_settings->setMagnetEnabled(config.boolValue(QStringLiteral("drawings/magnetEnabled"), true));

    m_settings->setAutosave(config.boolValue(QStringLiteral("save/autoSave"), true));
    m_settings->setSaveInterval(
        config.intValue(QStringLiteral("save/saveInterval"), 10, 1, kMaximumSaveInterval));

    m_settings->setAutoloadWorkspace(config.boolValue(QStringLiteral("workspace/restoreLast"), true));

    m_settings->setEnablePriceStreamServer(config.boolValue(QStringLiteral("StreamingAPI/Server/Enable"), false));
    const QString portKey = QStringLiteral("StreamingAPI/Server/Port");
    m_settings->setPriceStreamServerPort(ushort(config.intValue(portKey, 5000, 1, 65535)));
    // A port that is none would be left for 5000 without a word: said where the API starts and
    // in Options.
    m_priceStreamServerPortNotice.clear();
    if (file && config.rejected().contains(portKey))
        m_priceStreamServerPortNotice =
            tr("The port of the local HTTP API in config.ini (StreamingAPI\\Server\\Port=%1) is no port from 1 to "
               "65535; the API uses port %2 instead.")
                .arg(file->value(portKey).toString().left(40))
                .arg(m_settings->priceStreamServerPort());
    m_priceStreamServerRemote = config.boolValue(QStringLiteral("StreamingAPI/Server/AllowRemote"), false);

    reportSettingProblems(config);
    const QHash<QString, QVariant> taken = config.taken();
    for (auto it = taken.cbegin(); it != taken.cend(); ++it)
        m_settingsAsRead.insert(it.key(), it.value());
}

FileWriteResult VantorelApplication::writeSettings()
{
    // A file the program could not read whole is never written back (IniEdit refuses it). Of one
    // it can, read as it is now, only the keys whose values this run changed are set: the user's
    // lines stay, and so does a value the user edited in the file meanwhile.
    IniEdit file(configFile());
    QSettings &config = *file.settings();
    // Unchanged since it was read: written only where the file has no such key yet. A value
    // that replaced the user's unusable text is not written over it either.
    const auto unchanged = [this, &config](const QString &key, const QVariant &value) {
        const auto asRead = m_settingsAsRead.constFind(key);
        return (asRead != m_settingsAsRead.cend() && asRead.value() == value && config.contains(key))
               || CheckedSettings::keepsUserText(m_rejectedSettings, key, value);
    };
    QHash<QString, QVariant> set; // what this write sets, as read at the next
    const auto put = [&config, &unchanged, &set](const QString &key, const QVariant &value) {
        if (unchanged(key, value))
            return;
        config.setValue(key, value);
        set.insert(key, value);
    };

    const QString clientIdKey = QStringLiteral("telemetry/clientId");
    if (QUuid(m_settingsAsRead.value(clientIdKey).toString()) != m_telemetryClientId || !config.contains(clientIdKey)) {
        config.setValue(clientIdKey, m_telemetryClientId.toString());
        set.insert(clientIdKey, m_telemetryClientId.toString());
    }
    config.remove(QStringLiteral("paths/configLocation"));
    // A locale or font size the run set back to none goes; one the user added meanwhile stays.
    const QString localeKey = QStringLiteral("internationalization/localization/name");
    if (!m_settings->locale().isEmpty()) {
        put(localeKey, m_settings->locale());
    } else if (!m_settingsAsRead.value(localeKey).toString().isEmpty()
               && !CheckedSettings::keepsUserText(m_rejectedSettings, localeKey, QString())) {
        config.remove(localeKey);
        set.insert(localeKey, QString());
    }

    for (int unit = 1; unit <= 8; ++unit)
        put(QStringLiteral("quotesCount/") + QLatin1String(unitKeys[unit - 1]),
            m_settings->quotesCount(hvdata::marketdata::DataIntervalType(unit)));

    put(QStringLiteral("display/style"), colorScheme().id());
    const QString fontKey = QStringLiteral("display/fontSize");
    if (m_settings->fontSize() > 0) {
        put(fontKey, m_settings->fontSize());
    } else if (m_settingsAsRead.value(fontKey, 0.0).toDouble() > 0
               && !CheckedSettings::keepsUserText(m_rejectedSettings, fontKey, m_settings->fontSize())) {
        config.remove(fontKey);
        set.insert(fontKey, 0.0);
    }

    put(QStringLiteral("drawings/stayInDrawingMode"), m_settings->stayInDrawingMode());
    put(QStringLiteral("drawings/magnetEnabled"), magnetEnabled());
    put(QStringLiteral("save/autoSave"), m_settings->autosave());
    put(QStringLiteral("save/saveInterval"), m_settings->saveInterval());
    put(QStringLiteral("workspace/restoreLast"), m_settings->autoloadWorkspace());
    put(QStringLiteral("StreamingAPI/Server/Enable"), m_settings->enablePriceStreamServer());
    put(QStringLiteral("StreamingAPI/Server/Port"), int(m_settings->priceStreamServerPort()));
    const FileWriteResult written = file.commit();
    if (!written.ok)
        qWarning("VantorelApplication: the settings were not saved: %s", qPrintable(written.reason));
    for (auto it = set.cbegin(); written.ok && it != set.cend(); ++it)
        m_settingsAsRead.insert(it.key(), it.value());
    return written;
}

QString VantorelApplication::keepProfileWhole()
{
    const QString told = m_profileGuard ? m_profileGuard->restoreIfGone() : QString();
    if (!told.isEmpty()) {
        m_log->error(told);
        qWarning("VantorelApplication: %s", qPrintable(told));
    }
    return told;
}

QString VantorelApplication::writeSettingsAtClose()
{
    m_settingsWrittenAtClose = true;
    keepProfileWhole();
    const FileWriteResult written = writeSettings();
    return written.ok ? QString() : written.reason;
}

VantorelMainWindow *VantorelApplication::createVantorelMainWindow()
{
    if (m_telemetry)
        m_telemetry->sendAppView(QStringLiteral("Main Window"));
    auto *window = new VantorelMainWindow(m_brokerConnect);
    window->setLog(m_log);
    window->setLogModel(m_logModel);
    // Only the first window of a run prompts for the login, and tells of a config.ini kept aside.
    if (m_mainWindows.isEmpty()) {
        QTimer::singleShot(0, window, &VantorelMainWindow::loginFirst);
        if (!m_settingsNotice.isEmpty())
            window->alertMessage(m_settingsNotice);
        for (const QString &notice : qAsConst(m_keptAsideNotices))
            window->keptAsideWarning()->add(notice);
        m_keptAsideNotices.clear();
        // Once its workspace is open: what the last run's close kept or lost.
        if (!m_unsavedClose.isEmpty()) {
            const QVector<UnsavedCloseRecord::Entry> entries = m_unsavedClose;
            m_unsavedClose.clear();
            QPointer<VantorelMainWindow> guarded(window);
            QTimer::singleShot(0, window, [guarded, entries] {
                if (guarded)
                    guarded->workspaces()->tellOfUnsavedClose(entries);
            });
        }
    }
    m_mainWindows.prepend(window);
    // Its charts' studies run as the workspace opens: once the window is painted.
    MainWindowWorkspaces *workspaces = window->workspaces();
    window->whenPainted([workspaces] { workspaces->delayedInitialize(); });
    // A first window opens at a working size rather than the minimum; one whose size and place
    // were saved keeps them.
    QScreen *screen = window->screen();
    if (screen && !window->workspaces()->geometryRestored())
        window->resize(window->size().expandedTo(screen->availableSize() * 0.85));
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void VantorelApplication::reportKeptAside(const QString &notice)
{
    if (notice.isEmpty())
        return;
    if (m_log)
        m_log->error(notice);
    qWarning("VantorelApplication: %s", qPrintable(notice));
    const QList<VantorelMainWindow *> windows = mainWindows();
    if (windows.isEmpty())
        m_keptAsideNotices.append(notice);
    else
        windows.last()->keptAsideWarning()->add(notice);
}

QList<VantorelMainWindow *> VantorelApplication::mainWindows()
{
    for (int i = m_mainWindows.size() - 1; i >= 0; --i) {
        if (m_mainWindows.at(i).isNull())
            m_mainWindows.removeAt(i);
    }
    QList<VantorelMainWindow *> windows;
    for (const QPointer<VantorelMainWindow> &window : qAsConst(m_mainWindows))
        windows.append(window.data());
    return windows;
}

ColorScheme VantorelApplication::colorScheme()
{
    return currentColorScheme();
}

void VantorelApplication::setColorScheme(const ColorScheme &scheme)
{
    if (currentColorScheme() == scheme)
        return;
    currentColorScheme() = scheme;
    emit themeChanged();
}

bool VantorelApplication::soundEnabled()
{
    return soundsEnabled();
}

void VantorelApplication::setSoundEnabled(bool enabled)
{
    setSoundsEnabled(enabled);
}

bool VantorelApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        qWarning("%s std::exception %s", Q_FUNC_INFO, e.what());
        return false;
    }
}

void VantorelApplication::shutdown()
{
    if (!m_mainWindows.isEmpty()) {
        // The last window's close wrote them, and told of a failure while it could.
        if (!m_settingsWrittenAtClose) {
            keepProfileWhole();
            writeSettings();
        }
        for (int i = m_mainWindows.size() - 1; i >= 0; --i) {
            if (m_mainWindows.at(i).isNull())
                m_mainWindows.removeAt(i);
        }
        for (int i = m_mainWindows.size() - 1; i >= 0; --i) {
            if (VantorelMainWindow *window = m_mainWindows.value(i))
                window->close();
        }
    }
    if (QThreadPool::globalInstance()->activeThreadCount() > 0)
        QThreadPool::globalInstance()->waitForDone();
}

void VantorelApplication::restart()
{
    closeAllWindows();
    // A window whose save failed stays when the user cancels its close: so does this run.
    for (VantorelMainWindow *window : mainWindows()) {
        if (window->isVisible())
            return;
    }
    // The executable's path is the program to start, never a command line to split. The new
    // run waits for this one to let go of the profile.
    QProcess process;
    process.setProgram(applicationFilePath());
    process.setArguments(QStringList());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kRestartedFrom), QString::number(applicationPid()));
    process.setProcessEnvironment(environment);
    process.startDetached();
}

void VantorelApplication::closeAndQuit()
{
    if (m_closingOnRequest)
        return;
    m_closingOnRequest = true;
    closeAllWindows();
    // A window that was asking what to do about its failed save goes on unanswered and closes
    // once its question is gone; the windows after it close then.
    for (VantorelMainWindow *window : mainWindows()) {
        if (window->isVisible()) {
            QTimer::singleShot(0, this, [] { closeAllWindows(); });
            break;
        }
    }
}

void VantorelApplication::lastWindowClosed()
{
    if (m_telemetry)
        m_telemetry->sendQueuedHit();
    // Open price streams end with their disconnect message; the server itself stays.
    if (m_priceStreamServer)
        m_priceStreamServer->shutdown();
    if (!m_brokerConnect)
        return;
    const hvdata::session::SessionState state = m_brokerConnect->sessionState();
    if (state == hvdata::session::Disconnected || state == hvdata::session::SessionLost)
        return;
    // Log out and show the splash until the broker confirms, never longer than 30 s.
    LogoutDialog::logOutAndWait(m_brokerConnect, 30000);
}

void VantorelApplication::playEventSound(int event)
{
    playSound(soundName(event));
}

void VantorelApplication::sessionStatusChanged(hvdata::session::SessionState status)
{
    // Crosswise on purpose: Disconnected plays "connect.wav", Connected "disconnect.wav".
    if (status == hvdata::session::Disconnected) {
        if (m_telemetry)
            m_telemetry->sendEvent(QStringLiteral("Broker"), QStringLiteral("Disconnected"), QStringLiteral("BrokerConnect"));
        playEventSound(0);
    } else if (status == hvdata::session::Connected) {
        if (m_telemetry)
            m_telemetry->sendEvent(QStringLiteral("Broker"), QStringLiteral("Connected"), QStringLiteral("BrokerConnect"));
        playEventSound(1);
        if (m_telemetry)
            m_telemetry->sendQueuedHit();
    }
}

RssChannelModel *VantorelApplication::newsChannels()
{
    if (!m_newsChannels) {
        auto *channels = new RssChannelData(this);
        channels->setFileName(configFile(QStringLiteral("feeds.tab")));
        channels->downloader()->setNetworkAccessManager(NetworkAccessManager::instance());
        channels->downloader()->setUrl(newsChannelListUrl());
        m_newsChannels = new RssChannelModel(this);
        m_newsChannels->setChannelData(channels);
    }
    return m_newsChannels;
}

QUrl VantorelApplication::newsChannelListUrl()
{
    // A deployment may publish its list elsewhere; the demo list comes with the program, as the
    // simulated broker does.
    const IniEdit file(configFile());
    const QString configured = file.settings()->value(QStringLiteral("news/channelList")).toString();
    if (!configured.isEmpty())
        return QUrl(configured, QUrl::TolerantMode);
    const QFileInfo bundled(shareDir() + QStringLiteral("/news/feeds.tab"));
    if (bundled.isFile())
        return QUrl::fromLocalFile(bundled.absoluteFilePath());
    return RssChannelDownloader::defaultListUrl();
}

void VantorelApplication::alertMessage(QString)
{
    playEventSound(2);
}

void VantorelApplication::notifyTrade()
{
    playEventSound(6);
}

void VantorelApplication::notifyCloseTrade()
{
    playEventSound(7);
}

void VantorelApplication::orderCompleted(QString, QString)
{
    playEventSound(3);
}

void VantorelApplication::orderFailed(QString, QString)
{
    playEventSound(4);
}

void VantorelApplication::orderModified(hvdata::trading::Order)
{
    playEventSound(5);
}

void VantorelApplication::onOrderRequestError(QString error)
{
    // The main windows show the text in their status bars; the log keeps it.
    m_log->error(tr("Order Error") + QStringLiteral(": ") + error);
}

void VantorelApplication::onMarketDataSnapshotError(QString error)
{
    qWarning("%s %s", qPrintable(tr("Market Snapshot Error")), qPrintable(error));
}

void VantorelApplication::setFontSize(double pointSize)
{
    QFont font;
    const int size = int(pointSize);
    if (size > 0)
        font.setPointSize(size);
    QApplication::setFont(font);
}

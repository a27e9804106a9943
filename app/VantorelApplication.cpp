#include "app/VantorelApplication.h"
#include "marketdata/DataFeed.h"

#include "app/AppInfo.h"
#include "app/ApplicationActions.h"
#include "app/ChartIntervals.h"
#include "shell/Folders.h"
#include "app/NetworkAccessManager.h"
#include "app/Sounds.h"
#include "app/VantorelMainWindow.h"
#include "app/VantorelSettings.h"
#include "chart/ColorScheme.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chart/interaction/Magnet.h"
#include "chartwindow/ChartOverlayKinds.h"
#include "chartwindow/ChartStudyFactory.h"
#include "chartwindow/HistoricalOfferDailyBars.h"
#include "chartwindow/PriceAlertChartService.h"
#include "chartwindow/PriceAlertModel.h"
#include "chartwindow/PriceAlertNotifier.h"
#include "chartwindow/ForexConnectChartSession.h"
#include "log/Log.h"
#include "log/LogItemModel.h"
#include "session/PriceHistoryHandler.h"
#include "marketdata/PriceHistoryMediator.h"
#include "session/OrdersMediator.h"
#include "session/PositionsMediator.h"
#include "session/QForexConnect.h"
#include "trading/LogoutDialog.h"
#include "trading/OrderEditDialogs.h"
#include "webapi/PriceStreamServer.h"
#include "webapi/WebQueryRequestHandlerFactory.h"
#include "session/ForexConnectTableModel.h"
#include "session/StoredPassword.h"
#include "session/TradeTableModel.h"

#include <QColorDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>
#include <QTimerEvent>
#include <QTranslator>

#include <exception>

namespace {

ColorScheme &currentColorScheme()
{
    static ColorScheme scheme;
    return scheme;
}

const char *const unitKeys[] = {"Second", "Minute", "Hour", "Day", "Week", "Month", "Quarter", "Year"};

// A config.ini that Qt cannot read is never written back: that would drop the keys of every
// other group in it.
bool settingsUsable(const QSettings &settings)
{
    return settings.status() == QSettings::NoError;
}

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

    // Every chart pane builds its drawing, editing and navigation tools from here on.
    ChartPaneToolSet::install();

    m_log->handler = m_logModel->logHandler();
    m_log->info(QStringLiteral("Welcome to ") + applicationName() + QLatin1Char(' ') + applicationVersion());

    if (dataDir().isEmpty())
        initDataDir();
    initShareDir();

    {
        QSettings config(configFile(), QSettings::IniFormat);
        if (!settingsUsable(config)) {
            m_settingsReadable = false;
            qWarning("VantorelApplication: %s cannot be read; defaults are used and it is not rewritten",
                     qPrintable(config.fileName()));
        }
        const QString locale = config.value(QStringLiteral("internationalization/localization/name")).toString();
        if (!locale.isEmpty())
            m_settings->setLocale(locale);
    }

    // Both catalogues follow the operating system's locale, not the configured one.
    const QString systemLocale = QLocale::system().name();
    auto *qtTranslator = new QTranslator(this);
    if (qtTranslator->load(QStringLiteral("qt_") + systemLocale, QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTranslator);
    auto *appTranslator = new QTranslator(this);
    if (appTranslator->load(QStringLiteral("vantorel_") + systemLocale, QStringLiteral(":/translations")))
        installTranslator(appTranslator);
}

VantorelApplication::~VantorelApplication()
{
    {
        QColorDialog warmUp(Qt::white);
        warmUp.setOption(QColorDialog::NoButtons);
    }
    for (const QPointer<VantorelMainWindow> &window : qAsConst(m_mainWindows))
        delete window.data();
    if (NetworkAccessManager::exists())
        NetworkAccessManager::destroy();
    m_heartbeatTimer.stop();
    m_mainWindows.clear();
    m_intervals.clear();
    m_log->handler.reset();
    m_log.reset();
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

    // The pass phrase of saved passwords is a setting; it must be known before any is read.
    haverlund::forexconnect::loadSessionPassphrase(configFile());

    m_forexConnect = new QForexConnect(m_log, this);
    QForexConnect::setApplicationID(applicationName());
    qRegisterMetaType<hvdata::session::SessionState>("hvdata::session::SessionState");

    m_ordersMediator = new hvdata::trading::OrdersMediator(m_forexConnect, this);
    m_positionsMediator = new hvdata::trading::PositionsMediator(m_forexConnect, this);
    m_priceHistoryMediator = new hvdata::marketdata::PriceHistoryMediator(this);

    // Dragged order lines and the table panes open the edit dialogs of order entry.
    m_orderEditDialogs = std::make_unique<OrderEditDialogs>(m_forexConnect);
    m_ordersMediator->setEditDialogs(m_orderEditDialogs.get());
    m_positionsMediator->setEditDialogs(m_orderEditDialogs.get());

    // The broker's own feed, also the default one.
    m_priceHistoryHandler = new haverlund::forexconnect::PriceHistoryHandler(this);
    m_priceHistoryHandler->setHistoricalOffer(m_forexConnect->historicalOffer());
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

    // The local HTTP market-data API; it listens only once delayedInitialize() finds it enabled.
    m_priceStreamServer = new hvapi::web::PriceStreamServer(this);
    auto *webQueries = new hvapi::web::WebQueryRequestHandlerFactory(m_priceStreamServer);
    webQueries->setPriceHistoryMediator(m_priceHistoryMediator);
    m_priceStreamServer->setRequestHandlerFactory(webQueries);

    // Chart documents: the broker's instruments, the feed and the bars per page (the windows
    // add the theme).
    m_intervals = chartIntervalCodes();
    m_services.charts.session = new ForexConnectChartSession(m_forexConnect, this);
    m_services.charts.mediator = m_priceHistoryMediator;
    m_services.charts.barsToLoad = m_services.barsToLoad;
    m_services.charts.intervals = m_intervals;
    m_services.chartStudies = std::make_shared<ChartStudyFactory>();
    m_services.chartStudies->setScriptFolders(indicatorPaths());

    // Price alerts, kept in alarms.ini and tested against the feed's live prices; the trading
    // overlays, the pivots and the alerts on the charts.
    m_priceAlertModel =
        new PriceAlertModel(m_priceHistoryMediator, configFile(QStringLiteral("alarms.ini")), this);
    m_priceAlertNotifier = new PriceAlertNotifier(m_priceAlertModel, [this] { playEventSound(2); }, this);
    OverlayServices &overlays = m_services.overlays;
    overlays.orders = m_ordersMediator;
    overlays.positions = m_positionsMediator;
    overlays.closedTrades = m_forexConnect->closedTradeTableModel();
    overlays.session = m_services.charts.session;
    overlays.dailyBars = new HistoricalOfferDailyBars(m_forexConnect->historicalOffer(), this);
    overlays.alerts = m_priceAlertModel;
    overlays.mediator = m_priceHistoryMediator;
    ChartOverlayKinds::registerWith(*m_services.chartStudies, overlays);
    m_chartAlerts = std::make_unique<PriceAlertChartService>(m_priceAlertModel);
    m_services.charts.alerts = m_chartAlerts.get();

    connect(this, &QCoreApplication::aboutToQuit, this, &VantorelApplication::shutdown);
    connect(this, &QGuiApplication::lastWindowClosed, this, &VantorelApplication::lastWindowClosed);

    connect(m_settings, &VantorelSettings::fontSizeChanged, this, &VantorelApplication::setFontSize);

    NetworkAccessManager::instance();

    readSettings();

    initSoundNames();

    connect(m_forexConnect, &QForexConnect::updateSessionStatusChanged, this,
            &VantorelApplication::sessionStatusChanged);
    if (auto *trades = m_forexConnect->tableBridge() ? m_forexConnect->tableBridge()->tradeTableModel() : nullptr) {
        connect(trades, &haverlund::forexconnect::TradeTableModel::inserted, this, &VantorelApplication::notifyTrade);
        connect(trades, &haverlund::forexconnect::TradeTableModel::removed, this,
                &VantorelApplication::notifyCloseTrade);
    }
    connect(m_forexConnect, &QForexConnect::orderCompleted, this, &VantorelApplication::orderCompleted);
    connect(m_forexConnect, &QForexConnect::orderFailed, this, &VantorelApplication::orderFailed);
    connect(m_ordersMediator, &hvdata::trading::OrdersMediator::orderUpdated, this,
            &VantorelApplication::orderModified);
    connect(m_forexConnect, &QForexConnect::orderRequestError, this, &VantorelApplication::onOrderRequestError);
    connect(m_forexConnect, &QForexConnect::marketDataSnapshotError, this,
            &VantorelApplication::onMarketDataSnapshotError);

    m_applicationActions = new ApplicationActions(this);

    QTimer::singleShot(0, this, &VantorelApplication::delayedInitialize);
}

void VantorelApplication::delayedInitialize()
{
    m_heartbeatTimer.start(60000, Qt::VeryCoarseTimer, this);

    if (m_priceStreamServer && m_settings->enablePriceStreamServer()) {
        m_priceStreamServer->setPort(m_settings->priceStreamServerPort());
        // Other machines reach the API only when config.ini asks for it.
        m_priceStreamServer->setRemoteAccess(QSettings(configFile(), QSettings::IniFormat)
                                                 .value(QStringLiteral("StreamingAPI/Server/AllowRemote"), false)
                                                 .toBool());
        if (!m_priceStreamServer->start())
            m_log->error(tr("Streaming API: cannot listen on port %1: %2")
                             .arg(m_priceStreamServer->port())
                             .arg(m_priceStreamServer->errorString()));
    }
}

void VantorelApplication::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_heartbeatTimer.timerId())
        return;
    QApplication::timerEvent(event);
}

void VantorelApplication::readSettings()
{
    QSettings config(configFile(), QSettings::IniFormat);
    if (!settingsUsable(config)) {
        m_settingsReadable = false;
        qWarning("VantorelApplication: %s cannot be read; defaults are used", qPrintable(config.fileName()));
    }

    applyProxySettings(NetworkAccessManager::instance(), config);

    config.beginGroup(QStringLiteral("telemetry"));
    m_telemetryEnabled = config.value(QStringLiteral("enabled"), true).toBool();
    const QUuid clientId(config.value(QStringLiteral("clientId")).toString());
    m_telemetryClientId = clientId.isNull() ? QUuid::createUuid() : clientId;
    config.endGroup();

    config.beginGroup(QStringLiteral("quotesCount"));
    for (int unit = 1; unit <= 8; ++unit)
        m_settings->setQuotesCount(hvdata::marketdata::DataIntervalType(unit),
                                   config.value(QLatin1String(unitKeys[unit - 1]), 300).toInt());
    config.endGroup();

    config.beginGroup(QStringLiteral("display"));
    setColorScheme(ColorScheme(config.value(QStringLiteral("style"), 2).toInt()));
    if (config.contains(QStringLiteral("fontSize")))
        m_settings->setFontSize(config.value(QStringLiteral("fontSize")).toDouble());
    config.endGroup();

    config.beginGroup(QStringLiteral("drawings"));
    m_settings->setStayInDrawingMode(
        config.value(QStringLiteral("stayInDrawingMode"), m_settings->stayInDrawingMode()).toBool());
    m_settings->setMagnetEnabled(config.value(QStringLiteral("magnetEnabled"), true).toBool());
    config.endGroup();

    config.beginGroup(QStringLiteral("save"));
    m_settings->setAutosave(config.value(QStringLiteral("autoSave"), true).toBool());
    m_settings->setSaveInterval(config.value(QStringLiteral("saveInterval"), 10).toInt());
    config.endGroup();

    m_settings->setAutoloadWorkspace(config.value(QStringLiteral("workspace/restoreLast"), true).toBool());

    config.beginGroup(QStringLiteral("StreamingAPI/Server"));
    m_settings->setEnablePriceStreamServer(config.value(QStringLiteral("Enable"), false).toBool());
    m_settings->setPriceStreamServerPort(ushort(config.value(QStringLiteral("Port"), 5000).toUInt()));
    config.endGroup();
}

void VantorelApplication::writeSettings()
{
    QSettings config(configFile(), QSettings::IniFormat);
    if (!m_settingsReadable || !settingsUsable(config)) {
        qWarning("VantorelApplication: %s was not readable; settings are not written back",
                 qPrintable(config.fileName()));
        return;
    }

    config.setValue(QStringLiteral("telemetry/clientId"), m_telemetryClientId.toString());
    config.remove(QStringLiteral("paths/configLocation"));
    if (m_settings->locale().isEmpty())
        config.remove(QStringLiteral("internationalization/localization/name"));
    else
        config.setValue(QStringLiteral("internationalization/localization/name"), m_settings->locale());

    config.beginGroup(QStringLiteral("quotesCount"));
    for (int unit = 1; unit <= 8; ++unit)
        config.setValue(QLatin1String(unitKeys[unit - 1]),
                        m_settings->quotesCount(hvdata::marketdata::DataIntervalType(unit)));
    config.endGroup();

    config.beginGroup(QStringLiteral("display"));
    config.setValue(QStringLiteral("style"), colorScheme().id());
    if (m_settings->fontSize() > 0)
        config.setValue(QStringLiteral("fontSize"), m_settings->fontSize());
    else
        config.remove(QStringLiteral("fontSize"));
    config.endGroup();

    config.beginGroup(QStringLiteral("drawings"));
    config.setValue(QStringLiteral("stayInDrawingMode"), m_settings->stayInDrawingMode());
    config.setValue(QStringLiteral("magnetEnabled"), magnetEnabled());
    config.endGroup();

    config.beginGroup(QStringLiteral("save"));
    config.setValue(QStringLiteral("autoSave"), m_settings->autosave());
    config.setValue(QStringLiteral("saveInterval"), m_settings->saveInterval());
    config.endGroup();

    config.setValue(QStringLiteral("workspace/restoreLast"), m_settings->autoloadWorkspace());

    config.beginGroup(QStringLiteral("StreamingAPI/Server"));
    config.setValue(QStringLiteral("Enable"), m_settings->enablePriceStreamServer());
    config.setValue(QStringLiteral("Port"), m_settings->priceStreamServerPort());
    config.endGroup();
    config.sync();
    if (config.status() != QSettings::NoError)
        qWarning("VantorelApplication: writing %s failed", qPrintable(config.fileName()));
}

VantorelMainWindow *VantorelApplication::createVantorelMainWindow()
{
    auto *window = new VantorelMainWindow(m_forexConnect);
    window->setLog(m_log);
    window->setLogModel(m_logModel);
    // Only the first window of a run prompts for the login.
    if (m_mainWindows.isEmpty())
        QTimer::singleShot(0, window, &VantorelMainWindow::loginFirst);
    m_mainWindows.prepend(window);
    // Open at a working size rather than the minimum; saved window settings restore theirs.
    if (QScreen *screen = window->screen())
        window->resize(window->size().expandedTo(screen->availableSize() * 0.85));
    window->show();
    window->raise();
    window->activateWindow();
    return window;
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
        writeSettings();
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
    // The executable's path is the program to start, never a command line to split.
    QProcess::startDetached(applicationFilePath(), QStringList());
}

void VantorelApplication::lastWindowClosed()
{
    // Open price streams end with their disconnect message; the server itself stays.
    if (m_priceStreamServer)
        m_priceStreamServer->shutdown();
    if (!m_forexConnect)
        return;
    const hvdata::session::SessionState state = m_forexConnect->sessionState();
    if (state == hvdata::session::Disconnected || state == hvdata::session::SessionLost)
        return;
    // Log out and show the splash until the broker confirms, never longer than 30 s.
    auto *splash = new LogoutDialog;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_forexConnect, &QForexConnect::disconnected, splash, &QWidget::close);
    QTimer::singleShot(30000, splash, &QWidget::close);
    m_forexConnect->shutdown();
    splash->exec();
}

void VantorelApplication::playEventSound(int event)
{
    playSound(soundName(event));
}

void VantorelApplication::sessionStatusChanged(hvdata::session::SessionState status)
{
    // Crosswise on purpose: Disconnected plays "connect.wav", Connected "disconnect.wav".
    if (status == hvdata::session::Disconnected)
        playEventSound(0);
    else if (status == hvdata::session::Connected)
        playEventSound(1);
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

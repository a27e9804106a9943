/*
 * Builds one main window of the trading program and routes its commands. The constructor puts the
 * workspace area, quotes pane, bottom tabs, tool bars and status bar together in a fixed order,
 * since later steps use the widgets of earlier ones, and catches up with the session's present
 * state before listening for its changes. After that, menu actions and session signals drive the
 * slots: chart work is handed to m_charts, workspaces and saving to m_workspaces, while tickets,
 * watch lists and news panes are made here and placed in the MDI area. The window is also a hub
 * that repeats symbol changes between linked documents. Messages, alerts and session colours share
 * the one status bar, so m_colourState and m_alertMinute record what to restore and when. Closing
 * may be refused at several points, and only a close that succeeds marks the window as closed.
 */
#include "app/VantorelMainWindow.h"

#include "shell/FileOperationHook.h"

#include "app/FirstPaintGate.h"
#include "app/KeptAsideWarning.h"
#include "app/WriteFailureNotice.h"
#include "app/MainWindowCharts.h"
#include "app/MainWindowWorkspaces.h"
#include "chartwindow/ChartOutlinerWidget.h"
#include "chartwindow/PriceAlertNotifier.h"
#include "chartwindow/PriceAlertTableWidget.h"
#include "chartwindow/QTAChartChart.h"
#include "chartwindow/QtaChartDataWindow.h"
#include "shell/PlainMessageBox.h"

#include "app/ApplicationActions.h"
#include "shell/AutoAltKeyAccelerator.h"
#include "app/DocumentInterface.h"
#include "app/DocumentPluginActions.h"
#include "shell/Folders.h"
#include "shell/LinkSymbol.h"
#include "app/LogViewWidget.h"
#include "app/MainWindowToolBars.h"
#include "app/NetworkAccessManager.h"
#include "app/OfferQuoteSource.h"
#include "app/QuoteBar.h"
#include "app/SessionStatusPresentation.h"
#include "app/SpacerWidget.h"
#include "shell/TabWidget.h"
#include "app/VantorelApplication.h"
#include "scripting/QTASheetWidget.h"
#include "log/Log.h"
#include "trading/BasketEntryDialog.h"
#include "trading/ChangePasswordDialog.h"
#include "tables/WatchListWidget.h"
#include "trading/LoginDialog.h"
#include "trading/MiniOrderTicket.h"
#include "trading/LogoutDialog.h"
#include "tables/OfferTableProxyModel.h"
#include "trading/OfferWidget.h"
#include "trading/OrderTicketWidget.h"
#include "trading/SymbolSubscriptionDialog.h"
#include "app/VantorelMainWindowForm.h"
#include "app/VantorelSettings.h"
#include "app/WorkspacePane.h"
#include "app/WorkspaceWidget.h"
#include "workspace/WorkspaceModel.h"
#include "chart/ColorScheme.h"
#include "log/Log.h"
#include "log/LogItemModel.h"
#include "reports/HistoricalQuotesDialog.h"
#include "reports/ReportDownloaderDialog.h"
#include "reports/TradeAnalysisMainWindow.h"
#include "news/RssFeedReaderWindow.h"
#include "scripting/RunningScriptRecord.h"

#include "platform/brokerconnect/CBCTransport.h"
#include "platform/simbroker/SimBroker.h"
#include "session/QBrokerConnect.h"
#include "session/SessionClient.h"
#include "tables/AccountTableWidget.h"
#include "tables/ClosedTradeTableWidget.h"
#include "tables/OrderTableWidget.h"
#include "tables/SummaryTableWidget.h"
#include "tables/TableSession.h"
#include "tables/TradeBlotterWidget.h"
#include "tables/TradeTableWidget.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMenuBar>
#include <QPluginLoader>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>

namespace {

// Counts the windows made in this run. It is incremented before use, so the first window gets
// serial 1, and openMainWindows sorts by it.
std::atomic<quint64> windowSerial{0};

// Makes an empty tab page with a layout free of margins. Callers add their content through
// page->layout(), so the layout has to be there even when the page stays empty.
QWidget *newPage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);
    return page;
}

} // namespace

// The order of the steps matters throughout. The form comes first because every ui action is
// created by setupUi; the status bar and its labels must exist before the first session status is
// shown; and setupTables comes last of the session steps because it fills both the bottom tabs and
// the quote bar.
VantorelMainWindow::VantorelMainWindow(QBrokerConnect *session, QWidget *parent)
    : QMainWindow(parent), ui(new Ui::VantorelMainWindow), m_session(session), m_serial(++windowSerial)
{
    // The services are taken before any widget is made, since setupCentralArea and setupBottomTabs
    // already read them. Without an application object m_services keeps its default members, which
    // is why later code tests some of them for null.
    if (VantorelApplication *app = VantorelApplication::instance())
        m_services = app->services();
    ui->setupUi(this);
    connectFormActions();
    // The window frees itself once closed. Code that lists windows must therefore reckon with one
    // that is closed but not yet deleted; see the "closed" property in closeEvent.
    setAttribute(Qt::WA_DeleteOnClose);
    adjustForm();

    // The minimum width shrinks as the screen gets denser. At 96 dots per inch, 96 * 48 / 160 is
    // 28.8, rounded to 29, so the minimum is 771 pixels. With no primary screen, 96 is assumed.
    const qreal dpi = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->physicalDotsPerInchX() : 96;
    setMinimumSize(800 - qRound(dpi * 48 / 160), 600);

    setupCentralArea();
    setupBottomTabs();

    // Made before retranslateExtras and the MDI wiring, but filled only by setup() further down,
    // once the application menus and the plug-in actions are in place.
    m_toolBars = new MainWindowToolBars(this, ui);
    // Set before setupMdiWiring, which connects the status bar action to this very object. A bar
    // put in later would not follow the action.
    setStatusBar(new QStatusBar(this));
    retranslateExtras();

    applyWorkspaceBackground();
    setupMdiWiring();
    ui->actionFullScreen->setShortcut(QKeySequence::FullScreen);

    setupApplicationMenus();
    loadPlugins(pluginPaths());
    m_toolBars->setup();
    updateWindowTitle();
    setupMenus();
    m_keptAside = new KeptAsideWarning(this);
    m_firstPaint = new FirstPaintGate(this);
    // The helpers are made in the order of their needs: the charts take the workspace area, tool
    // bars and quotes pane, and the workspaces in turn take the charts. Until this point m_charts
    // is null, so slots that can run earlier, such as updateActions and moveEvent, test it.
    m_charts = new MainWindowCharts(this, ui, m_workspace, m_toolBars, m_offerWidget, m_services);
    m_workspaces = new MainWindowWorkspaces({this, ui, m_workspace, m_charts, m_innerSplitter, m_outerSplitter,
                                             m_toolBars->workspaceButton(), m_services});
    // The title carries the name of the active workspace. The model is asked for only after
    // m_workspaces exists, and the overload with a text is the one wanted here.
    connect(m_workspaces->model(), qOverload<QString>(&WorkspaceModel::activeWorkspaceChanged), this,
            qOverload<QString>(&VantorelMainWindow::updateWindowTitle));
    setupReportCommands();
    setupScripting();
    setupStatusBar();

    if (!ui->actionStatusBar->isChecked())
        statusBar()->hide();

    // The session may have been running long before this window opened, and its signals are
    // connected only further down. The present state is therefore applied by hand, first the
    // status and then, if they are already there, the tables. Without a session the window shows
    // itself as disconnected.
    sessionStatusChanged(m_session ? m_session->sessionState() : hvdata::session::Disconnected);
    if (m_session && m_session->areTablesLoaded())
        tablesLoaded();
    connectSession();
    // The session itself serves as the source of the tables, so the same object is passed on under
    // its TableSession type.
    if (m_session)
        setupTables(m_session);

    if (auto *app = VantorelApplication::instance()) {
        // Every window shows the text of fired price alerts until the next message.
        if (PriceAlertNotifier *alerts = app->priceAlertNotifier())
            connect(alerts, &PriceAlertNotifier::alertMessage, this,
                    QOverload<QString>::of(&VantorelMainWindow::alertMessage));
        VantorelSettings *settings = app->globalSettings();
        // The check mark is set before the connections, so that reading the setting does not write
        // it back. After that, setting and action follow each other; the exchange ends because
        // QAction emits toggled only when its state really changes.
        ui->actionSnapMode->setChecked(settings->magnetEnabled());
        connect(settings, &VantorelSettings::magnetEnabledChanged, ui->actionSnapMode, &QAction::setChecked);
        connect(ui->actionSnapMode, &QAction::toggled, settings, &VantorelSettings::setMagnetEnabled);
    }
    // Attaching the action to the window itself keeps its shortcut working when no menu or tool
    // bar showing it is visible.
    addAction(ui->actionFullScreen);
    updateActions();
}

VantorelMainWindow::~VantorelMainWindow()
{
    // The MDI area goes with the window and reports its panes leaving: the chart commands must
    // not follow it into a form that is gone.
    if (m_charts && m_workspace)
        disconnect(m_workspace, nullptr, m_charts, nullptr);
    // The form object is a plain struct of pointers, not a child of the window, so it must be
    // deleted here. The widgets it points to belong to the window and are deleted with it.
    delete ui;
}

void VantorelMainWindow::connectFormActions()
{
    // The window's own commands of the form.
    connect(ui->actionNew_Ticket, &QAction::triggered, this, &VantorelMainWindow::newTicket);
    connect(ui->actionNew_Watch_List, &QAction::triggered, this, &VantorelMainWindow::newWatchList);
    connect(ui->actionNewWindow, &QAction::triggered, this, &VantorelMainWindow::newWindow);
    connect(ui->actionCloseWindow, &QAction::triggered, this, &VantorelMainWindow::closeWindow);
    connect(ui->actionMinimize, &QAction::triggered, this, &VantorelMainWindow::minimizeWindow);
    connect(ui->actionFullScreen, &QAction::triggered, this, &VantorelMainWindow::toggleFullScreen);
    connect(ui->actionScreenMode, &QAction::triggered, this, &VantorelMainWindow::toggleScreenMode);
    // These two use toggled, not triggered, because code also switches them: toggleScreenMode and
    // setTablesCurrentWidget call setChecked and rely on the panes following.
    connect(ui->actionMarkets, &QAction::toggled, this, &VantorelMainWindow::showMarkets);
    connect(ui->actionTables, &QAction::toggled, this, &VantorelMainWindow::showTables);
    connect(ui->actionFit_on_Screen, &QAction::triggered, this, &VantorelMainWindow::fitOnScreen);
    connect(ui->actionLogin, &QAction::triggered, this, &VantorelMainWindow::showLogin);
    connect(ui->actionLogout, &QAction::triggered, this, &VantorelMainWindow::logout);
    connect(ui->actionChange_Password, &QAction::triggered, this, &VantorelMainWindow::changePassword);
    connect(ui->actionResetDemoAccount, &QAction::triggered, this, &VantorelMainWindow::resetDemoAccount);
    connect(ui->actionSymbols, &QAction::triggered, this, &VantorelMainWindow::showSymbols);
    connect(ui->actionNewOrderEntry, &QAction::triggered, this, &VantorelMainWindow::newOrderEntry);
    connect(ui->actionBasketEntry, &QAction::triggered, this, &VantorelMainWindow::showBasketEntry);
    connect(ui->actionReconnect, &QAction::triggered, this, &VantorelMainWindow::reconnect);
}

// Applies what the form does not carry: menus that can be torn off, shortcuts, and commands that
// are hidden or switched off.
void VantorelMainWindow::adjustForm()
{
    for (QMenu *menu : {ui->menuFile, ui->menuView, ui->menuScripts, ui->menuChart, ui->menuInterval,
                        ui->menuIndicators, ui->menuDrawing, ui->menuTechnical_Tools, ui->menuWindow, ui->menuHelp})
        menu->setTearOffEnabled(true);
    ui->actionFullScreen->setShortcut(QKeySequence::FullScreen);
    // Shown in the File menu, but no window-wide key: Ctrl+W belongs to the focused widget.
    ui->actionClose->setShortcutContext(Qt::WidgetShortcut);
    ui->actionReset_Scales->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_0));
    for (QAction *action : {ui->actionMoving_Average, ui->actionStochastic_Oscillator, ui->actionMACD,
                            ui->actionRelativeStrengthIndex, ui->actionEquiVolume_Chart, ui->actionKagi_Chart,
                            ui->actionThreeLineBreak_Chart, ui->actionPointAndFigure_Chart, ui->actionRenko_Chart})
        action->setVisible(false);
    ui->actionNewWeb->setEnabled(false);
}

// Builds the upper part of the window: a vertical splitter whose first half is a horizontal
// splitter holding the workspace area and the quotes pane. The outer splitter joins the central
// layout only in setupBottomTabs, so the two methods must run in this order.
void VantorelMainWindow::setupCentralArea()
{
    auto *central = new QVBoxLayout(ui->centralWidget);
    central->setSpacing(6);
    central->setContentsMargins(0, 0, 0, 0);

    m_outerSplitter = new QSplitter(Qt::Vertical, ui->centralWidget);
    m_innerSplitter = new QSplitter(Qt::Horizontal, m_outerSplitter);
    QSizePolicy innerPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    innerPolicy.setHorizontalStretch(0);
    // The vertical stretch gives spare height to the upper half, and the horizontal stretch
    // further down gives spare width to the workspace area instead of the quotes pane.
    innerPolicy.setVerticalStretch(1);
    m_innerSplitter->setSizePolicy(innerPolicy);

    m_workspace = new WorkspaceWidget(m_innerSplitter);
    QSizePolicy workspacePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    workspacePolicy.setHorizontalStretch(1);
    workspacePolicy.setVerticalStretch(0);
    m_workspace->setSizePolicy(workspacePolicy);
    m_workspace->setMinimumSize(200, 100);
    m_innerSplitter->addWidget(m_workspace);

    // The quotes pane: the subscribed offers and the order ticket page.
    m_offerWidget = new OfferWidget(m_innerSplitter);
    m_offerWidget->setBrokerConnect(m_session);
    m_offerWidget->setDataFeeds(m_services.dataFeeds);
    // The small ticket inside the quotes pane joins the symbol links just like the tickets and
    // watch lists opened as documents.
    joinLinkHub(m_offerWidget->miniTicket()->linkSymbol());
    connect(m_offerWidget, &OfferWidget::newChartRequested, this, &VantorelMainWindow::slotNewChartSubWindow);
    connect(m_offerWidget, &OfferWidget::newTicketRequested, this, &VantorelMainWindow::slotNewTicketSubWindow);
    m_quotesPane = m_offerWidget;
    m_quotesPane->setObjectName(QStringLiteral("quotesPane"));
    m_innerSplitter->addWidget(m_quotesPane);
    // The action's connection reports only later changes, so the first visibility is read from its
    // check mark. The bottom tabs do the same with their own action.
    m_quotesPane->setVisible(ui->actionMarkets->isChecked());
    m_outerSplitter->addWidget(m_innerSplitter);
}

void VantorelMainWindow::setupBottomTabs()
{
    // The trading tables are inserted in front of these pages once they exist.
    m_bottomTabs = new TabWidget(m_outerSplitter);
    m_alarmsPage = newPage(m_bottomTabs);
    // Without an alerts store the page is still added, but empty, so the tab order is the same in
    // both cases.
    if (m_services.overlays.alerts) {
        auto *alerts = new PriceAlertTableWidget(m_services.overlays, m_alarmsPage);
        m_alarmsPage->layout()->addWidget(alerts);
        // Focus given to the page goes on to the table inside it; the page itself has nothing that
        // takes keys.
        m_alarmsPage->setFocusProxy(alerts);
    }
    // The three pages are added without a text. retranslateExtras, which the constructor calls
    // soon after, names them from their window titles.
    m_bottomTabs->addTab(m_alarmsPage, QString());
    m_scriptPage = newPage(m_bottomTabs);
    m_bottomTabs->addTab(m_scriptPage, QString());
    m_logsPage = newPage(m_bottomTabs);
    m_logView = new yarlow::LogViewWidget(m_logsPage);
    m_logsPage->layout()->addWidget(m_logView);
    m_logsPage->setFocusProxy(m_logView);
    m_bottomTabs->addTab(m_logsPage, QString());
    m_outerSplitter->addWidget(m_bottomTabs);
    ui->centralWidget->layout()->addWidget(m_outerSplitter);
    m_bottomTabs->setVisible(ui->actionTables->isChecked());
}

// Connects the window to the tables of a session: offers to the quotes pane, five table views to
// the bottom tabs, the blotter to its action and a quote source to the quote bar. It needs the
// tabs and the quote bar to exist.
void VantorelMainWindow::setupTables(TableSession *tables)
{
    if (m_offerWidget)
        m_offerWidget->setOfferModel(tables->offerTableModel());
    auto *orders = new OrderTableWidget(tables, this);
    auto *trades = new TradeTableWidget(tables, this);
    // Orders and trades get the opener for their edit dialogs from the services, so the tables
    // need not know who shows those dialogs.
    orders->setEditDialogOpener(m_services.editDialogs);
    trades->setEditDialogOpener(m_services.editDialogs);
    auto *closedTrades = new ClosedTradeTableWidget(tables, this);
    auto *summary = new SummaryTableWidget(tables, this);
    auto *accounts = new AccountTableWidget(tables, this);
    closedTrades->setPlaceholderText(
        tr("<big>No recently closed trades</big><br><small>Open <kbd>Window > Extensions > Trade Analysis</kbd> for "
           "your complete trade history</small>"));
    summary->setPlaceholderText(tr("<big>No open positions</big><br><small>Open <kbd>Window > Extensions > Trade "
                                   "Analysis</kbd> for your complete trade history</small>"));
    accounts->setPlaceholderText(tr("<big>No trading accounts signed in</big><br><small>Open <kbd>File > Broker > "
                                    "Login</kbd> to manage your trading accounts</small>"));
    // The first four go in at 0 to 3 and the accounts then at 0, which pushes the others one to
    // the right. The tabs end as accounts, orders, trades, closed trades, summary, followed by the
    // alarms, script and logs pages that were there before.
    m_bottomTabs->insertTab(0, orders, orders->windowTitle());
    m_bottomTabs->insertTab(1, trades, trades->windowTitle());
    m_bottomTabs->insertTab(2, closedTrades, closedTrades->windowTitle());
    m_bottomTabs->insertTab(3, summary, summary->windowTitle());
    m_bottomTabs->setCurrentWidget(summary);
    m_bottomTabs->insertTab(0, accounts, accounts->windowTitle());

    // The blotter gathers these tables in a window of its own, closed with this one.
    disconnect(ui->actionTradeBlotter, &QAction::triggered, this, nullptr);
    // The old connection is dropped first, so a repeated setup would not open two blotters for one
    // click. The QPointer turns null when the session is destroyed, and the click then does
    // nothing.
    connect(ui->actionTradeBlotter, &QAction::triggered, this, [this, tables = QPointer<TableSession>(tables)] {
        if (!tables)
            return;
        auto *blotter = new TradeBlotterWidget(tables, this, m_services.editDialogs);
        blotter->setWindowFlag(Qt::Window);
        blotter->show();
        blotter->raise();
        blotter->activateWindow();
    });
    ui->actionTradeBlotter->setEnabled(true);

    // The window owns the source and gives the quote bar a plain pointer to it.
    m_offerQuoteSource = std::make_unique<OfferQuoteSource>(tables, m_session);
    m_quoteBar->setQuoteSource(m_offerQuoteSource.get());
    // A window opened after login completes at once instead of waiting for the next load.
    if (tables->areTablesLoaded())
        m_quoteBar->tablesLoaded();
}

// Renames what the form's own retranslation does not reach. It runs once in the constructor and
// again on each change of language, so it must work at both times.
void VantorelMainWindow::retranslateExtras()
{
    // The tab texts follow the pages' window titles.
    m_alarmsPage->setWindowTitle(tr("Alarms"));
    m_scriptPage->setWindowTitle(tr("Script"));
    m_logsPage->setWindowTitle(tr("Logs"));
    for (QWidget *page : {m_alarmsPage, m_scriptPage, m_logsPage}) {
        // The index is looked up each time because it moves: the alarms page starts at 0 and
        // stands at 5 once the five trading tables are inserted before it. A page not among the
        // tabs gives -1 and is skipped.
        const int index = m_bottomTabs->indexOf(page);
        if (index >= 0)
            m_bottomTabs->setTabText(index, page->windowTitle());
    }
    // In the constructor this is reached before the tool bars are set up, so there may be no tools
    // bar to rename yet.
    if (m_toolBars && m_toolBars->toolsBar())
        m_toolBars->retranslate();
}

// Ties the window commands straight to the workspace area. In the other direction, paneActivated
// brings the enabled state of the actions up to date.
void VantorelMainWindow::setupMdiWiring()
{
    WorkspaceWidget *w = m_workspace;
    connect(w, &WorkspaceWidget::paneActivated, this, &VantorelMainWindow::updateActions);
    connect(ui->actionNextSubWindow, &QAction::triggered, w, &WorkspaceWidget::activateNextSubWindow);
    connect(ui->actionPreviousSubWindow, &QAction::triggered, w, &WorkspaceWidget::activatePreviousSubWindow);
    connect(ui->actionClose, &QAction::triggered, w, &WorkspaceWidget::closeActiveSubWindow);
    connect(ui->actionCloseAll, &QAction::triggered, w, &WorkspaceWidget::closeAllSubWindows);
    connect(ui->actionShowTabbed, &QAction::triggered, w, &WorkspaceWidget::toggleViewMode);
    connect(ui->actionTiled, &QAction::triggered, w, &WorkspaceWidget::tileSubWindows);
    connect(ui->actionCloseOther, &QAction::triggered, w, &WorkspaceWidget::closeNonActiveSubWindows);
    connect(ui->actionHorizontal, &QAction::triggered, w, &WorkspaceWidget::horizontalSubWindows);
    connect(ui->actionVertical, &QAction::triggered, w, QOverload<>::of(&WorkspaceWidget::verticalSubWindows));
    connect(ui->actionLayoutLock, &QAction::toggled, w, &WorkspaceWidget::setLayoutLocked);
    connect(ui->actionLayout1, &QAction::triggered, w, &WorkspaceWidget::layout1);
    connect(ui->actionLayout2, &QAction::triggered, w, &WorkspaceWidget::layout2);
    connect(ui->actionLayout3, &QAction::triggered, w, &WorkspaceWidget::layout3);
    connect(ui->actionLayout4, &QAction::triggered, w, &WorkspaceWidget::layout4);
    // triggered reports only the user's own choice. The first state is handled in the constructor,
    // which hides the bar when the action starts unchecked.
    connect(ui->actionStatusBar, &QAction::triggered, statusBar(), &QWidget::setVisible);
    connect(ui->actionNewNewsFeed, &QAction::triggered, this, &VantorelMainWindow::slotNewNewsFeed);
}

// Adds the commands that belong to the application, not to one window, so the same action objects
// appear in the menus of every window. It runs before loadPlugins, which puts the plug-in entries
// below the separator added here.
void VantorelMainWindow::setupApplicationMenus()
{
    auto *app = VantorelApplication::instance();
    ApplicationActions *actions = app ? app->applicationActions() : nullptr;
    if (!actions)
        return;
    ui->menuExtensions->addAction(actions->action(ApplicationActions::Restart));
    ui->menuExtensions->addSeparator();
    ui->menuFile->addSeparator();
    ui->menuFile->addAction(actions->action(ApplicationActions::Options));
    ui->menuFile->addAction(actions->action(ApplicationActions::Exit));
    ui->menuHelp->addAction(actions->action(ApplicationActions::Help));
    ui->menuHelp->addAction(actions->action(ApplicationActions::ReportBug));
    ui->menuHelp->addSeparator();
    ui->menuHelp->addAction(actions->action(ApplicationActions::About));
}

void VantorelMainWindow::setupMenus()
{
    setupColorSchemeMenu();
    connect(ui->menuView, &QMenu::aboutToShow, this, &VantorelMainWindow::slotAboutToShowViewMenu);
    ui->actionShowTabbed->setChecked(m_workspace->viewMode() == QMdiArea::TabbedView);
    connect(ui->menuWindow, &QMenu::aboutToShow, this, &VantorelMainWindow::slotAboutToShowWindowMenu);
    // Fills the list of windows once by hand, since otherwise it would first appear when the menu
    // is opened.
    slotAboutToShowWindowMenu();

    // The group must exist before setupIntervalMenu, because buildIntervalMenu empties it without
    // testing for null.
    m_intervalGroup = new QActionGroup(this);
    connect(m_intervalGroup, &QActionGroup::triggered, this, &VantorelMainWindow::setChartInterval);
    setupIntervalMenu();

    // The blotter shows the session's tables: it waits for them (setupTables).
    ui->actionTradeBlotter->setEnabled(false);

    AutoAltKeyAccelerator::assignAccelerators(ui->menuBar);
}

void VantorelMainWindow::setupReportCommands()
{
    // Every click opens a new tool window, and since it deletes itself on closing, nobody has to
    // keep the pointer.
    auto show = [](QWidget *tool) {
        tool->setAttribute(Qt::WA_DeleteOnClose);
        tool->show();
        tool->raise();
        tool->activateWindow();
    };
    // The trade analysis stands alone; the two dialogs belong to this window.
    connect(ui->actionTradeAnalysis, &QAction::triggered, this, [this, show] {
        show(new TradeAnalysisMainWindow(m_session, NetworkAccessManager::instance(), downloadsDir()));
    });
    connect(ui->actionReport, &QAction::triggered, this, [this, show] { show(new ReportDownloaderDialog(m_session, this)); });
    connect(ui->actionHistoricalQuotes, &QAction::triggered, this, [this, show] {
        show(new HistoricalQuotesDialog(m_session, m_services.dataFeeds, downloadsDir(), this));
    });
}

// Lists the colour schemes by name. The position in the list is stored on the action as "style"
// and is later used as the scheme's id, so colorSchemeNames must keep its names in the order of
// the ids.
void VantorelMainWindow::setupColorSchemeMenu()
{
    ui->menuColorScheme->clear();
    const QStringList names = colorSchemeNames();
    for (int id = 0; id < names.size(); ++id) {
        QAction *action = ui->menuColorScheme->addAction(names.at(id));
        action->setProperty("style", id);
        connect(action, &QAction::triggered, this, &VantorelMainWindow::slotSetTheme);
    }
    AutoAltKeyAccelerator::assignAccelerators(ui->menuColorScheme);
}

namespace {

// Before the settings are read the application's scheme is empty: show the default one.
ColorScheme applicationColorScheme()
{
    const ColorScheme scheme = VantorelApplication::colorScheme();
    return scheme.isEmpty() ? ColorScheme(2) : scheme;
}

} // namespace

void VantorelMainWindow::applyWorkspaceBackground()
{
    m_workspace->setBackground(QBrush(applicationColorScheme().color(ColorScheme::WorkspaceBackground)));
}

// Finds the chosen scheme through sender(), so it works only as a slot of the menu's actions.
// Called directly, or from an object without the "style" property, ok stays false and nothing
// changes. The scheme is set for the whole application, not just this window.
void VantorelMainWindow::slotSetTheme()
{
    bool ok = false;
    const int id = sender() ? sender()->property("style").toInt(&ok) : 0;
    if (!ok)
        return;
    if (VantorelApplication *app = VantorelApplication::instance())
        app->setColorScheme(ColorScheme(id));
}

void VantorelMainWindow::setupStatusBar()
{
    QStatusBar *bar = statusBar();
    QFile styleSheet(QStringLiteral(":/resources/native.qss"));
    // If the resource cannot be opened the bar keeps its default look; the palette and the bold
    // font are set either way.
    if (styleSheet.open(QIODevice::ReadOnly))
        bar->setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
    QPalette palette = bar->palette();
    palette.setColor(QPalette::WindowText, QColor(QStringLiteral("#E7E7E7")));
    bar->setPalette(palette);
    QFont font = bar->font();
    font.setBold(true);
    bar->setFont(font);

    m_sessionStatusLabel = new QLabel;
    m_sessionStatusLabel->setMinimumSize(m_sessionStatusLabel->sizeHint());
    m_sessionStatusLabel->setIndent(3);
    bar->addPermanentWidget(m_sessionStatusLabel, 0);

    // Made here but started only in tablesLoaded, so the clock does not tick before there is a
    // session with data.
    m_serverTimeTimer = new QTimer(this);
    connect(m_serverTimeTimer, &QTimer::timeout, this, &VantorelMainWindow::updateLocalServerTime);

    m_serverTimeLabel = new QLabel;
    bar->addPermanentWidget(new SpacerWidget);
    bar->addPermanentWidget(m_serverTimeLabel);

    m_quoteBar = new QuoteBar(m_session, this);
    // QStatusBar hides widgets added with addWidget while a temporary message is shown, so the
    // quote bar gives way to messages. The session label, the clock and the buttons are permanent
    // widgets and stay visible.
    bar->addWidget(m_quoteBar, 0);

    // This action is in no menu. Adding it to the window is what makes its shortcut work, and the
    // placeholder text of the quote bar tells the user the key in the platform's own notation.
    auto *focusQuoteBar = new QAction(this);
    focusQuoteBar->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Semicolon));
    focusQuoteBar->setShortcutContext(Qt::WindowShortcut);
    m_quoteBar->setPlaceholderText(
        tr("Quote symbol (%1)").arg(focusQuoteBar->shortcut().toString(QKeySequence::NativeText)));
    connect(focusQuoteBar, &QAction::triggered, m_quoteBar, QOverload<>::of(&QWidget::setFocus));
    addAction(focusQuoteBar);

    for (QAction *action : {ui->actionLayoutLock, ui->actionScreenMode}) {
        auto *button = new QToolButton;
        button->setAutoRaise(true);
        // The button shows the menu's own action, so check mark, icon and enabled state stay the
        // same in both places without further code.
        button->setDefaultAction(action);
        bar->addPermanentWidget(button);
    }
}

// Starts listening to the session; the constructor has already applied its present state. Failures
// and progress end up in the status bar, and a window without a session simply skips this.
void VantorelMainWindow::connectSession()
{
    if (!m_session)
        return;
    connect(m_session, &QBrokerConnect::tablesLoaded, this, &VantorelMainWindow::tablesLoaded);
    connect(m_session, &QBrokerConnect::updateSessionStatusChanged, this, &VantorelMainWindow::sessionStatusChanged);
    connect(m_session, &QBrokerConnect::loginFailed, this, QOverload<QString>::of(&VantorelMainWindow::addLogText));
    connect(m_session, &QBrokerConnect::progressMessage, this,
            QOverload<QString>::of(&VantorelMainWindow::logLabelMessageSet));
    connect(m_session, &QBrokerConnect::requestFailed, this,
            QOverload<QString, QString>::of(&VantorelMainWindow::addLogText));
    connect(m_session, &QBrokerConnect::orderRequestError, this, &VantorelMainWindow::onOrderRequestError);
}

// The log arrives after construction. Until then m_log is null, so code that writes to it has to
// test it or, as tellRefused does, fall back on the application's log.
void VantorelMainWindow::setLog(std::shared_ptr<yarlow::Log> log)
{
    m_log = std::move(log);
}

void VantorelMainWindow::setLogModel(yarlow::LogItemModel *model)
{
    m_logView->setModel(model);
}

// Gives the main windows that are still open, newest first. With serials 1, 2 and 3 made and 2
// closed, the result is 3, 1.
QList<VantorelMainWindow *> VantorelMainWindow::openMainWindows()
{
    QList<VantorelMainWindow *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<VantorelMainWindow *>(widget);
        // A closed window can stay among the top-level widgets until its deferred deletion runs.
        // Without this test, closeEvent would count it and could miss that the last window is
        // closing.
        if (window && !window->property("closed").toBool())
            windows.append(window);
    }
    std::sort(windows.begin(), windows.end(),
              [](VantorelMainWindow *a, VantorelMainWindow *b) { return a->m_serial > b->m_serial; });
    return windows;
}

// Returning null turns off the context menu with which QMainWindow lets the user hide tool bars
// and docks.
QMenu *VantorelMainWindow::createPopupMenu()
{
    return nullptr;
}

// --- documents ---------------------------------------------------------------------------

void VantorelMainWindow::updateActions()
{
    // The close commands need just some active pane, whatever its kind. The chart commands are
    // left to m_charts; while it does not exist yet, during construction, they are all switched
    // off.
    const bool hasPane = m_workspace->activePane() != nullptr;
    ui->actionClose->setEnabled(hasPane);
    ui->actionCloseAll->setEnabled(hasPane);
    ui->actionCloseOther->setEnabled(hasPane);
    // The chart commands follow the active pane, and so does the outliner.
    if (m_charts)
        m_charts->activePaneChanged();
    else
        setChartActionsEnabled(false);
}

// Switches the commands that need a chart. The actions of the interval menu are covered twice on
// purpose: the menu lists only its direct entries, while the group also reaches those inside
// sub-menus. The group is null until setupMenus has run.
void VantorelMainWindow::setChartActionsEnabled(bool enabled)
{
    for (QAction *action : m_toolBars->chartTypeGroup()->actions())
        action->setEnabled(enabled);
    for (QAction *action : ui->menuStudyTemplate->actions())
        action->setEnabled(enabled);
    for (QAction *action : ui->menuInterval->actions())
        action->setEnabled(enabled);
    if (m_intervalGroup) {
        for (QAction *action : m_intervalGroup->actions())
            action->setEnabled(enabled);
    }
    ui->actionChangeChartSymbol->setEnabled(enabled);
    ui->actionReloadAllData->setEnabled(enabled);
    ui->actionChartEdit->setEnabled(enabled);
}

void VantorelMainWindow::setupIntervalMenu()
{
    auto *app = VantorelApplication::instance();
    buildIntervalMenu(app ? app->intervals() : QStringList());
}

// Rebuilds the interval menu. The list is taken by value because grouped codes are removed from
// it, and what remains goes straight into the menu. For s5, m1, s30, H1 the sub-menu gets s5 and
// s30, and m1 and H1 follow below it.
void VantorelMainWindow::buildIntervalMenu(QStringList codes)
{
    // The old actions leave the group before the menu deletes them. Both lists walked here are
    // copies, so removing entries during the loop does no harm.
    for (QAction *action : m_intervalGroup->actions())
        m_intervalGroup->removeAction(action);
    ui->menuInterval->clear();
    // QMenu::clear deletes only the actions the menu owns; sub-menus are children.
    for (QMenu *subMenu : ui->menuInterval->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
        delete subMenu;

    const QList<QPair<QString, QString>> groups = {{QStringLiteral("s"), tr("&Second")}};
    auto addInterval = [this](QMenu *menu, const QString &code) {
        // The menu is the action's parent, so clearing the menu or deleting a sub-menu also
        // deletes its actions. The code is kept as data because the visible text may be given an
        // accelerator mark afterwards.
        auto *action = new QAction(code, menu);
        action->setData(code);
        menu->addAction(action);
        m_intervalGroup->addAction(action);
    };
    for (const auto &group : groups) {
        QStringList members;
        for (auto it = codes.begin(); it != codes.end();) {
            if (it->startsWith(group.first)) {
                members.append(*it);
                // erase returns the next element, so only the other branch moves the iterator
                // forward; stepping in both would skip the code after each match.
                it = codes.erase(it);
            } else {
                ++it;
            }
        }
        // A group without codes gets no sub-menu, so an empty one never shows.
        if (members.isEmpty())
            continue;
        QMenu *subMenu = ui->menuInterval->addMenu(group.second);
        for (const QString &code : members)
            addInterval(subMenu, code);
    }
    for (const QString &code : codes)
        addInterval(ui->menuInterval, code);
    AutoAltKeyAccelerator::assignAccelerators(ui->menuInterval);
}

void VantorelMainWindow::setChartInterval(QAction *action)
{
    m_charts->setChartInterval(action);
}

void VantorelMainWindow::slotNewChartSubWindow(QStringList symbols)
{
    m_charts->openCharts(symbols);
}

// Makes a document part of the symbol links of this window. A change goes from the document to
// linkSymbol, which emits linkSymbolChanged to every joined document, the sender included. The
// window does not look at the channel; it only hands it on.
void VantorelMainWindow::joinLinkHub(LinkSymbol *link)
{
    // Both ways: the document announces its symbol and follows the others on its channel.
    connect(link, &LinkSymbol::symbolChanged, this, &VantorelMainWindow::linkSymbol);
    connect(this, &VantorelMainWindow::linkSymbolChanged, link, &LinkSymbol::changeSymbol);
}

// Makes a ticket in a pane of its own but does not show it. Callers may set a symbol first and
// then pass the pane to showTicketPane, which puts it into the MDI area.
WorkspacePane *VantorelMainWindow::createTicketSubWindow()
{
    auto *pane = new WorkspacePane(this, Qt::WindowStaysOnTopHint);
    // The MDI area moves a ticket when it rescales but keeps its size.
    pane->setProperty("DontAutoScale", true);
    pane->setAttribute(Qt::WA_DeleteOnClose);
    auto *ticket = new MiniOrderTicket(m_session, pane);
    ticket->setDataFeeds(m_services.dataFeeds);
    pane->setWidget(ticket);
    joinLinkHub(ticket->linkSymbol());
    // A stop-limit entry order started in a ticket is passed to the quotes pane, which handles it.
    if (m_offerWidget)
        connect(ticket, &MiniOrderTicket::newEntryStopLimitOrder, m_offerWidget, &OfferWidget::slotNewEntryStopLimitOrder);
    return pane;
}

// Makes a watch list pane, ready to be added to the MDI area. Its requests for charts and tickets
// come back to this window, and it joins the symbol links.
WorkspacePane *VantorelMainWindow::createWatchListSubWindow()
{
    auto *pane = new WorkspacePane(this);
    pane->setAttribute(Qt::WA_DeleteOnClose);
    RunningScriptRecord *record = m_services.scripting.runningScripts;
    // The list is given a function with which it can ask whether a running script is reading a
    // certain file, so it needs no knowledge of the scripting record itself.
    auto *list = new WatchListWidget(m_session, pane, dataDir(QStringLiteral("watchlists")),
                                     [record](const QString &path) { return RunningScriptRecord::reading(record, path); });
    pane->setWidget(list);
    joinLinkHub(list->linkSymbol());
    connect(list, &WatchListWidget::newChartRequested, this, &VantorelMainWindow::slotNewChartSubWindow);
    connect(list, &WatchListWidget::newTicketRequested, this, &VantorelMainWindow::slotNewTicketSubWindow);
    // Said in the pane, and in the status bar and the log, where a list's trouble is looked for.
    const auto say = [this](const QString &message) {
        logLabelMessageSet(message);
        if (m_log)
            m_log->error(message);
    };
    connect(list, &WatchListWidget::listError, this, say);
    // A notice raised while the list was being constructed came before listError was connected, so
    // it is fetched and reported once by hand.
    if (!list->notice().isEmpty())
        say(list->notice());
    return pane;
}

WorkspacePane *VantorelMainWindow::createNewsFeedSubWindow()
{
    auto *pane = new WorkspacePane(this, Qt::WindowStaysOnTopHint);
    pane->setAttribute(Qt::WA_DeleteOnClose);
    // The channels come from a function that may not be set; calling an empty one would throw, so
    // the reader gets null instead.
    auto *news = new RssFeedReaderWindow(m_services.newsChannels ? m_services.newsChannels() : nullptr,
                                         m_services.network, pane);
    QPalette palette = news->listView()->palette();
    palette.setColor(QPalette::Base, QColor(QStringLiteral("#f7f7f7")));
    palette.setColor(QPalette::Link, QColor(QStringLiteral("#252525")));
    palette.setColor(QPalette::Highlight, QColor(QStringLiteral("#ffffff")));
    palette.setColor(QPalette::HighlightedText, QColor(QStringLiteral("#3e3f3a")));
    news->listView()->setPalette(palette);
    news->setWindowFlags(Qt::SubWindow);
    pane->setWidget(news);
    return pane;
}

void VantorelMainWindow::slotNewNewsFeed()
{
    m_workspace->addSubWindow(createNewsFeedSubWindow(), Qt::WindowFlags())->show();
}

// Places a finished ticket pane in the MDI area, kept on top, with a shade button and without a
// maximize button.
void VantorelMainWindow::showTicketPane(WorkspacePane *pane)
{
    QMdiSubWindow *window = m_workspace->addSubWindow(pane, Qt::WindowFlags());
    // Changing window flags hides a widget in Qt, so they are set before show(). The present flags
    // are kept and only the named bits change.
    window->setWindowFlags((window->windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowShadeButtonHint)
                           & ~Qt::WindowMaximizeButtonHint);
    window->show();
}

// Opens one ticket for each symbol, so two symbols give two panes and an empty list gives none.
// The cast is used unchecked because createTicketSubWindow has just put a MiniOrderTicket into the
// pane.
void VantorelMainWindow::slotNewTicketSubWindow(QStringList symbols)
{
    for (const QString &symbol : qAsConst(symbols)) {
        WorkspacePane *pane = createTicketSubWindow();
        qobject_cast<MiniOrderTicket *>(pane->widget())->setCurrentSymbol(symbol);
        showTicketPane(pane);
    }
}

// Opens a single ticket. When no chart is active it keeps the symbol it starts with.
void VantorelMainWindow::newTicket()
{
    WorkspacePane *pane = createTicketSubWindow();
    // A ticket opened over a chart trades the chart's symbol.
    if (QTAChartChart *chart = m_charts->activeChart())
        qobject_cast<MiniOrderTicket *>(pane->widget())->setCurrentSymbol(chart->symbol());
    showTicketPane(pane);
}

void VantorelMainWindow::newWatchList()
{
    m_workspace->addSubWindow(createWatchListSubWindow(), Qt::WindowFlags())->show();
}

void VantorelMainWindow::slotReplaceActiveChartInstrument(QString symbol)
{
    m_charts->replaceActiveInstrument(symbol);
}

void VantorelMainWindow::slotReplaceActiveChartInterval(QString interval)
{
    m_charts->replaceActiveInterval(interval);
}

void VantorelMainWindow::linkSymbol(int channel, fx::ChartSymbol instrument)
{
    emit linkSymbolChanged(channel, instrument);
}

void VantorelMainWindow::linkInterval(int channel, QString timeFrame)
{
    emit linkIntervalChanged(channel, timeFrame);
}

// Offers the login at the start, unless the session is already connected or on its way. With
// automatic login the dialog does its work without being shown.
void VantorelMainWindow::loginFirst()
{
    if (!m_session || m_session->isConnected() || m_session->sessionState() == hvdata::session::Connecting)
        return;
    auto *dialog = new LoginDialog(m_session, this);
    if (dialog->isAutoLoginChecked()) {
        dialog->login();
        return;
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void VantorelMainWindow::tablesLoaded()
{
    // The clock is refreshed once a second from now on. The label is drawn at once with the time
    // held so far, and the first tick then asks the session for the broker's time.
    m_serverTimeTimer->start(1000);
    showServerTime();
    // Rebuilding the menu makes new actions, which start enabled. updateActions has to follow so
    // that they fit the active pane again.
    setupIntervalMenu();
    updateActions();
}

// --- plug-ins ----------------------------------------------------------------------------

void VantorelMainWindow::loadPlugins(const QStringList &folders)
{
    // Plug-ins linked into the program come first, then those found as files. For a linked one,
    // the object's own "metaData" property wins and the metadata built into the plug-in is used
    // only when that is empty.
    for (const QStaticPlugin &plugin : QPluginLoader::staticPlugins()) {
        QObject *instance = plugin.instance();
        if (!instance)
            continue;
        QVariantMap metaData = instance->property("metaData").toMap();
        if (metaData.isEmpty())
            metaData = plugin.metaData().value(QStringLiteral("MetaData")).toObject().toVariantMap();
        addDocumentActions(instance, metaData);
    }
    for (const QString &folder : folders) {
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Unsorted);
        for (const QFileInfo &file : files) {
            // Every file in the folder is tried; one that is no plug-in gives no instance and only
            // a warning. The loader may go out of scope, because Qt keeps the library loaded until
            // unload() is called.
            QPluginLoader loader(file.absoluteFilePath());
            QObject *instance = loader.instance();
            if (!instance) {
                qWarning() << "Failed to load plugin:" << file.fileName();
                continue;
            }
            addDocumentActions(instance,
                               loader.metaData().value(QStringLiteral("MetaData")).toObject().toVariantMap());
        }
    }
}

// Adds an entry to the Extensions menu for each document a plug-in can create. Objects without the
// DocumentInterface are passed over.
void VantorelMainWindow::addDocumentActions(QObject *plugin, const QVariantMap &metaData)
{
    if (!plugin || !qobject_cast<DocumentInterface *>(plugin))
        return;
    for (const DocumentPluginAction &entry : documentPluginActions(metaData)) {
        // The plug-in is the action's parent for a reason: createDocument finds it again through
        // action->parent(), and the key in the data says which document to make. With another
        // parent the click would do nothing.
        auto *action = new QAction(entry.text, plugin);
        action->setData(entry.key);
        connect(action, &QAction::triggered, this, &VantorelMainWindow::createDocument);
        ui->menuExtensions->addAction(action);
    }
}

// Runs only as a slot of the actions made in addDocumentActions, since it learns from sender()
// which plug-in and key are meant.
void VantorelMainWindow::createDocument()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action || !action->parent())
        return;
    auto *plugin = qobject_cast<DocumentInterface *>(action->parent());
    if (!plugin)
        return;
    const QString key = action->data().toString();
    QWidget *widget = plugin->create(key);
    if (!widget) {
        qWarning() << "Plugin failed to create:" << key;
        return;
    }
    // The new document is a window without an owner here, so it must delete itself when closed.
    widget->setAttribute(Qt::WA_DeleteOnClose);
    widget->show();
    widget->raise();
    widget->activateWindow();
}

// --- status bar --------------------------------------------------------------------------

void VantorelMainWindow::addLogText(QString text1, QString text2)
{
    // With two texts only the second is shown; the first is used when the second is empty. An
    // empty message clears the bar.
    statusBar()->showMessage(text2.isEmpty() ? text1 : text2);
    QTimer::singleShot(8000, this, &VantorelMainWindow::logLabelMessageClear);
}

void VantorelMainWindow::addLogText(QString text1)
{
    addLogText(text1, QString());
}

void VantorelMainWindow::logLabelMessageSet(QString message, int timeout)
{
    statusBar()->showMessage(message);
    // A negative timeout stands for the default: -1 gives 8000 milliseconds, while 3000 is taken
    // as it is.
    QTimer::singleShot(timeout < 0 ? 8000 : timeout, this, &VantorelMainWindow::logLabelMessageClear);
}

void VantorelMainWindow::logLabelMessageSet(QString message)
{
    logLabelMessageSet(message, -1);
}

// Shows a message in the alert colour. The colour is set directly on the bar and not stored in
// m_colourState, so logLabelMessageClear can go back to the colour of the session.
void VantorelMainWindow::alertMessage(QString message, int timeout)
{
    logLabelMessageSet(message, timeout);
    statusBar()->setProperty("connectionStatus", SessionStatusPresentation::alertColourState);
    repolishStatusBar();
    // Remembering the minute keeps the alert in place: logLabelMessageClear does not clear while
    // the broker's clock still shows it.
    m_alertMinute = m_serverTime.time().minute();
}

void VantorelMainWindow::alertMessage(QString message)
{
    alertMessage(message, -1);
}

// Reports a refusal in the terminal, in a log if there is one, and as an alert in the status bar.
// With neither log to hand, the other two still get it.
void VantorelMainWindow::tellRefused(QString notice)
{
    qWarning().noquote() << notice;
    // The window's log is set once it is made; what its making refused goes to the program's.
    std::shared_ptr<yarlow::Log> log = m_log;
    VantorelApplication *app = VantorelApplication::instance();
    if (!log && app)
        log = app->log();
    if (log)
        log->error(notice);
    alertMessage(notice);
}

void VantorelMainWindow::whenPainted(std::function<void()> work)
{
    m_firstPaint->whenPainted(std::move(work));
}

// Shows which study is running, and puts the former message back when called with an empty path.
void VantorelMainWindow::showRunningStudy(const QString &path)
{
    QStatusBar *bar = statusBar();
    if (path.isEmpty()) {
        // An end without a beginning is ignored, so it cannot wipe a message that has nothing to
        // do with studies.
        if (!m_studyShown)
            return;
        m_studyShown = false;
        if (m_messageBeforeStudy.isEmpty())
            bar->clearMessage();
        else
            bar->showMessage(m_messageBeforeStudy);
        return;
    }
    // The former message is saved only for the first study in a row. If "Ready" was shown and two
    // studies run one after the other, the end brings back "Ready" and not the text about the
    // first study.
    if (!m_studyShown)
        m_messageBeforeStudy = bar->currentMessage();
    m_studyShown = true;
    bar->showMessage(tr("Running the study %1\u2026").arg(QDir::toNativeSeparators(path)));
    // Now, not from the event loop: the study runs next, and may not give it back.
    bar->repaint();
}

void VantorelMainWindow::logLabelMessageClear()
{
    // An alert stays until the broker's clock has left the minute it was shown in.
    if (m_serverTime.time().minute() == m_alertMinute) {
        // Tries again every 8 seconds. An alert shown at 12:30:50 is still in its minute at
        // 12:30:58, so it stays, and goes at the next try, 12:31:06.
        QTimer::singleShot(8000, this, &VantorelMainWindow::logLabelMessageClear);
        return;
    }
    statusBar()->clearMessage();
    // An alert may have changed the colour of the bar, so the colour of the session state is put
    // back together with clearing the text.
    setStatusBarColour(m_colourState);
}

void VantorelMainWindow::onOrderRequestError(QString error)
{
    addLogText(tr("Order Error: %1").arg(error));
}

// Turns a session state into enabled commands, a message, the status label and the colour of the
// bar. The constructor also calls it directly, so it must work without a session.
void VantorelMainWindow::sessionStatusChanged(hvdata::session::SessionState status)
{
    const SessionStatusPresentation::Display display = SessionStatusPresentation::forState(status);
    switch (display.loginActions) {
    case SessionStatusPresentation::LoginActions::LoggedOut:
        ui->actionLogout->setEnabled(false);
        ui->actionLogin->setEnabled(true);
        ui->actionChange_Password->setEnabled(false);
        // The demo account can be reset only while logged out, and only when the session runs on
        // the simulated broker.
        ui->actionResetDemoAccount->setEnabled(m_session && CBCTransport::brokerOf(m_session->rawSession()));
        break;
    case SessionStatusPresentation::LoginActions::LoggedIn:
        ui->actionLogout->setEnabled(true);
        ui->actionLogin->setEnabled(false);
        ui->actionChange_Password->setEnabled(true);
        ui->actionResetDemoAccount->setEnabled(false);
        break;
    case SessionStatusPresentation::LoginActions::Unchanged:
        break;
    }
    const QString text = display.text.isEmpty() ? QString() : tr(display.text.toUtf8().constData());
    addLogText(text);
    // The status may carry the broker's own words: they are shown as text, underlined.
    m_sessionStatusLabel->setText(QStringLiteral("<u>%1</u>").arg(text.toHtmlEscaped()));
    // Stored before it is applied, so that the bar can return to it after an alert has covered it.
    m_colourState = display.colourState;
    setStatusBarColour(m_colourState);
}

void VantorelMainWindow::setStatusBarColour(int colourState)
{
    statusBar()->setProperty("connectionStatus", colourState);
    repolishStatusBar();
}

// Qt evaluates style sheet rules that depend on a property only when a widget is polished. Setting
// "connectionStatus" alone would leave the old colour, so the style is taken off and applied
// again.
void VantorelMainWindow::repolishStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->style()->unpolish(bar);
    bar->ensurePolished();
    bar->style()->polish(bar);
    bar->update();
}

void VantorelMainWindow::updateLocalServerTime()
{
    // Without a connection the last known time stays in the label.
    if (m_session && m_session->isConnected())
        m_serverTime = m_session->serverTime();
    showServerTime();
}

void VantorelMainWindow::showServerTime()
{
    m_serverTimeLabel->setText(SessionStatusPresentation::serverTimeText(m_serverTime));
}

// --- window commands ---------------------------------------------------------------------

void VantorelMainWindow::newWindow()
{
    // The call is queued, so the new window is made from the event loop after the menu command has
    // returned. It captures only the application, so closing this window in the meantime does no
    // harm.
    if (VantorelApplication *app = VantorelApplication::instance())
        QMetaObject::invokeMethod(app, [app] { app->createVantorelMainWindow(); }, Qt::QueuedConnection);
}

void VantorelMainWindow::closeWindow()
{
    close();
}

void VantorelMainWindow::minimizeWindow()
{
    showMinimized();
}

void VantorelMainWindow::toggleFullScreen()
{
    // The state is a set of flags, so it is tested by its bit. The action's text names what the
    // next click will do, which is why it changes together with the state.
    if (windowState() & Qt::WindowFullScreen) {
        ui->actionFullScreen->setText(tr("Enter Full Screen"));
        ui->actionFullScreen->setToolTip(tr("Enter Full Screen"));
        showNormal();
    } else {
        ui->actionFullScreen->setText(tr("Exit Full Screen"));
        ui->actionFullScreen->setToolTip(tr("Exit Full Screen"));
        showFullScreen();
    }
}

// Switches between the full layout and one with more room for the workspace. Whether the tools bar
// is visible decides the direction.
void VantorelMainWindow::toggleScreenMode()
{
    if (m_toolBars->toolsBar()->isVisible()) {
        for (QAction *action : {ui->actionMarkets, ui->actionTables}) {
            const bool wasVisible = action->isChecked();
            // The state of each pane is kept on its own action. With the quotes shown and the
            // tables hidden, coming back shows the quotes only, while both tool bars are switched
            // on again in any case.
            action->setProperty("wasVisible", wasVisible);
            if (wasVisible)
                action->setChecked(false);
        }
        ui->actionShow_Toolbar->setChecked(false);
        ui->actionShow_Format_Bar->setChecked(false);
    } else {
        ui->actionMarkets->setChecked(ui->actionMarkets->property("wasVisible").toBool());
        ui->actionTables->setChecked(ui->actionTables->property("wasVisible").toBool());
        ui->actionShow_Toolbar->setChecked(true);
        ui->actionShow_Format_Bar->setChecked(true);
    }
}

void VantorelMainWindow::showMarkets(bool checked)
{
    m_quotesPane->setVisible(checked);
}

void VantorelMainWindow::showTables(bool checked)
{
    m_bottomTabs->setVisible(checked);
}

void VantorelMainWindow::fitOnScreen()
{
    // The scaling waits until the current event is done. With the workspace area as context, the
    // call is dropped if the area is destroyed first.
    QTimer::singleShot(0, m_workspace, &WorkspaceWidget::scale);
}

namespace {

// Shows a dialog without blocking. It deletes itself on closing, so callers create it with new and
// keep no pointer.
void showDialog(QWidget *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace

void VantorelMainWindow::showLogin()
{
    if (m_session)
        showDialog(new LoginDialog(m_session, this));
}

void VantorelMainWindow::logout()
{
    if (!m_session)
        return;
    auto *dialog = new LogoutDialog(this);
    // Connected and shown before logout() is called, so the dialog also closes when the session
    // reports the disconnect at once.
    connect(m_session, &QBrokerConnect::disconnected, dialog, &QWidget::close);
    showDialog(dialog);
    m_session->logout();
}

void VantorelMainWindow::changePassword()
{
    if (!m_session)
        return;
    auto *dialog = new ChangePasswordDialog(this);
    dialog->setBrokerConnect(m_session);
    showDialog(dialog);
}

void VantorelMainWindow::resetDemoAccount()
{
    // Holding the shared pointer keeps the simulated broker alive while the question is open,
    // since events go on being handled during that time. With no such broker there is nothing to
    // reset.
    std::shared_ptr<simbroker::SimBroker> broker = m_session ? CBCTransport::brokerOf(m_session->rawSession()) : nullptr;
    if (!broker)
        return;
    // Cancel is the default button, so pressing Enter by mistake does not delete the account's
    // history.
    const auto answer = PlainMessageBox::question(
        this, tr("Reset Demo Account"),
        tr("Start the demo account afresh? Its balance returns to the opening amount and every open position, "
           "order and closed trade is removed. This cannot be undone."),
        QMessageBox::Reset | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Reset)
        return;
    QString error;
    if (!broker->resetAccounts(&error)) {
        addLogText(tr("The demo account was not reset: %1").arg(error));
        PlainMessageBox::warning(this, tr("Reset Demo Account"), error);
        return;
    }
    addLogText(tr("The demo account was reset."));
}

void VantorelMainWindow::showSymbols()
{
    if (m_session)
        showDialog(new SymbolSubscriptionDialog(m_session, this));
}

void VantorelMainWindow::newOrderEntry()
{
    if (!m_session)
        return;
    auto *ticket = new OrderTicketWidget(m_session, this);
    ticket->setDataFeeds(m_services.dataFeeds);
    // With a parent and no window flag the ticket would be drawn inside this window. Qt::Dialog
    // makes it a window of its own, and it has to be set before the ticket is shown.
    ticket->setWindowFlags(Qt::Dialog);
    showDialog(ticket);
}

void VantorelMainWindow::showBasketEntry()
{
    if (m_session)
        showDialog(new BasketEntryDialog(m_session, this));
}

void VantorelMainWindow::reconnect()
{
    if (m_session && m_session->sessionClient())
        m_session->sessionClient()->reconnect();
}

// Brings a table to the front. If the tables are hidden, checking the action shows them through
// showTables, so the menu and the tabs stay in agreement.
void VantorelMainWindow::setTablesCurrentWidget(QWidget *widget)
{
    if (!ui->actionTables->isChecked())
        ui->actionTables->setChecked(true);
    m_bottomTabs->setCurrentWidget(widget);
}

// --- view and window menus ---------------------------------------------------------------

void VantorelMainWindow::slotAboutToShowViewMenu()
{
    // The view mode can change without this action, so its check mark is read afresh whenever the
    // menu opens.
    ui->actionShowTabbed->setChecked(m_workspace->viewMode() == QMdiArea::TabbedView);
}

void VantorelMainWindow::slotAboutToShowWindowMenu()
{
    ui->actionShowDataWindow->setChecked(m_charts && m_charts->dataWindow() && m_charts->dataWindow()->isVisible());
    ui->actionShowOutliner->setChecked(m_charts && m_charts->outliner() && m_charts->outliner()->isVisible());

    QList<QAction *> actions = ui->menuWindow->actions();
    // The list of windows is everything after the last separator, so the loop removes entries from
    // the end until it meets one. The list must therefore stay last in the menu: an entry added
    // behind it by other code would be removed too. Only actions owned by the menu are deleted.
    for (int i = actions.size() - 1; i > 0 && !actions.at(i)->isSeparator(); --i) {
        ui->menuWindow->removeAction(actions.at(i));
        if (actions.at(i)->parent() == ui->menuWindow)
            delete actions.at(i);
    }
    for (VantorelMainWindow *window : openMainWindows()) {
        auto *action = new QAction(window->windowTitle(), ui->menuWindow);
        action->setCheckable(true);
        action->setChecked(window == this);
        // The other window is the receiver, so the connection ends by itself if that window is
        // deleted while the entry still exists.
        connect(action, &QAction::triggered, window, &VantorelMainWindow::raiseWindow);
        ui->menuWindow->addAction(action);
    }
    AutoAltKeyAccelerator::assignAccelerators(ui->menuWindow);
}

void VantorelMainWindow::raiseWindow()
{
    raise();
    activateWindow();
}

// Puts the text before the program's name: "Morning" with organization "Org" and application "App"
// gives "Morning - Org App", and an empty text gives "Org App". Both values go into one arg()
// call, so a percent mark in the text is not taken for a placeholder.
void VantorelMainWindow::updateWindowTitle(QString text)
{
    const QString base = tr("%1 %2").arg(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    setWindowTitle(text.isEmpty() ? base : tr("%1 - %2").arg(text, base));
}

void VantorelMainWindow::updateWindowTitle()
{
    updateWindowTitle(QString());
}

// --- lifecycle ---------------------------------------------------------------------------

void VantorelMainWindow::closeEvent(QCloseEvent *event)
{
    VantorelApplication *app = VantorelApplication::instance();
    // This window is still in the list, as it is not marked closed yet, so a count of one means
    // that no other is open.
    const bool lastWindow = openMainWindows().size() <= 1;
    // The spreadsheets go with the last window: each asks about its unsaved changes in its own
    // close, and one the user keeps keeps this window too.
    if (lastWindow) {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *sheet = qobject_cast<QTASheetWidget *>(widget);
            // close() returns false when the user keeps the sheet, and the whole close stops
            // there. Sheets closed earlier in the loop stay closed.
            if (sheet && sheet->isVisible() && !sheet->close()) {
                event->ignore();
                return;
            }
        }
    }
    // A profile folder removed under the program gets its settings back before the close
    // writes into it; told once, and not where nobody can read it.
    if (lastWindow && app) {
        const QString remade = app->keepProfileWhole();
        if (!remade.isEmpty() && !app->closingUnattended()) {
            QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), remade, QMessageBox::Ok, this);
            box.setObjectName(QStringLiteral("profileRemade"));
            PlainMessageBox::keepPlain(&box);
            box.exec();
        }
    }
    // A save that fails asks first; the window stays when the user cancels.
    // The last window leaves its settings for the next start.
    QString notWritten;
    // A crash test may count the file operations of the close from here.
    if (lastWindow)
        FileOperationHook::closeBegins();
    // The last chance to refuse: when this returns false, the window stays open and no closing
    // mark is set. A reason for settings that could not be written comes back in notWritten for
    // the step below.
    if (!m_workspaces->windowClosing(lastWindow, app && app->closingUnattended(), &notWritten)) {
        event->ignore();
        return;
    }
    if (lastWindow)
        writeSettingsAtClose(app, notWritten);
    // Set only when nothing can stop the close any more. From here on openMainWindows leaves this
    // window out, even though its deletion is still to come.
    setProperty("closed", true);
    event->accept();
}

// Writes the application's settings and reports any failure together with that of the window. It
// cannot stop the close; it can only delay it until the notice has been read.
void VantorelMainWindow::writeSettingsAtClose(VantorelApplication *app, const QString &windowNotWritten)
{
    QStringList reasons;
    if (!windowNotWritten.isEmpty())
        reasons.append(windowNotWritten);
    const QString application = app ? app->writeSettingsAtClose() : QString();
    // The same cause often hits both writes, so an equal reason is listed once. Two different ones
    // are joined with a semicolon into one message.
    if (!application.isEmpty() && !reasons.contains(application))
        reasons.append(application);
    WriteFailureNotice *notice = m_workspaces->writeFailureNotice();
    const QString settings = QStringLiteral("settings");
    if (reasons.isEmpty()) {
        // Reporting the success under the same key tells the notice that an earlier failure of the
        // settings no longer holds.
        notice->succeeded(settings);
        return;
    }
    const QString reason = reasons.join(QStringLiteral("; "));
    if (m_log)
        m_log->error(tr("The settings were not written: %1").arg(reason));
    // Nobody reads a message while the desktop logs out: the log and the terminal say it.
    if (app && app->closingUnattended())
        return;
    // When failed() returns true, the close waits here for the notice to be closed, since the
    // window would otherwise go at once and the message with it.
    if (notice->failed(settings,
                       tr("The settings of this run (the windows, the options) could not be written; the next start "
                          "uses those written before."),
                       reason))
        notice->waitUntilClosed();
}

void VantorelMainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // The data window keeps its place beside the MDI area.
    if (m_charts)
        m_charts->positionDataWindow();
}

void VantorelMainWindow::changeEvent(QEvent *event)
{
    // retranslateUi renews only the texts of the form. The tabs and tool bars made in code need
    // retranslateExtras after it.
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        retranslateExtras();
    }
    QMainWindow::changeEvent(event);
}

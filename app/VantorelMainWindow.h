#pragma once

#include "app/ApplicationServices.h"
#include "marketdata/ChartSymbol.h"
#include "marketdata/SessionState.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>

class KeptAsideWarning;
class LinkSymbol;
class MainWindowCharts;
class MainWindowToolBars;
class MainWindowWorkspaces;
class OfferQuoteSource;
class OfferWidget;
class TableSession;
class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class QTAChartChart;
class QTimer;
class QuoteBar;
class ScriptEngineConsole;
class TabWidget;
class VantorelApplication;
class WorkspacePane;
class WorkspaceWidget;

namespace Ui {
class VantorelMainWindow;
}
class QBrokerConnect;
namespace hvta {
class IndicatorAttributes;
}
namespace yarlow {
class Log;
class LogItemModel;
class LogViewWidget;
} // namespace yarlow

// The program's top-level window: menus and tool bars, the MDI area of documents with the
// quotes pane beside it, the bottom tabs, and a status bar that shows the session state.
// Several windows may be open at once; they share the session, the settings and the log.
class FirstPaintGate;

class VantorelMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit VantorelMainWindow(QBrokerConnect *session, QWidget *parent = nullptr);
    ~VantorelMainWindow() override;

    void setLog(std::shared_ptr<yarlow::Log> log);
    void setLogModel(yarlow::LogItemModel *model);

    QBrokerConnect *session() const { return m_session; }
    Ui::VantorelMainWindow *form() const { return ui; }
    WorkspaceWidget *workspace() const { return m_workspace; }
    TabWidget *bottomTabs() const { return m_bottomTabs; }
    QWidget *quotesPane() const { return m_quotesPane; }
    QuoteBar *quoteBar() const { return m_quoteBar; }
    MainWindowToolBars *toolBars() const { return m_toolBars; }
    // The chart documents' commands, data window and outliner.
    MainWindowCharts *charts() const { return m_charts; }
    // The workspace model, autosaver, save and read, switching and the window settings.
    MainWindowWorkspaces *workspaces() const { return m_workspaces; }
    // Tells of files that could not be read and were set aside, in a warning that stays.
    KeptAsideWarning *keptAsideWarning() const { return m_keptAside; }
    QActionGroup *intervalGroup() const { return m_intervalGroup; }
    QLabel *sessionStatusLabel() const { return m_sessionStatusLabel; }
    QLabel *serverTimeLabel() const { return m_serverTimeLabel; }
    QTimer *serverTimeTimer() const { return m_serverTimeTimer; }
    yarlow::LogViewWidget *logView() const { return m_logView; }
    ScriptEngineConsole *scriptConsole() const { return m_scriptConsole; }
    QDateTime serverTime() const { return m_serverTime; }
    int colourState() const { return m_colourState; }
    int alertMinute() const { return m_alertMinute; }

    // Runs `work` from the event loop once the window has been shown and painted: start-up
    // work that runs scripts, so that one that freezes the program does so in a window with
    // its picture.
    void whenPainted(std::function<void()> work);
    // Names in the status bar, painted at once, the study file `path` that runs now; empty: it
    // ended, and the message before it is back. A study that freezes the program leaves its
    // name in view.
    void showRunningStudy(const QString &path);

    // Every open main window of the process, newest first.
    static QList<VantorelMainWindow *> openMainWindows();

    // Puts the trading tables in front of the bottom pages and gives the quote bar its offers.
    void setupTables(TableSession *tables);

    // Document panes, not yet added to the MDI area.
    WorkspacePane *createTicketSubWindow();
    WorkspacePane *createWatchListSubWindow();
    WorkspacePane *createNewsFeedSubWindow();

    // Rebuilds the Interval menu from the given codes (the application's list normally).
    void buildIntervalMenu(QStringList codes);

    // Adds one Extensions command per document key of a plug-in object.
    void addDocumentActions(QObject *plugin, const QVariantMap &metaData);
    // Loads the linked-in plug-ins and those of the given folders.
    void loadPlugins(const QStringList &folders);

    // The window holds no menu of its own for its bars.
    QMenu *createPopupMenu() override;

signals:
    void linkSymbolChanged(int channel, fx::ChartSymbol symbol);
    void linkIntervalChanged(int channel, QString interval);
    void workspaceLoaded(QString workspaceName);

public slots:
    void updateActions();
    void loginFirst();
    void slotNewTicketSubWindow(QStringList symbols);
    void newTicket();
    void newWatchList();
    void slotNewNewsFeed();
    void slotNewChartSubWindow(QStringList symbols);
    void slotReplaceActiveChartInstrument(QString symbol);
    void slotReplaceActiveChartInterval(QString interval);
    void raiseWindow();
    void createDocument();

    void linkSymbol(int channel, fx::ChartSymbol instrument);
    void linkInterval(int channel, QString timeFrame);

    // Status bar.
    void addLogText(QString text1, QString text2);
    void addLogText(QString text1);
    void logLabelMessageSet(QString message, int timeout);
    void logLabelMessageSet(QString message);
    void alertMessage(QString message, int timeout);
    void alertMessage(QString message);
    // Something the program refused to use (a damaged stored layout): said in the log and on
    // the status bar.
    void tellRefused(QString notice);
    void logLabelMessageClear();
    void sessionStatusChanged(hvdata::session::SessionState status);
    void showServerTime();
    void updateLocalServerTime();
    // An order request that could not even be built: the error is shown like any failure.
    void onOrderRequestError(QString error);

    void setChartActionsEnabled(bool enabled);
    void setupIntervalMenu();
    void setChartInterval(QAction *action);
    void setTablesCurrentWidget(QWidget *widget);

    // Scripts (VantorelMainWindowScripts.cpp): runs a script file once, reporting its result; an
    // empty name asks for the file.
    void runScriptFromFile(QString fileName);
    void runScriptFromFile();
    void createScriptIndicatorsMenu();
    // One sub-menu per TA-Lib function group under Studies; an entry opens the function's settings.
    void createTaLibFunctionMenus();
    // The settings dialog of a study file; accepting it attaches the study to the active chart.
    void scriptIndicatorParameters(QString program, QString fileName);
    // On the given chart, else the active one; a study declaring itself an overlay goes over the prices.
    void attachScriptIndicator(QString fileName, hvta::IndicatorAttributes *attributes, QTAChartChart *chart = nullptr);

    // Stands in for the server clock until the session reports one (tests, offline use).
    void setServerTime(const QDateTime &time) { m_serverTime = time; }

protected:
    void closeEvent(QCloseEvent *event) override;
    // The application's settings, as the last window closes after writing its own (why they were
    // not, in windowNotWritten); a failure is told over the window before it goes.
    void writeSettingsAtClose(VantorelApplication *app, const QString &windowNotWritten);
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private slots:
    void tablesLoaded();
    void updateWindowTitle(QString text);
    void updateWindowTitle();
    void slotAboutToShowViewMenu();
    void slotAboutToShowWindowMenu();
    void slotSetTheme();

    void newWindow();
    void closeWindow();
    void minimizeWindow();
    void toggleFullScreen();
    void toggleScreenMode();
    void showMarkets(bool checked);
    void showTables(bool checked);
    void fitOnScreen();
    void showLogin();
    void logout();
    void changePassword();
    // Asks, then starts the simulated broker's demo account afresh (only while logged out).
    void resetDemoAccount();
    void showSymbols();
    void newOrderEntry();
    void showBasketEntry();
    void reconnect();
    void rescanScriptsFolder();
    void executeScriptAction();
    void installScript();
    void installCustomIndicator();
    void installTemplate();
    void installWatchlist();
    void attachScriptIndicatorAction();
    void newScript();
    void showLibrarian();
    void newSpreadsheet();

private:
    void connectFormActions();
    void adjustForm();
    void setupCentralArea();
    void setupBottomTabs();
    void setupMdiWiring();
    void setupApplicationMenus();
    void setupMenus();
    void setupReportCommands();
    void setupColorSchemeMenu();
    void applyWorkspaceBackground();
    void setupStatusBar();
    void connectSession();
    void retranslateExtras();
    void repolishStatusBar();
    void setStatusBarColour(int colourState);
    void setupScripting();

    Ui::VantorelMainWindow *ui;
    FirstPaintGate *m_firstPaint = nullptr;
    // The status message a running study's name stands in front of, while one does.
    QString m_messageBeforeStudy;
    bool m_studyShown = false;
    QBrokerConnect *m_session;
    ApplicationServices m_services;
    std::shared_ptr<yarlow::Log> m_log;
    quint64 m_serial;

    QSplitter *m_outerSplitter = nullptr;
    QSplitter *m_innerSplitter = nullptr;
    WorkspaceWidget *m_workspace = nullptr;
    void showTicketPane(WorkspacePane *pane);
    void joinLinkHub(LinkSymbol *link);

    QWidget *m_quotesPane = nullptr;
    OfferWidget *m_offerWidget = nullptr;
    TabWidget *m_bottomTabs = nullptr;
    QWidget *m_alarmsPage = nullptr;
    QWidget *m_scriptPage = nullptr;
    QWidget *m_logsPage = nullptr;
    yarlow::LogViewWidget *m_logView = nullptr;
    ScriptEngineConsole *m_scriptConsole = nullptr;
    MainWindowToolBars *m_toolBars = nullptr;
    MainWindowCharts *m_charts = nullptr;
    MainWindowWorkspaces *m_workspaces = nullptr;
    KeptAsideWarning *m_keptAside = nullptr;
    QActionGroup *m_intervalGroup = nullptr;

    QLabel *m_sessionStatusLabel = nullptr;
    QLabel *m_serverTimeLabel = nullptr;
    QTimer *m_serverTimeTimer = nullptr;
    QuoteBar *m_quoteBar = nullptr;
    QDateTime m_serverTime;
    int m_colourState = 0;
    int m_alertMinute = 0;
    std::unique_ptr<OfferQuoteSource> m_offerQuoteSource;
};

#pragma once

#include "shell/FileWriter.h"

#include <QApplication>
#include <QList>
#include <QBasicTimer>
#include <QHash>
#include <QVariant>
#include <QVector>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include "app/ApplicationServices.h"
#include "marketdata/SessionState.h"
#include "tables/TradingTypes.h"
#include "workspace/UnsavedCloseRecord.h"

#include "scripting/RunningScriptRecord.h"

#include <memory>

class ApplicationActions;
class CheckedSettings;
class CrashExceptionHandler;
class OrderEditDialogs;
class PriceAlertChartService;
class PriceAlertModel;
class PriceAlertNotifier;
class ProfileFolderGuard;
class ProfileLock;
class ColorScheme;
class QBrokerConnect;
class RssChannelModel;
class RunningScriptRecord;
class VantorelMainWindow;
class VantorelSettings;

namespace hvdata::marketdata {
class PriceHistoryMediator;
}
namespace hvdata::trading {
class OrdersMediator;
class PositionsMediator;
} // namespace hvdata::trading
namespace haverlund::brokerconnect {
class PriceHistoryHandler;
}
namespace hvapi::web {
class PriceStreamServer;
}

namespace tlm {
class GoogleAnalytics;
}

namespace yarlow {
class Log;
class LogItemModel;
} // namespace yarlow

// The root of the object tree. Built in two phases: the constructor (always, also in
// crash-report mode) and initialise() (normal mode only), followed by delayedInitialize() on
// the first pass of the event loop.
class VantorelApplication : public QApplication
{
    Q_OBJECT
    Q_PROPERTY(VantorelSettings *globalSettings READ globalSettings CONSTANT)
    Q_PROPERTY(QBrokerConnect *brokerConnect READ brokerConnect CONSTANT)

public:
    VantorelApplication(int &argc, char **argv);
    ~VantorelApplication() override;

    static VantorelApplication *instance();

    // Exactly the two arguments "--minidump" and a dump file: the crash-report run.
    static bool isCrashReportRun(int argc, char **argv);
    // Another run holds this user profile: this one has read and written nothing of it, and
    // must only tell the user (refuseSecondStart) and end.
    bool profileInUse() const { return m_profileInUse; }
    // Tells the user that the program is already running, or that the profile could not be
    // locked; the exit code of this run.
    int refuseSecondStart();
    // Where the run that holds the profile does not answer within a few seconds (a script froze
    // it), tells the user so with its process id and offers to end it. True when it was ended
    // and this run now holds the profile and goes on as a start does; false otherwise.
    bool endFrozenHolder();
    // How long a run that holds the profile has to answer another start.
    static constexpr int holderAnswerMs = 5000;

    // The crash handler the run installed, handed over before initialise(): a crash then marks
    // the record of running scripts, which tells the next start a crash from a kill.
    void setCrashHandler(CrashExceptionHandler *handler) { m_crashHandler = handler; }
    void initialise();
    bool isInitialised() const { return m_initialised; }
    // Which script file runs now, or document file is read, kept for the next start (null
    // before initialise).
    RunningScriptRecord *runningScripts() const { return m_runningScripts.get(); }
    // The document files of `folder` that this start set aside because the last run ended
    // while it read them, each given once.
    QStringList takeDocumentsSetAside(const QString &folder);
    // Where that record lies in the user data folder.
    static QString runningScriptRecordPath();

    std::shared_ptr<yarlow::Log> log() const { return m_log; }
    // Why the API's port in config.ini was not used; empty when it was (or none was given).
    QString priceStreamServerPortNotice() const { return m_priceStreamServerPortNotice; }
    yarlow::LogItemModel *logModel() const { return m_logModel; }
    VantorelSettings *globalSettings() const { return m_settings; }
    QBrokerConnect *brokerConnect() const { return m_brokerConnect; }
    hvdata::trading::OrdersMediator *ordersMediator() const { return m_ordersMediator; }
    hvdata::trading::PositionsMediator *positionsMediator() const { return m_positionsMediator; }
    hvdata::marketdata::PriceHistoryMediator *priceHistoryMediator() const { return m_priceHistoryMediator; }
    hvapi::web::PriceStreamServer *priceStreamServer() const { return m_priceStreamServer; }
    // The program's price alerts (null before initialise) and the sound and text of the ones
    // that fire.
    static PriceAlertModel *priceAlertModel();
    PriceAlertNotifier *priceAlertNotifier() const { return m_priceAlertNotifier; }
    ApplicationActions *applicationActions() const { return m_applicationActions; }
    QStringList intervals() const { return m_intervals; }
    // The services handed to what the windows create (set up by initialise).
    const ApplicationServices &services() const { return m_services; }

    // The main windows still alive, newest first.
    QList<VantorelMainWindow *> mainWindows();

    // The current chart colour scheme (an empty scheme, id -1, until the settings are read).
    static ColorScheme colorScheme();
    void setColorScheme(const ColorScheme &scheme);

    // Settings kept for the telemetry client.
    bool telemetryEnabled() const { return m_telemetryEnabled; }
    QUuid telemetryClientId() const { return m_telemetryClientId; }
    // The usage telemetry client; null before initialise().
    tlm::GoogleAnalytics *telemetry() const { return m_telemetry; }
    // The news channel list shared by every news window, made on first use.
    RssChannelModel *newsChannels();
    // Where the published channel list is read: "news/channelList" in config.ini, else the list
    // in the program's share folder, else the maker's.
    static QUrl newsChannelListUrl();

    void readSettings();
    // The application's keys of config.ini; the reason in words when they could not be written.
    FileWriteResult writeSettings();
    // The write of the last window's close (why it failed, empty when it did not); the quit
    // then writes nothing more.
    QString writeSettingsAtClose();
    // The profile folder was removed while the program ran: it is made again with the settings
    // last seen in config.ini (the saved login too) before the close writes into it. What to
    // tell the user, once (also written to the log); empty when the folder is the start's.
    QString keepProfileWhole();
    ProfileFolderGuard *profileFolderGuard() const { return m_profileGuard; }
    // The run ends on a request from outside (a signal), where nobody answers a question.
    bool closingUnattended() const { return m_closingOnRequest; }
    // Why config.ini was kept aside at start, empty when it was usable.
    QString settingsNotice() const { return m_settingsNotice; }
    // Tells of a user's file that could not be read and was set aside: in the log, and in the
    // warning of the first main window (of the next one made, when there is none yet).
    void reportKeptAside(const QString &notice);

    static bool soundEnabled();
    static void setSoundEnabled(bool enabled);

    bool notify(QObject *receiver, QEvent *event) override;

public slots:
    VantorelMainWindow *createVantorelMainWindow();
    void shutdown();
    void restart();
    // Ends the run as File > Exit does, for a request from outside (a signal to end): every
    // window closes and saves, and the last one closed quits the run; a second request while
    // that goes on does nothing more.
    void closeAndQuit();
    void delayedInitialize();
    void lastWindowClosed();
    void alertMessage(QString message);
    void sessionStatusChanged(hvdata::session::SessionState status);
    void notifyTrade();
    void notifyCloseTrade();
    void orderCompleted(QString requestId, QString orderId);
    void orderFailed(QString requestId, QString error);
    void orderModified(hvdata::trading::Order order);
    void onOrderRequestError(QString error);
    void onMarketDataSnapshotError(QString error);
    void setFontSize(double pointSize);

signals:
    void themeChanged();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void playEventSound(int event);
    // Takes the user profile's lock; false when another run holds it.
    bool lockProfile();
    void reportSettingProblems(const CheckedSettings &config);
    // Sets aside a script or document that ended the last run, then starts this run's record.
    void openRunningScriptRecord();
    // How the last run ended for a script it sets aside.
    enum class ScriptEnd { Crashed, Frozen, FrozenThenCrashElsewhere, OverranInAll, EndedByUser, Ended };
    // What a run that holds the profile and does not answer is doing, in words: the script it
    // runs (frozen, or not returned for the seconds waited), or none.
    QString frozenHolderText(qint64 pid, const RunningScriptRecord::LeftOver &held) const;
    // Moves a script that ended the last run beside itself; the text to tell the user.
    QString setAsideScript(const QString &script, ScriptEnd end);
    // Moves a document file whose read ended the last run beside itself; the text to tell the
    // user. `crashed`: the crash handler saw it crash, else no crash handler could tell.
    QString setAsideDocument(const QString &document, bool crashed);
    // What the run reads of the profile as it starts, once it holds it.
    void readProfile();

    std::shared_ptr<yarlow::Log> m_log;
    yarlow::LogItemModel *m_logModel = nullptr;
    VantorelSettings *m_settings = nullptr;
    QStringList m_intervals;
    QList<QPointer<VantorelMainWindow>> m_mainWindows;
    QBrokerConnect *m_brokerConnect = nullptr;
    hvdata::trading::OrdersMediator *m_ordersMediator = nullptr;
    hvdata::trading::PositionsMediator *m_positionsMediator = nullptr;
    hvdata::marketdata::PriceHistoryMediator *m_priceHistoryMediator = nullptr;
    haverlund::brokerconnect::PriceHistoryHandler *m_priceHistoryHandler = nullptr;
    hvapi::web::PriceStreamServer *m_priceStreamServer = nullptr;
    std::unique_ptr<OrderEditDialogs> m_orderEditDialogs;
    PriceAlertModel *m_priceAlertModel = nullptr;
    PriceAlertNotifier *m_priceAlertNotifier = nullptr;
    std::unique_ptr<PriceAlertChartService> m_chartAlerts;
    ApplicationServices m_services;
    ApplicationActions *m_applicationActions = nullptr;
    QBasicTimer m_heartbeatTimer;
    tlm::GoogleAnalytics *m_telemetry = nullptr;
    RssChannelModel *m_newsChannels = nullptr;
    ProfileLock *m_profileLock = nullptr;
    ProfileFolderGuard *m_profileGuard = nullptr;
    CrashExceptionHandler *m_crashHandler = nullptr;
    std::unique_ptr<RunningScriptRecord> m_runningScripts;
    QStringList m_documentsSetAside;

    bool m_initialised = false;
    bool m_profileInUse = false;
    // Why the profile could not be locked, when another run does not hold it.
    QString m_lockProblem;
    // The run that holds the profile and did not answer, in words, once the user let it be.
    QString m_frozenHolder;
    bool m_closingOnRequest = false;
    bool m_settingsWrittenAtClose = false;
    // What the last run's close could not save, until the first window tells of it.
    QVector<UnsavedCloseRecord::Entry> m_unsavedClose;
    QString m_settingsNotice;
    // Files set aside before there was a window to tell of them.
    QStringList m_keptAsideNotices;
    // An older pass phrase config.ini names, read with the file's check; handed to the key of
    // saved passwords.
    QString m_configPassphrase;
    // Keys of config.ini whose text could not be used, with the value used instead.
    QHash<QString, QVariant> m_rejectedSettings;
    // What the last read of config.ini took for each key: the close writes only what the run
    // changed since, so that a user's edit of the file made meanwhile stays.
    QHash<QString, QVariant> m_settingsAsRead;
    bool m_telemetryEnabled = true;
    // Set by hand in config.ini only: the API answers other machines.
    bool m_priceStreamServerRemote = false;
    QString m_priceStreamServerPortNotice;
    QUuid m_telemetryClientId;
};

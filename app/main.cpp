#include "app/AppInfo.h"
#include "app/NetworkAccessManager.h"
#include "app/TerminationSignals.h"
#include "app/MainWindowWorkspaces.h"
#include "app/VantorelApplication.h"
#include "app/VantorelMainWindow.h"
#include "session/PasswordCipher.h"
#include "shell/CheckedSettings.h"
#include "shell/Folders.h"
#include "telemetry/CrashExceptionHandler.h"
#include "telemetry/CrashReportSender.h"
#include "telemetry/CrashReporterDialog.h"
#include "shell/IniEdit.h"

#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QStyleFactory>

#include <cstdio>
#include <cstring>
#include <exception>

static void initResources()
{
    Q_INIT_RESOURCE(vantorel);
}

int main(int argc, char *argv[])
{
    // From the first moment: a logout or shut-down that comes during start-up is answered once
    // the run's event loop runs, by the same quit as any other.
    TerminationSignals::install();
    try {
        haverlund::brokerconnect::initCryptoLibrary();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    initResources();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    VantorelApplication app(argc, argv);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &app, &VantorelApplication::closeAndQuit);
    // Another run uses this user profile: say so and leave its files alone, unless it is
    // frozen and the user ends it.
    if (app.profileInUse() && !app.endFrozenHolder()) {
        terminationSignals.watch();
        return app.refuseSecondStart();
    }

    if (argc == 3 && std::strcmp(argv[1], "--minidump") == 0) {
        // Crash-report mode: only the crash-report dialog, no session, no main window. The
        // report leaves through the user's proxy, as all the program's traffic does.
        const IniEdit edit(configFile());
        const QSettings &file = *edit.settings();
        CheckedSettings config(&file);
        applyProxySettings(NetworkAccessManager::instance(), config);
        CrashReporterDialog dialog(QString::fromLatin1(AppInfo::name), QString::fromLatin1(AppInfo::version),
                                   QString::fromLatin1(AppInfo::buildRevision), QString::fromUtf8(argv[2]),
                                   NetworkAccessManager::instance());
        dialog.reportSender()->setEndpoint(CrashReportSender::configuredEndpoint(file));
        dialog.show();
        terminationSignals.watch();
        return app.exec();
    }

    // Installed for the rest of the process; a crash also marks the record of running scripts.
    static CrashExceptionHandler *crashHandler = new CrashExceptionHandler;
    app.setCrashHandler(crashHandler);
    app.initialise();
    VantorelMainWindow *window = app.createVantorelMainWindow();
    // A workspace archive the program was opened with (a file manager's "Open With") is imported
    // as File > Import Workspace does, once the first window's workspace is open.
    if (argc == 2 && QString::fromLocal8Bit(argv[1]).endsWith(QStringLiteral(".workspace"), Qt::CaseInsensitive)) {
        const QString archive = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
        QPointer<VantorelMainWindow> guarded(window);
        window->whenPainted([guarded, archive] {
            // Out of the paint that ran this: the import shows a dialog and waits for it.
            if (guarded)
                QTimer::singleShot(0, guarded.data(), [guarded, archive] { guarded->workspaces()->importWorkspaceFrom(archive); });
        });
    }
    terminationSignals.watch();
    return app.exec();
}

#include "app/AppInfo.h"
#include "app/NetworkAccessManager.h"
#include "app/VantorelApplication.h"
#include "session/PasswordCipher.h"
#include "shell/CheckedSettings.h"
#include "shell/Folders.h"
#include "telemetry/CrashExceptionHandler.h"
#include "telemetry/CrashReporterDialog.h"

#include <QSettings>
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
    try {
        haverlund::brokerconnect::initCryptoLibrary();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    initResources();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    VantorelApplication app(argc, argv);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    // Another run uses this user profile: say so and leave its files alone.
    if (app.profileInUse())
        return app.refuseSecondStart();

    if (argc == 3 && std::strcmp(argv[1], "--minidump") == 0) {
        // Crash-report mode: only the crash-report dialog, no session, no main window. The
        // report leaves through the user's proxy, as all the program's traffic does.
        const QSettings file(configFile(), QSettings::IniFormat);
        CheckedSettings config(&file);
        applyProxySettings(NetworkAccessManager::instance(), config);
        CrashReporterDialog dialog(QString::fromLatin1(AppInfo::name), QString::fromLatin1(AppInfo::version),
                                   QString::fromLatin1(AppInfo::buildRevision), QString::fromUtf8(argv[2]),
                                   NetworkAccessManager::instance());
        dialog.show();
        return app.exec();
    }

    // Installed for the rest of the process.
    static const CrashExceptionHandler *crashHandler = new CrashExceptionHandler;
    (void)crashHandler;
    app.initialise();
    app.createVantorelMainWindow();
    return app.exec();
}

#include "common/TestMain.h"

#include "app/VantorelApplication.h"
#include "shell/Folders.h"

#include <QDir>
#include <QFile>

// tst_app runs under the program's own application object. A run started by tst_StartUp puts
// the user's files it names in place before the object reads them, as a start would find them,
// and may be pointed at a user data folder that other runs share.
static const bool applicationRegistered = vantorel::test::registerApplicationFactory(
    [](int &argc, char **argv) -> QCoreApplication * {
        const QString profile = QString::fromLocal8Bit(qgetenv("VANTOREL_TEST_PROFILE_DIR"));
        if (!profile.isEmpty())
            initDataDir(profile);
        const QString folder = !profile.isEmpty()
                                   ? profile
                                   : QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Haverlund/Vantorel");
        for (const char *name : {"config.ini", "accounts.ini", "alarms.ini"}) {
            const QString source = QString::fromLocal8Bit(qgetenv("VANTOREL_TEST_START_DIR")) + QLatin1Char('/')
                                   + QLatin1String(name);
            if (!qEnvironmentVariableIsEmpty("VANTOREL_TEST_START_DIR") && QFile::exists(source)) {
                QDir().mkpath(folder);
                QFile::copy(source, folder + QLatin1Char('/') + QLatin1String(name));
            }
        }
        return new VantorelApplication(argc, argv);
    });

#include "common/FileBytes.h"
#include "common/ModalAnswer.h"
#include "common/TestMain.h"

#include "app/VantorelApplication.h"
#include "app/VantorelMainWindow.h"
#include "shell/FileWriter.h"
#include "shell/Folders.h"
#include "shell/ProfileFolderGuard.h"

#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTest>

// The profile folder removed while the program runs (a cleaning tool, the user in a file
// manager): the last window's close makes it again with the settings the run knew, the saved
// login among them, and says so once; it never writes a config.ini that lost the login.
class tst_ProfileFolderGone : public QObject
{
    Q_OBJECT

private slots:
    void closeAfterTheProfileWentKeepsTheLogin()
    {
        VantorelApplication *app = VantorelApplication::instance();
        QVERIFY(app);
        QVERIFY(app->profileFolderGuard());
        // The login as the login prompt saves it during the run.
        const QByteArray user("; my own note\n[dataFeed]\nusername=ann\npassword=stored-secret\nconnection=Demo\n");
        QVERIFY(FileWriter::write(configFile(), user).ok);
        QTRY_COMPARE(app->profileFolderGuard()->rememberedText(), user);

        QPointer<VantorelMainWindow> window = new VantorelMainWindow(nullptr);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(QDir(dataDir()).removeRecursively());
        // The program goes on and makes a folder of the profile again as it needs one.
        QVERIFY(QFileInfo(dataDir(QStringLiteral("workspaces"))).isDir());

        QStringList told;
        vantorel::test::answerNextModal<QMessageBox>([&told](QMessageBox *box) {
            told << box->text();
            box->accept();
        });
        QVERIFY(window->close());
        QTRY_VERIFY(!window);
        QCOMPARE(told, QStringList{QStringLiteral("The profile folder %1 had gone while %2 ran and was made again; the "
                                                  "settings, the saved login included, were written into it again.")
                                       .arg(QDir::toNativeSeparators(dataDir()), QCoreApplication::applicationName())});
        const QByteArray written = bytesOf(configFile());
        QVERIFY2(written.startsWith(user), written.constData());
        const QSettings config(configFile(), QSettings::IniFormat);
        QCOMPARE(config.value(QStringLiteral("dataFeed/username")).toString(), QStringLiteral("ann"));
        QCOMPARE(config.value(QStringLiteral("dataFeed/password")).toString(), QStringLiteral("stored-secret"));
        // The close's own keys are there too.
        QVERIFY(config.contains(QStringLiteral("window/geometry")));
        // Told once: a later close finds the folder it made.
        QCOMPARE(app->keepProfileWhole(), QString());
    }
};

VANTOREL_TEST_CLASS(tst_ProfileFolderGone)
#include "tst_ProfileFolderGone.moc"

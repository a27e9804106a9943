/*
 * Removes a profile folder under a live ProfileFolderGuard and checks what restoreIfGone puts back
 * and tells. The guard takes the text of config.ini when it is built and follows later writes to
 * it, so each test prepares the file first, then builds the guard, then removes the folder.
 * restoreIfGone makes the folder again, writes the remembered text or merges it into a newer file,
 * and returns words for the user, or an empty string when the folder never went. The tests differ
 * in what happens between the removal and that call.
 */
#include "common/FileBytes.h"
#include "common/FileSizeLimit.h"
#include "common/TestMain.h"

#include "shell/FileWriter.h"
#include "shell/ProfileFolderGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The leading comment and the blank line matter: QSettings would drop them when it writes a file,
// so comparing bytes shows that the text came back as it was and not key by key.
const QByteArray kUserConfig("; my settings\n"
                             "[dataFeed]\n"
                             "username=ann\n"
                             "password=stored-secret\n"
                             "connection=Demo\n"
                             "\n"
                             "[save]\n"
                             "saveInterval=25\n");

} // namespace

// A profile folder removed while the program runs: the close puts back the settings it saw
// (the saved login with them) instead of a config.ini of only the keys it writes, and says so once.
class tst_ProfileFolderGuard : public QObject
{
    Q_OBJECT

private slots:
    // Each row is a state the folder can be in by the time restoreIfGone is called; the words told
    // are the same for all four.
    void settingsComeBackWhole_data()
    {
        QTest::addColumn<QString>("after");
        QTest::newRow("folder still gone") << "gone";
        QTest::newRow("folder made again, empty") << "made again";
        QTest::newRow("folder made again with an empty config.ini") << "empty file";
        QTest::newRow("folder made again, config.ini written since") << "written since";
    }
    void settingsComeBackWhole()
    {
        QFETCH(QString, after);
        QTemporaryDir home;
        const QString profile = home.filePath(QStringLiteral("Vantorel"));
        const QString config = profile + QStringLiteral("/config.ini");
        QVERIFY(QDir().mkpath(profile));
        writeBytes(config, kUserConfig);
        ProfileFolderGuard guard(profile, config);
        QCOMPARE(guard.rememberedText(), kUserConfig);
        // With the folder untouched there is nothing to tell, and the call leaves the guard ready
        // for the removal below.
        QCOMPARE(guard.restoreIfGone(), QString());

        QVERIFY(QDir(profile).removeRecursively());
        // The folder exists again here, so its mere presence cannot tell the guard that all is
        // well; it has to notice that this is not the folder it started with.
        if (after != QLatin1String("gone"))
            QVERIFY(QDir().mkpath(profile + QStringLiteral("/workspaces")));
        if (after == QLatin1String("empty file"))
            writeBytes(config, QByteArray());
        // saveInterval is 5 here and 25 in the remembered text, so the key that both have shows
        // which side wins.
        if (after == QLatin1String("written since"))
            writeBytes(config, "[window]\ngeometry=abc\n[save]\nsaveInterval=5\n");

        const QString told = guard.restoreIfGone();
        QCOMPARE(told, QStringLiteral("The profile folder %1 had gone while %2 ran and was made again; the settings, "
                                      "the saved login included, were written into it again.")
                           .arg(QDir::toNativeSeparators(profile), QCoreApplication::applicationName()));
        // Merged key by key: the login is missing from the new file and comes from the remembered
        // text, while saveInterval stays 5 and is not set back to 25.
        if (after == QLatin1String("written since")) {
            const QSettings written(config, QSettings::IniFormat);
            QCOMPARE(written.value(QStringLiteral("dataFeed/username")).toString(), QStringLiteral("ann"));
            QCOMPARE(written.value(QStringLiteral("dataFeed/password")).toString(), QStringLiteral("stored-secret"));
            // What was written since stays.
            QCOMPARE(written.value(QStringLiteral("window/geometry")).toString(), QStringLiteral("abc"));
            QCOMPARE(written.value(QStringLiteral("save/saveInterval")).toInt(), 5);
        } else {
            // An empty config.ini counts like a missing one: the remembered text is written whole.
            QCOMPARE(bytesOf(config), kUserConfig);
        }
        // Told once: the folder of now is the one kept from here on.
        QCOMPARE(guard.restoreIfGone(), QString());
    }

    // A change while the program runs (the login saved) is what comes back.
    void aChangeDuringTheRunComesBack()
    {
        QTemporaryDir home;
        const QString profile = home.filePath(QStringLiteral("Vantorel"));
        const QString config = profile + QStringLiteral("/config.ini");
        QVERIFY(QDir().mkpath(profile));
        writeBytes(config, kUserConfig);
        ProfileFolderGuard guard(profile, config);
        // Two writes through the one writer, each a rename over the file.
        for (const char *user : {"bob", "carol"}) {
            // Starts from kUserConfig each time, so "username=ann" is there to be replaced in the
            // second round too.
            QByteArray changed = kUserConfig;
            changed.replace("username=ann", QByteArray("username=") + user);
            QVERIFY(FileWriter::write(config, changed).ok);
            // The guard may learn of a write only once the event loop runs, so this waits for it.
            // Waiting in each round makes the second one prove that the guard still follows after
            // the file was replaced by the first rename.
            QTRY_COMPARE(guard.rememberedText(), changed);
        }
        QVERIFY(QDir(profile).removeRecursively());
        QVERIFY(!guard.restoreIfGone().isEmpty());
        QVERIFY(bytesOf(config).contains("username=carol\n"));
    }

    // A disk that refuses the write: the words say so with the reason, and nothing half is left.
    void aFailedPutBackSaysWhy_data()
    {
        QTest::addColumn<QString>("after");
        QTest::newRow("folder made again, empty") << "made again";
        QTest::newRow("folder made again, config.ini written since") << "written since";
    }
    void aFailedPutBackSaysWhy()
    {
        QFETCH(QString, after);
        QTemporaryDir home;
        const QString profile = home.filePath(QStringLiteral("Vantorel"));
        const QString config = profile + QStringLiteral("/config.ini");
        QVERIFY(QDir().mkpath(profile));
        writeBytes(config, kUserConfig);
        ProfileFolderGuard guard(profile, config);
        QVERIFY(QDir(profile).removeRecursively());
        QVERIFY(QDir().mkpath(profile));
        const QByteArray since("[window]\ngeometry=abc\n");
        if (after == QLatin1String("written since"))
            writeBytes(config, since);
        QString told;
        {
            // The limit lasts to the end of this block, so it covers restoreIfGone alone; the
            // test's own writes have to come before it.
            vantorel::test::FileSizeLimit full(0);
            // Without a working limit the write would succeed and the checks below would fail for
            // a misleading reason.
            QVERIFY(full.isActive());
            told = guard.restoreIfGone();
        }
        QVERIFY2(told.startsWith(QStringLiteral("The profile folder %1 had gone while %2 ran and was made again; the "
                                                "settings could not be written into it again: ")
                                     .arg(QDir::toNativeSeparators(profile), QCoreApplication::applicationName())),
                 qPrintable(told));
        // The reason follows the fixed opening; only this part of it is pinned.
        QVERIFY2(told.contains(QStringLiteral("is full")), qPrintable(told));
        if (after == QLatin1String("written since")) {
            // A merge that fails must leave the newer file byte for byte as it was.
            QCOMPARE(bytesOf(config), since);
            // Hidden files are listed too, so a temporary file left by the failed write would show
            // up here.
            QCOMPARE(QDir(profile).entryList(QDir::Files | QDir::Hidden), QStringList{"config.ini"});
        } else {
            // With no file there before, a failed write must not leave even an empty config.ini.
            QCOMPARE(QDir(profile).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
    }

    // Nothing of the user's is there to keep: the folder is the start's, or there never was a file.
    void nothingToPutBack()
    {
        QTemporaryDir home;
        const QString profile = home.filePath(QStringLiteral("Vantorel"));
        const QString config = profile + QStringLiteral("/config.ini");
        QVERIFY(QDir().mkpath(profile));
        ProfileFolderGuard guard(profile, config);
        // No config.ini at the start is remembered as empty text.
        QCOMPARE(guard.rememberedText(), QByteArray());
        QVERIFY(QDir(profile).removeRecursively());
        // The lost folder is still reported and made again, but empty remembered text creates no
        // config.ini.
        QVERIFY(!guard.restoreIfGone().isEmpty());
        QVERIFY(QFileInfo(profile).isDir());
        QVERIFY(!QFileInfo::exists(config));
    }
};

VANTOREL_TEST_CLASS(tst_ProfileFolderGuard)
#include "tst_ProfileFolderGuard.moc"

/*
 * Tests the functions that name the program's folders and files, and checks that asking for some
 * of them also creates them. The tests work on the real dataDir() and on the folder of the test
 * executable, not on temporary ones, so what one test or run leaves there is visible to the next.
 * Tests that need something to be absent therefore remove it first.
 */
#include "common/TestMain.h"

#include "shell/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

class tst_Folders : public QObject
{
    Q_OBJECT

private slots:
    void configFileIsStableAndCreated()
    {
        const QString path = configFile();
        QCOMPARE(path, dataDir() + QStringLiteral("/config.ini"));
        QVERIFY(QFile::exists(path));
        QCOMPARE(configFile(), path);
    }

    void namedFileCreatedWhenMissing()
    {
        const QString expected = dataDir() + QStringLiteral("/accounts.ini");
        // A file left from an earlier run would let the existence check pass without configFile()
        // having created anything.
        QFile::remove(expected);
        QCOMPARE(configFile(QStringLiteral("accounts.ini")), expected);
        QVERIFY(QFile::exists(expected));
        const QString nested = configFile(QStringLiteral("x.json"), QStringLiteral("presets/levels"));
        QCOMPARE(nested, dataDir() + QStringLiteral("/presets/levels/x.json"));
        QVERIFY(QFile::exists(nested));
    }

    void nestedSubFolderCreated()
    {
        QDir(dataDir(QStringLiteral("presets"))).removeRecursively();
        const QString styles = dataDir(QStringLiteral("presets/styles"));
        QCOMPARE(styles, dataDir() + QStringLiteral("/presets/styles"));
        QVERIFY(QFileInfo(styles).isDir());
        QVERIFY(QFileInfo(dataDir() + QStringLiteral("/presets")).isDir());
    }

    void searchPathsAreUnique()
    {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/scripts");
        QDir().mkpath(beside);
        // The list is taken while the folder beside the executable exists, and the folder goes
        // before the first check, so a failed check leaves nothing behind.
        const QStringList paths = scriptPaths();
        QDir(beside).removeRecursively();
        QVERIFY(paths.contains(QFileInfo(dataDir(QStringLiteral("scripts"))).canonicalFilePath()));
        // canonicalFilePath() is empty for a path that does not exist. As scripts is gone by now,
        // the executable's folder is resolved and the name is added.
        QVERIFY(paths.contains(QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath()
                               + QStringLiteral("/scripts")));
        // A set drops duplicates, so equal sizes mean that no path is listed twice.
        QCOMPARE(paths.size(), QSet<QString>(paths.begin(), paths.end()).size());
        QVERIFY(indicatorPaths().contains(QFileInfo(dataDir(QStringLiteral("indicators"))).canonicalFilePath()));
        QVERIFY(templatePaths().contains(QFileInfo(dataDir(QStringLiteral("templates"))).canonicalFilePath()));
    }

    void pluginPathsOnlyWhenPresent()
    {
        const QString plugins = QCoreApplication::applicationDirPath() + QStringLiteral("/plugins");
        QDir(plugins).removeRecursively();
        QVERIFY(pluginPaths().isEmpty());
        QDir().mkpath(plugins);
        QCOMPARE(pluginPaths(), QStringList{QFileInfo(plugins).canonicalFilePath()});
        QDir(plugins).removeRecursively();
    }

    void downloadsDirExists()
    {
        const QString downloads = downloadsDir();
        QVERIFY(!downloads.isEmpty());
        QVERIFY(downloads.startsWith(QDir::homePath()));
    }
};

VANTOREL_TEST_CLASS(tst_Folders)
#include "tst_Folders.moc"

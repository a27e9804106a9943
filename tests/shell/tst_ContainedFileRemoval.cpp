/*
 * Builds a small tree of files, folders and links in a temporary folder before every test row,
 * then asks ContainedFileRemoval to remove or rename things in it. Tests of refusals and removals
 * take a snapshot of the whole tree as text first and compare it afterwards, so an unexpected
 * change anywhere in it shows up. The working directory is moved into the tree for the length of a
 * row, which makes relative paths point at real files. It is put back before the tree is deleted.
 */
#include "common/TestMain.h"

#include "shell/ContainedFileRemoval.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Makes missing parent folders first. A failed QVERIFY returns from this helper alone, so the
// calling test goes on with the failure already recorded.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every entry under root with its content, links as their targets, so a test can tell that
// nothing changed.
QStringList snapshot(const QString &root)
{
    QStringList entries;
    // QDir::System is what makes Qt list links whose target is missing, such as profile/dangling.
    // Subdirectories without FollowSymlinks lists a link to a folder but does not walk into it.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        QString line = QDir(root).relativeFilePath(info.filePath());
        // Has to come before isFile(), which follows links and would record a link to a file as if
        // it were the file itself.
        if (info.isSymLink()) {
            line += QStringLiteral(" -> ") + info.symLinkTarget();
        } else if (info.isFile()) {
            QFile file(info.filePath());
            file.open(QIODevice::ReadOnly);
            line += QStringLiteral(" = ") + QString::fromLatin1(file.readAll().toHex());
        }
        entries << line;
    }
    // The iterator promises no order, so two snapshots are comparable only once sorted.
    entries.sort();
    return entries;
}

} // namespace

// Deletions and renames stay inside the folder they are asked to stay in, whatever path an
// invalid index, a missing folder or a link hands them.
class tst_ContainedFileRemoval : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_cwd;

    QString path(const QString &relative) const { return m_dir.filePath(relative); }

private slots:
    // Qt Test calls this before each test function and each data row, so a row may destroy the
    // tree without harming the next one.
    void init()
    {
        // The working folder is full of the user's files, as a home folder is.
        QVERIFY(m_dir.isValid());
        write(path("home/notes.txt"), "notes");
        write(path("home/Desktop/plan.chart"), "plan");
        write(path("profile/workspaces/Default/001.chart"), "chart");
        write(path("profile/workspaces/Old/002.chart"), "old");
        write(path("profile/workspaces/Default (2)/x"), "a sibling");
        write(path("outside/keep.js"), "keep");
        // QFile::link takes the target first and the name of the new link second.
        QVERIFY(QFile::link(path("outside"), path("profile/workspaces/Linked")));
        QVERIFY(QFile::link(path("outside/keep.js"), path("profile/workspaces/Default/keep-link.js")));
        QVERIFY(QFile::link(path("profile/missing"), path("profile/dangling")));
        // Removing Old must drop this link without emptying the folder it points to.
        QVERIFY(QFile::link(path("outside"), path("profile/workspaces/Old/out")));
        m_cwd = QDir::currentPath();
        // From here an empty path, "." or "Desktop" would resolve to existing files, so a path
        // wrongly resolved against the working directory would do visible damage.
        QVERIFY(QDir::setCurrent(path("home")));
    }

    // Leaves the tree before deleting it. removeRecursively also takes the temporary folder
    // itself, which the next init() needs again.
    void cleanup()
    {
        QDir::setCurrent(m_cwd);
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void refusesWhatLiesOutsideItsFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        // Paths that start with "@" are made absolute inside the scratch folder.
        QTest::newRow("empty") << QString() << "@profile/workspaces";
        QTest::newRow("dot") << "." << "@profile/workspaces";
        // Resolved against the working directory this would be home/Desktop, truly inside the
        // folder, yet it is refused because it is relative.
        QTest::newRow("relative") << "Desktop" << "@home";
        QTest::newRow("root") << "/" << "@profile/workspaces";
        QTest::newRow("root as folder") << "@home/notes.txt" << "/";
        QTest::newRow("empty folder") << "@profile/workspaces/Default" << QString();
        QTest::newRow("relative folder") << "@profile/workspaces/Default" << "workspaces";
        QTest::newRow("the folder itself") << "@profile/workspaces" << "@profile/workspaces";
        QTest::newRow("the folder with a slash") << "@profile/workspaces/" << "@profile/workspaces";
        QTest::newRow("the folder through dots") << "@profile/workspaces/Default/.." << "@profile/workspaces";
        QTest::newRow("its parent") << "@profile" << "@profile/workspaces";
        QTest::newRow("a sibling") << "@home/Desktop" << "@profile/workspaces";
        QTest::newRow("dots leading out") << "@profile/workspaces/../../home" << "@profile/workspaces";
        // The text begins with the folder's path, but what follows is "-old" and not a slash, so
        // comparing bare prefixes would accept it.
        QTest::newRow("a prefix that is no parent") << "@profile/workspaces-old" << "@profile/workspaces";
        QTest::newRow("in a sibling whose name extends the folder's") << "@profile/workspaces/Default (2)/x"
                                                                       << "@profile/workspaces/Default";
        // Inside the folder by its spelling; once the link is followed it is outside/keep.js.
        QTest::newRow("inside a link that leads out") << "@profile/workspaces/Linked/keep.js" << "@profile/workspaces";
        QTest::newRow("folder missing") << "@profile/missing/a" << "@profile/missing";
        QTest::newRow("folder a dangling link") << "@profile/dangling/a" << "@profile/dangling";
        QTest::newRow("folder is a file") << "@home/notes.txt/x" << "@home/notes.txt";
    }

    void refusesWhatLiesOutsideItsFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        // "@home/notes.txt" becomes home/notes.txt under the scratch folder. Paths without the
        // mark pass through unchanged, so the relative and empty ones reach the code as written.
        const auto absolute = [this](QString p) {
            return p.startsWith('@') ? m_dir.filePath(p.mid(1)) : p;
        };
        path = absolute(path);
        folder = absolute(folder);
        const QStringList before = snapshot(m_dir.path());
        // refusal() returns the reason as text, and an empty string means the path is accepted.
        QVERIFY(!ContainedFileRemoval::refusal(path, folder).isEmpty());
        QString error;
        QVERIFY(!ContainedFileRemoval::removeFolder(path, folder, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!ContainedFileRemoval::removeFile(path, folder));
        // The row's path is tried as the source of a rename and then as its destination. The
        // second call needs this->path because the fetched variable hides the method of the same
        // name.
        QVERIFY(!ContainedFileRemoval::rename(path, folder + "/renamed", folder));
        QVERIFY(!ContainedFileRemoval::rename(this->path("profile/workspaces/Old"), path, folder));
        // One comparison covers all the attempts above, as none of them may have changed anything.
        QCOMPARE(snapshot(m_dir.path()), before);
    }

    void removesExactlyWhatIsInside_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("gone");
        QTest::newRow("a folder") << "profile/workspaces/Old" << QStringList{"profile/workspaces/Old"};
        QTest::newRow("a file") << "profile/workspaces/Default/001.chart"
                                << QStringList{"profile/workspaces/Default/001.chart"};
        // A link is removed as a link; what it leads to stays.
        QTest::newRow("a link to a folder outside") << "profile/workspaces/Linked"
                                                    << QStringList{"profile/workspaces/Linked"};
        QTest::newRow("a link to a file outside") << "profile/workspaces/Default/keep-link.js"
                                                  << QStringList{"profile/workspaces/Default/keep-link.js"};
        QTest::newRow("a spelling with dots") << "profile/workspaces/Default/../Old"
                                              << QStringList{"profile/workspaces/Old"};
    }

    // Works out the expected tree from the snapshot before the removal, leaving out each entry
    // that is a gone path or lies below one.
    void removesExactlyWhatIsInside()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, gone);
        QStringList expected;
        for (const QString &entry : snapshot(m_dir.path())) {
            // The name ends at the first space, where " = " or " -> " begins. A name that itself
            // holds a space is cut short: the sibling "Default (2)/x" yields
            // profile/workspaces/Default, which is none of the gone paths in the rows.
            const QString name = entry.section(' ', 0, 0);
            bool removed = false;
            for (const QString &g : gone)
                removed = removed || name == g || name.startsWith(g + '/');
            if (!removed)
                expected << entry;
        }
        QString error;
        // removeFolder is used for every row, so it has to remove single files and links as well
        // as folders.
        QVERIFY2(ContainedFileRemoval::removeFolder(this->path(path), this->path("profile/workspaces"), &error),
                 qPrintable(error));
        QCOMPARE(snapshot(m_dir.path()), expected);
        QVERIFY(QFileInfo::exists(this->path("outside/keep.js")));
    }

    void removeFileLeavesFolders()
    {
        // A folder is refused even though it lies inside, so only removeFolder can take a whole
        // tree.
        QVERIFY(!ContainedFileRemoval::removeFile(path("profile/workspaces/Old"), path("profile/workspaces")));
        QVERIFY(QFileInfo(path("profile/workspaces/Old/002.chart")).exists());
        QString error;
        QVERIFY(!ContainedFileRemoval::removeFile(path("profile/workspaces/none"), path("profile/workspaces"), &error));
        QVERIFY(error.contains("does not exist"));
    }

    void renamesWithinTheFolderOnly()
    {
        const QString folder = path("profile/workspaces");
        QVERIFY(ContainedFileRemoval::rename(path("profile/workspaces/Old"), path("profile/workspaces/Older"), folder));
        QVERIFY(QFileInfo(path("profile/workspaces/Older/002.chart")).exists());
        // Never over an existing name, never out of the folder.
        QVERIFY(!ContainedFileRemoval::rename(path("profile/workspaces/Older"), path("profile/workspaces/Default"), folder));
        QVERIFY(!ContainedFileRemoval::rename(path("profile/workspaces/Older"), path("home/Older"), folder));
        // Checked after both refused renames: the source is still under its name, and the existing
        // target still has its own content.
        QVERIFY(QFileInfo(path("profile/workspaces/Older/002.chart")).exists());
        QVERIFY(QFileInfo(path("profile/workspaces/Default/001.chart")).exists());
        QVERIFY(!QFileInfo::exists(path("home/Older")));
    }
};

VANTOREL_TEST_CLASS(tst_ContainedFileRemoval)
#include "tst_ContainedFileRemoval.moc"

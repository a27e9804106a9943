/*
 * Drives real main windows over real folders on disk and compares what the files hold, what the
 * panes show and what the user is told. Most tests make a workspace active, open documents, save,
 * put an obstacle in the way or change files behind the window's back, act as the user would, and
 * check again. The base class supplies the window, the workspaces folder `root` and the paths of
 * config.ini and of a data folder. Settings, log, environment and working folder belong to the
 * process, so a test that changes them puts them back. A test that closes the window clears the
 * pointer and flushes the deferred deletes.
 */
#include "common/FileBytes.h"
#include "common/FileSizeLimit.h"
#include "common/ModalAnswer.h"
#include "common/TestMain.h"

#include "WorkspaceWindowFixture.h"

#include "app/KeptAsideWarning.h"
#include "app/MainWindowCharts.h"
#include "app/MainWindowToolBars.h"
#include "app/MainWindowWorkspaces.h"
#include "app/VantorelApplication.h"
#include "app/VantorelMainWindow.h"
#include "app/VantorelMainWindowForm.h"
#include "app/VantorelSettings.h"
#include "app/WorkspacePane.h"
#include "app/WorkspaceWidget.h"
#include "app/WriteFailureNotice.h"
#include "chartwindow/ChartFile.h"
#include "chartwindow/QTAChartChart.h"
#include "log/LogItemModel.h"
#include "shell/Folders.h"
#include "shell/LinkSymbol.h"
#include "shell/SettingsFileCheck.h"
#include "tables/WatchListWidget.h"
#include "trading/MiniOrderTicket.h"
#include "workspace/Autosaver.h"
#include "workspace/WorkspaceArchive.h"
#include "workspace/WorkspaceFolder.h"
#include "workspace/WorkspaceManagerDialog.h"
#include "workspace/WorkspaceSaveDialog.h"
#include "workspace/WorkspaceModel.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QListView>
#include <QMdiArea>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// Hidden entries and folders are listed too, so a staging folder ".tmp" left behind by a save
// shows up in every exact comparison. Only one level is read: what lies inside "backup" needs a
// call of its own.
QStringList files(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Writes the panes as short words in pane order, so one comparison covers the number of documents,
// their kinds and their order. For charts the symbol and the interval are included, for example
// "chart EUR/USD H1"; watch lists and tickets are told by their type alone.
QStringList documentKinds(WorkspaceWidget *area)
{
    QStringList kinds;
    for (WorkspacePane *pane : area->paneList()) {
        QWidget *document = pane->widget();
        if (auto *chart = qobject_cast<QTAChartChart *>(document))
            kinds << QStringLiteral("chart %1 %2").arg(chart->symbol(), chart->interval());
        else if (qobject_cast<WatchListWidget *>(document))
            kinds << QStringLiteral("watchlist");
        else if (qobject_cast<MiniOrderTicket *>(document))
            kinds << QStringLiteral("ticket");
        else
            kinds << QStringLiteral("other");
    }
    return kinds;
}

// Every file under a folder, by its path inside it, with its bytes; `except` names paths (and
// folders) whose content is not compared.
QMap<QString, QByteArray> tree(const QString &folder, const QStringList &except = {})
{
    // Only files are recorded, so an empty folder leaves no trace here. Tests in which a stray
    // empty folder would matter list the folders as well. The map is sorted by path, which makes
    // two results comparable whatever order the iterator took.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir(folder).relativeFilePath(it.next());
        bool skipped = false;
        // A name matches itself and everything below it, and the slash keeps longer names apart:
        // "A/.tmp" leaves out "A/.tmp" and "A/.tmp/x" but not "A/.tmpfile".
        for (const QString &prefix : except)
            skipped = skipped || path == prefix || path.startsWith(prefix + QLatin1Char('/'));
        if (!skipped)
            files.insert(path, bytesOf(it.filePath()));
    }
    return files;
}

// The message a main window shows over itself about a workspace that could not be saved.
QMessageBox *notSavedBox(QWidget *window)
{
    // A closed box can stay a child of the window until its deletion has been carried out, hence
    // the check for visibility. Tests close the box they have read before they act again, so the
    // next one found is a new one.
    for (QMessageBox *box : window->findChildren<QMessageBox *>()) {
        if (box->windowTitle() == QLatin1String("Workspaces") && box->isVisible())
            return box;
    }
    return nullptr;
}

// What the application log received since it held `from` rows.
QStringList logSince(int from)
{
    // `from` is the row count that logRows() gave before the step under test, so messages of
    // earlier steps and earlier tests, which share the application's one log, stay out of the
    // result.
    QStringList lines;
    const QAbstractItemModel *model = VantorelApplication::instance()->logModel();
    for (int row = from; row < model->rowCount(); ++row)
        lines << model->data(model->index(row, 1)).toString();
    return lines;
}

int logRows()
{
    return VantorelApplication::instance()->logModel()->rowCount();
}

// A chart file that cannot be read, made from a good one as it is damaged in the field.
QByteArray damaged(const QString &damage, const QByteArray &good)
{
    // Each kind of damage is cut from a real save, so the rest of the file looks genuine. A name
    // that is not listed returns the good bytes unchanged, which the caller notices by comparing
    // the two.
    if (damage == QLatin1String("empty"))
        return QByteArray("");
    if (damage == QLatin1String("zeros"))
        return QByteArray(4096, '\0');
    // The length of 18 is given because the bytes include zeros; without it the array would end at
    // the first of them and the damage would be plain text with a short tail.
    if (damage == QLatin1String("binary"))
        return good.left(100) + QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18);
    // "size=@Size(" has 11 characters, so adding 13 leaves two characters of the value and no
    // closing bracket. The key has to be in the file: with -1 from indexOf() the cut would fall
    // after 12 bytes, somewhere in the head.
    if (damage == QLatin1String("cut inside a value"))
        return good.left(good.indexOf("size=@Size(") + 13);
    // Keeps the first 6 characters of "symbolLink=", so the file ends in the bare word "symbol"
    // with no equals sign. Here too the key has to be present, or the cut falls after 5 bytes.
    if (damage == QLatin1String("cut inside a key"))
        return good.left(good.indexOf("symbolLink=") + 6);
    return good;
}

// The process's working folder moved to a temporary folder full of the user's files (as a
// program started from a desktop or a home folder has one) while it lives; put back after.
class FullWorkingFolder
{
public:
    // The previous folder is noted before anything changes, because the destructor has to return
    // to it. The destructor's body runs before the members are destroyed, so the process has left
    // the temporary folder by the time QTemporaryDir removes it.
    FullWorkingFolder() : m_previous(QDir::currentPath())
    {
        const QString path = m_dir.path();
        for (const QString &folder : {QStringLiteral("Desktop"), QStringLiteral("Music"), QStringLiteral("Photos/2026")})
            QDir().mkpath(path + QLatin1Char('/') + folder);
        const QList<QPair<QString, QByteArray>> userFiles{
            {QStringLiteral("Desktop/screenshot.png"), QByteArray("\x89PNG not really\n")},
            {QStringLiteral("Desktop/plan.chart"), QByteArray("[chart]\nsymbol=EUR/USD\ninterval=H1\n")},
            {QStringLiteral("Desktop/notes.txt"), QByteArray("notes\n")},
            {QStringLiteral("Photos/2026/beach.jpg"), QByteArray(4096, 'j')},
            {QStringLiteral("config.ini"), QByteArray("[general]\nmine=1\n")},
            {QStringLiteral("letter.txt"), QByteArray("dear\n")}};
        for (const auto &file : userFiles)
            writeBytes(path + QLatin1Char('/') + file.first, file.second);
        // Both paths are made canonical before they are compared, because a temporary folder is
        // often reached through a link and currentPath() may then spell it differently. A plain
        // comparison would report a failure where the change of folder worked.
        m_entered = QDir::setCurrent(path)
                    && QFileInfo(QDir::currentPath()).canonicalFilePath() == QFileInfo(path).canonicalFilePath();
    }
    ~FullWorkingFolder() { QDir::setCurrent(m_previous); }

    // Whether the process works in the temporary folder: a test that could remove the working
    // folder's files runs only then.
    bool entered() const { return m_entered; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
    bool m_entered = false;
};

// Removes a folder the first time a watched widget paints while it is there (as a drive goes
// away during a save), and waits until the model has dropped its row.
class FolderRemovalOnPaint : public QObject
{
public:
    // Install the object as an event filter on a widget that the save paints. The two flags tell
    // the test afterwards whether the folder was really removed and whether the model noticed;
    // without them a run in which nothing happened would look like a success.
    FolderRemovalOnPaint(const QString &folder, QFileSystemModel *model) : m_folder(folder), m_model(model) {}
    bool removed = false;
    bool dropped = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !removed && QFileInfo(m_folder).isDir()) {
            // The flag is set before the wait on the next line. That wait runs the event loop,
            // which can deliver further paint events to this same filter, and they must not start
            // a second removal inside the first.
            removed = QDir(m_folder).removeRecursively();
            // The model learns of changes through events, so blocking the thread would not do: the
            // loop has to run until the index for the path has become invalid. After 30 seconds
            // the wait gives up and leaves `dropped` false.
            dropped = QTest::qWaitFor([this] { return !m_model->index(m_folder).isValid(); }, 30000);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_folder;
    QFileSystemModel *m_model;
};

} // namespace

// The main window's workspaces: save and read of the documents, start-up, switching, autosave
// and the window settings of config.ini.
class tst_MainWindowWorkspaces : public QObject, private WorkspaceWindowFixture
{
    Q_OBJECT

private:
    // A workspace folder made and activated the way the window does it.
    void activate(const QString &name)
    {
        // Creates the workspace if its name is new and then makes it active, which also reads its
        // folder into the window. The checks in here end this helper and not the calling test; a
        // failure is recorded and the caller carries on. Tests with documents on screen save them
        // before they activate another workspace.
        MainWindowWorkspaces *workspaces = window->workspaces();
        if (!workspaces->model()->workspaceExists(name))
            QVERIFY(workspaces->model()->createWorkspace(name).isValid());
        workspaces->model()->setActiveWorkspace(name);
        QCOMPARE(workspaces->model()->activeWorkspaceName(), name);
    }

private slots:
    void init() { startWindow(); }
    void cleanup() { endWindow(); }

    void savesInCreationOrderAndReadsInKindOrder()
    {
        // Follows the numbers in the file names through a whole cycle. The first save counts the
        // panes in the order they were opened, whatever their kind, so the watch list gets 002
        // between two charts.
        activate(QStringLiteral("Desk"));
        MainWindowCharts *charts = window->charts();
        charts->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"), 2, 0);
        window->newWatchList();
        charts->createChart(QStringLiteral("GBP/USD"), QStringLiteral("m5"));
        window->newTicket();
        // The empty name stands for the active workspace. The second argument says whether the
        // panes are closed once the save has succeeded; false keeps them, so the test can go on
        // with the same documents.
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        const QString folder = root + QStringLiteral("/Desk");
        QCOMPARE(files(folder), (QStringList{"001eurusd-H1.chart", "002.watchlist", "003gbpusd-m5.chart",
                                             "004.ticket", "backup", "screenshot.png"}));
        QVERIFY(!QImage(folder + "/screenshot.png").isNull());

        QSignalSpy loaded(window, &VantorelMainWindow::workspaceLoaded);
        // The panes are closed first, so whatever is on screen afterwards must have come from the
        // files.
        window->workspace()->closeAllSubWindows();
        window->form()->actionWorkspaceRevert->trigger();
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.at(0).at(0).toString(), QStringLiteral("Desk"));
        // Reading goes by kind: charts first, in the order of their numbers, then the watch list
        // and the ticket. The chart with number 003 is therefore the second pane now.
        QCOMPARE(documentKinds(window->workspace()),
                 (QStringList{"chart EUR/USD H1", "chart GBP/USD m5", "watchlist", "ticket"}));
        auto *first = qobject_cast<QTAChartChart *>(window->workspace()->paneList().first()->widget());
        QCOMPARE(first->linkSymbol()->channel(), 2);

        // Saved again, the previous save goes to the backup.
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        QCOMPARE(files(folder + "/backup"), (QStringList{"001eurusd-H1.chart", "002.watchlist",
                                                         "003gbpusd-m5.chart", "004.ticket", "screenshot.png"}));
        // Numbers are given anew from the pane order at each save. Since the read moved the charts
        // together, GBP/USD changes from 003 to 002 and the watch list from 002 to 003, while the
        // backup keeps the names of the save before.
        QCOMPARE(files(folder), (QStringList{"001eurusd-H1.chart", "002gbpusd-m5.chart", "003.watchlist",
                                             "004.ticket", "backup", "screenshot.png"}));
    }

    void failedSaveKeepsThePreviousStateAndSaysSo()
    {
        activate(QStringLiteral("Desk"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        Autosaver *saver = window->workspaces()->autosaver();
        // Taken before the first save so that its recorded time can be checked against something:
        // it must not lie before this moment. The same value is compared again after the failures.
        const QDateTime beforeSave = QDateTime::currentDateTimeUtc();
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        const QDateTime lastSaved = saver->lastSaved();
        QVERIFY(lastSaved >= beforeSave);
        const QString folder = root + QStringLiteral("/Desk");
        const QStringList before = files(folder);
        // Staging cannot be made: a file stands where its folder goes.
        QFile blocker(folder + "/.tmp");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        window->charts()->createChart(QStringLiteral("USD/JPY"), QStringLiteral("m1"));
        QSignalSpy failed(window->workspaces(), &MainWindowWorkspaces::saveFailed);
        // Twice, because the first failure must not leave anything behind that changes the second:
        // each attempt reports itself, and the folder looks the same after both.
        for (int attempt = 0; attempt < 2; ++attempt)
            QVERIFY(!window->workspaces()->saveWorkspace(QString(), false));
        QCOMPARE(failed.count(), 2);
        // A failed save is no save: the autosave clock still knows the last good one.
        QCOMPARE(saver->lastSaved(), lastSaved);
        // Sorted by name, the blocking file comes before everything else, so the old listing with
        // ".tmp" in front is the whole expected content. The backup stays empty: the one good save
        // had nothing older to put there, and the failed ones must not have moved it in.
        QCOMPARE(files(folder), QStringList{".tmp"} + before);
        QVERIFY(files(folder + "/backup").isEmpty());
        // Asked to close the panes after the save, a failed one keeps them.
        QVERIFY(!window->workspaces()->saveWorkspace(QString(), true));
        QCOMPARE(documentKinds(window->workspace()), (QStringList{"chart EUR/USD H1", "chart USD/JPY m1"}));
        // Revert reads the last good save, which was made before the USD/JPY chart was opened, so
        // that chart goes. This shows that the failed saves left the files readable.
        window->form()->actionWorkspaceRevert->trigger();
        QCOMPARE(documentKinds(window->workspace()), QStringList{"chart EUR/USD H1"});
        QVERIFY(QFile::remove(folder + "/.tmp"));
        // The counterpart to the failed call above: with the obstacle gone, the same request to
        // close the panes is carried out, because the save succeeded.
        QVERIFY(window->workspaces()->saveWorkspace(QString(), true));
        QVERIFY(window->workspace()->paneList().isEmpty());
    }

    // A switch saves the workspace on screen first; when that save fails (a full disk, a folder
    // that cannot be written) the switch stops: the panes, with everything since the last save,
    // stay on screen with their workspace, the user is told why, and nothing is written
    // elsewhere (an import imports nothing). Once the save can be made, the same command
    // switches.
    void switchWhoseSaveFailsKeepsThePanes_data()
    {
        QTest::addColumn<QString>("way");
        // A file where the save needs a folder (this fails for every user), or "read-only".
        QTest::addColumn<QString>("blocker");
        // Each row pairs a way of switching with an obstacle. ".tmp" stops the save where it makes
        // its staging folder, "backup" where it needs the folder for the previous save, so a
        // failure early and one late in the save are both covered.
        QTest::newRow("workspace menu") << "menu" << ".tmp";
        QTest::newRow("Select Next Workspace, read-only folder") << "next" << "read-only";
        QTest::newRow("Select Next Workspace (Alt+Up)") << "next" << ".tmp";
        QTest::newRow("Select Previous Workspace (Alt+Down)") << "previous" << "backup";
        QTest::newRow("manager: Switch to") << "manager switch" << ".tmp";
        QTest::newRow("manager: Enter on a workspace") << "manager activated" << "backup";
        QTest::newRow("import") << "import" << ".tmp";
    }
    void switchWhoseSaveFailsKeepsThePanes()
    {
        QFETCH(QString, way);
        QFETCH(QString, blocker);
        MainWindowWorkspaces *workspaces = window->workspaces();
        WorkspaceModel *model = workspaces->model();
        QCOMPARE(window->form()->actionWorkspaceNext->shortcut(), QKeySequence(QStringLiteral("Alt+Up")));
        QCOMPARE(window->form()->actionWorkspacePrevious->shortcut(), QKeySequence(QStringLiteral("Alt+Down")));
        QString archive;
        if (way == QLatin1String("import")) {
            const QString source = dataDir("exports") + "/Shared";
            // The data folder can still hold what another row or test exported, so the source
            // folder and the archive are made from nothing. Otherwise a leftover chart would be
            // packed as well and the count of documents after the import would be wrong.
            QDir(source).removeRecursively();
            QVERIFY(QDir().mkpath(source));
            writeBytes(source + "/001usdchf-m15.chart", "[chart]\nsymbol=USD/CHF\ninterval=m15\n");
            archive = dataDir("exports") + "/Shared.workspace";
            QFile::remove(archive);
            QCOMPARE(exportWorkspaceArchive(source, archive), 0);
            // The chooser stands in for the file dialog, which would otherwise wait for a user. It
            // gives the archive's path whatever it is asked for.
            workspaces->setFileChooser([archive](bool, const QString &) { return archive; });
        }
        // B is saved with a watch list so that a switch that succeeds can be recognised: the panes
        // then show "watchlist", and the two charts of A can only be there if the switch stopped.
        activate(QStringLiteral("B"));
        window->newWatchList();
        QVERIFY(workspaces->saveWorkspace(QString(), false));
        activate(QStringLiteral("A"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        QVERIFY(workspaces->saveWorkspace(QString(), false));
        // Work since the last save, and then the disk refuses.
        window->charts()->createChart(QStringLiteral("GBP/USD"), QStringLiteral("m5"));
        const QStringList onScreen{"chart EUR/USD H1", "chart GBP/USD m5"};
        const QString a = root + QStringLiteral("/A");
        const QFile::Permissions permissions = QFile::permissions(a);
        // Gives the folder its permissions back however the test ends. A failed check returns at
        // once, and a folder left read-only could not be emptied by whatever cleans up after the
        // test.
        const auto writable = qScopeGuard([a, permissions] { QFile::setPermissions(a, permissions); });
        const auto unblock = [&]() {
            if (blocker == QLatin1String("read-only"))
                QVERIFY(QFile::setPermissions(a, permissions));
            else
                QVERIFY(QFile::remove(a + QLatin1Char('/') + blocker));
        };
        if (blocker == QLatin1String("read-only")) {
            QVERIFY(QFile::setPermissions(a, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
            // Permissions do not bind every user; an administrator can write all the same. The
            // save would then succeed and the row would test nothing, so it is skipped.
            if (QFileInfo(a).isWritable())
                QSKIP("folders stay writable for this user");
        } else {
            // The earlier save has made a "backup" folder, which has to go before a file can take
            // its name. For ".tmp" there is usually nothing to remove, and removeRecursively()
            // also reports success when the folder does not exist.
            QVERIFY(QDir(a + QLatin1Char('/') + blocker).removeRecursively());
            writeBytes(a + QLatin1Char('/') + blocker, "in the way\n");
        }
        // In a read-only folder the first thing that cannot be made is the staging folder, so the
        // reason given to the user is expected to name ".tmp" there too.
        const QString named = blocker == QLatin1String("read-only") ? QStringLiteral(".tmp") : blocker;
        // A failed save may leave its staging folder behind; nothing else changes anywhere.
        const QMap<QString, QByteArray> before = tree(root, {"A/.tmp"});
        QSignalSpy failed(workspaces, &MainWindowWorkspaces::saveFailed);
        QSignalSpy loaded(window, &VantorelMainWindow::workspaceLoaded);

        QPointer<WorkspaceManagerDialog> manager;
        // One attempt to switch, made as the user would make it. The lambda is run three times:
        // twice against the obstacle and once after it is gone, so it must not depend on what an
        // earlier run left open.
        const auto attempt = [&]() {
            if (way == QLatin1String("menu")) {
                QMenu *menu = window->form()->menuWorkspaces;
                // The entries for the workspaces are filled in when the menu is about to show.
                // Sending the signal by hand does that without popping up a menu, which would wait
                // for input.
                emit menu->aboutToShow();
                QAction *entry = nullptr;
                for (QAction *action : menu->actions()) {
                    // The ampersand that marks a mnemonic is part of an action's text and would
                    // make a direct comparison with the name fail.
                    if (action->text().remove(QLatin1Char('&')) == QLatin1String("B"))
                        entry = action;
                }
                QVERIFY(entry);
                entry->trigger();
            } else if (way == QLatin1String("next")) {
                window->form()->actionWorkspaceNext->trigger();
            } else if (way == QLatin1String("previous")) {
                window->form()->actionWorkspacePrevious->trigger();
            } else if (way.startsWith(QLatin1String("manager"))) {
                // A manager that is still open from the last attempt is used again. Otherwise it
                // is opened anew and picked by visibility, since a closed one can still be among
                // the window's children.
                if (!manager || !manager->isVisible()) {
                    window->form()->actionManageWorkspaces->trigger();
                    manager = nullptr;
                    for (WorkspaceManagerDialog *dialog : window->findChildren<WorkspaceManagerDialog *>()) {
                        if (dialog->isVisible())
                            manager = dialog;
                    }
                    QVERIFY(manager);
                    QVERIFY(QTest::qWaitForWindowExposed(manager));
                }
                auto *list = manager->findChild<QListView *>(QStringLiteral("listView"));
                QModelIndex entry;
                // The row for B arrives whenever the manager's model has read the folder. The
                // index is therefore looked up again on every try, and the row must also have a
                // place in the view, because the click that follows needs a point to aim at.
                QTRY_VERIFY_WITH_TIMEOUT(
                    (entry = manager->model()->index(manager->model()->workspacePath(QStringLiteral("B"))),
                     !list->visualRect(entry).isEmpty()),
                    20000);
                const QPoint at = list->visualRect(entry).center();
                if (way == QLatin1String("manager switch")) {
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                    QCOMPARE(manager->currentName(), QStringLiteral("B"));
                    manager->findChild<QPushButton *>(QStringLiteral("switchTo"))->click();
                } else {
                    // Activated, as by a double click: switch, and the dialog closes.
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                    QTest::keyClick(list, Qt::Key_Return);
                }
            } else {
                window->form()->actionImport_Workspace->trigger();
            }
        };
        attempt();
        // A failed check inside the lambda ends the lambda alone. Without this line the test would
        // go on and report a string of follow-up failures that hide the first one.
        if (QTest::currentTestFailed())
            return;

        // The same reason has to reach the signal, the status bar and the message box. It is taken
        // from the signal once and the others are compared with it, so the exact wording is not
        // pinned here beyond the name of the obstacle.
        QCOMPARE(failed.count(), 1);
        const QString reason = failed.at(0).at(0).toString();
        QVERIFY2(reason.contains(named), qPrintable(reason));
        QCOMPARE(model->activeWorkspaceName(), QStringLiteral("A"));
        QCOMPARE(documentKinds(window->workspace()), onScreen);
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(window->toolBars()->workspaceButton()->text(), QStringLiteral("A"));
        QVERIFY(window->windowTitle().startsWith(QStringLiteral("A")));
        const QString status = window->statusBar()->currentMessage();
        QVERIFY2(status.contains(QStringLiteral("\"A\"")) && status.contains(reason), qPrintable(status));
        QMessageBox *box = notSavedBox(window);
        QVERIFY(box);
        QVERIFY2(box->text().contains(QStringLiteral("\"A\"")), qPrintable(box->text()));
        QCOMPARE(box->informativeText(), reason);
        // The file comparison proves that no byte changed outside the staging folder. It cannot
        // see empty folders, so the next line lists the folders too: an import that had already
        // made "Shared" would be caught there.
        QCOMPARE(tree(root, {"A/.tmp"}), before);
        QCOMPARE(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), (QStringList{"A", "B"}));
        // Tried again while the disk still refuses: the same again.
        box->close();
        attempt();
        QCOMPARE(failed.count(), 2);
        QCOMPARE(model->activeWorkspaceName(), QStringLiteral("A"));
        QCOMPARE(documentKinds(window->workspace()), onScreen);
        box = notSavedBox(window);
        QVERIFY(box);

        // With room again, the same command saves and switches.
        box->close();
        // From here the save has to work. The failure count stays at 2, the target becomes active,
        // and A holds both charts: the one opened after its last save was written before the panes
        // were exchanged.
        unblock();
        attempt();
        QCOMPARE(failed.count(), 2);
        const QString target = way == QLatin1String("import") ? QStringLiteral("Shared") : QStringLiteral("B");
        QCOMPARE(model->activeWorkspaceName(), target);
        QCOMPARE(documentKinds(window->workspace()),
                 QStringList{way == QLatin1String("import") ? "chart USD/CHF m15" : "watchlist"});
        QCOMPARE(QDir(a).entryList({QStringLiteral("*.chart")}, QDir::Files, QDir::Name),
                 (QStringList{"001eurusd-H1.chart", "002gbpusd-m5.chart"}));
        // The dialog may have been deleted along with its closing in the meantime. The guarded
        // pointer is null in that case, and deleting null does nothing.
        delete manager;
    }

    // New Workspace saves the panes into the new workspace before it becomes active: a save that
    // fails leaves the workspace on screen active with its panes, says why, and leaves no empty
    // workspace behind. The manager's New only makes a folder, whatever a save would do.
    void newWorkspaceWhoseSaveFailsKeepsThePanes_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("existing name, its save refused") << "existing";
        QTest::newRow("name too long for a folder") << "too long";
        QTest::newRow("manager: New") << "manager";
    }
    void newWorkspaceWhoseSaveFailsKeepsThePanes()
    {
        QFETCH(QString, way);
        MainWindowWorkspaces *workspaces = window->workspaces();
        activate(QStringLiteral("Evening"));
        window->charts()->createChart(QStringLiteral("GBP/USD"), QStringLiteral("D1"));
        QVERIFY(workspaces->saveWorkspace(QString(), false));
        activate(QStringLiteral("Desk"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H4"));
        QVERIFY(workspaces->saveWorkspace(QString(), false));
        window->charts()->createChart(QStringLiteral("AUD/USD"), QStringLiteral("m15"));
        const QStringList onScreen{"chart EUR/USD H4", "chart AUD/USD m15"};
        // The disk refuses every save from here on.
        for (const QString &name : {QStringLiteral("Evening"), QStringLiteral("Desk")})
            writeBytes(root + QLatin1Char('/') + name + QStringLiteral("/.tmp"), "in the way\n");
        const QMap<QString, QByteArray> before = tree(root);
        workspaces->setConfirm([](const QString &) { return true; });
        QSignalSpy failed(workspaces, &MainWindowWorkspaces::saveFailed);

        // 300 characters exceed the 255 that common file systems allow for one name, so the
        // failure comes earlier than in the other row: the folder itself cannot be made.
        QString name = way == QLatin1String("existing") ? QStringLiteral("Evening") : QString(300, QLatin1Char('N'));
        if (way == QLatin1String("manager")) {
            window->form()->actionManageWorkspaces->trigger();
            auto *manager = window->findChild<WorkspaceManagerDialog *>();
            QVERIFY(manager);
            manager->findChild<QPushButton *>(QStringLiteral("newBtn"))->click();
            auto *dialog = manager->findChild<WorkspaceSaveDialog *>();
            QVERIFY(dialog);
            dialog->setName(QStringLiteral("Dingo"));
            dialog->accept();
            QVERIFY(QFileInfo(root + QStringLiteral("/Dingo")).isDir());
            // Hidden entries are included in the question, so a staging folder left by an unwanted
            // save would count. The manager's New has to leave a bare folder, and the obstacles in
            // the other two play no part in it.
            QVERIFY(QDir(root + QStringLiteral("/Dingo")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
            manager->close();
            QCOMPARE(failed.count(), 0);
            QVERIFY(!notSavedBox(window));
        } else {
            window->form()->actionWorkspaceNew->trigger();
            auto *dialog = window->findChild<WorkspaceSaveDialog *>();
            QVERIFY(dialog);
            dialog->setName(name);
            dialog->accept();
            if (way == QLatin1String("existing")) {
                QCOMPARE(failed.count(), 1);
                QMessageBox *box = notSavedBox(window);
                QVERIFY(box);
                // The message names two workspaces: the one that could not be written and the one
                // that therefore stays on screen.
                QVERIFY2(box->text().contains(QStringLiteral("\"Evening\"")) && box->text().contains("\"Desk\""),
                         qPrintable(box->text()));
                QCOMPARE(box->informativeText(), failed.at(0).at(0).toString());
                QVERIFY(window->statusBar()->currentMessage().contains(failed.at(0).at(0).toString()));
            } else {
                QVERIFY2(window->statusBar()->currentMessage().startsWith(QStringLiteral("Cannot create the workspace")),
                         qPrintable(window->statusBar()->currentMessage()));
            }
        }
        QCOMPARE(workspaces->model()->activeWorkspaceName(), QStringLiteral("Desk"));
        QCOMPARE(documentKinds(window->workspace()), onScreen);
        // The staging names are taken out of both sides: by the exception list in the new reading,
        // and by hand from the old one, which was taken when they were the blocking files.
        // Whatever became of them, all other files must be unchanged.
        QMap<QString, QByteArray> after = tree(root, {"Evening/.tmp", "Desk/.tmp"});
        QMap<QString, QByteArray> expected = before;
        expected.remove(QStringLiteral("Evening/.tmp"));
        expected.remove(QStringLiteral("Desk/.tmp"));
        QCOMPARE(after, expected);
        const QStringList folders = way == QLatin1String("manager") ? QStringList{"Desk", "Dingo", "Evening"}
                                                                   : QStringList{"Desk", "Evening"};
        QCOMPARE(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), folders);
    }

    // New Workspace under a new name makes its folder for the save: when the save then fails (a
    // full disk), the folder goes again, so no empty workspace is listed in the menu, the model
    // or Manage Workspaces. With room again, the same name saves the panes and becomes active.
    void newWorkspaceWhoseSaveFailsLeavesNoFolder()
    {
#ifndef Q_OS_UNIX
        QSKIP("a full disk is made with a file size limit");
#else
        MainWindowWorkspaces *workspaces = window->workspaces();
        WorkspaceModel *model = workspaces->model();
        activate(QStringLiteral("Evening"));
        window->charts()->createChart(QStringLiteral("GBP/USD"), QStringLiteral("D1"));
        QVERIFY(workspaces->saveWorkspace(QString(), false));
        activate(QStringLiteral("Desk"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H4"));
        QVERIFY(workspaces->saveWorkspace(QString(), false));
        window->charts()->createChart(QStringLiteral("AUD/USD"), QStringLiteral("m15"));
        window->newWatchList();
        const QStringList onScreen{"chart EUR/USD H4", "chart AUD/USD m15", "watchlist"};
        QCOMPARE(documentKinds(window->workspace()), onScreen);
        const QStringList names{"Desk", "Evening"};
        // The rows of the model follow the file system with a delay and in no promised order. The
        // names are sorted without regard to case, and the callers repeat the comparison until it
        // holds or time runs out.
        const auto modelNames = [](WorkspaceModel *m) {
            QStringList listed;
            for (int row = 0; row < m->rowCount(m->rootIndex()); ++row)
                listed << m->fileName(m->index(row, 0, m->rootIndex()));
            listed.sort(Qt::CaseInsensitive);
            return listed;
        };
        QTRY_COMPARE(modelNames(model), names);
        const QMap<QString, QByteArray> before = tree(root);
        QSignalSpy failed(workspaces, &MainWindowWorkspaces::saveFailed);

        // Goes through the dialog as a user does: choose New Workspace, find the visible dialog,
        // replace the suggested name, press Save. The suggestion must be "Desk" on both calls,
        // which also shows that the failed first one left the active workspace as it was.
        const auto saveAs = [&](const QString &name) {
            window->form()->actionWorkspaceNew->trigger();
            WorkspaceSaveDialog *dialog = nullptr;
            for (WorkspaceSaveDialog *shown : window->findChildren<WorkspaceSaveDialog *>()) {
                if (shown->isVisible())
                    dialog = shown;
            }
            QVERIFY(dialog);
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
            QCOMPARE(edit->text(), QStringLiteral("Desk"));
            edit->selectAll();
            QTest::keyClicks(edit, name);
            QCOMPARE(edit->text(), name);
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
        };
        {
            // Files cannot grow, as on a full disk; folders can still be made.
            rlimit limit{};
            // With a file size limit of 0 every write that would make a file grow fails, while
            // folders can still be made. The system also sends SIGXFSZ, whose default action ends
            // the process, so the signal is ignored for that time. Only the soft limit is lowered,
            // since a process may raise that again up to the hard one.
            QVERIFY(getrlimit(RLIMIT_FSIZE, &limit) == 0);
            const auto handler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit full = limit;
            full.rlim_cur = 0;
            QVERIFY(setrlimit(RLIMIT_FSIZE, &full) == 0);
            // Limit and signal handler go back when the block ends, before the results are
            // checked. Other output of the test process that goes to files would fail under the
            // limit too.
            const auto room = qScopeGuard([limit, handler] {
                setrlimit(RLIMIT_FSIZE, &limit);
                std::signal(SIGXFSZ, handler);
            });
            saveAs(QStringLiteral("Night"));
        }
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(failed.count(), 1);
        QMessageBox *box = notSavedBox(window);
        QVERIFY(box);
        QVERIFY2(box->text().contains(QStringLiteral("\"Night\"")) && box->text().contains("\"Desk\""),
                 qPrintable(box->text()));
        QCOMPARE(model->activeWorkspaceName(), QStringLiteral("Desk"));
        QCOMPARE(documentKinds(window->workspace()), onScreen);
        // The tree shows that the files are as before, but it would not show an empty "Night". The
        // listing of all entries after it does, and the model's names and the menu are then
        // checked for the same thing.
        QCOMPARE(tree(root), before);
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name), names);
        QCOMPARE(model->workspaceNames(), names);
        QTRY_COMPARE(modelNames(model), names);
        QMenu *menu = window->form()->menuWorkspaces;
        emit menu->aboutToShow();
        QStringList entries;
        for (QAction *action : menu->actions()) {
            // In this menu the workspaces are the entries that can be checked; the commands around
            // them cannot. That tells the two apart without knowing the wording of the commands.
            if (action->isCheckable())
                entries << action->text().remove(QLatin1Char('&'));
        }
        QCOMPARE(entries, names);
        box->close();

        window->form()->actionManageWorkspaces->trigger();
        WorkspaceManagerDialog *manager = nullptr;
        for (WorkspaceManagerDialog *dialog : window->findChildren<WorkspaceManagerDialog *>()) {
            if (dialog->isVisible())
                manager = dialog;
        }
        QVERIFY(manager);
        // Closes the manager on every way out of the test. It stays open during the second save on
        // purpose, so that its list has to pick up the new workspace by itself.
        const auto closeManager = qScopeGuard([manager] { manager->close(); });
        auto *list = manager->findChild<QListView *>(QStringLiteral("listView"));
        QCOMPARE(list->model(), manager->model());
        QTRY_COMPARE(modelNames(manager->model()), names);

        // With room again, the same name is free for the panes.
        saveAs(QStringLiteral("Night"));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(model->activeWorkspaceName(), QStringLiteral("Night"));
        QCOMPARE(documentKinds(window->workspace()), onScreen);
        QCOMPARE(QDir(root + QStringLiteral("/Night")).entryList(QDir::Files, QDir::Name),
                 (QStringList{"001eurusd-H4.chart", "002audusd-m15.chart", "003.watchlist", "screenshot.png"}));
        QTRY_COMPARE(modelNames(manager->model()), (QStringList{"Desk", "Evening", "Night"}));
#endif
    }

    // A chart file that cannot be read is kept aside, byte for byte, with a word in the log and
    // the status bar; its document is not opened, and no later save writes over it. The other
    // documents open as saved.
    void unreadableChartFileIsKeptAside_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("empty") << "empty";
        QTest::newRow("zeros") << "zeros";
        QTest::newRow("binary") << "binary";
        QTest::newRow("cut inside a value") << "cut inside a value";
        QTest::newRow("cut inside a key") << "cut inside a key";
    }
    void unreadableChartFileIsKeptAside()
    {
        QFETCH(QString, damage);
        activate(QStringLiteral("Desk"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        window->charts()->createChart(QStringLiteral("GBP/USD"), QStringLiteral("m5"));
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        const QString folder = root + QStringLiteral("/Desk");
        const QString path = folder + QStringLiteral("/001eurusd-H1.chart");
        const QByteArray bytes = damaged(damage, bytesOf(path));
        // Makes sure that the damage is real. If the saved format changed so that a cut no longer
        // shortened the file, the row would otherwise test an intact one.
        QVERIFY(bytes != bytesOf(path));
        writeBytes(path, bytes);

        const int logged = logRows();
        window->form()->actionWorkspaceRevert->trigger();
        QCOMPARE(documentKinds(window->workspace()), QStringList{"chart GBP/USD m5"});
        // The file set aside keeps its full name and gets something added after a dot, so the
        // pattern finds it whatever the addition is. Documents are looked for as "*.chart", which
        // no longer matches it.
        const QStringList aside = QDir(folder).entryList({QStringLiteral("001eurusd-H1.chart.*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(bytesOf(folder + QLatin1Char('/') + aside.first()), bytes);
        const QString message = window->statusBar()->currentMessage();
        QVERIFY2(message.contains(QStringLiteral("001eurusd-H1.chart")) && message.contains(aside.first()),
                 qPrintable(message));
        // The file is named in exactly one line of the log, and that line also gives the folder,
        // which lets the user find it after the status bar has moved on.
        const QStringList loggedAside = logSince(logged).filter(aside.first());
        QCOMPARE(loggedAside.size(), 1);
        QVERIFY2(loggedAside.first().contains(QDir::toNativeSeparators(folder)), qPrintable(loggedAside.first()));

        // Saves put a fresh file in place and leave what was kept aside as it is.
        for (int save = 0; save < 2; ++save)
            QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        QCOMPARE(bytesOf(folder + QLatin1Char('/') + aside.first()), bytes);
        // With EUR/USD gone the remaining chart moves up from 002 to 001. There is no
        // "backup-kept-" folder in the list: only one save came before the damage, so the backup
        // held nothing that had to be preserved.
        QCOMPARE(files(folder), (QStringList{aside.first(), "001gbpusd-m5.chart", "backup", "screenshot.png"}));
        window->form()->actionWorkspaceRevert->trigger();
        QCOMPARE(documentKinds(window->workspace()), QStringList{"chart GBP/USD m5"});
    }

    // Several files kept aside are counted in one notice; signs such as "%1" in the workspace's
    // name are the user's text, no place for the count.
    void filesKeptAsideAreCounted()
    {
        // QString::arg() replaces "%1" wherever it stands in the text so far. If the name were
        // inserted first and the count in a later call, the count would land inside the name; the
        // exact comparison below would show it.
        const QString name = QStringLiteral("Desk %1 %2");
        activate(name);
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        window->charts()->createChart(QStringLiteral("GBP/USD"), QStringLiteral("m5"));
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        const QString folder = root + QLatin1Char('/') + name;
        writeBytes(folder + QStringLiteral("/001eurusd-H1.chart"), damaged(QStringLiteral("empty"), QByteArray()));
        writeBytes(folder + QStringLiteral("/002gbpusd-m5.chart"), damaged(QStringLiteral("empty"), QByteArray()));
        window->form()->actionWorkspaceRevert->trigger();
        QVERIFY(documentKinds(window->workspace()).isEmpty());
        QCOMPARE(window->statusBar()->currentMessage(),
                 QStringLiteral("Workspace \"Desk %1 %2\": 2 document files cannot be read and were kept aside; the "
                                "log names them"));
    }

    // Every way a workspace is read checks its chart files: at start, when switched to, on
    // revert and when imported from an archive.
    void unreadableChartFileIsKeptAsideOnEveryWayIn_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("start-up") << "start-up";
        QTest::newRow("switched to") << "switched to";
        QTest::newRow("next") << "next";
        QTest::newRow("revert") << "revert";
        QTest::newRow("imported") << "imported";
    }
    void unreadableChartFileIsKeptAsideOnEveryWayIn()
    {
        QFETCH(QString, way);
        // Two chart files as a save writes them, one then damaged.
        QTemporaryDir made;
        // The charts are made in the window merely to have genuine files written from them. They
        // are closed again before the way under test begins, so they cannot be mistaken for
        // documents that were read.
        QTAChartChart *gbp = window->charts()->createChart(QStringLiteral("GBP/USD"), QStringLiteral("m5"));
        QTAChartChart *eur = window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        QVERIFY(ChartFile::writeToWorkspace(eur, made.path(), QStringLiteral("001")));
        QVERIFY(ChartFile::writeToWorkspace(gbp, made.path(), QStringLiteral("002")));
        window->workspace()->closeAllSubWindows();
        const QByteArray good = bytesOf(made.filePath(QStringLiteral("002gbpusd-m5.chart")));
        const QByteArray bad =
            damaged(QStringLiteral("binary"), bytesOf(made.filePath(QStringLiteral("001eurusd-H1.chart"))));

        // Puts the damaged file first and the good one second. The good chart on screen afterwards
        // shows that reading went on after the damaged one instead of stopping there.
        auto fill = [&](const QString &folder) {
            QVERIFY(QDir().mkpath(folder));
            writeBytes(folder + QStringLiteral("/001eurusd-H1.chart"), bad);
            writeBytes(folder + QStringLiteral("/002gbpusd-m5.chart"), good);
        };
        MainWindowWorkspaces *workspaces = window->workspaces();
        QString name = QStringLiteral("Desk");
        if (way == QLatin1String("start-up")) {
            fill(root + QStringLiteral("/Desk"));
            // The temporary QSettings object writes its value when it is destroyed at the end of
            // the statement, so the file is complete before the window reads it.
            QSettings(configFile(), QSettings::IniFormat).setValue(QStringLiteral("workspace/last"), name);
            VantorelSettings *settings = VantorelApplication::instance()->globalSettings();
            const bool previous = settings->autoloadWorkspace();
            settings->setAutoloadWorkspace(true);
            workspaces->openStartupWorkspace();
            settings->setAutoloadWorkspace(previous);
        } else if (way == QLatin1String("switched to")) {
            activate(QStringLiteral("Other"));
            fill(root + QStringLiteral("/Desk"));
            workspaces->switchToWorkspace(root + QStringLiteral("/Desk"));
        } else if (way == QLatin1String("next")) {
            activate(QStringLiteral("A Desk"));
            name = QStringLiteral("B Desk");
            fill(root + QLatin1Char('/') + name);
            WorkspaceModel *model = workspaces->model();
            QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
            // Next follows the rows of the model, which arrive by events after the folders were
            // made. The loop waits until both workspaces have a row, and the sort after it puts "A
            // Desk" before "B Desk", so Next leads from one to the other.
            while (model->rowCount(model->rootIndex()) < 2)
                QVERIFY(loaded.wait(5000));
            model->sort(0);
            window->form()->actionWorkspaceNext->trigger();
        } else if (way == QLatin1String("revert")) {
            activate(name);
            fill(root + QLatin1Char('/') + name);
            window->form()->actionWorkspaceRevert->trigger();
        } else {
            const QString source = made.filePath(QStringLiteral("source"));
            fill(source);
            const QString archive = made.filePath(QStringLiteral("Damaged.workspace"));
            // An imported workspace takes its name from the archive and not from the folder that
            // was packed: the folder is called "source", the archive "Damaged.workspace", and
            // "Damaged" is what becomes active.
            QCOMPARE(exportWorkspaceArchive(source, archive), 0);
            activate(QStringLiteral("Other"));
            workspaces->setFileChooser([archive](bool, const QString &) { return archive; });
            window->form()->actionImport_Workspace->trigger();
            name = QStringLiteral("Damaged");
        }
        QCOMPARE(workspaces->model()->activeWorkspaceName(), name);
        QCOMPARE(documentKinds(window->workspace()), QStringList{"chart GBP/USD m5"});
        const QString folder = root + QLatin1Char('/') + name;
        const QStringList aside = QDir(folder).entryList({QStringLiteral("001eurusd-H1.chart.*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(bytesOf(folder + QLatin1Char('/') + aside.first()), bad);
        QVERIFY(window->statusBar()->currentMessage().contains(aside.first()));
        // The status bar's next message replaces it: a warning over the window names it as well.
        QTRY_VERIFY(window->keptAsideWarning()->box() && window->keptAsideWarning()->box()->isVisible());
        QVERIFY(window->keptAsideWarning()->box()->informativeText().contains(aside.first()));
        QCOMPARE(window->keptAsideWarning()->notices().size(), 1);
    }

    // Chart files of older saves and files edited by hand are read as they are.
    void readableChartFilesOpen_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("kind");
        QTest::newRow("symbol and interval only") << QByteArray("[chart]\nsymbol=USD/CHF\ninterval=m15\n")
                                                  << "chart USD/CHF m15";
        // A byte order mark, a comment, Windows line ends, blanks around the equals sign and a
        // last line without an end are all things an editor can leave in a file, and none of them
        // makes it damaged.
        QTest::newRow("by hand: mark, CRLF, comment, last line not ended")
            << QByteArray("\xef\xbb\xbf; mine\r\n[chart]\r\nsymbol = AUD/USD\r\ninterval=D1\r\n"
                          "[window]\r\nsize=@Size(500 300)")
            << "chart AUD/USD D1";
        // The two blanks in the expected text are right: the symbol between them is empty, and the
        // interval falls back to m5. A file without a single known key still opens as a chart and
        // is not set aside.
        QTest::newRow("no keys the reader knows") << QByteArray("[notes]\ntext=kept\n") << "chart  m5";
    }
    void readableChartFilesOpen()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kind);
        const QString folder = root + QStringLiteral("/Desk");
        QVERIFY(QDir().mkpath(folder));
        writeBytes(folder + QStringLiteral("/001x.chart"), bytes);
        const int logged = logRows();
        // The folder exists already, so activating it reads the file. Afterwards the folder must
        // hold that one file and nothing else, since a mere read has no reason to write, and the
        // log must not mention it.
        activate(QStringLiteral("Desk"));
        QCOMPARE(documentKinds(window->workspace()), QStringList{kind});
        QCOMPARE(files(folder), QStringList{"001x.chart"});
        QVERIFY(logSince(logged).filter(QStringLiteral("001x.chart")).isEmpty());
    }

    // A symbol far too long for a file name still saves, under a name of bounded length that
    // stays the same from save to save and differs from another long symbol's.
    void longSymbolsSave()
    {
        activate(QStringLiteral("Desk"));
        // The two symbols agree in their first 100000 characters and differ in the last three.
        // Cutting the name to a length would give both the same file name, so something in the
        // name has to depend on the whole symbol.
        const QString common(100000, QLatin1Char('Q'));
        const QString first = common + QStringLiteral("/USD");
        const QString second = common + QStringLiteral("/EUR");
        window->charts()->createChart(first, QStringLiteral("H1"));
        window->charts()->createChart(second, QStringLiteral("H1"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        const QString folder = root + QStringLiteral("/Desk");
        const QStringList charts = QDir(folder).entryList({QStringLiteral("*.chart")}, QDir::Files, QDir::Name);
        QCOMPARE(charts.size(), 3);
        QCOMPARE(charts.at(2), QStringLiteral("003eurusd-H1.chart"));
        // The length is counted in bytes of UTF-8, because file systems limit bytes and not
        // characters. 200 leaves a margin below the usual 255.
        for (const QString &chart : charts)
            QVERIFY2(chart.toUtf8().size() < 200, qPrintable(chart));
        // The first three characters are the running number, which differs anyway. Without them
        // the rest of the two names has to differ on its own.
        QVERIFY(charts.at(0).mid(3) != charts.at(1).mid(3));

        // Saved again: the same names, the earlier files in the backup.
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.chart")}, QDir::Files, QDir::Name), charts);
        const QDir backup(folder + QStringLiteral("/backup"));
        QCOMPARE(backup.entryList({QStringLiteral("*.chart")}, QDir::Files, QDir::Name), charts);
        // The file names are shortened, but the symbols inside the files are not: after reading
        // back, both charts carry their full names.
        window->form()->actionWorkspaceRevert->trigger();
        QCOMPARE(documentKinds(window->workspace()),
                 (QStringList{"chart " + first + " H1", "chart " + second + " H1", "chart EUR/USD H1"}));
    }

    void firstStartCreatesTheDefaultWorkspace()
    {
        QSignalSpy saved(window->workspaces()->autosaver(), &Autosaver::save);
        window->workspaces()->delayedInitialize();
        MainWindowWorkspaces *workspaces = window->workspaces();
        QCOMPARE(workspaces->model()->activeWorkspaceName(), MainWindowWorkspaces::defaultWorkspaceName());
        QCOMPARE(documentKinds(window->workspace()),
                 (QStringList{"chart EUR/USD H1", "chart EUR/USD m5", "chart EUR/USD m15"}));
        // Tiled: side by side, none over another.
        const QList<WorkspacePane *> panes = window->workspace()->paneList();
        // Compares each pair of panes once, with j starting after i. For three charts that makes
        // three pairs, and no two rectangles may overlap. All three must also be on link channel
        // 1.
        for (int i = 0; i < panes.size(); ++i) {
            QCOMPARE(qobject_cast<QTAChartChart *>(panes.at(i)->widget())->linkSymbol()->channel(), 1);
            for (int j = i + 1; j < panes.size(); ++j)
                QVERIFY(!panes.at(i)->geometry().intersects(panes.at(j)->geometry()));
        }
        QCOMPARE(window->toolBars()->workspaceButton()->text(), MainWindowWorkspaces::defaultWorkspaceName());
        QVERIFY(window->windowTitle().startsWith(MainWindowWorkspaces::defaultWorkspaceName()));
        QCOMPARE(window->form()->actionWorkspaceRevert->text(), QStringLiteral("Revert \"Default\""));
        // Saved on the next pass of the event loop.
        QVERIFY(saved.count() || saved.wait(30000));
        QCOMPARE(files(root + "/Default"), (QStringList{"001eurusd-H1.chart", "002eurusd-m5.chart",
                                                        "003eurusd-m15.chart", "backup", "screenshot.png"}));
        // The autosave is not simply expected to be on: it follows the user's setting, whatever
        // that is at the moment.
        QVERIFY(workspaces->autosaver()->isEnabled() == VantorelApplication::instance()->globalSettings()->autosave());
    }

    // The model re-reads the workspaces folder on its own: a listing made before the first start
    // created "Default" can arrive after it and drop the folder's row, which comes back as a new
    // row if at all. The charts are saved all the same, by the first save, the autosave and the
    // save as the window closes (as a quit or a request to end the program closes it), and
    // Revert reads them back.
    void savesAfterTheActiveRowWasDropped_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::addColumn<QString>("save");
        QTest::newRow("stale listing, first save") << "stale listing" << "first save";
        QTest::newRow("stale listing, autosave") << "stale listing" << "autosave";
        QTest::newRow("stale listing, close") << "stale listing" << "close";
        // The folder removed outside the program and made again: the model drops its row once
        // it has seen the removal.
        QTest::newRow("made again, autosave") << "made again" << "autosave";
        QTest::newRow("made again, close") << "made again" << "close";
    }
    void savesAfterTheActiveRowWasDropped()
    {
        QFETCH(QString, drop);
        QFETCH(QString, save);
        MainWindowWorkspaces *workspaces = window->workspaces();
        WorkspaceModel *model = workspaces->model();
        const QString folder = root + "/Default";
        QSignalSpy saved(workspaces->autosaver(), &Autosaver::save);
        QSignalSpy failed(workspaces, &MainWindowWorkspaces::saveFailed);
        const auto dropRow = [&] {
            // A persistent index follows its row and becomes invalid when the row is removed. It
            // therefore proves that the row was really dropped, even if the same folder has a new
            // row a moment later.
            const QPersistentModelIndex held = model->activeWorkspaceIndex();
            QCOMPARE(model->filePath(held), folder);
            if (drop == QLatin1String("stale listing")) {
                // What the model's file-info thread reports of the root it listed while empty.
                QVERIFY(QMetaObject::invokeMethod(model, "_q_directoryChanged", Qt::DirectConnection,
                                                  Q_ARG(QString, model->rootPath()), Q_ARG(QStringList, QStringList())));
            } else {
                // The order is essential. The folder may be made again only after the model has
                // seen it go; made earlier, the removal could pass unnoticed and the old row would
                // stay.
                QVERIFY(QDir(folder).removeRecursively());
                QTRY_VERIFY_WITH_TIMEOUT(!held.isValid(), 60000);
                QVERIFY(QDir(root).mkdir(QStringLiteral("Default")));
            }
            QVERIFY(!held.isValid());
        };
        QStringList charts{"chart EUR/USD H1", "chart EUR/USD m5", "chart EUR/USD m15"};
        QStringList chartFiles{"001eurusd-H1.chart", "002eurusd-m5.chart", "003eurusd-m15.chart"};

        workspaces->delayedInitialize();
        QCOMPARE(model->activeWorkspaceName(), MainWindowWorkspaces::defaultWorkspaceName());
        if (save == QLatin1String("first save")) {
            // Before the save the start queued.
            QCOMPARE(saved.count(), 0);
            dropRow();
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(saved.count() || saved.wait(30000));
        if (save != QLatin1String("first save")) {
            QCOMPARE(QDir(folder).entryList({"*.chart"}, QDir::Files, QDir::Name), chartFiles);
            dropRow();
            if (QTest::currentTestFailed())
                return;
            // A fourth chart after the row was dropped separates the new save from the old one:
            // "004gbpusd-m5.chart" can only be in the folder if a save was made without the row.
            window->charts()->createChart(QStringLiteral("GBP/USD"), QStringLiteral("m5"));
            charts << "chart GBP/USD m5";
            chartFiles << "004gbpusd-m5.chart";
            if (save == QLatin1String("autosave")) {
                workspaces->autosaver()->triggerSave();
                QVERIFY(saved.wait(30000));
            } else {
                window->close();
                window = nullptr;
                // close() leaves the deletion of the window to a deferred event, which would wait
                // for the event loop. Sending these events here completes the deletion, with all
                // that the window writes on its way out, before the files are read.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
        QCOMPARE(failed.count(), 0);
        QCOMPARE(QDir(folder).entryList({"*.chart"}, QDir::Files, QDir::Name), chartFiles);
        QVERIFY(QFileInfo(folder + "/screenshot.png").isFile());
        QVERIFY(!QFileInfo::exists(folder + "/.tmp"));
        // In the rows that close the window there is nothing left to ask; the files have already
        // been checked. The others go on to show that the active index leads to the folder again
        // and that Revert finds every chart.
        if (!window)
            return;
        QCOMPARE(model->filePath(model->activeWorkspaceIndex()), folder);
        window->form()->actionWorkspaceRevert->trigger();
        QCOMPARE(documentKinds(window->workspace()), charts);
    }

    // A save whose folder is gone (removed outside the program) saves nothing, makes up no
    // folder, and says so, whichever way it comes: the autosave, a switch, which then stops with
    // the panes kept (New Workspace keeps them under a name), and the close.
    void saveWhoseFolderIsGoneSaysSo_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("autosave") << "autosave";
        QTest::newRow("Select Next Workspace (Alt+Up)") << "next";
        QTest::newRow("close") << "close";
    }
    void saveWhoseFolderIsGoneSaysSo()
    {
        QFETCH(QString, way);
        MainWindowWorkspaces *workspaces = window->workspaces();
        activate(QStringLiteral("B"));
        window->newWatchList();
        QVERIFY(workspaces->saveWorkspace(QString(), false));
        activate(QStringLiteral("A"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        QVERIFY(workspaces->saveWorkspace(QString(), false));
        window->charts()->createChart(QStringLiteral("GBP/USD"), QStringLiteral("m5"));
        const QStringList onScreen{"chart EUR/USD H1", "chart GBP/USD m5"};
        const QString a = root + QStringLiteral("/A");
        // Taken away behind the program's back while its workspace is on screen with one unsaved
        // chart. The listing made next serves to show that no folder "A" is made up again.
        QVERIFY(QDir(a).removeRecursively());
        const QMap<QString, QByteArray> before = tree(root);
        QSignalSpy failed(workspaces, &MainWindowWorkspaces::saveFailed);
        QSignalSpy saved(workspaces->autosaver(), &Autosaver::save);

        if (way == QLatin1String("autosave")) {
            workspaces->autosaver()->triggerSave();
            QVERIFY(saved.wait(30000));
        } else if (way == QLatin1String("next")) {
            window->form()->actionWorkspaceNext->trigger();
        } else {
            // The close asks what to do about the failed save; the user quits without saving.
            vantorel::test::answerNextModal<QMessageBox>([](QMessageBox *box) {
                if (auto *without = box->findChild<QPushButton *>(QStringLiteral("withoutSaving")))
                    without->click();
                else
                    box->reject();
            });
            QVERIFY(window->close());
            window = nullptr;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QCOMPARE(failed.count(), 1);
        const QString reason = failed.at(0).at(0).toString();
        // The reason gives the folder in the spelling of the platform, as the user would see it
        // elsewhere, and says that it is missing. Unlike a blocked staging folder, this cannot be
        // put right by trying again.
        QVERIFY2(reason.contains(QDir::toNativeSeparators(a)) && reason.contains(QStringLiteral("missing")),
                 qPrintable(reason));
        QCOMPARE(tree(root), before);
        QVERIFY(!QFileInfo::exists(a));
        if (!window)
            return;
        const QString status = window->statusBar()->currentMessage();
        QVERIFY2(status.contains(QStringLiteral("\"A\"")) && status.contains(reason), qPrintable(status));
        QCOMPARE(workspaces->model()->activeWorkspaceName(), QStringLiteral("A"));
        QCOMPARE(documentKinds(window->workspace()), onScreen);
        // A message box is looked for only after the switch, a command the user gave. The autosave
        // row has been checked through the status bar, and a closed window has returned earlier.
        if (way != QLatin1String("next"))
            return;
        QMessageBox *box = notSavedBox(window);
        QVERIFY(box);
        QCOMPARE(box->informativeText(), reason);
        box->close();
        // The way out for the user: both charts, the unsaved one included, are still on screen and
        // can be saved under a new name. The failure count stays at 1, so this save does not touch
        // the folder that is gone.
        window->form()->actionWorkspaceNew->trigger();
        auto *dialog = window->findChild<WorkspaceSaveDialog *>();
        QVERIFY(dialog);
        dialog->setName(QStringLiteral("Kept"));
        dialog->accept();
        QCOMPARE(workspaces->model()->activeWorkspaceName(), QStringLiteral("Kept"));
        QCOMPARE(documentKinds(window->workspace()), onScreen);
        QCOMPARE(QDir(root + QStringLiteral("/Kept")).entryList({QStringLiteral("*.chart")}, QDir::Files, QDir::Name),
                 (QStringList{"001eurusd-H1.chart", "002gbpusd-m5.chart"}));
        QCOMPARE(failed.count(), 1);
    }

    void startUpChoice_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QString>("active");
        QTest::addColumn<int>("charts");
        // Folders made by the test are empty, so 0 charts means that an existing workspace was
        // opened, and 3 that one was created with the default charts. That tells a workspace that
        // was found from one that was made up.
        QTest::newRow("last restored") << QStringList{"Alpha", "Beta"} << "Beta" << true << "Beta" << 0;
        QTest::newRow("restore off") << QStringList{"beta", "Alpha"} << "beta" << false << "Alpha" << 0;
        // A last workspace that no longer exists is made again under its name, although "Alpha"
        // would have been available.
        QTest::newRow("last deleted") << QStringList{"Alpha"} << "Gone" << true << "Gone" << 3;
        QTest::newRow("last unusable") << QStringList{"Alpha"} << "a:b??c" << true << "a_b_c" << 3;
        // With nothing to restore the first workspace by name opens, and case does not count:
        // "alpha" comes before "Beta", though a comparison by character code would put the capital
        // first.
        QTest::newRow("last empty") << QStringList{"Beta", "alpha"} << "" << true << "alpha" << 0;
    }
    void startUpChoice()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, last);
        QFETCH(bool, restore);
        QFETCH(QString, active);
        QFETCH(int, charts);
        for (const QString &name : existing)
            QVERIFY(QDir(root).mkdir(name));
        QSettings(configFile(), QSettings::IniFormat).setValue(QStringLiteral("workspace/last"), last);
        VantorelSettings *settings = VantorelApplication::instance()->globalSettings();
        const bool previous = settings->autoloadWorkspace();
        settings->setAutoloadWorkspace(restore);
        window->workspaces()->openStartupWorkspace();
        // Put back before the checks, because a failed check leaves the function at once and the
        // setting is shared by all tests of the process.
        settings->setAutoloadWorkspace(previous);
        QCOMPARE(window->workspaces()->model()->activeWorkspaceName(), active);
        QCOMPARE(window->workspace()->paneList().size(), charts);
    }

    void switchingSavesAndReads()
    {
        const QString a = root + "/A", b = root + "/B";
        activate(QStringLiteral("B"));
        window->newWatchList();
        window->workspaces()->saveWorkspace();
        activate(QStringLiteral("A"));
        QVERIFY(window->workspace()->paneList().isEmpty());
        // This chart is not saved by the test. Finding its file in A afterwards proves that the
        // switch itself wrote the panes before it read B.
        window->charts()->createChart(QStringLiteral("AUD/USD"), QStringLiteral("D1"));
        window->workspaces()->switchToWorkspace(b);
        QCOMPARE(window->workspaces()->model()->activeWorkspaceName(), QStringLiteral("B"));
        QCOMPARE(documentKinds(window->workspace()), QStringList{"watchlist"});
        QVERIFY(files(a).contains("001audusd-D1.chart"));

        // Next and previous follow the model's rows once it has read the root.
        WorkspaceModel *model = window->workspaces()->model();
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        while (model->rowCount(model->rootIndex()) < 2)
            QVERIFY(loaded.wait(5000));
        // Sorting fixes the order A, B. The active workspace is B, the last row, so Next wraps
        // around to A; from A, the first row, Previous wraps around to B again.
        model->sort(0);
        window->form()->actionWorkspaceNext->trigger();
        QCOMPARE(model->activeWorkspaceName(), QStringLiteral("A"));
        QCOMPARE(documentKinds(window->workspace()), QStringList{"chart AUD/USD D1"});
        window->form()->actionWorkspacePrevious->trigger();
        QCOMPARE(model->activeWorkspaceName(), QStringLiteral("B"));
    }

    // A file in the workspaces folder is no stop of Next and Previous: the edits made after
    // each switch are saved into the workspace on screen and come back with it, and the last
    // workspace written at close is a folder.
    void nextAndPreviousPassAStrayFileOver()
    {
        // Written before the workspaces are made, so the stray file is there whenever the model
        // lists the root. It must be passed over, never opened, and must keep its content.
        writeBytes(root + QStringLiteral("/notes.txt"), "kept by the user\n");
        activate(QStringLiteral("A"));
        activate(QStringLiteral("B"));
        window->newWatchList();
        WorkspaceModel *model = window->workspaces()->model();
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        while (model->rowCount(model->rootIndex()) < 2)
            QVERIFY(loaded.wait(10000));
        model->sort(0);
        QSignalSpy failed(window->workspaces(), &MainWindowWorkspaces::saveFailed);

        // B is the last folder: Next wraps around to A, past the file.
        window->form()->actionWorkspaceNext->trigger();
        QCOMPARE(model->activeWorkspaceName(), QStringLiteral("A"));
        QVERIFY(window->workspace()->paneList().isEmpty());
        window->charts()->createChart(QStringLiteral("AUD/USD"), QStringLiteral("D1"));
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        // A is the first: Previous wraps around to B, past the file.
        window->form()->actionWorkspacePrevious->trigger();
        QCOMPARE(model->activeWorkspaceName(), QStringLiteral("B"));
        QCOMPARE(documentKinds(window->workspace()), QStringList{"watchlist"});
        window->form()->actionWorkspacePrevious->trigger();
        QCOMPARE(model->activeWorkspaceName(), QStringLiteral("A"));
        QCOMPARE(documentKinds(window->workspace()), QStringList{"chart AUD/USD D1"});
        QCOMPARE(failed.count(), 0);
        // The watch list was opened in B and not saved by the test. Its file is there because Next
        // saved B before leaving it.
        QVERIFY(files(root + "/B").contains("001.watchlist"));

        // Runs the part of closing that records the last workspace without closing the window, so
        // that the value can be read from config.ini while the window is still there for the
        // cleanup.
        window->workspaces()->windowClosing(true);
        QCOMPARE(QSettings(configFile(), QSettings::IniFormat).value("workspace/last").toString(), QStringLiteral("A"));
        QCOMPARE(bytesOf(root + QStringLiteral("/notes.txt")), QByteArray("kept by the user\n"));
    }

    // A "last" that names a file (written by a run that took it for a workspace) restores
    // nothing of it: the first workspace opens, and no workspace is made from the name.
    void lastNamingAFileOpensTheFirstWorkspace_data()
    {
        QTest::addColumn<QString>("last");
        QTest::newRow("file") << "notes.txt";
        QTest::newRow("file without a dot") << "README";
    }
    void lastNamingAFileOpensTheFirstWorkspace()
    {
        QFETCH(QString, last);
        QVERIFY(QDir(root).mkdir(QStringLiteral("Beta")));
        QVERIFY(QDir(root).mkdir(QStringLiteral("alpha")));
        // An empty file is enough: what matters is that the name exists in the workspaces folder
        // and is not a folder. The one without a dot shows that the decision does not rest on a
        // file extension.
        writeBytes(root + QLatin1Char('/') + last, "");
        QSettings(configFile(), QSettings::IniFormat).setValue(QStringLiteral("workspace/last"), last);
        VantorelSettings *settings = VantorelApplication::instance()->globalSettings();
        const bool previous = settings->autoloadWorkspace();
        // Restores the shared setting on every way out of the test, which ends at the first check
        // that fails.
        const auto restore = qScopeGuard([settings, previous] { settings->setAutoloadWorkspace(previous); });
        settings->setAutoloadWorkspace(true);
        window->workspaces()->openStartupWorkspace();
        QCOMPARE(window->workspaces()->model()->activeWorkspaceName(), QStringLiteral("alpha"));
        QVERIFY(window->workspace()->paneList().isEmpty());
        // Files are left out of this listing, so it shows that no workspace was created from the
        // name; the next line shows that the file itself is still a file.
        QCOMPARE(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase),
                 (QStringList{"alpha", "Beta"}));
        QVERIFY(QFileInfo(root + QLatin1Char('/') + last).isFile());
    }

    void workspaceMenuListsTheWorkspaces()
    {
        activate(QStringLiteral("Beta"));
        // Made directly on disk and not through the model, and the menu is filled right afterwards
        // with no wait. The entry for "alpha" must be there all the same.
        QVERIFY(QDir(root).mkdir("alpha"));
        QMenu *menu = window->form()->menuWorkspaces;
        emit menu->aboutToShow();
        QStringList texts;
        QAction *alpha = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator()) {
                texts << "-";
                continue;
            }
            // A star marks the checked entry, so the one comparison that follows covers the texts,
            // their order, the separators and which workspace is shown as active.
            texts << action->text().remove('&') + (action->isChecked() ? "*" : "");
            if (action->text().remove('&') == "alpha")
                alpha = action;
        }
        QCOMPARE(texts, (QStringList{"Select Previous Workspace", "Select Next Workspace", "-", "alpha", "Beta*", "-",
                                     "Revert \"Beta\"", "New Workspace...", "Manage Workspaces..."}));
        QVERIFY(alpha);
        alpha->trigger();
        QCOMPARE(window->workspaces()->model()->activeWorkspaceName(), QStringLiteral("alpha"));
    }

    void saveAsMakesANewActiveWorkspace()
    {
        activate(QStringLiteral("Desk"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H4"));
        // Unlike a switch, this takes the panes along: the chart opened in Desk is written to
        // Evening and stays on screen as a document of Evening.
        window->workspaces()->saveWorkspaceAs(QStringLiteral("Evening"));
        QCOMPARE(window->workspaces()->model()->activeWorkspaceName(), QStringLiteral("Evening"));
        QVERIFY(files(root + "/Evening").contains("001eurusd-H4.chart"));
        QCOMPARE(documentKinds(window->workspace()), QStringList{"chart EUR/USD H4"});
    }

    void newWithAnExistingNameAsksFirst_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("kept") << false;
        QTest::newRow("replaced") << true;
    }
    void newWithAnExistingNameAsksFirst()
    {
        QFETCH(bool, answer);
        activate(QStringLiteral("Evening"));
        window->charts()->createChart(QStringLiteral("GBP/USD"), QStringLiteral("D1"));
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        activate(QStringLiteral("Desk"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H4"));
        QStringList questions;
        // Takes the place of the question to the user, records its text and gives the answer of
        // the row. The list shows that it was asked exactly once.
        window->workspaces()->setConfirm([&](const QString &question) {
            questions << question;
            return answer;
        });
        window->form()->actionWorkspaceNew->trigger();
        auto *dialog = window->findChild<WorkspaceSaveDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->name(), QStringLiteral("Desk"));
        dialog->setName(QStringLiteral("Evening"));
        dialog->accept();
        QCOMPARE(questions.size(), 1);
        const QStringList evening = files(root + "/Evening");
        // Exactly one of the two charts is in Evening's folder. When the answer is yes, the
        // earlier one has left the top level; files() does not look into "backup". When it is no,
        // nothing has changed and Desk stays active.
        QCOMPARE(evening.contains("001eurusd-H4.chart"), answer);
        QCOMPARE(evening.contains("001gbpusd-D1.chart"), !answer);
        QCOMPARE(window->workspaces()->model()->activeWorkspaceName(), answer ? QStringLiteral("Evening")
                                                                             : QStringLiteral("Desk"));
    }

    void importSavesTheActiveWorkspaceFirst()
    {
        const QString source = dataDir("exports") + "/Shared";
        QDir().mkpath(source);
        {
            // The block around these lines makes the settings object write its file before the
            // folder is packed. Without it the archive could be made while the values were still
            // in memory.
            QSettings chart(source + "/001usdchf-m15.chart", QSettings::IniFormat);
            chart.setValue("chart/symbol", "USD/CHF");
            chart.setValue("chart/interval", "m15");
        }
        const QString archive = dataDir("exports") + "/Shared.workspace";
        QCOMPARE(exportWorkspaceArchive(source, archive), 0);

        activate(QStringLiteral("Desk"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H4"));
        window->workspaces()->setFileChooser([archive](bool, const QString &) { return archive; });
        // Desk has not been saved by the test, so its chart file, checked after the import, can
        // only come from the save that the import makes first.
        window->form()->actionImport_Workspace->trigger();
        QCOMPARE(window->workspaces()->model()->activeWorkspaceName(), QStringLiteral("Shared"));
        QCOMPARE(documentKinds(window->workspace()), QStringList{"chart USD/CHF m15"});
        QVERIFY(files(root + "/Desk").contains("001eurusd-H4.chart"));

        // Exported again from the window: the archive holds the chart on screen.
        const QString copy = dataDir("exports") + "/again.workspace";
        window->workspaces()->setFileChooser([copy](bool, const QString &) { return copy; });
        window->form()->actionExport_Workspace->trigger();
        QVERIFY(QFile::exists(copy));
    }

    // The archive holds what is on the screen: when the workspace cannot be saved first, no
    // archive of its last save is written as if it were the one asked for.
    void exportWhoseSaveFailsWritesNoArchive()
    {
        activate(QStringLiteral("Desk"));
        window->charts()->createChart(QStringLiteral("AUD/USD"), QStringLiteral("m30"));
        const QString desk = root + QStringLiteral("/Desk");
        QVERIFY(QDir(desk + QStringLiteral("/.tmp")).removeRecursively());
        writeBytes(desk + QStringLiteral("/.tmp"), "in the way\n");
        const auto unblock = qScopeGuard([desk] { QFile::remove(desk + QStringLiteral("/.tmp")); });
        const QString copy = dataDir("exports") + "/blocked.workspace";
        // An archive left by an earlier run would make the check after the failed export
        // meaningless, since it asks whether the file exists.
        QFile::remove(copy);
        window->workspaces()->setFileChooser([copy](bool, const QString &) { return copy; });
        QSignalSpy failed(window->workspaces(), &MainWindowWorkspaces::saveFailed);

        window->form()->actionExport_Workspace->trigger();
        QCOMPARE(failed.count(), 1);
        QVERIFY(!QFile::exists(copy));
        QMessageBox *box = notSavedBox(window);
        QVERIFY(box);
        QVERIFY2(box->text().contains(QStringLiteral("nothing was exported")), qPrintable(box->text()));
        // The box explains the consequence in its text and the cause in the lines below it, and
        // the cause is the same string that the signal carried.
        QCOMPARE(box->informativeText(), failed.at(0).at(0).toString());
        box->close();

        // Saved again, the same command writes an archive holding the new chart.
        QVERIFY(QFile::remove(desk + QStringLiteral("/.tmp")));
        window->form()->actionExport_Workspace->trigger();
        QCOMPARE(failed.count(), 1);
        QVERIFY(QFile::exists(copy));
        const QString back = dataDir("exports") + "/blocked-back";
        QDir(back).removeRecursively();
        QVERIFY(QDir().mkpath(back));
        // Unpacked again, because the mere existence of the archive would not show what is in it.
        // The chart is looked for by the end of its file name, so its running number does not
        // matter.
        QCOMPARE(importWorkspaceArchive(copy, back), 0);
        const QStringList unpacked = files(back);
        QVERIFY2(std::any_of(unpacked.cbegin(), unpacked.cend(),
                             [](const QString &file) { return file.endsWith(QLatin1String("audusd-m30.chart")); }),
                 qPrintable(unpacked.join(QLatin1Char(' '))));
    }

    void autosaverFollowsTheSettings()
    {
        VantorelSettings *settings = VantorelApplication::instance()->globalSettings();
        const bool autosave = settings->autosave();
        const int interval = settings->saveInterval();
        Autosaver *saver = window->workspaces()->autosaver();
        settings->setAutosave(!autosave);
        const bool followed = saver->isEnabled() == !autosave;
        // Picks an interval that differs from the present one: 3 becomes 4, anything else becomes
        // 3. Setting the value it already has would not show whether the autosaver follows.
        settings->setSaveInterval(interval == 3 ? 4 : 3);
        const int minutes = saver->interval();
        // The results are kept in variables and the user's settings are restored before anything
        // is checked, so a failure cannot leave them changed for later tests.
        settings->setAutosave(autosave);
        settings->setSaveInterval(interval);
        QVERIFY(followed);
        QCOMPARE(minutes, interval == 3 ? 4 : 3);
        QCOMPARE(saver->isEnabled(), autosave);
    }

    // A close whose save fails (the disk is full) asks: Retry saves again, Quit Without Saving
    // closes with the workspace as it was last saved, Cancel keeps the window with its documents.
    void aFailedSaveAtTheCloseAsks_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Cancel") << "Cancel";
        QTest::newRow("Quit Without Saving") << "Quit Without Saving";
        QTest::newRow("Retry, once there is room") << "Retry";
    }
    void aFailedSaveAtTheCloseAsks()
    {
        QFETCH(QString, answer);
        activate(QStringLiteral("Desk"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        const QString folder = root + QStringLiteral("/Desk");
        const QMap<QString, QByteArray> before = tree(folder);
        window->charts()->createChart(QStringLiteral("GBP/USD"), QStringLiteral("m5"));

        // The limit stays in force until the object is reset, and the optional allows that to
        // happen in the middle of the test: the answering code lifts it just before the click that
        // is meant to find room.
        std::optional<vantorel::test::FileSizeLimit> full;
        full.emplace(0);
        QVERIFY(full->isActive());
        QStringList asked;
        QStringList buttons;
        // Held in a std::function so that the code can refer to itself: with Retry the question
        // comes twice, and the same code answers both. It must live until close() has returned.
        std::function<void(QMessageBox *)> respond = [&](QMessageBox *box) {
            asked.append(box->text() + QLatin1Char('\n') + box->informativeText());
            QAbstractButton *retry = box->button(QMessageBox::Retry);
            QAbstractButton *cancel = box->button(QMessageBox::Cancel);
            auto *without = box->findChild<QPushButton *>(QStringLiteral("withoutSaving"));
            if (!retry || !cancel || !without) {
                box->reject();
                return;
            }
            buttons = QStringList{retry->text(), without->text(), cancel->text()};
            // The first Retry is made while the disk is still full and must lead to the same
            // question again. The second answer is arranged once the first box is destroyed;
            // arranged earlier, it could be given to the box that is just closing.
            if (answer == QLatin1String("Retry") && asked.size() == 1) {
                // Still no room: it asks again, once this question is gone.
                connect(box, &QObject::destroyed, this,
                        [&respond] { vantorel::test::answerNextModal<QMessageBox>(respond); });
                retry->click();
                return;
            }
            // Lifted before the click, since the save that Retry starts has to find room. For the
            // other two answers it makes no difference to the result: neither saves again.
            full.reset();
            (answer == QLatin1String("Cancel") ? cancel : answer == QLatin1String("Retry") ? retry : without)->click();
        };
        vantorel::test::answerNextModal<QMessageBox>(respond);
        const bool closed = window->close();
        // Covers the case in which no question came at all; otherwise the limit would still hold
        // while the checks below run. A second reset does nothing.
        full.reset();

        QCOMPARE(asked.size(), answer == QLatin1String("Retry") ? 2 : 1);
        QVERIFY2(asked.first().startsWith(QStringLiteral("The workspace \"Desk\" could not be saved.\n")),
                 qPrintable(asked.first()));
        // The time itself is not compared, only the words before it, because it differs with every
        // run. It tells the user how much work is at stake.
        QVERIFY2(asked.first().contains(QStringLiteral("Quitting without saving loses the changes to its documents "
                                                       "since it was saved at")),
                 qPrintable(asked.first()));
        QCOMPARE(buttons, (QStringList{"Retry", "Quit Without Saving", "Cancel"}));
        QCOMPARE(closed, answer != QLatin1String("Cancel"));
        if (answer == QLatin1String("Cancel")) {
            QVERIFY(window->isVisible());
            QCOMPARE(documentKinds(window->workspace()), (QStringList{"chart EUR/USD H1", "chart GBP/USD m5"}));
            QCOMPARE(tree(folder), before);
            return;
        }
        window = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (answer == QLatin1String("Retry")) {
            QCOMPARE(QDir(folder).entryList({"*.chart"}, QDir::Files, QDir::Name),
                     (QStringList{"001eurusd-H1.chart", "002gbpusd-m5.chart"}));
        } else {
            QCOMPARE(tree(folder), before);
        }
        // No recovery: the user was there to choose.
        QCOMPARE(QDir(MainWindowWorkspaces::recoveryRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // The autosave is the program's own: a failure is told once, in a message that stays, and
    // again only when its reason changes or after a save that worked.
    void aFailingAutosaveIsToldOncePerReason()
    {
        activate(QStringLiteral("Desk"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        MainWindowWorkspaces *workspaces = window->workspaces();
        const QString folder = root + QStringLiteral("/Desk");
        QVERIFY(workspaces->saveWorkspace(QString(), false));
        WriteFailureNotice *notice = workspaces->writeFailureNotice();
        QSignalSpy failed(workspaces, &MainWindowWorkspaces::saveFailed);
        // Sets up its spy first and triggers the save afterwards, since the save comes later,
        // through the event loop. The result says whether the autosaver fired, not whether the
        // workspace was written; failures are counted by the other spy.
        const auto autosave = [&] {
            QSignalSpy saved(workspaces->autosaver(), &Autosaver::save);
            workspaces->autosaver()->triggerSave();
            return saved.wait(30000);
        };
        // Returns what the notice says and closes it, or an empty string if none is visible.
        // Because it is closed each time, a text returned later must come from a notice shown
        // since.
        const auto told = [&]() -> QString {
            QMessageBox *box = notice->box();
            if (!box || !box->isVisible())
                return QString();
            const QString text = box->text();
            box->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return text;
        };

        // Staging cannot be made: a file stands where its folder goes.
        writeBytes(folder + QStringLiteral("/.tmp"), "in the way");
        QVERIFY(autosave());
        QCOMPARE(failed.count(), 1);
        const QString first = told();
        QVERIFY2(first.contains(QStringLiteral("\"Desk\"")) && first.contains(failed.at(0).at(0).toString()),
                 qPrintable(first));
        QVERIFY(window->statusBar()->currentMessage().contains(failed.at(0).at(0).toString()));
        // Cleared so that the next check means something: if the status bar is still empty after
        // the second failure, the same reason was not repeated there either. The failure itself is
        // still counted.
        window->statusBar()->clearMessage();
        // The same reason again: not told again.
        QVERIFY(autosave());
        QCOMPARE(failed.count(), 2);
        QCOMPARE(told(), QString());
        QCOMPARE(window->statusBar()->currentMessage(), QString());
        // Another reason: told.
        QVERIFY(QFile::remove(folder + QStringLiteral("/.tmp")));
        const QString away = root + QStringLiteral("/Desk-away");
        // Renaming the folder changes the reason from a blocked staging folder to a missing
        // workspace, without losing its content, which is needed again further down.
        QVERIFY(QDir().rename(folder, away));
        QVERIFY(autosave());
        QCOMPARE(failed.count(), 3);
        const QString second = told();
        QVERIFY2(second.contains(QStringLiteral("missing")), qPrintable(second));
        // A save that works ends the notice: the first reason is told again when it comes back.
        QVERIFY(QDir().rename(away, folder));
        // A save that works also resets the memory of what was told. The same obstacle then gives
        // the first text again, word for word, although the user has seen it before.
        QVERIFY(autosave());
        QCOMPARE(failed.count(), 3);
        QCOMPARE(told(), QString());
        writeBytes(folder + QStringLiteral("/.tmp"), "in the way");
        QVERIFY(autosave());
        QCOMPARE(told(), first);
        QVERIFY(QFile::remove(folder + QStringLiteral("/.tmp")));
    }

    // What a close nobody could answer kept in a recovery folder opens, from the message of the
    // next start, as a new workspace; the recovery folder stays.
    void aKeptWorkspaceOpensFromTheMessage()
    {
        activate(QStringLiteral("Desk"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        window->charts()->createChart(QStringLiteral("GBP/USD"), QStringLiteral("m5"));
        MainWindowWorkspaces *workspaces = window->workspaces();
        QTemporaryDir kept;
        // Builds a recovery folder by hand: the framework of a workspace with no picture and no
        // documents, to which the chart files of a real save are then copied.
        QVERIFY(WorkspaceFolder::save(kept.path(), QImage(), {}));
        QVERIFY(workspaces->saveWorkspace(QString(), false));
        for (const QString &file : QDir(root + "/Desk").entryList({"*.chart"}, QDir::Files))
            QVERIFY(QFile::copy(root + "/Desk/" + file, kept.filePath(file)));
        window->workspace()->closeAllSubWindows();
        // Desk is now saved empty, so the two charts exist in the recovery folder and no longer
        // among Desk's own documents. If they appear on screen later, they must have come from
        // there.
        QVERIFY(workspaces->saveWorkspace(QString(), false));
        const QMap<QString, QByteArray> recovery = tree(kept.path());

        // Two records of different kinds: the first has a folder with what was kept, the second
        // has none, so there is nothing to open. Each gets a box of its own, and only the first
        // offers the button.
        workspaces->tellOfUnsavedClose({{QStringLiteral("Desk"), kept.path(), QStringLiteral("the disk is full")},
                                        {QStringLiteral("Other"), QString(), QStringLiteral("the disk is full")}});
        QList<QMessageBox *> boxes = window->findChildren<QMessageBox *>(QStringLiteral("unsavedClose"));
        QCOMPARE(boxes.size(), 2);
        QMessageBox *offer = nullptr;
        for (QMessageBox *box : boxes) {
            QVERIFY(box->isVisible());
            if (box->findChild<QPushButton *>(QStringLiteral("openRecovered")))
                offer = box;
            else
                QVERIFY2(box->text().contains(QStringLiteral("the changes of the last run were not saved")),
                         qPrintable(box->text()));
        }
        QVERIFY(offer);
        QVERIFY2(offer->text().contains(QDir::toNativeSeparators(kept.path())), qPrintable(offer->text()));
        offer->findChild<QPushButton *>(QStringLiteral("openRecovered"))->click();
        QCOMPARE(workspaces->model()->activeWorkspaceName(), QStringLiteral("Desk (recovered)"));
        QCOMPARE(documentKinds(window->workspace()), (QStringList{"chart EUR/USD H1", "chart GBP/USD m5"}));
        // Opening copies and does not move: the recovery folder still has every file with the same
        // bytes, so the user can go back to it if something goes wrong afterwards.
        QCOMPARE(tree(kept.path()), recovery);
        // Desk itself was saved as it was on screen (empty) before the switch.
        QCOMPARE(QDir(root + "/Desk").entryList({"*.chart"}, QDir::Files), QStringList());
    }

    void windowSettingsSurviveARestart()
    {
        QCOMPARE(window->form()->actionMarkets->isChecked(), true);
        QVERIFY(window->quotesPane()->isVisible());
        activate(QStringLiteral("Desk"));
        // Three choices that differ from a new window's state, and a size of its own. Restoring
        // the defaults could not pass for restoring these.
        window->form()->actionMarkets->setChecked(false);
        window->form()->actionTables->setChecked(true);
        window->form()->actionLayoutLock->setChecked(true);
        window->resize(1000, 700);
        window->close();
        window = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Opened after the window is gone, so the object reads what the close wrote.
        QSettings config(configFile(), QSettings::IniFormat);
        QCOMPARE(config.value("widgets/markets").toBool(), false);
        QCOMPARE(config.value("widgets/tables").toBool(), true);
        QCOMPARE(config.value("widgets/layout/locked").toBool(), true);
        QCOMPARE(config.value("workspace/last").toString(), QStringLiteral("Desk"));
        QVERIFY(!config.value("window/geometry").toByteArray().isEmpty());

        // A second window made from the same config.ini stands for the restart of the program. It
        // takes the place of the first one in the member, so the cleanup finds it.
        window = new VantorelMainWindow(nullptr);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(!window->form()->actionMarkets->isChecked());
        QVERIFY(!window->quotesPane()->isVisible());
        QVERIFY(window->form()->actionTables->isChecked());
        QVERIFY(window->form()->actionLayoutLock->isChecked());
        QCOMPARE(window->size(), QSize(1000, 700));
    }

    // New Workspace makes its folder, and removes it again when the save into it fails. When the
    // folder went missing before the save (a removable or network drive, a sync tool, another
    // program) and the model has dropped its row, that removal removes nothing: above all not
    // the files of the working folder.
    void newWorkspaceWhoseFolderGoesMissingRemovesNothingElse()
    {
        FullWorkingFolder working;
        QVERIFY(working.entered());
        // The content of the working folder before anything happens. It is compared again at the
        // end, and that comparison is the point of the whole test.
        const QMap<QString, QByteArray> userFiles = tree(working.path());
        MainWindowWorkspaces *workspaces = window->workspaces();
        WorkspaceModel *model = workspaces->model();
        activate(QStringLiteral("Desk"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H4"));
        QVERIFY(workspaces->saveWorkspace(QString(), false));
        const QString night = root + QStringLiteral("/Night");
        // The folder goes while the save takes the screenshot (after it was made and found
        // there), and the model learns of it before the save ends.
        FolderRemovalOnPaint removal(night, model);
        QMdiArea *area = window->workspace()->findChild<QMdiArea *>();
        QVERIFY(area);
        // The screenshot paints this viewport, which makes the paint event a reliable moment in
        // the middle of the save: after the folder was made and before the documents are in place.
        area->viewport()->installEventFilter(&removal);
        const bool &removed = removal.removed;
        const bool &dropped = removal.dropped;
        QSignalSpy failed(workspaces, &MainWindowWorkspaces::saveFailed);
        window->form()->actionWorkspaceNew->trigger();
        auto *dialog = window->findChild<WorkspaceSaveDialog *>();
        QVERIFY(dialog);
        dialog->setName(QStringLiteral("Night"));
        dialog->accept();
        // Without these two checks the test could pass although the folder was never removed, or
        // although the model still had its row and the path was still known.
        QVERIFY(removed);
        QVERIFY(dropped);
        QCOMPARE(failed.count(), 1);
        // For an index without a row QFileSystemModel gives an empty path, and QDir with an empty
        // path means the current folder. Removing the new workspace by such a path would empty the
        // working folder, which here holds files that can be compared.
        QCOMPARE(tree(working.path()), userFiles);
        QCOMPARE(model->activeWorkspaceName(), QStringLiteral("Desk"));
        QCOMPARE(documentKinds(window->workspace()), QStringList{"chart EUR/USD H4"});
        QVERIFY(QFileInfo(root + QStringLiteral("/Desk/001eurusd-H4.chart")).isFile());
    }

    // A profile whose "workspaces" is no folder (a file, a link to a drive that is not mounted)
    // has no workspaces: the window says why, and no folder of the working folder is taken for
    // one. A start, an autosave, the menu, Manage Workspaces and the close leave every file
    // there as it was.
    void workspacesThatIsNoFolderTakesNoOtherFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a file") << "file";
        QTest::newRow("a link that leads nowhere") << "dangling link";
    }
    void workspacesThatIsNoFolderTakesNoOtherFolder()
    {
        QFETCH(QString, kind);
        FullWorkingFolder working;
        QVERIFY(working.entered());
        // The first window goes before its workspaces folder does. Its model and its autosave
        // would otherwise still be at work on the folder while it is being replaced.
        delete window;
        window = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(QDir(root).removeRecursively());
        // If the test ends early, the obstacle is removed for the next one. Should a folder stand
        // there by then, it stays: QFile::remove() does not delete folders.
        const auto restore = qScopeGuard([this] { QFile::remove(root); });
        if (kind == QLatin1String("file"))
            writeBytes(root, "not a folder\n");
        else
            QVERIFY(QFile::link(working.path() + QStringLiteral("/unmounted/drive/workspaces"), root));
        const QByteArray profileEntry = kind == QLatin1String("file") ? bytesOf(root) : QByteArray();
        const QMap<QString, QByteArray> userFiles = tree(working.path());
        const int logFrom = logRows();

        window = newWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        MainWindowWorkspaces *workspaces = window->workspaces();
        workspaces->delayedInitialize();
        WorkspaceModel *model = workspaces->model();
        QVERIFY(model->workspaceNames().isEmpty());
        QVERIFY(model->activeWorkspaceName().isEmpty());
        QVERIFY(!model->rootProblem().isEmpty());
        const QString said = window->statusBar()->currentMessage();
        QVERIFY2(said.startsWith(QStringLiteral("No workspace is opened or saved: ")), qPrintable(said));
        // And stays in view, whole, when the status bar has moved on.
        window->alertMessage(QStringLiteral("Tables Loaded"));
        QMessageBox *told = notSavedBox(window);
        QVERIFY(told);
        QCOMPARE(told->text(), QStringLiteral("No workspace is opened or saved."));
        QCOMPARE(told->informativeText(), model->rootProblem());
        told->close();
        QVERIFY2(logSince(logFrom).join(QLatin1Char('\n')).contains(model->rootProblem()),
                 qPrintable(logSince(logFrom).join(QLatin1Char('\n'))));
        // A document with no workspace to go to. The autosave and the direct save after it then
        // have something to write and must not choose a place of their own.
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        workspaces->autosaver()->triggerSave();
        workspaces->saveWorkspace();
        QMenu *menu = window->form()->menuWorkspaces;
        emit menu->aboutToShow();
        // Checkable entries are the workspaces. The folders of the working folder, such as
        // "Music", would show up here if the menu listed the wrong place.
        for (QAction *action : menu->actions())
            QVERIFY2(!action->isCheckable(), qPrintable(action->text()));
        window->form()->actionManageWorkspaces->trigger();
        auto *manager = window->findChild<WorkspaceManagerDialog *>();
        QVERIFY(manager);
        QVERIFY(!manager->findChild<QPushButton *>(QStringLiteral("deleteBtn"))->isEnabled());
        // The list has no model at all, so it cannot show the content of some other folder, and
        // with nothing to choose from Delete is disabled.
        QVERIFY(!manager->findChild<QListView *>(QStringLiteral("listView"))->model());
        manager->close();
        // New Workspace says why it cannot make one.
        window->form()->actionWorkspaceNew->trigger();
        auto *dialog = window->findChild<WorkspaceSaveDialog *>();
        QVERIFY(dialog);
        // "Photos" is also a folder in the working folder. If the name were resolved against that
        // place, an existing folder would be taken for the workspace and its files would be in
        // danger.
        dialog->setName(QStringLiteral("Photos"));
        dialog->accept();
        QVERIFY2(window->statusBar()->currentMessage().contains(model->rootProblem()),
                 qPrintable(window->statusBar()->currentMessage()));
        // The chart has nowhere to go: the close asks before it drops it.
        QString asked;
        vantorel::test::answerNextModal<QMessageBox>([&asked](QMessageBox *box) {
            asked = box->text();
            if (auto *without = box->findChild<QPushButton *>(QStringLiteral("withoutSaving")))
                without->click();
            else
                box->reject();
        });
        QVERIFY(window->close());
        QCOMPARE(asked, QStringLiteral("The documents of this window could not be saved."));
        window = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(tree(working.path()), userFiles);
        if (kind == QLatin1String("file"))
            QCOMPARE(bytesOf(root), profileEntry);
        else
            QVERIFY(QFileInfo(root).isSymLink());
        // Clears the way so that a normal window can be opened at the end, because the cleanup
        // expects one.
        QVERIFY(QFile::remove(root));
        window = newWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // With the workspaces folder unusable no workspace opens; documents opened since are not
    // dropped at the close without a question, once the message of the start is closed.
    void documentsWithoutAWorkspaceAskAtTheClose_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Cancel") << "Cancel";
        QTest::newRow("Quit Without Saving") << "Quit Without Saving";
        QTest::newRow("Retry, once the folder is mended") << "Retry";
    }
    void documentsWithoutAWorkspaceAskAtTheClose()
    {
        QFETCH(QString, answer);
        delete window;
        window = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(QDir(root).removeRecursively());
        writeBytes(root, "not a folder\n");
        const auto restore = qScopeGuard([this] {
            if (QFileInfo(root).isFile())
                QFile::remove(root);
        });
        window = newWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->workspaces()->delayedInitialize();
        const QString problem = window->workspaces()->model()->rootProblem();
        QVERIFY(!problem.isEmpty());
        QMessageBox *told = notSavedBox(window);
        QVERIFY(told);
        // Closed before the window is, since the question at the close is a box of its own and
        // must be the one that gets answered.
        told->close();
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));

        QStringList asked;
        QStringList buttons;
        vantorel::test::answerNextModal<QMessageBox>([&](QMessageBox *box) {
            asked.append(box->text() + QLatin1Char('\n') + box->informativeText());
            QAbstractButton *retry = box->button(QMessageBox::Retry);
            QAbstractButton *cancel = box->button(QMessageBox::Cancel);
            auto *without = box->findChild<QPushButton *>(QStringLiteral("withoutSaving"));
            if (!retry || !cancel || !without) {
                box->reject();
                return;
            }
            buttons = QStringList{retry->text(), without->text(), cancel->text()};
            // The user mends the folder while the question is open. Deleting the file that stood
            // in its place, before the click, lets the Retry find a place for a workspace.
            if (answer == QLatin1String("Retry"))
                QFile::remove(root);
            (answer == QLatin1String("Cancel") ? cancel : answer == QLatin1String("Retry") ? retry : without)->click();
        });
        const bool closed = window->close();
        QCOMPARE(asked.size(), 1);
        // There was no earlier save to speak of, so this text differs from the one for a named
        // workspace: it gives no time and says that all documents of the window are lost.
        QCOMPARE(asked.first(), QStringLiteral("The documents of this window could not be saved.\nNo workspace is open "
                                               "to save them into: %1\n\nQuitting without saving loses its documents.")
                                    .arg(problem));
        QCOMPARE(buttons, (QStringList{"Retry", "Quit Without Saving", "Cancel"}));
        QCOMPARE(closed, answer != QLatin1String("Cancel"));
        if (answer == QLatin1String("Cancel")) {
            QVERIFY(window->isVisible());
            QCOMPARE(documentKinds(window->workspace()), QStringList{"chart EUR/USD H1"});
            QCOMPARE(bytesOf(root), QByteArray("not a folder\n"));
            return;
        }
        window = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (answer == QLatin1String("Retry")) {
            // Retry makes the default workspace and saves the one chart from the screen into it.
            // The three charts of a first start are not added, as the listing of chart files
            // shows.
            QCOMPARE(files(root), QStringList{"Default"});
            QCOMPARE(QDir(root + QStringLiteral("/Default")).entryList({"*.chart"}, QDir::Files, QDir::Name),
                     QStringList{"001eurusd-H1.chart"});
        } else {
            QCOMPARE(bytesOf(root), QByteArray("not a folder\n"));
        }
    }

    // New Workspace onto a name that a plain file under the workspaces folder holds says why.
    void newWorkspaceOntoAFileSaysWhy()
    {
        activate(QStringLiteral("Desk"));
        writeBytes(root + QStringLiteral("/Evening"), "a file of the user's\n");
        window->form()->actionWorkspaceNew->trigger();
        auto *dialog = window->findChild<WorkspaceSaveDialog *>();
        QVERIFY(dialog);
        dialog->setName(QStringLiteral("Evening"));
        dialog->accept();
        const QString said = window->statusBar()->currentMessage();
        // Only the beginning is compared here, since the status bar may hold a shorter form. The
        // box further down has to give the reason in full, with the folder and the advice.
        QVERIFY2(said.startsWith(QStringLiteral("Cannot create the workspace \"Evening\": a file named \"Evening\" is "
                                                "in the workspaces folder")),
                 qPrintable(said));
        // The whole reason, longer than a status line, where it stays until read.
        QMessageBox *told = notSavedBox(window);
        QVERIFY(told);
        QCOMPARE(told->text(), QStringLiteral("Cannot create the workspace \"Evening\"."));
        QCOMPARE(told->informativeText(),
                 QStringLiteral("a file named \"Evening\" is in the workspaces folder %1; rename or move it, or "
                                "choose another name")
                     .arg(QDir::toNativeSeparators(window->workspaces()->model()->rootPath())));
        told->close();
        // The user's file keeps its content, and Desk stays active: the name was refused before
        // anything was written.
        QCOMPARE(bytesOf(root + QStringLiteral("/Evening")), QByteArray("a file of the user's\n"));
        QCOMPARE(window->workspaces()->model()->activeWorkspaceName(), QStringLiteral("Desk"));
    }

    // A second window never opens the workspace another window has open: the two would save over
    // each other's documents. It takes the next free one, or a new one.
    void secondWindowOpensAnotherWorkspace_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("second");
        // With no other workspace to take, the second window makes one, named after the one in use
        // with a number added. With others present it takes the first free one by name, so
        // "Evening" comes before "Morning".
        QTest::newRow("only one workspace") << QStringList{} << "Default (2)";
        QTest::newRow("another one") << QStringList{"Evening"} << "Evening";
        QTest::newRow("two others") << QStringList{"Evening", "Morning"} << "Evening";
    }
    void secondWindowOpensAnotherWorkspace()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, second);
        for (const QString &name : existing)
            QVERIFY(QDir(root).mkdir(name));
        QVERIFY(window->workspaces()->model()->createWorkspace(QStringLiteral("Default")).isValid());
        {
            QSettings config(configFile(), QSettings::IniFormat);
            config.setValue(QStringLiteral("workspace/last"), QStringLiteral("Default"));
        }
        window->workspaces()->delayedInitialize();
        QCOMPARE(window->workspaces()->model()->activeWorkspaceName(), QStringLiteral("Default"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));

        // Both windows live in the same process, which is how each can know what the other has
        // open. The second is started while the first still shows Default.
        VantorelMainWindow *other = newWindow();
        QVERIFY(QTest::qWaitForWindowExposed(other));
        other->workspaces()->delayedInitialize();
        QCOMPARE(other->workspaces()->model()->activeWorkspaceName(), second);
        const QStringList active = MainWindowWorkspaces::activeWorkspaces();
        QVERIFY(active.contains(QStringLiteral("Default")) && active.contains(second));
        other->charts()->createChart(QStringLiteral("GBP/JPY"), QStringLiteral("D1"));
        // The number is taken from the screen because it depends on the row: a workspace made new
        // can start with charts of its own, while an existing empty one gets just the chart added
        // here.
        const int otherCharts = other->workspace()->paneList().size();
        other->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The first window's close and a save after it leave the second one's documents alone.
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        window->close();
        window = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QStringList charts =
            QDir(root + QLatin1Char('/') + second).entryList({QStringLiteral("*.chart")}, QDir::Files, QDir::Name);
        QCOMPARE(charts.size(), otherCharts);
        QVERIFY2(charts.last().endsWith(QStringLiteral("gbpjpy-D1.chart")), qPrintable(charts.join(' ')));
        // Default holds the first window's one chart. A second window working on the same folder
        // would have added its own or replaced this one.
        QCOMPARE(QDir(root + QStringLiteral("/Default")).entryList({QStringLiteral("*.chart")}, QDir::Files),
                 QStringList{"001eurusd-H1.chart"});
        window = newWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // Every way into a workspace, taken in a second window, leaves the first window's workspace
    // to it: the second window never ends on it, a named one is refused with the first window
    // named, and what the first window shows is what its folder holds after both close.
    void everyWayIntoAWorkspaceHeldByAnotherWindow_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("told");
        const QStringList none;
        const QStringList two{"Evening", "Morning"};
        // In the rows without further workspaces the second window starts in "Default (2)", the
        // only one it may have. A way that leads to Default must leave it there and say why.
        QTest::newRow("new window or start") << "start" << none << "Default (2)" << false;
        QTest::newRow("menu entry") << "menu" << none << "Default (2)" << true;
        QTest::newRow("Alt+Up") << "previous" << none << "Default (2)" << true;
        QTest::newRow("Alt+Down") << "next" << none << "Default (2)" << true;
        // With Evening and Morning present the second window starts in Evening. Going back from
        // there would reach Default, which is in use, so it is passed over and the step ends at
        // Morning, on the other side. As a free workspace was found, no message is shown.
        QTest::newRow("Alt+Up past it") << "previous" << two << "Morning" << false;
        // The first step leads from Evening to Morning. The second wraps around, passes over
        // Default and arrives at Evening again.
        QTest::newRow("Alt+Down twice past it") << "next twice" << two << "Evening" << false;
        QTest::newRow("Manage Workspaces Switch To") << "switch to" << none << "Default (2)" << true;
        QTest::newRow("Manage Workspaces double-click") << "activated" << none << "Default (2)" << true;
        QTest::newRow("New Workspace onto its name") << "new" << none << "Default (2)" << true;
        // An import needs a folder of its own and therefore a free name. "Default" and "Default
        // (2)" are both taken, so the number goes on to 3, and there is no reason for a message.
        QTest::newRow("import of an archive of its name") << "import" << none << "Default (3)" << false;
    }
    void everyWayIntoAWorkspaceHeldByAnotherWindow()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, others);
        QFETCH(QString, expected);
        QFETCH(bool, told);
        for (const QString &name : others)
            QVERIFY(QDir(root).mkdir(name));
        QVERIFY(window->workspaces()->model()->createWorkspace(QStringLiteral("Default")).isValid());
        QSettings(configFile(), QSettings::IniFormat).setValue(QStringLiteral("workspace/last"), QStringLiteral("Default"));
        window->workspaces()->delayedInitialize();
        QCOMPARE(window->workspaces()->model()->activeWorkspaceName(), QStringLiteral("Default"));
        const QString firstTitle = window->windowTitle();

        // A guarded pointer, because closing the window deletes it. The cleanup below can then
        // delete whatever is left, and does nothing after a normal run.
        QPointer<VantorelMainWindow> other = newWindow();
        // A row that fails leaves no second window to the next.
        auto closeOther = qScopeGuard([&other] {
            delete other;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        QVERIFY(QTest::qWaitForWindowExposed(other));
        other->workspaces()->delayedInitialize();
        const QString started = other->workspaces()->model()->activeWorkspaceName();
        QVERIFY(!started.isEmpty() && started != QStringLiteral("Default"));
        QStringList questions;
        // Would answer yes to any question. The list must stay empty: a workspace that another
        // window holds is refused outright, and the user is not asked whether to replace it.
        other->workspaces()->setConfirm([&questions](const QString &question) {
            questions << question;
            return true;
        });
        MainWindowWorkspaces *workspaces = other->workspaces();
        Ui::VantorelMainWindow *form = other->form();
        if (path == "menu") {
            emit form->menuWorkspaces->aboutToShow();
            QAction *entry = nullptr;
            for (QAction *action : form->menuWorkspaces->actions())
                if (action->text().remove('&') == "Default")
                    entry = action;
            QVERIFY(entry);
            entry->trigger();
        } else if (path == "previous") {
            form->actionWorkspacePrevious->trigger();
        } else if (path == "next") {
            form->actionWorkspaceNext->trigger();
        } else if (path == "next twice") {
            form->actionWorkspaceNext->trigger();
            form->actionWorkspaceNext->trigger();
        } else if (path == "switch to" || path == "activated") {
            WorkspaceManagerDialog *dialog = workspaces->createManagerDialog();
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            // Selecting works only once the manager's model has a row for the name, so each try
            // selects again and then compares. A single selection followed by waiting would not be
            // enough.
            QTRY_COMPARE((dialog->selectWorkspace("Default"), dialog->currentName()), QStringLiteral("Default"));
            auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
            if (path == "switch to")
                dialog->findChild<QPushButton *>(QStringLiteral("switchTo"))->click();
            else
                emit list->activated(list->currentIndex());
            delete dialog;
        } else if (path == "new") {
            form->actionWorkspaceNew->trigger();
            auto *dialog = other->findChild<WorkspaceSaveDialog *>();
            QVERIFY(dialog);
            dialog->setName(QStringLiteral("Default"));
            dialog->accept();
        } else if (path == "import") {
            const QString source = dataDir("exports") + "/Default";
            QDir().mkpath(source);
            // The file has a symbol and no interval, which is enough for a chart to open. It is
            // written at the end of the statement, before the folder is packed.
            QSettings(source + "/001usdchf-m15.chart", QSettings::IniFormat).setValue("chart/symbol", "USD/CHF");
            const QString archive = dataDir("exports") + "/Default.workspace";
            QFile::remove(archive);
            QCOMPARE(exportWorkspaceArchive(source, archive), 0);
            workspaces->setFileChooser([archive](bool, const QString &) { return archive; });
            form->actionImport_Workspace->trigger();
        }
        QCOMPARE(workspaces->model()->activeWorkspaceName(), expected);
        QVERIFY2(questions.isEmpty(), qPrintable(questions.join('\n')));
        auto *box = other->findChild<QMessageBox *>(QStringLiteral("workspaceHeldElsewhere"));
        // The box is looked up by its object name, and one that does not exist counts as not told.
        // The line after it uses the pointer only when a message was expected and has therefore
        // been found.
        QCOMPARE(box && box->isVisible(), told);
        if (told)
            QVERIFY2(box->text().contains(QStringLiteral("\"%1\"").arg(firstTitle)), qPrintable(box->text()));

        // As at Ctrl+Q: the first window closes, then the second; the first one's chart stays.
        window->charts()->createChart(QStringLiteral("GBP/JPY"), QStringLiteral("D1"));
        window->close();
        window = nullptr;
        other->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QStringList charts =
            QDir(root + QStringLiteral("/Default")).entryList({QStringLiteral("*.chart")}, QDir::Files, QDir::Name);
        QVERIFY2(!charts.isEmpty() && charts.last().endsWith(QStringLiteral("gbpjpy-D1.chart")),
                 qPrintable(charts.join(' ')));
        window = newWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // A chart field that goes into the file name (an imported chart file can carry an interval
    // with a "/") gives a file in the workspace folder: the save succeeds and nothing stray is left.
    void chartFieldWithASeparatorSaves()
    {
        activate(QStringLiteral("Desk"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("m5"));
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        const QString folder = root + QStringLiteral("/Desk");
        QByteArray text = bytesOf(folder + QStringLiteral("/002eurusd-m5.chart"));
        // Makes sure that the text to be replaced is there. Otherwise the replacement would do
        // nothing and the test would pass with an ordinary interval.
        QVERIFY(text.contains("interval=m5\n"));
        text.replace("interval=m5\n", "interval=m5/x\n");
        writeBytes(folder + QStringLiteral("/002eurusd-m5.chart"), text);
        window->form()->actionWorkspaceRevert->trigger();
        QCOMPARE(documentKinds(window->workspace()), (QStringList{"chart EUR/USD H1", "chart EUR/USD m5/x"}));
        QSignalSpy failed(window->workspaces(), &MainWindowWorkspaces::saveFailed);
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        QCOMPARE(failed.count(), 0);
        // The slash is left out of the file name, where it would have pointed into a folder "m5",
        // and the file lands next to the others as "002eurusd-m5x.chart". The next read shows that
        // the interval inside the file still has its slash.
        QCOMPARE(files(folder), (QStringList{"001eurusd-H1.chart", "002eurusd-m5x.chart", "backup", "screenshot.png"}));
        window->form()->actionWorkspaceRevert->trigger();
        QCOMPARE(documentKinds(window->workspace()), (QStringList{"chart EUR/USD H1", "chart EUR/USD m5/x"}));
    }

    // Every check of a document file works on a scratch copy in the temporary folder. When no copy
    // can be made there (the folder is full, or no folder), that is no fault of the file: nothing is
    // set aside, every document opens, and the next read has them all.
    void workspaceReadsWithoutATemporaryFolder_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::newRow("temporary folder is a file") << "file";
#ifdef Q_OS_UNIX
        QTest::newRow("no file can grow") << "full";
#endif
    }
    void workspaceReadsWithoutATemporaryFolder()
    {
        QFETCH(QString, trouble);
        activate(QStringLiteral("Desk"));
        MainWindowCharts *charts = window->charts();
        charts->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        charts->createChart(QStringLiteral("GBP/USD"), QStringLiteral("m5"));
        charts->createChart(QStringLiteral("USD/JPY"), QStringLiteral("D1"));
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        const QStringList onScreen{"chart EUR/USD H1", "chart GBP/USD m5", "chart USD/JPY D1"};
        const QString folder = root + QStringLiteral("/Desk");
        // The exact state of the folder before it is read under difficulties. Setting a file aside
        // would rename it, so the comparison afterwards would notice it.
        const QMap<QString, QByteArray> saved = tree(folder);
        const int logFrom = logRows();
        // The files are read as if the program had just started, without the answers of the save.
        SettingsFileCheck::forgetCheckedTexts();
        {
            const QByteArray tmp = qgetenv("TMPDIR");
            // A variable that is not set and one that is set to nothing give the same value when
            // read, so the difference is noted separately and the environment is restored exactly.
            const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
            const auto restoreTmp = qScopeGuard([tmp, hadTmp] {
                if (hadTmp)
                    qputenv("TMPDIR", tmp);
                else
                    qunsetenv("TMPDIR");
            });
            if (trouble == QLatin1String("file")) {
                // (A missing one would not do: Qt then makes its scratch folders at the root.)
                const QString notAFolder = dataDir() + QStringLiteral("/temporary-folder-that-is-a-file");
                writeBytes(notAFolder, "not a folder\n");
                const auto gone = qScopeGuard([notAFolder] { QFile::remove(notAFolder); });
                qputenv("TMPDIR", QFile::encodeName(notAFolder));
                // Confirms that the trouble is real. If Qt found another place for temporary
                // folders, the read would go through undisturbed and the row would prove nothing.
                QVERIFY(!QTemporaryDir().isValid());
                window->form()->actionWorkspaceRevert->trigger();
            }
#ifdef Q_OS_UNIX
            else {
                // As on a full disk: with a limit of 0 no file can grow, so a scratch copy can be
                // begun but gets no content. SIGXFSZ is ignored, because it would end the process
                // at the first such write.
                rlimit limit{};
                QVERIFY(getrlimit(RLIMIT_FSIZE, &limit) == 0);
                const auto handler = std::signal(SIGXFSZ, SIG_IGN);
                rlimit full = limit;
                full.rlim_cur = 0;
                QVERIFY(setrlimit(RLIMIT_FSIZE, &full) == 0);
                const auto room = qScopeGuard([limit, handler] {
                    setrlimit(RLIMIT_FSIZE, &limit);
                    std::signal(SIGXFSZ, handler);
                });
                window->form()->actionWorkspaceRevert->trigger();
            }
#endif
        }
        QCOMPARE(documentKinds(window->workspace()), onScreen);
        QVERIFY(window->keptAsideWarning()->notices().isEmpty());
        QCOMPARE(tree(folder), saved);
        // The log may say that the check could not be made, but it must not call a document
        // unreadable. That would blame the file for a fault of the temporary folder.
        QVERIFY2(!logSince(logFrom).join('\n').contains(QStringLiteral("cannot be read")),
                 qPrintable(logSince(logFrom).join('\n')));
        // Saved and read again with room, every chart is there.
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        // The screen is emptied first, so the charts that are compared at the end come from the
        // files and were not simply left there.
        window->workspace()->closeAllSubWindows();
        window->form()->actionWorkspaceRevert->trigger();
        QCOMPARE(documentKinds(window->workspace()), onScreen);
    }

    // Every writer of config.ini rewrites it only when Qt reads it whole: a line the user added by
    // hand while the program runs survives the close of the last window.
    void handWrittenLineSurvivesTheClose()
    {
        activate(QStringLiteral("Desk"));
        const QByteArray before = bytesOf(configFile());
        // The configuration is shared with the cleanup and with the window opened at the end of
        // the test, so its earlier content is written back on every way out.
        const auto restore = qScopeGuard([before] { writeBytes(configFile(), before); });
        // A line without an equals sign is no setting, so a program that read the file and wrote
        // back what it understood would lose it. That makes it a good sign of an unwanted rewrite.
        const QByteArray edited = before + "\na line written by hand without an equals sign\n";
        writeBytes(configFile(), edited);
        // Changes one setting against its present state, so the close has something new to store
        // and reaches the point where it would rewrite the file.
        window->form()->actionMarkets->setChecked(!window->form()->actionMarkets->isChecked());
        // The close cannot write the settings over a file it cannot read whole, and says so.
        QString told;
        vantorel::test::answerNextModal<QMessageBox>([&told](QMessageBox *box) {
            told = box->text() + QLatin1Char('\n') + box->informativeText();
            box->accept();
        });
        window->close();
        window = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Byte for byte, which also covers the order of the lines and the comments. The changed
        // setting is lost in this case, and the user is told about it.
        QCOMPARE(bytesOf(configFile()), edited);
        QVERIFY2(told.contains(QStringLiteral("could not be written")) && told.contains(QStringLiteral("cannot be read whole")),
                 qPrintable(told));
        window = newWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // A read that kept a document file aside leaves the save before it, in "backup", to the user:
    // it may hold that document whole. The next save sets it aside instead of emptying it.
    void backupOfAReadThatKeptFilesAsideIsKept()
    {
        activate(QStringLiteral("Desk"));
        window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        window->charts()->createChart(QStringLiteral("GBP/USD"), QStringLiteral("m5"));
        // Two saves are needed: the first has nothing to back up, the second moves the files of
        // the first to "backup". The check below makes sure that the EUR/USD chart is really in
        // there.
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        const QString folder = root + QStringLiteral("/Desk");
        const QMap<QString, QByteArray> backup = tree(folder + QStringLiteral("/backup"));
        QVERIFY(backup.contains(QStringLiteral("001eurusd-H1.chart")));
        // The current file is emptied while the backup still has the same chart whole. After the
        // read this is the user's one good copy.
        writeBytes(folder + QStringLiteral("/001eurusd-H1.chart"), QByteArray());
        window->form()->actionWorkspaceRevert->trigger();
        QCOMPARE(documentKinds(window->workspace()), QStringList{"chart GBP/USD m5"});
        // The first of these saves renames the old backup and puts the documents it replaces into
        // a new one; the second then makes an ordinary backup. One folder "backup-kept-" after
        // both shows that only the backup from before the damage was singled out.
        for (int save = 0; save < 2; ++save)
            QVERIFY(window->workspaces()->saveWorkspace(QString(), false));
        const QStringList kept = QDir(folder).entryList({QStringLiteral("backup-kept-*")}, QDir::Dirs, QDir::Name);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(tree(folder + QLatin1Char('/') + kept.first()), backup);
        // The ordinary backup goes on with what has been saved since: GBP/USD, now with the number
        // 001. The damaged chart does not appear in it.
        QCOMPARE(QDir(folder + QStringLiteral("/backup")).entryList({QStringLiteral("*.chart")}, QDir::Files),
                 QStringList{"001gbpusd-m5.chart"});
    }
};

// As this test class is declared in a source file, its generated meta-object code is included
// right after this line; without it the slots could not be found or linked.
VANTOREL_TEST_CLASS(tst_MainWindowWorkspaces)
#include "tst_MainWindowWorkspaces.moc"

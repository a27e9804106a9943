#include "common/TestMain.h"

#include "workspace/Autosaver.h"
#include "workspace/WorkspaceModel.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A model over a root with the given folders and files, filled (directoryLoaded) before it is
// used.
struct Root {
    QTemporaryDir dir;
    WorkspaceModel model;

    explicit Root(const QStringList &folders, const QStringList &files = {})
    {
        for (const QString &name : folders)
            QDir(dir.path()).mkdir(name);
        for (const QString &name : files) {
            QFile file(dir.path() + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a workspace\n");
        }
        QSignalSpy loaded(&model, &QFileSystemModel::directoryLoaded);
        model.setRootPath(dir.path());
        // Until the root is read whole, files included: a file shown as a row would be seen.
        while (loaded.isEmpty() || model.rowCount(model.rootIndex()) < folders.size())
            QVERIFY(loaded.wait(10000));
        model.sort(0);
    }
};

// The names of the model's rows under its root, in row order.
QStringList rowNames(const WorkspaceModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(model.rootIndex()); ++row)
        names << model.index(row, 0, model.rootIndex()).data().toString();
    return names;
}

} // namespace

class tst_WorkspaceModel : public QObject
{
    Q_OBJECT

private slots:
    void activationEmitsNameThenIndex()
    {
        Root root({"Alpha", "Beta"});
        QStringList order;
        connect(&root.model, qOverload<QString>(&WorkspaceModel::activeWorkspaceChanged), this,
                [&order](const QString &name) { order << "name " + name; });
        connect(&root.model, qOverload<QModelIndex>(&WorkspaceModel::activeWorkspaceChanged), this,
                [&order](const QModelIndex &index) { order << "index " + index.data().toString(); });
        root.model.setActiveWorkspace(QStringLiteral("Beta"));
        QCOMPARE(order, (QStringList{"name Beta", "index Beta"}));
        QCOMPARE(root.model.activeWorkspaceName(), QStringLiteral("Beta"));
        // The active one again, an empty name and a missing one change nothing.
        root.model.setActiveWorkspace(QStringLiteral("Beta"));
        root.model.setActiveWorkspace(QString());
        root.model.setActiveWorkspace(QStringLiteral("Gamma"));
        QCOMPARE(order.size(), 2);
        QCOMPARE(root.model.activeWorkspaceName(), QStringLiteral("Beta"));
    }

    void nextAndPreviousWrapAround()
    {
        Root root({"A", "B", "C"});
        root.model.activateNextWorkspace();
        QVERIFY(root.model.activeWorkspaceName().isEmpty());
        root.model.setActiveWorkspace(QStringLiteral("C"));
        root.model.activateNextWorkspace();
        QCOMPARE(root.model.activeWorkspaceName(), QStringLiteral("A"));
        root.model.activatePreviousWorkspace();
        QCOMPARE(root.model.activeWorkspaceName(), QStringLiteral("C"));
        root.model.activatePreviousWorkspace();
        QCOMPARE(root.model.activeWorkspaceName(), QStringLiteral("B"));
    }

    // Files among the folders are no workspaces and no rows of the model: Next and Previous pass
    // them over, as the Workspaces menu does, wherever they stand.
    void nextAndPreviousPassFilesOver_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::newRow("one file") << QStringList{"notes.txt"};
        QTest::newRow("files around the folders") << QStringList{"0 readme.txt", "Beta.bak", "zz.txt"};
    }
    void nextAndPreviousPassFilesOver()
    {
        QFETCH(QStringList, files);
        Root root({"Alpha", "Beta"}, files);
        QCOMPARE(rowNames(root.model), (QStringList{"Alpha", "Beta"}));
        QSignalSpy changed(&root.model, qOverload<QModelIndex>(&WorkspaceModel::activeWorkspaceChanged));
        root.model.setActiveWorkspace(QStringLiteral("Beta"));
        QStringList visited;
        for (int i = 0; i < 4; ++i) {
            root.model.activateNextWorkspace();
            visited << root.model.activeWorkspaceName();
        }
        for (int i = 0; i < 4; ++i) {
            root.model.activatePreviousWorkspace();
            visited << root.model.activeWorkspaceName();
        }
        QCOMPARE(visited, (QStringList{"Alpha", "Beta", "Alpha", "Beta", "Alpha", "Beta", "Alpha", "Beta"}));
        // Every step was a change to a folder of the root.
        QCOMPARE(changed.count(), 9);
        for (const QList<QVariant> &signal : qAsConst(changed))
            QVERIFY(root.model.isDir(signal.at(0).toModelIndex()));
    }

    // A name or row that is no folder of the root never becomes the active workspace.
    void onlyFoldersOfTheRootBecomeActive()
    {
        Root root({"Desk"}, {"notes.txt"});
        QSignalSpy changed(&root.model, qOverload<QString>(&WorkspaceModel::activeWorkspaceChanged));
        QVERIFY(!root.model.workspaceExists(QStringLiteral("notes.txt")));
        QVERIFY(!root.model.workspaceExists(QStringLiteral("..")));
        QVERIFY(!root.model.workspaceExists(QStringLiteral(".")));
        QVERIFY(!root.model.workspaceExists(QStringLiteral("Desk/..")));
        QCOMPARE(rowNames(root.model), QStringList{"Desk"});
        // Asked for by its path, the file may get an index all the same: it activates nothing.
        root.model.setActiveWorkspace(root.model.index(root.model.workspacePath(QStringLiteral("notes.txt"))));
        root.model.setActiveWorkspace(QStringLiteral("notes.txt"));
        root.model.setActiveWorkspace(root.model.index(root.dir.path()));
        root.model.setActiveWorkspace(root.model.index(root.model.workspacePath(QStringLiteral(".."))));
        QCOMPARE(changed.count(), 0);
        QVERIFY(root.model.activeWorkspaceName().isEmpty());
        // With no workspace active, Next and Previous have nowhere to start from.
        root.model.activateNextWorkspace();
        root.model.activatePreviousWorkspace();
        QCOMPARE(changed.count(), 0);
        root.model.setActiveWorkspace(QStringLiteral("Desk"));
        QCOMPARE(root.model.activeWorkspaceName(), QStringLiteral("Desk"));
        // The only workspace: Next and Previous stay on it.
        root.model.activateNextWorkspace();
        root.model.activatePreviousWorkspace();
        QCOMPARE(changed.count(), 1);
    }

    // The active folder removed behind the model's back: Next and Previous go on from where it
    // stood in the menu's order.
    void nextAfterTheActiveFolderWentAway_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("expected");
        QTest::newRow("next") << true << "c";
        QTest::newRow("previous") << false << "A";
    }
    void nextAfterTheActiveFolderWentAway()
    {
        QFETCH(bool, forward);
        QFETCH(QString, expected);
        Root root({"A", "B", "c"});
        root.model.setActiveWorkspace(QStringLiteral("B"));
        QVERIFY(QDir(root.dir.path()).rmdir(QStringLiteral("B")));
        if (forward)
            root.model.activateNextWorkspace();
        else
            root.model.activatePreviousWorkspace();
        QCOMPARE(root.model.activeWorkspaceName(), expected);
    }

    // The model re-reads the root on its own: a listing made before a folder was created can
    // arrive after it and drop the folder's row, which comes back later as a new row. The active
    // workspace is then found again by its name, and activating it again is no change.
    void activeIndexIsFoundAgainAfterItsRowWasDropped_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::newRow("listing made before the folder") << "stale listing";
        QTest::newRow("folder removed and made again") << "made again";
    }
    void activeIndexIsFoundAgainAfterItsRowWasDropped()
    {
        QFETCH(QString, drop);
        Root root({"Alpha", "Beta", "gamma"});
        WorkspaceModel &model = root.model;
        model.setActiveWorkspace(QStringLiteral("Beta"));
        const QPersistentModelIndex held = model.activeWorkspaceIndex();
        QVERIFY(held.isValid());
        if (drop == QLatin1String("stale listing")) {
            // What the model's file-info thread reports of a root it listed while it was empty.
            QVERIFY(QMetaObject::invokeMethod(&model, "_q_directoryChanged", Qt::DirectConnection,
                                              Q_ARG(QString, model.rootPath()), Q_ARG(QStringList, QStringList())));
        } else {
            // Removed outside the program: the row goes once the model has seen it.
            QVERIFY(QDir(root.dir.path()).rmdir(QStringLiteral("Beta")));
            QTRY_VERIFY_WITH_TIMEOUT(!held.isValid(), 60000);
            QVERIFY(QDir(root.dir.path()).mkdir(QStringLiteral("Beta")));
        }
        QVERIFY(!held.isValid());

        QSignalSpy changed(&model, qOverload<QModelIndex>(&WorkspaceModel::activeWorkspaceChanged));
        const QModelIndex found = model.activeWorkspaceIndex();
        QVERIFY(found.isValid());
        QCOMPARE(model.filePath(found), root.dir.path() + QStringLiteral("/Beta"));
        QCOMPARE(model.activeWorkspacePath(), root.dir.path() + QStringLiteral("/Beta"));
        model.setActiveWorkspace(QStringLiteral("Beta"));
        model.setActiveWorkspace(model.index(root.dir.path() + QStringLiteral("/Beta")));
        QCOMPARE(changed.count(), 0);
        model.activateNextWorkspace();
        QCOMPARE(model.activeWorkspaceName(), QStringLiteral("gamma"));
        QCOMPARE(model.filePath(model.activeWorkspaceIndex()), root.dir.path() + QStringLiteral("/gamma"));
    }

    void filesDoNotCountAsWorkspaces()
    {
        Root root({});
        QVERIFY(!root.model.hasWorkspaces());
        QFile file(root.dir.path() + "/stray.txt");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(!root.model.hasWorkspaces());
        QVERIFY(root.model.createWorkspace(QStringLiteral("Desk")).isValid());
        QVERIFY(root.model.hasWorkspaces());
        QVERIFY(root.model.workspaceExists(QStringLiteral("Desk")));
        QVERIFY(!root.model.workspaceExists(QString()));
        QCOMPARE(root.model.workspaceNames(), QStringList{"Desk"});
    }

    void namesOutsideTheRootAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "..";
        QTest::newRow("path") << "a/b";
        QTest::newRow("colon") << "C:x";
        QTest::newRow("blank") << "  ";
        QTest::newRow("empty") << "";
    }
    void namesOutsideTheRootAreRefused()
    {
        QFETCH(QString, name);
        Root root({});
        QVERIFY(!root.model.createWorkspace(name).isValid());
        QVERIFY(!root.model.hasWorkspaces());
    }

    // A root that is no folder (a file, a link that leads nowhere, a path that is not there)
    // leaves the model without one: Qt's own model would fall back to the working folder and
    // list its folders. Nothing is listed, made, activated or removed, and the model says why.
    void rootThatIsNoFolderListsNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::newRow("file") << "file" << "is a file";
        QTest::newRow("dangling link") << "dangling link" << "which is not there";
        QTest::newRow("missing") << "missing" << "cannot be made";
        QTest::newRow("relative") << "relative" << "no workspaces folder";
        QTest::newRow("empty") << "empty" << "no workspaces folder";
    }
    void rootThatIsNoFolderListsNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        QTemporaryDir working;
        for (const char *folder : {"Desktop", "Music", "Photos"})
            QVERIFY(QDir(working.path()).mkdir(folder));
        QFile note(working.path() + "/Desktop/notes.txt");
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("mine\n");
        note.close();
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(working.path()));
        const auto back = qScopeGuard([previous] { QDir::setCurrent(previous); });
        QTemporaryDir profile;
        QString root = profile.path() + "/workspaces";
        if (kind == QLatin1String("file")) {
            QFile file(root);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("dangling link")) {
            QVERIFY(QFile::link(profile.path() + "/unmounted/workspaces", root));
        } else if (kind == QLatin1String("relative")) {
            root = QStringLiteral("workspaces");
        } else if (kind == QLatin1String("empty")) {
            root.clear();
        }
        WorkspaceModel model;
        QVERIFY(!model.setRootPath(root).isValid());
        QVERIFY2(model.rootProblem().contains(problem), qPrintable(model.rootProblem()));
        QVERIFY(model.rootPath().isEmpty());
        QVERIFY(!model.hasWorkspaces());
        QVERIFY(model.workspaceNames().isEmpty());
        QVERIFY(!model.workspaceExists(QStringLiteral("Desktop")));
        QVERIFY(model.workspacePath(QStringLiteral("Desktop")).isEmpty());
        QVERIFY(!model.createWorkspace(QStringLiteral("Default")).isValid());
        model.setActiveWorkspace(QStringLiteral("Desktop"));
        model.setActiveWorkspace(model.index(working.path() + "/Desktop"));
        model.setActiveWorkspace(model.index(0, 0));
        QVERIFY(model.activeWorkspaceName().isEmpty());
        QVERIFY(!model.removeWorkspace(QStringLiteral("Photos")));
        QVERIFY(!model.removeWorkspace(QString()));
        QCOMPARE(QDir(working.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{"Desktop", "Music", "Photos"}));
        QVERIFY(QFile::exists(working.path() + "/Desktop/notes.txt"));
        QVERIFY(!QFile::exists(working.path() + "/Default"));
    }

    // A workspace is removed by its exact folder under the root, with everything in it; a link
    // in its place is removed as a link, and no name that is not a workspace removes anything.
    // Taken at the user's word, it goes where it can come back from, and comes back whole.
    void removeWorkspaceRemovesThatFolderOnly_data()
    {
        QTest::addColumn<bool>("recoverable");
        QTest::newRow("removed") << false;
        QTest::newRow("taken where it can come back from") << true;
    }
    void removeWorkspaceRemovesThatFolderOnly()
    {
        QFETCH(bool, recoverable);
        Root root({"Desk", "Evening"}, {"stray.txt"});
        QTemporaryDir elsewhere;
        QFile kept(elsewhere.path() + "/kept.chart");
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        QVERIFY(QFile::link(elsewhere.path(), root.dir.path() + "/Linked"));
        QFile inside(root.dir.path() + "/Desk/001eurusd-H1.chart");
        QVERIFY(inside.open(QIODevice::WriteOnly));
        QVERIFY(inside.write("[chart]\n") == 8);
        inside.close();
        const auto remove = [&](const QString &name, QString *error, RecoverableRemoval::Removed *removed) {
            if (!recoverable)
                return root.model.removeWorkspace(name, error);
            *removed = root.model.takeWorkspace(name, error);
            return removed->isValid();
        };
        QString error;
        RecoverableRemoval::Removed desk, linked;
        for (const QString &name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("stray.txt"),
                                    QStringLiteral("Desk/001eurusd-H1.chart"), QStringLiteral("Nowhere")}) {
            RecoverableRemoval::Removed none;
            QVERIFY2(!remove(name, &error, &none), qPrintable(name));
            QVERIFY(!error.isEmpty());
        }
        QVERIFY2(remove(QStringLiteral("Desk"), &error, &desk), qPrintable(error));
        QVERIFY2(remove(QStringLiteral("Linked"), &error, &linked), qPrintable(error));
        QVERIFY(QFile::exists(elsewhere.path() + "/kept.chart"));
        QCOMPARE(QDir(root.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name),
                 (QStringList{"Evening", "stray.txt"}));
        if (!recoverable)
            return;
        QVERIFY2(RecoverableRemoval::undo(linked, &error), qPrintable(error));
        QVERIFY2(RecoverableRemoval::undo(desk, &error), qPrintable(error));
        QFile back(root.dir.path() + "/Desk/001eurusd-H1.chart");
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), QByteArray("[chart]\n"));
        QVERIFY(QFileInfo(root.dir.path() + "/Linked").isSymLink());
        QCOMPARE(QFileInfo(root.dir.path() + "/Linked").symLinkTarget(), elsewhere.path());
    }

    void screenshotRole()
    {
        Root root({"Desk"});
        const QModelIndex index = root.model.index(root.model.workspacePath("Desk"));
        QCOMPARE(index.data(WorkspaceModel::ScreenshotRole).toString(), root.dir.path() + "/Desk/screenshot.png");
        QVERIFY(!index.data(Qt::DecorationRole).isValid());
    }
};

class tst_Autosaver : public QObject
{
    Q_OBJECT

private slots:
    void enableAndInterval()
    {
        Autosaver saver;
        QVERIFY(!saver.isEnabled());
        QCOMPARE(saver.interval(), 1);
        QSignalSpy enabled(&saver, &Autosaver::enabledChanged);
        QSignalSpy interval(&saver, &Autosaver::intervalChanged);
        saver.setInterval(10);
        saver.setInterval(10);
        QCOMPARE(interval.count(), 1);
        QCOMPARE(saver.interval(), 10);
        saver.setEnabled(true);
        saver.setEnabled(true);
        QCOMPARE(enabled.count(), 1);
        QVERIFY(saver.isEnabled());
        saver.setEnabled(false);
        QCOMPARE(enabled.count(), 2);
        QVERIFY(!saver.isEnabled());
    }

    void triggerSaveSavesOnTheNextPass()
    {
        Autosaver saver;
        QSignalSpy save(&saver, &Autosaver::save);
        QSignalSpy lastSaved(&saver, &Autosaver::lastSavedChanged);
        const QDateTime before = QDateTime::currentDateTimeUtc();
        saver.triggerSave();
        QCOMPARE(save.count(), 0);
        QVERIFY(save.count() || save.wait());
        QCOMPARE(save.count(), 1);
        // Asking is not saving: only the saver, once its save succeeded, marks the time.
        QCOMPARE(lastSaved.count(), 0);
        QVERIFY(saver.lastSaved().isNull());
        saver.setLastSaved(before);
        saver.setLastSaved(before);
        QCOMPARE(lastSaved.count(), 1);
        QCOMPARE(saver.lastSaved(), before);
    }
};

VANTOREL_TEST_CLASS(tst_WorkspaceModel)
VANTOREL_TEST_CLASS(tst_Autosaver)
#include "tst_WorkspaceModel.moc"

#include "common/TestMain.h"

#include "workspace/Autosaver.h"
#include "workspace/WorkspaceModel.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A model over a root with the given folders, filled (directoryLoaded) before it is used.
struct Root {
    QTemporaryDir dir;
    WorkspaceModel model;

    explicit Root(const QStringList &folders)
    {
        for (const QString &name : folders)
            QDir(dir.path()).mkdir(name);
        QSignalSpy loaded(&model, &QFileSystemModel::directoryLoaded);
        model.setRootPath(dir.path());
        while (model.rowCount(model.rootIndex()) < folders.size())
            QVERIFY(loaded.wait(5000));
        model.sort(0);
    }
};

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

#include "common/FileBytes.h"
#include "common/TestMain.h"

#include "shell/Folders.h"
#include "workspace/WorkspaceArchive.h"
#include "workspace/WorkspaceManagerDialog.h"
#include "workspace/WorkspaceModel.h"
#include "workspace/WorkspaceSaveDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QScopeGuard>
#include <QLabel>
#include <QFileSystemModel>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {

void touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class tst_WorkspaceManagerDialog : public QObject
{
    Q_OBJECT

private:
    QString root;
    QStringList questions;
    bool answer = true;
    QStringList active;
    bool restoreLast = true;

    WorkspaceManagerDialog *newDialog()
    {
        WorkspaceManagerDialog::Services services;
        services.windowHolding = [this](const QString &path) {
            return active.contains(QFileInfo(path).fileName()) ? QStringLiteral("Main") : QString();
        };
        services.restoreLast = restoreLast;
        services.setRestoreLast = [this](bool on) { restoreLast = on; };
        auto *dialog = new WorkspaceManagerDialog(services);
        dialog->setConfirm([this](const QString &question) {
            questions << question;
            return answer;
        });
        return dialog;
    }

    QPushButton *button(WorkspaceManagerDialog *dialog, const char *name)
    {
        return dialog->findChild<QPushButton *>(QLatin1String(name));
    }

private slots:
    void init()
    {
        root = dataDir(QStringLiteral("workspaces"));
        QDir(root).removeRecursively();
        root = dataDir(QStringLiteral("workspaces"));
        questions.clear();
        answer = true;
        active.clear();
        restoreLast = true;
    }

    // Without a workspaces folder (a file stands in its place) the dialog lists nothing (Qt's model
    // would list the working folder's folders), offers nothing to delete, and says why.
    void noWorkspacesFolderListsNothing()
    {
        QVERIFY(QDir(root).removeRecursively());
        touch(root, "a file of the user's\n");
        const auto restore = qScopeGuard([this] {
            QFile::remove(root);
            root = dataDir(QStringLiteral("workspaces"));
        });
        WorkspaceManagerDialog *dialog = newDialog();
        const auto gone = qScopeGuard([dialog] { delete dialog; });
        auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
        QVERIFY(list);
        QVERIFY(!list->model());
        for (const char *name : {"newBtn", "renameBtn", "cloneBtn", "deleteBtn", "switchTo", "importButton", "exportButton"})
            QVERIFY2(!button(dialog, name)->isEnabled(), name);
        QVERIFY2(dialog->findChild<QLabel *>(QStringLiteral("name"))->text().contains(QStringLiteral("is a file")),
                 qPrintable(dialog->findChild<QLabel *>(QStringLiteral("name"))->text()));
        QCOMPARE(bytesOf(root), QByteArray("a file of the user's\n"));
    }

    void deleteAsksFirst()
    {
        QDir(root).mkpath("Dingo/backup");
        touch(root + "/Dingo/001eurusd-H1.chart");
        WorkspaceManagerDialog *dialog = newDialog();
        dialog->selectWorkspace("Dingo");
        answer = false;
        button(dialog, "deleteBtn")->click();
        QCOMPARE(questions.size(), 1);
        QVERIFY(QFile::exists(root + "/Dingo/001eurusd-H1.chart"));
        answer = true;
        button(dialog, "deleteBtn")->click();
        QCOMPARE(questions.size(), 2);
        QVERIFY(!QFileInfo::exists(root + "/Dingo"));
        delete dialog;
    }

    void activeWorkspaceIsNeverDeleted()
    {
        QDir(root).mkpath("Dingo");
        active = QStringList{"Dingo"};
        WorkspaceManagerDialog *dialog = newDialog();
        QSignalSpy refused(dialog, &WorkspaceManagerDialog::archiveError);
        dialog->selectWorkspace("Dingo");
        button(dialog, "deleteBtn")->click();
        QCOMPARE(refused.count(), 1);
        QVERIFY(questions.isEmpty());
        QVERIFY(QFileInfo::exists(root + "/Dingo"));
        delete dialog;
    }

    // Rename and Delete ask whether a window holds the workspace as they act: a window that
    // switched to it while the question or the name editor was open keeps it whole.
    void windowTakingTheWorkspaceMeanwhileKeepsIt_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("delete") << "delete";
        QTest::newRow("rename") << "rename";
    }
    void windowTakingTheWorkspaceMeanwhileKeepsIt()
    {
        QFETCH(QString, command);
        QDir(root).mkpath("Dingo");
        touch(root + "/Dingo/001eurusd-H1.chart", "[chart]\n");
        WorkspaceManagerDialog *dialog = newDialog();
        QSignalSpy refused(dialog, &WorkspaceManagerDialog::archiveError);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTRY_VERIFY(dialog->model()->index(root + "/Dingo").isValid());
        dialog->selectWorkspace("Dingo");
        if (command == "delete") {
            dialog->setConfirm([this](const QString &) {
                active = QStringList{"Dingo"};
                return true;
            });
            button(dialog, "deleteBtn")->click();
        } else {
            button(dialog, "renameBtn")->click();
            auto *list = dialog->findChild<QListView *>("listView");
            QLineEdit *editor = nullptr;
            QTRY_VERIFY((editor = list->findChild<QLineEdit *>()) && editor->isVisible());
            active = QStringList{"Dingo"};
            editor->setText("Numbat");
            QTest::keyClick(editor, Qt::Key_Return);
        }
        // The list commits an edit on the next pass of the event loop.
        QTRY_COMPARE(refused.count(), 1);
        QVERIFY2(refused.first().first().toString().contains("Main"), qPrintable(refused.first().first().toString()));
        QVERIFY(QFile::exists(root + "/Dingo/001eurusd-H1.chart"));
        QVERIFY(!QFileInfo::exists(root + "/Numbat"));
        delete dialog;
    }

    // Rename onto a name that cannot be taken: refused with the real reason, the name shown as
    // the user wrote it (never laid out as markup), both workspaces and the file kept.
    void renameOntoATakenNameSaysWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file's name, looking like markup") << "<i>plain" << "a file of that name";
        QTest::newRow("a file's name") << "notes.txt" << "a file of that name";
        QTest::newRow("another workspace") << "galah" << "a workspace of that name";
    }
    void renameOntoATakenNameSaysWhy()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QDir(root).mkpath("Dingo");
        QDir(root).mkpath("galah");
        touch(root + "/Dingo/001eurusd-H1.chart", "[chart]\n");
        if (name != QLatin1String("galah"))
            touch(root + "/" + name, "kept by the user\n");
        WorkspaceManagerDialog *dialog = newDialog();
        QSignalSpy refused(dialog, &WorkspaceManagerDialog::archiveError);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTRY_VERIFY(dialog->model()->index(root + "/Dingo").isValid());
        dialog->selectWorkspace("Dingo");
        button(dialog, "renameBtn")->click();
        auto *list = dialog->findChild<QListView *>("listView");
        QLineEdit *editor = nullptr;
        QTRY_VERIFY((editor = list->findChild<QLineEdit *>()) && editor->isVisible());
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(refused.count(), 1);
        const QString text = refused.first().first().toString();
        QVERIFY2(text.contains("\"" + name + "\"") && text.contains(reason), qPrintable(text));
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = dialog->findChild<QMessageBox *>()) && box->isVisible());
        QCOMPARE(box->text(), text);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        // Qt's own box, with its guess at a reason, never shows.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *other = qobject_cast<QMessageBox *>(widget))
                QVERIFY2(!other->isVisible() || !other->text().contains("punctuation"), qPrintable(other->text()));
        }
        box->close();
        QVERIFY(QFile::exists(root + "/Dingo/001eurusd-H1.chart"));
        QVERIFY(QFileInfo(root + "/galah").isDir());
        if (name != QLatin1String("galah"))
            QCOMPARE(bytesOf(root + "/" + name), QByteArray("kept by the user\n"));
        delete dialog;
    }

    // A file among the workspace folders (notes of the user's, a copy of the archive) is no
    // workspace: the list holds the folders only, and every row the user can pick switches.
    void listsTheFoldersOnly()
    {
        QDir(root).mkpath("Dingo");
        QDir(root).mkpath("galah");
        touch(root + "/notes.txt", "kept by the user\n");
        touch(root + "/Echidna.workspace");
        WorkspaceManagerDialog *dialog = newDialog();
        QSignalSpy loaded(dialog->model(), &QFileSystemModel::directoryLoaded);
        dialog->resize(976, 550);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *list = dialog->findChild<QListView *>("listView");
        QVERIFY(loaded.count() || loaded.wait(10000));
        QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 2);
        QSignalSpy switched(dialog, &WorkspaceManagerDialog::switchTo);
        QStringList rows;
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
            const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
            rows << index.data().toString();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(index).center());
            QCOMPARE(dialog->currentName(), rows.last());
            button(dialog, "switchTo")->click();
        }
        rows.sort(Qt::CaseInsensitive);
        QCOMPARE(rows, (QStringList{"Dingo", "galah"}));
        QCOMPARE(switched.count(), 2);
        for (const QList<QVariant> &signal : qAsConst(switched))
            QVERIFY(QFileInfo(signal.at(0).toString()).isDir());
        QCOMPARE(entries(root), (QStringList{"Dingo", "Echidna.workspace", "galah", "notes.txt"}));
        delete dialog;
    }

    void newAndCloneFindFreeNames()
    {
        QDir(root).mkpath("Dingo/backup");
        touch(root + "/Dingo/backup/001x-H1.chart");
        WorkspaceManagerDialog *dialog = newDialog();
        dialog->createNewWorkspace("Dingo");
        dialog->createNewWorkspace("Dingo");
        QCOMPARE(entries(root), (QStringList{"Dingo", "Dingo (2)", "Dingo (3)"}));
        dialog->selectWorkspace("Dingo");
        button(dialog, "cloneBtn")->click();
        QCOMPARE(entries(root), (QStringList{"Dingo", "Dingo (2)", "Dingo (3)", "Dingo (4)"}));
        QVERIFY(QFile::exists(root + "/Dingo (4)/backup/001x-H1.chart"));
        delete dialog;
    }

    // A name is the user's text: signs such as "%1" in it are no place for the counter.
    void freeNamesKeepTheNamesText()
    {
        const QString name = QStringLiteral("Rate %1 %2 %3");
        QDir(root).mkpath(name);
        WorkspaceManagerDialog *dialog = newDialog();
        dialog->createNewWorkspace(name);
        QCOMPARE(entries(root), (QStringList{name, name + " (2)"}));
        dialog->selectWorkspace(name);
        button(dialog, "cloneBtn")->click();
        QCOMPARE(entries(root), (QStringList{name, name + " (2)", name + " (3)"}));
        delete dialog;
    }

    void importNamesTheWorkspaceAfterTheFile()
    {
        const QString source = root + "/My Setup";
        QDir(root).mkpath("My Setup");
        touch(source + "/001eurusd-H1.chart", "[chart]\nsymbol=EUR/USD\n");
        const QString archive = dataDir("exports") + "/My Setup.old.workspace";
        QCOMPARE(exportWorkspaceArchive(source, archive), 0);
        WorkspaceManagerDialog *dialog = newDialog();
        dialog->setFileChooser([archive](bool save, const QString &) { return save ? QString() : archive; });
        QCOMPARE(dialog->importWorkspace(), QStringLiteral("My Setup (2)"));
        QCOMPARE(entries(root + "/My Setup (2)"), QStringList{"001eurusd-H1.chart"});
        QVERIFY(questions.isEmpty());
        delete dialog;
    }

    void importListsScriptStudiesBeforeTheyRun_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("kept") << true;
        QTest::newRow("removed") << false;
    }
    void importListsScriptStudiesBeforeTheyRun()
    {
        QFETCH(bool, keep);
        const QString source = dataDir("exports") + "/scripted";
        QDir().mkpath(source);
        {
            QSettings chart(source + "/001eurusd-H1.chart", QSettings::IniFormat);
            chart.setValue("indicators/000/name", "Stealer.js");
            chart.setValue("indicators/000/type", "js");
        }
        const QString archive = dataDir("exports") + "/scripted.workspace";
        QCOMPARE(exportWorkspaceArchive(source, archive), 0);
        WorkspaceManagerDialog *dialog = newDialog();
        dialog->setFileChooser([archive](bool, const QString &) { return archive; });
        answer = keep;
        QCOMPARE(dialog->importWorkspace(), QStringLiteral("scripted"));
        QCOMPARE(questions.size(), 1);
        QVERIFY(questions.first().contains("Stealer.js"));
        QCOMPARE(WorkspaceArchive::scriptStudies(root + "/scripted").isEmpty(), !keep);
        delete dialog;
    }

    void failedImportLeavesNoWorkspace()
    {
        const QString archive = dataDir("exports") + "/broken.workspace";
        touch(archive, "not an archive");
        WorkspaceManagerDialog *dialog = newDialog();
        dialog->setFileChooser([archive](bool, const QString &) { return archive; });
        QSignalSpy error(dialog, &WorkspaceManagerDialog::archiveError);
        QVERIFY(dialog->importWorkspace().isEmpty());
        QCOMPARE(error.count(), 1);
        QCOMPARE(error.at(0).at(0).toString(), QStringLiteral("Unable to import, incompatible version"));
        QVERIFY(entries(root).isEmpty());
        delete dialog;
    }

    void exportProposesTheNameWithDashes()
    {
        QDir(root).mkpath("My Setup");
        WorkspaceManagerDialog *dialog = newDialog();
        QString proposed;
        dialog->setFileChooser([&proposed](bool, const QString &name) {
            proposed = name;
            return QString();
        });
        QVERIFY(!dialog->exportWorkspace("My Setup"));
        QVERIFY(proposed.endsWith("/My-Setup.workspace"));
        delete dialog;
    }

    void restoreLastIsStoredOnClose()
    {
        WorkspaceManagerDialog *dialog = newDialog();
        auto *check = dialog->findChild<QCheckBox *>("restoreLast");
        QVERIFY(check->isChecked());
        check->setChecked(false);
        dialog->show();
        dialog->reject();
        QVERIFY(!restoreLast);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void saveDialogRefusesFolderCharacters()
    {
        WorkspaceModel model;
        model.setRootPath(root);
        QDir(root).mkpath("Desk");
        auto *dialog = new WorkspaceSaveDialog;
        dialog->setWorkspaceModel(&model);
        QSignalSpy saveAs(dialog, &WorkspaceSaveDialog::saveAs);
        auto *edit = dialog->findChild<QLineEdit *>("lineEdit");
        edit->clear();
        QTest::keyClicks(edit, "a/b:c");
        QCOMPARE(edit->text(), QStringLiteral("abc"));
        dialog->accept();
        QCOMPARE(saveAs.count(), 1);
        QCOMPARE(saveAs.at(0).at(0).toString(), QStringLiteral("abc"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

VANTOREL_TEST_CLASS(tst_WorkspaceManagerDialog)
#include "tst_WorkspaceManagerDialog.moc"

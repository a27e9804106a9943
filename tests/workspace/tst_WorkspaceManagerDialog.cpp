/*
 * Drives the workspace manager dialog as a user would, through its buttons, list, name editor and
 * message boxes, and checks the folders on disk afterwards. The fixture stands in for the program
 * around the dialog: newDialog() connects the dialog's questions to the fixture's fields, which a
 * test may change while the dialog is open. Tests lay out folders under the root first, then build
 * the dialog, select a workspace and act. Imports run on archives that are exported here or put
 * together row by row, including ones that must be refused, and the last test covers the save
 * dialog.
 */
#include "common/FileBytes.h"
#include "common/FileSizeLimit.h"
#include "common/TestMain.h"

#include "shell/Folders.h"
#include "shell/RemovalNotice.h"
#include "workspace/WorkspaceArchive.h"
#include "workspace/WorkspaceManagerDialog.h"
#include "workspace/WorkspaceModel.h"
#include "workspace/WorkspaceSaveDialog.h"

#include "workspace/WorkspaceImport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QProgressDialog>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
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
#include <QToolButton>

#include <optional>

namespace {

// A failed QVERIFY in here marks the test as failed but returns from this helper alone, so the
// calling test runs on.
void touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Hidden names are left out, so a staging folder does not show here; tests that care about one use
// everything().
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Everything under a folder, hidden names too, by path inside it.
QStringList everything(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    // The iterator promises no order, hence the sort below. A dot sorts before letters and digits,
    // so a hidden staging folder comes first in the result.
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

// An archive of our header with these rows, as another program or an attacker makes one.
void makeArchive(const QString &path, const QList<QPair<QString, QByteArray>> &rows,
                 const QStringList &statements = {"CREATE TABLE files (filename TEXT, content BLOB)"})
{
    // A file from an earlier data row would still hold its table, and creating that table again
    // would fail.
    QFile::remove(path);
    {
        // A connection of its own name leaves the default connection alone. The braces around this
        // block make the database and the query objects end before removeDatabase(), which Qt
        // requires of a connection being removed.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "forge");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        // With the application id and version in the header, a refusal in these tests comes from
        // the contents and not from a foreign file type.
        QVERIFY(query.exec(QString("PRAGMA application_id = %1").arg(WorkspaceArchive::applicationId)));
        QVERIFY(query.exec("PRAGMA user_version = 1"));
        for (const QString &statement : statements)
            QVERIFY2(query.exec(statement), qPrintable(statement));
        for (const auto &row : rows) {
            // Names and contents are bound, not pasted into the statement, so a name with dots or
            // slashes arrives in the archive exactly as the test wrote it.
            QVERIFY(query.prepare("INSERT INTO files VALUES (?, ?)"));
            query.addBindValue(row.first);
            query.addBindValue(row.second);
            QVERIFY(query.exec());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("forge");
}

} // namespace

// The private fields are the world the dialog sees. Qt Test calls init() before each test and each
// data row, so no test depends on what another one left in them.
class tst_WorkspaceManagerDialog : public QObject
{
    Q_OBJECT

private:
    // Absolute path of the workspaces folder; init() sets and empties it.
    QString root;
    // The questions the dialog asked, in order; an empty list proves that it did not ask.
    QStringList questions;
    // What the dialog gets as the reply to its next question.
    bool answer = true;
    // Names, not paths, of the workspaces that some window is to hold.
    QStringList active;
    // Plays the stored setting: read when a dialog is built, written through the callback.
    bool restoreLast = true;

    // The caller owns the dialog and deletes it, either directly or through a scope guard where a
    // failed check might return early.
    WorkspaceManagerDialog *newDialog()
    {
        WorkspaceManagerDialog::Services services;
        // Looks at the list of held names at the moment of the call, so a test can let a window
        // take a workspace after the dialog is built. The result is the holding window's name, or
        // an empty string when there is none.
        services.windowHolding = [this](const QString &path) {
            return active.contains(QFileInfo(path).fileName()) ? QStringLiteral("Main") : QString();
        };
        services.restoreLast = restoreLast;
        services.setRestoreLast = [this](bool on) { restoreLast = on; };
        auto *dialog = new WorkspaceManagerDialog(services);
        // Replaces the question box, which would otherwise wait for a user. Tests that have to act
        // during the question install their own function instead.
        dialog->setConfirm([this](const QString &question) {
            questions << question;
            return answer;
        });
        return dialog;
    }

    // Finds a button by object name. The result is used without a check, so renaming a button in
    // the dialog has to be followed here.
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
        // The folder has to go first, since a file cannot be created at a path where a folder
        // stands.
        QVERIFY(QDir(root).removeRecursively());
        touch(root, "a file of the user's\n");
        // Runs on an early return as well, so the file does not stay in the way of later tests.
        const auto restore = qScopeGuard([this] {
            QFile::remove(root);
            root = dataDir(QStringLiteral("workspaces"));
        });
        WorkspaceManagerDialog *dialog = newDialog();
        // Guards run in reverse order: the dialog is deleted while the file is still in place, and
        // after that the file goes.
        const auto gone = qScopeGuard([dialog] { delete dialog; });
        auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
        QVERIFY(list);
        // No model at all is expected here, not a model without rows.
        QVERIFY(!list->model());
        for (const char *name : {"newBtn", "renameBtn", "cloneBtn", "deleteBtn", "switchTo", "importButton", "exportButton"})
            QVERIFY2(!button(dialog, name)->isEnabled(), name);
        QVERIFY2(dialog->findChild<QLabel *>(QStringLiteral("name"))->text().contains(QStringLiteral("is a file")),
                 qPrintable(dialog->findChild<QLabel *>(QStringLiteral("name"))->text()));
        // The user's file must not be replaced by a folder or written to.
        QCOMPARE(bytesOf(root), QByteArray("a file of the user's\n"));
    }

    void deleteAsksFirst()
    {
        QDir(root).mkpath("Dingo/backup");
        touch(root + "/Dingo/001eurusd-H1.chart");
        WorkspaceManagerDialog *dialog = newDialog();
        dialog->selectWorkspace("Dingo");
        // The first click is declined and must change nothing; the second one is accepted. Two
        // recorded questions show that a refusal is not remembered and that each click asks anew.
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

    // Delete is no longer the one removal that cannot come back: the workspace goes to the trash
    // (or the profile's deleted folder), the dialog says so with Undo, and Undo brings it back
    // whole, the latest first.
    void deleteGoesWhereItCanComeBack()
    {
        for (const char *name : {"Dingo", "Numbat"}) {
            QDir(root).mkpath(QStringLiteral("%1/backup").arg(name));
            // The content holds the workspace's name, so a mixed-up restore would show in the
            // bytes.
            touch(root + '/' + name + "/001eurusd-H1.chart", QByteArray("[chart]\n") + name);
        }
        WorkspaceManagerDialog *dialog = newDialog();
        const auto gone = qScopeGuard([dialog] { delete dialog; });
        // The notice reports itself visible only inside a window that is shown.
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        for (const char *name : {"Dingo", "Numbat"}) {
            // QFileSystemModel fills itself from a background thread, so the row may not exist yet
            // and has to be waited for.
            QTRY_VERIFY(dialog->model()->index(root + '/' + name).isValid());
            dialog->selectWorkspace(name);
            button(dialog, "deleteBtn")->click();
            QVERIFY(!QFileInfo::exists(root + '/' + name));
        }
        auto *notice = dialog->findChild<RemovalNotice *>();
        QVERIFY(notice && notice->isVisible());
        // One notice gathers both removals, and its text names the latest.
        QCOMPARE(notice->count(), 2);
        QVERIFY2(notice->text().startsWith("\"Numbat\" was moved to "), qPrintable(notice->text()));
        QVERIFY(dialog->isAncestorOf(notice));
        // Undo works like a stack: the first click brings back Numbat, deleted last, and Dingo
        // stays away until the second click.
        notice->undoButton()->click();
        QCOMPARE(bytesOf(root + "/Numbat/001eurusd-H1.chart"), QByteArray("[chart]\nNumbat"));
        QVERIFY(!QFileInfo::exists(root + "/Dingo"));
        notice->undoButton()->click();
        QCOMPARE(bytesOf(root + "/Dingo/001eurusd-H1.chart"), QByteArray("[chart]\nDingo"));
        // The empty backup folder has to return too, not just the files.
        QVERIFY(QFileInfo(root + "/Dingo/backup").isDir());
        QCOMPARE(notice->text(), QStringLiteral("\"Dingo\" is back."));
        QTRY_VERIFY(dialog->model()->index(root + "/Dingo").isValid());
    }

    void activeWorkspaceIsNeverDeleted()
    {
        QDir(root).mkpath("Dingo");
        active = QStringList{"Dingo"};
        WorkspaceManagerDialog *dialog = newDialog();
        // A refusal is reported through this signal, so it can be counted without looking for a
        // box on screen.
        QSignalSpy refused(dialog, &WorkspaceManagerDialog::archiveError);
        dialog->selectWorkspace("Dingo");
        button(dialog, "deleteBtn")->click();
        QCOMPARE(refused.count(), 1);
        // The refusal comes before any question; there is no point in confirming what will not be
        // done.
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
        // The workspace is free when the command starts and held before it is carried out, so a
        // check made only at the click would miss it.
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
            // The window takes the workspace while the question is open, and the answer is still
            // yes, so only a second look at the holder can stop the removal.
            dialog->setConfirm([this](const QString &) {
                active = QStringList{"Dingo"};
                return true;
            });
            button(dialog, "deleteBtn")->click();
        } else {
            button(dialog, "renameBtn")->click();
            auto *list = dialog->findChild<QListView *>("listView");
            QLineEdit *editor = nullptr;
            // The list creates its editor as a child widget when editing starts, so the test waits
            // until it is there and visible.
            QTRY_VERIFY((editor = list->findChild<QLineEdit *>()) && editor->isVisible());
            // Set between the opening of the editor and the Return key, the span in which another
            // window could switch.
            active = QStringList{"Dingo"};
            editor->setText("Numbat");
            QTest::keyClick(editor, Qt::Key_Return);
        }
        // The list commits an edit on the next pass of the event loop.
        QTRY_COMPARE(refused.count(), 1);
        // The message has to name the window that holds the workspace, here Main.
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
        // Each row gives the name typed into the editor and a part of the reason that must be
        // shown.
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QDir(root).mkpath("Dingo");
        QDir(root).mkpath("galah");
        touch(root + "/Dingo/001eurusd-H1.chart", "[chart]\n");
        // In the row with another workspace the folder made above is the obstacle; in the other
        // rows a file of that name is.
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
        // The name must appear in quotes exactly as typed, so "<i>plain" keeps its sign and
        // letters.
        QVERIFY2(text.contains("\"" + name + "\"") && text.contains(reason), qPrintable(text));
        QMessageBox *box = nullptr;
        // The box appears from the event loop, so it is waited for and not assumed to be there.
        QTRY_VERIFY((box = dialog->findChild<QMessageBox *>()) && box->isVisible());
        QCOMPARE(box->text(), text);
        // With Qt's automatic format a text holding a tag could be laid out as rich text, and the
        // tag would vanish from the name.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        // Qt's own box, with its guess at a reason, never shows.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *other = qobject_cast<QMessageBox *>(widget))
                QVERIFY2(!other->isVisible() || !other->text().contains("punctuation"), qPrintable(other->text()));
        }
        // Closed by hand, as nobody is there to press its button.
        box->close();
        QVERIFY(QFile::exists(root + "/Dingo/001eurusd-H1.chart"));
        QVERIFY(QFileInfo(root + "/galah").isDir());
        // The file that blocked the rename must not have been overwritten by it.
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
        // Two files that could be taken for workspaces: one of them even has the archive's ending.
        touch(root + "/notes.txt", "kept by the user\n");
        touch(root + "/Echidna.workspace");
        WorkspaceManagerDialog *dialog = newDialog();
        QSignalSpy loaded(dialog->model(), &QFileSystemModel::directoryLoaded);
        dialog->resize(976, 550);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *list = dialog->findChild<QListView *>("listView");
        // The folder may already have been read when this line is reached; waiting without looking
        // at the count first would then run into the timeout.
        QVERIFY(loaded.count() || loaded.wait(10000));
        // Rows are counted under the list's root index, since the model's own top level is the
        // file system's and not the workspaces folder.
        QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 2);
        QSignalSpy switched(dialog, &WorkspaceManagerDialog::switchTo);
        QStringList rows;
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
            const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
            rows << index.data().toString();
            // A real click on the row's rectangle, so selection runs the same way as for a user
            // and currentName() has to follow it.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(index).center());
            QCOMPARE(dialog->currentName(), rows.last());
            button(dialog, "switchTo")->click();
        }
        // The order of rows is not what is tested, so the names are sorted before they are
        // compared.
        rows.sort(Qt::CaseInsensitive);
        QCOMPARE(rows, (QStringList{"Dingo", "galah"}));
        QCOMPARE(switched.count(), 2);
        // The signal carries a path, and each one has to lead to a folder.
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
        // The name is taken by the folder made above, so the counter starts at 2; the second call
        // finds "Dingo (2)" taken as well and goes on to 3.
        dialog->createNewWorkspace("Dingo");
        dialog->createNewWorkspace("Dingo");
        QCOMPARE(entries(root), (QStringList{"Dingo", "Dingo (2)", "Dingo (3)"}));
        dialog->selectWorkspace("Dingo");
        // A clone draws its name from the same series, so the next free one is "Dingo (4)".
        button(dialog, "cloneBtn")->click();
        QCOMPARE(entries(root), (QStringList{"Dingo", "Dingo (2)", "Dingo (3)", "Dingo (4)"}));
        // The chart lies in the backup subfolder, which shows that a clone copies folders within
        // the workspace too.
        QVERIFY(QFile::exists(root + "/Dingo (4)/backup/001x-H1.chart"));
        delete dialog;
    }

    // A name is the user's text: signs such as "%1" in it are no place for the counter.
    void freeNamesKeepTheNamesText()
    {
        // If the counter were filled in with arg() on a string that already holds the name, the 2
        // would land on the name's own "%1" and give "Rate 2 %2 %3".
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
        // The workspace's name is what stands before the first dot, so ".old" is dropped together
        // with the ending. "My Setup" is still there as the source, which makes the import "My
        // Setup (2)".
        const QString archive = dataDir("exports") + "/My Setup.old.workspace";
        QCOMPARE(exportWorkspaceArchive(source, archive), 0);
        WorkspaceManagerDialog *dialog = newDialog();
        // The flag tells a save from an open; an empty path means that the user cancelled.
        dialog->setFileChooser([archive](bool save, const QString &) { return save ? QString() : archive; });
        QCOMPARE(dialog->importWorkspace(), QStringLiteral("My Setup (2)"));
        QCOMPARE(entries(root + "/My Setup (2)"), QStringList{"001eurusd-H1.chart"});
        // The archive has no script study, so there is nothing to ask about.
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
            // The braces end the QSettings object, which writes its values out, before the folder
            // is exported.
            QSettings chart(source + "/001eurusd-H1.chart", QSettings::IniFormat);
            chart.setValue("indicators/000/name", "Stealer.js");
            chart.setValue("indicators/000/type", "js");
        }
        const QString archive = dataDir("exports") + "/scripted.workspace";
        QCOMPARE(exportWorkspaceArchive(source, archive), 0);
        WorkspaceManagerDialog *dialog = newDialog();
        dialog->setFileChooser([archive](bool, const QString &) { return archive; });
        // While the user is asked, no workspace is there to run them: a program that ends then
        // leaves none.
        QStringList listedWhileAsked{"not asked"};
        // Lists the root in the middle of the question. The list starts with a marker, so an empty
        // result proves that the function ran and saw no workspace.
        dialog->setConfirm([&](const QString &question) {
            questions << question;
            listedWhileAsked = entries(root);
            return keep;
        });
        QCOMPARE(dialog->importWorkspace(), QStringLiteral("scripted"));
        QCOMPARE(questions.size(), 1);
        QVERIFY(questions.first().contains("Stealer.js"));
        QCOMPARE(listedWhileAsked, QStringList());
        // Declining does not refuse the import: the workspace comes in either way, and the answer
        // decides whether its script studies are still in it.
        QCOMPARE(entries(root), QStringList{"scripted"});
        QCOMPARE(WorkspaceArchive::scriptStudies(root + "/scripted").isEmpty(), !keep);
        delete dialog;
    }

    // Declined script studies that cannot be taken out (the disk is full) never run: the import
    // keeps no workspace that would run them, and says why.
    void declinedScriptsThatCannotBeRemovedAreNotOpened_data()
    {
        QTest::addColumn<int>("charts");
        QTest::newRow("one chart") << 1;
        QTest::newRow("two charts") << 2;
        QTest::newRow("three charts") << 3;
    }
    void declinedScriptsThatCannotBeRemovedAreNotOpened()
    {
        QFETCH(int, charts);
        const QString source = dataDir("exports") + "/scripted";
        // Files of an earlier row would be exported along with the new ones, since init() empties
        // the workspaces folder and not this one.
        QDir(source).removeRecursively();
        QDir().mkpath(source);
        for (int i = 1; i <= charts; ++i) {
            QSettings chart(source + QStringLiteral("/00%1eurusd-H1.chart").arg(i), QSettings::IniFormat);
            chart.setValue("chart/symbol", "EUR/USD");
            // Only the last chart attaches a script.
            if (i == charts) {
                // With two or three charts the script sits behind charts that need no change, so
                // the removal has to get past those before it fails.
                chart.setValue("indicators/000/name", "Stealer.js");
                chart.setValue("indicators/000/type", "js");
            }
        }
        const QString archive = dataDir("exports") + "/scripted.workspace";
        QFile::remove(archive);
        QCOMPARE(exportWorkspaceArchive(source, archive), 0);
        WorkspaceManagerDialog *dialog = newDialog();
        const auto cleanup = qScopeGuard([dialog] { delete dialog; });
        dialog->setFileChooser([archive](bool, const QString &) { return archive; });
        // An optional, so that the limit can begin inside the question and end at a chosen line.
        std::optional<vantorel::test::FileSizeLimit> full;
        dialog->setConfirm([&](const QString &question) {
            questions << question;
            // The import has unpacked its entries by now; from here on no file can be written,
            // which makes the removal of the studies fail, and not the unpacking.
            full.emplace(0);
            return false;
        });
        QSignalSpy error(dialog, &WorkspaceManagerDialog::archiveError);
        const QString name = dialog->importWorkspace();
        // Lifted before the checks, so that the test itself can write again.
        full.reset();
        QCOMPARE(questions.size(), 1);
        QVERIFY(name.isEmpty());
        QCOMPARE(error.count(), 1);
        const QString said = error.at(0).at(0).toString();
        // The message has to say three things: what could not be done, that the workspace was not
        // imported because of it, and the cause.
        QVERIFY2(said.startsWith("The script studies could not be taken out of the imported workspace \"scripted\", "
                                 "so it was not imported: "),
                 qPrintable(said));
        QVERIFY2(said.contains("is full"), qPrintable(said));
        // Both the named folder and the whole list are checked, so the workspace is not there
        // under another name either.
        QVERIFY(!QFileInfo::exists(root + "/scripted"));
        QVERIFY(entries(root).isEmpty());
    }

    void failedImportLeavesNoWorkspace()
    {
        const QString archive = dataDir("exports") + "/broken.workspace";
        // Plain text has no archive header, so the import has to fail on the file as a whole.
        touch(archive, "not an archive");
        WorkspaceManagerDialog *dialog = newDialog();
        dialog->setFileChooser([archive](bool, const QString &) { return archive; });
        QSignalSpy error(dialog, &WorkspaceManagerDialog::archiveError);
        QVERIFY(dialog->importWorkspace().isEmpty());
        QCOMPARE(error.count(), 1);
        QCOMPARE(error.at(0).at(0).toString(), QStringLiteral("Unable to import, incompatible version"));
        // No empty folder named after the archive may stay behind.
        QVERIFY(entries(root).isEmpty());
        delete dialog;
    }

    // Archives of one, two and three documents come in whole under their name; the entries left
    // out are named in the message, ten and a count of the rest; nothing else stays behind.
    void importIsWholeAndNamesWhatItLeftOut_data()
    {
        QTest::addColumn<int>("documents");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QString>("message");
        QTest::newRow("one") << 1 << QStringList() << QString();
        QTest::newRow("two, one left out") << 2 << QStringList{"../escape.chart"}
                                           << "\"../escape.chart\" (a path, not a plain name)";
        QStringList many{".hidden.chart", "/etc/x.chart", "aux.chart"};
        // Three names and nine notes make twelve. The message shows ten, the three and notes0 to
        // notes6, and counts the other two.
        for (int i = 0; i < 9; ++i)
            many << QString("notes%1.txt").arg(i);
        QTest::newRow("three, twelve left out")
            << 3 << many
            << "\".hidden.chart\" (a hidden name)\n\"/etc/x.chart\" (a path, not a plain name)\n\"aux.chart\" (a name "
               "Windows reserves)\n\"notes0.txt\" (neither a chart nor the screenshot)\n\"notes1.txt\" (neither a chart "
               "nor the screenshot)\n\"notes2.txt\" (neither a chart nor the screenshot)\n\"notes3.txt\" (neither a "
               "chart nor the screenshot)\n\"notes4.txt\" (neither a chart nor the screenshot)\n\"notes5.txt\" (neither "
               "a chart nor the screenshot)\n\"notes6.txt\" (neither a chart nor the screenshot)\nand 2 more";
    }
    void importIsWholeAndNamesWhatItLeftOut()
    {
        QFETCH(int, documents);
        QFETCH(QStringList, refused);
        QFETCH(QString, message);
        QList<QPair<QString, QByteArray>> rows;
        QStringList names;
        for (int i = 1; i <= documents; ++i) {
            names << QString("00%1chart-H1.chart").arg(i);
            // Each document has its own length, 1000 more bytes than the one before, so a swapped
            // or shortened file would not compare equal.
            rows.append({names.last(), "[chart]\nsymbol=EUR/USD\n" + QByteArray(i * 1000, 'x')});
        }
        // The refused rows go in after the documents, so the first rows of the list, as many as
        // there are documents, remain the ones to compare below.
        for (const QString &name : refused)
            rows.append({name, "refused"});
        const QString archive = dataDir("exports") + "/Desk.workspace";
        makeArchive(archive, rows);
        WorkspaceManagerDialog *dialog = newDialog();
        const auto gone = qScopeGuard([dialog] { delete dialog; });
        dialog->setFileChooser([archive](bool, const QString &) { return archive; });
        QSignalSpy said(dialog, &WorkspaceManagerDialog::archiveError);
        QCOMPARE(dialog->importWorkspace(), QStringLiteral("Desk"));
        QStringList expected{"Desk"};
        for (const QString &name : names)
            expected << "Desk/" + name;
        // Lists everything under the root, hidden names too. An entry such as "../escape.chart"
        // that was followed out of its folder would turn up here, and so would a staging folder
        // left behind.
        QCOMPARE(everything(root), expected);
        for (const auto &row : rows.mid(0, documents))
            QCOMPARE(bytesOf(root + "/Desk/" + row.first), row.second);
        // With nothing left out the import stays silent; otherwise one message carries the full
        // list.
        if (message.isEmpty()) {
            QCOMPARE(said.count(), 0);
        } else {
            QCOMPARE(said.count(), 1);
            QCOMPARE(said.at(0).at(0).toString(),
                     QString("These entries of %1 were left out:\n\n%2").arg(archive, message));
        }
    }

    // A bomb is refused with words naming the bound, and leaves nothing in the workspaces folder.
    void importBeyondABoundLeavesNothing()
    {
        const QString archive = dataDir("exports") + "/bomb.workspace";
        // The recursive query never ends and each of its rows holds 1000000 bytes, so reading it
        // to the end is impossible. The expected message shows that the view is refused for what
        // it is, whatever its rows hold.
        makeArchive(archive, {},
                    {"CREATE VIEW files AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                     "SELECT i || '.chart' AS filename, zeroblob(1000000) AS content FROM n"});
        WorkspaceManagerDialog *dialog = newDialog();
        const auto gone = qScopeGuard([dialog] { delete dialog; });
        dialog->setFileChooser([archive](bool, const QString &) { return archive; });
        QSignalSpy said(dialog, &WorkspaceManagerDialog::archiveError);
        QVERIFY(dialog->importWorkspace().isEmpty());
        QCOMPARE(said.count(), 1);
        QCOMPARE(said.at(0).at(0).toString(),
                 QString("Unable to import %1: its table of files is a view, which is not read").arg(archive));
        QCOMPARE(everything(root), QStringList());
    }

    // Cancel on the progress dialog, or its close (as the program's end on a signal closes
    // every window), stops the import in the middle; nothing of it stays, nothing is said.
    void importCancelledLeavesNothing_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("Cancel") << false;
        QTest::newRow("closed") << true;
    }
    // importWorkspace() does not return before the import is over, so the cancelling has to come
    // from a timer that fires while it runs. Two semaphores keep the worker and the timer in step.
    void importCancelledLeavesNothing()
    {
        QFETCH(bool, close);
        // A workspace that is already there, to show that a cancelled import does not touch its
        // neighbours.
        QDir(root).mkpath("Kept");
        touch(root + "/Kept/001eurusd-H1.chart", "[chart]\n");
        const QStringList before = everything(root);
        QList<QPair<QString, QByteArray>> rows;
        for (int i = 1; i <= 3; ++i)
            rows.append({QString("00%1chart-H1.chart").arg(i), "[chart]\nsymbol=EUR/USD\n"});
        const QString archive = dataDir("exports") + "/Desk.workspace";
        makeArchive(archive, rows);
        WorkspaceManagerDialog *dialog = newDialog();
        const auto gone = qScopeGuard([dialog] { delete dialog; });
        dialog->setFileChooser([archive](bool, const QString &) { return archive; });
        // The import waits before its second entry until the test has acted.
        QSemaphore held;
        QSemaphore acted;
        // Entries count from 0, so 1 is the second one and the first is on disk by then. The hook
        // blocks its caller, so it has to run outside the GUI thread, whose timer must go on
        // firing.
        dialog->setBeforeImportEntry([&](int entry) {
            if (entry != 1)
                return;
            held.release();
            // The wait is bounded at two minutes, so a test whose timer never acts still comes to
            // an end.
            acted.tryAcquire(1, 120000);
        });
        QStringList staged;
        bool clicked = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            QProgressDialog *progress = nullptr;
            for (QWidget *window : QApplication::topLevelWidgets())
                progress = progress ? progress : qobject_cast<QProgressDialog *>(window);
            // Acts once, and not before the dialog is visible and the import has reached the hook;
            // a permit in the semaphore is the sign for that.
            if (clicked || !progress || !progress->isVisible() || held.available() == 0)
                return;
            clicked = true;
            // The folder is recorded before the cancel, while the import stands still between two
            // entries.
            staged = everything(root);
            if (close)
                progress->close();
            else
                QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
            // Let go after the click or close, so the request to stop is already made when the
            // import takes up its second entry.
            acted.release();
        });
        poll.start();
        QSignalSpy said(dialog, &WorkspaceManagerDialog::archiveError);
        QCOMPARE(dialog->importWorkspace(), QString());
        poll.stop();
        // Without this check an import that failed for some other reason would pass as a cancelled
        // one.
        QVERIFY(clicked);
        // The first entry was in a hidden folder beside the workspaces, and went.
        QCOMPARE(staged.size(), before.size() + 2);
        QVERIFY2(WorkspaceImport::isStagingName(staged.first()), qPrintable(staged.join(' ')));
        QCOMPARE(everything(root), before);
        // The user asked for the stop, so no message tells of it.
        QCOMPARE(said.count(), 0);
        QCOMPARE(dialog->model()->workspaceNames(), QStringList{"Kept"});
    }

    // Staging folders that a killed run left are no workspaces and go at the next start.
    void stagingLeftoversAreNotListedAndGo()
    {
        QDir(root).mkpath(".import-abc/inner");
        touch(root + "/.import-abc/001eurusd-H1.chart");
        QDir(root).mkpath("Real");
        touch(root + "/Real/001eurusd-H1.chart");
        // Its name begins like a staging folder's, but it is a file, so the clean-up has to leave
        // it alone.
        touch(root + "/.import-file", "a file, not a folder of ours");
        WorkspaceManagerDialog *dialog = newDialog();
        const auto gone = qScopeGuard([dialog] { delete dialog; });
        // Checked before the clean-up: the leftover is already kept out of the list while it is
        // still on disk.
        QCOMPARE(dialog->model()->workspaceNames(), QStringList{"Real"});
        WorkspaceImport::removeLeftovers(root);
        QCOMPARE(everything(root), (QStringList{".import-file", "Real", "Real/001eurusd-H1.chart"}));
    }

    // Without a workspaces folder an import makes no folder in the working folder.
    void importWithoutAFolderMakesNothingInTheWorkingFolder()
    {
        // The process works inside an empty temporary folder during the test, so anything made by
        // a relative path would be seen there.
        QTemporaryDir working;
        QVERIFY(working.isValid());
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(working.path()));
        // Declared after the temporary folder and so run before its removal: the process has left
        // the folder by the time it is deleted.
        const auto back = qScopeGuard([before] { QDir::setCurrent(before); });
        WorkspaceImport import(root + "/none.vws", QString());
        // The start itself is refused, and the outcome must give a reason.
        QVERIFY(!import.start());
        QVERIFY(!import.outcome().reason.isEmpty());
        QCOMPARE(QDir(working.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    void exportProposesTheNameWithDashes()
    {
        QDir(root).mkpath("My Setup");
        WorkspaceManagerDialog *dialog = newDialog();
        QString proposed;
        // Keeps the proposed name and cancels by returning an empty path, so exportWorkspace() has
        // to report false and no archive is written.
        dialog->setFileChooser([&proposed](bool, const QString &name) {
            proposed = name;
            return QString();
        });
        QVERIFY(!dialog->exportWorkspace("My Setup"));
        // The space becomes a dash. Only the end is compared, as the folder in front of it depends
        // on the machine.
        QVERIFY(proposed.endsWith("/My-Setup.workspace"));
        delete dialog;
    }

    void restoreLastIsStoredOnClose()
    {
        WorkspaceManagerDialog *dialog = newDialog();
        auto *check = dialog->findChild<QCheckBox *>("restoreLast");
        QVERIFY(check->isChecked());
        // The box is changed before the dialog is shown, and the fixture's field is looked at
        // after reject(), the way the dialog closes on Escape.
        check->setChecked(false);
        dialog->show();
        dialog->reject();
        QVERIFY(!restoreLast);
        // No event loop runs here that would carry out a posted deletion, so it is delivered by
        // hand; this test does not delete the dialog itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void saveDialogRefusesFolderCharacters()
    {
        // The model lives on this stack and the dialog uses it, so the dialog has to be gone
        // before the function ends; the last line of the test delivers its posted deletion.
        WorkspaceModel model;
        model.setRootPath(root);
        QDir(root).mkpath("Desk");
        auto *dialog = new WorkspaceSaveDialog;
        dialog->setWorkspaceModel(&model);
        QSignalSpy saveAs(dialog, &WorkspaceSaveDialog::saveAs);
        auto *edit = dialog->findChild<QLineEdit *>("lineEdit");
        edit->clear();
        // Typed key by key, as a user would; the slash and the colon are dropped as they come, and
        // the letters around them stay.
        QTest::keyClicks(edit, "a/b:c");
        QCOMPARE(edit->text(), QStringLiteral("abc"));
        dialog->accept();
        // One signal, with the cleaned name that the field shows.
        QCOMPARE(saveAs.count(), 1);
        QCOMPARE(saveAs.at(0).at(0).toString(), QStringLiteral("abc"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// As in any source file that declares a Q_OBJECT class, the moc output is included last, when the
// class is complete.
VANTOREL_TEST_CLASS(tst_WorkspaceManagerDialog)
#include "tst_WorkspaceManagerDialog.moc"

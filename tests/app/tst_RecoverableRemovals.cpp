/*
 * Removes users' entries through the real windows and checks that each one can be brought back, or
 * stays put with a reason given. setUpRemoval() builds the window for one kind of entry and fills
 * a RemovalPath with closures, so the same test bodies serve every kind: make the entry, remove
 * it, read the RemovalNotice found under the window, click its Undo. Where an entry ends up is
 * steered by setTrashEnabled() and by a simulated SecondDisk with a set amount of room. The
 * deleted folder and the trash switch are shared by all tests, so init() empties the one and
 * cleanup() resets the other.
 */
#include "common/FileBytes.h"
#include "common/SecondDisk.h"
#include "common/TestMain.h"

#include "app/OptionDialog.h"
#include "app/VantorelMainWindow.h"
#include "app/WorkspacePane.h"
#include "scripting/LibraryWindow.h"
#include "scripting/ManageFolderDialog.h"
#include "shell/Folders.h"
#include "shell/RecoverableRemoval.h"
#include "shell/RemovalNotice.h"
#include "tables/WatchListWidget.h"
#include "workspace/IdentityPlate.h"
#include "workspace/WorkspaceManagerDialog.h"
#include "workspace/WorkspaceModel.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QMessageBox>
#include <QSignalSpy>
#include <QDirIterator>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QMenu>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

// What a removal path needs: the entries to make, the command that removes one, and the window
// whose notice tells of it.
struct RemovalPath
{
    // Joined with '/' and an entry's name, this gives the entry's full path.
    QString folder;
    std::function<void(const QString &name)> make;
    std::function<void(const QString &name)> remove;
    // Not owned here: the unique_ptr filled by setUpRemoval() keeps the window alive, and the
    // closures hold plain pointers into it.
    QWidget *window = nullptr;
    // The words the window gave when the last removal did not happen.
    std::function<QString()> problem;
};

// The window and commands of one removal path ("library file", "library folder", "watch list"
// or "identity plate"), with the names of `items` entries to remove on it.
void setUpRemoval(const QString &path, int items, std::unique_ptr<QWidget> &owner, RemovalPath &removal,
                  QStringList &names)
{
    // Three items give item1.js, item2.js and item3.js for "library file", and item1 to item3 for
    // the other kinds. The library folder and identity plate branches replace the list with a
    // single name.
    for (int n = 1; n <= items; ++n)
        names << QStringLiteral("item%1").arg(n) + (path.startsWith("library file") ? ".js" : "");
    if (path.startsWith(QLatin1String("library"))) {
        const bool folder = path == QLatin1String("library folder");
        auto *library = new LibraryWindow([](const QString &sub) { return dataDir(sub); });
        // The unique_ptr deletes the window, so a close must not delete it as well.
        library->setAttribute(Qt::WA_DeleteOnClose, false);
        owner.reset(library);
        library->findChild<QListWidget *>(QStringLiteral("listWidget"))->setCurrentRow(3);
        ManageFolderDialog *page = library->page(3);
        // The make closures capture `removal` by reference and read its folder when called, so the
        // caller's object must outlive them and stay where it is.
        removal.folder = page->folder();
        if (folder) {
            // One folder holding the scripts: removed whole, at one click.
            removal.make = [&removal, items](const QString &name) {
                // A failing QVERIFY leaves only this closure, not the test, which is why the tests
                // ask currentTestFailed() after calling helpers.
                QVERIFY(QDir().mkpath(removal.folder + '/' + name));
                for (int n = 1; n <= items; ++n)
                    writeBytes(QStringLiteral("%1/%2/s%3.js").arg(removal.folder, name).arg(n), "script");
            };
            // Here `items` counts the scripts inside, so there is one entry to remove whatever its
            // value: with 3, a folder holding s1.js, s2.js and s3.js.
            names = QStringList{QStringLiteral("old scripts")};
        } else {
            removal.make = [&removal](const QString &name) { writeBytes(removal.folder + '/' + name, "script"); };
        }
        removal.remove = [page](const QString &name) {
            QModelIndex index;
            // The model may learn of a newly written file only after a while; the wait stores the
            // index as it polls, and the selection below needs a valid one.
            QVERIFY(QTest::qWaitFor([&] { return (index = page->model()->index(page->folder() + '/' + name)).isValid(); }));
            page->findChild<QListView *>(QStringLiteral("listView"))->setCurrentIndex(index);
            page->findChild<QPushButton *>(QStringLiteral("deleteBtn"))->click();
        };
        removal.problem = [page] { return page->findChild<QLabel *>(QStringLiteral("folderProblem"))->text(); };
        removal.window = library;
    } else if (path == QLatin1String("watch list")) {
        auto *window = new VantorelMainWindow(nullptr);
        // As with the library window, the unique_ptr alone deletes it.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        owner.reset(window);
        WorkspacePane *pane = window->createWatchListSubWindow();
        auto *list = qobject_cast<WatchListWidget *>(pane->widget());
        removal.folder = list->listFolder();
        removal.make = [&removal](const QString &name) { writeBytes(removal.folder + '/' + name, "EUR/USD\nGBP/USD"); };
        removal.remove = [list](const QString &name) {
            // The slot is called by its name at run time; invokeMethod() returns false if the name
            // or argument doesn't fit, and the check turns that into a failure.
            QVERIFY(QMetaObject::invokeMethod(list, "setList", Q_ARG(QString, name)));
            // The command is recognised by its text, so renaming the action means changing this
            // string too.
            QAction *remove = nullptr;
            for (QAction *action : list->findChildren<QAction *>())
                if (action->text() == QLatin1String("Remove"))
                    remove = action;
            QVERIFY(remove);
            remove->trigger();
        };
        auto *errors = new QSignalSpy(list, &WatchListWidget::listError);
        // The list owns the spy, so it lives as long as the closure below can be used with that
        // list.
        errors->setParent(list);
        // Errors pile up in the spy and are never cleared: this gives the most recent one, or an
        // empty string if there was none.
        removal.problem = [errors] { return errors->isEmpty() ? QString() : errors->last().first().toString(); };
        removal.window = window;
    } else if (path == QLatin1String("workspace")) {
        WorkspaceManagerDialog::Services services;
        // An empty answer names no window for whichever workspace is asked about.
        services.windowHolding = [](const QString &) { return QString(); };
        auto *dialog = new WorkspaceManagerDialog(services);
        owner.reset(dialog);
        // Answers yes without showing a question, so the click on Delete runs through without
        // waiting for a user.
        dialog->setConfirm([](const QString &) { return true; });
        removal.folder = dialog->model()->rootPath();
        removal.make = [&removal](const QString &name) {
            // A workspace is a folder here; the chart file in it lets the test see that the
            // contents moved along.
            QVERIFY(QDir().mkpath(removal.folder + '/' + name));
            writeBytes(removal.folder + '/' + name + "/001eurusd-H1.chart", "[chart]\n");
        };
        removal.remove = [dialog](const QString &name) {
            QVERIFY(QTest::qWaitFor([&] { return dialog->model()->index(dialog->model()->rootPath() + '/' + name).isValid(); }));
            dialog->selectWorkspace(name);
            // Makes sure the selection took hold, since the click removes whatever is selected.
            QCOMPARE(dialog->currentName(), name);
            dialog->findChild<QPushButton *>(QStringLiteral("deleteBtn"))->click();
        };
        auto *errors = new QSignalSpy(dialog, &WorkspaceManagerDialog::archiveError);
        errors->setParent(dialog);
        removal.problem = [errors] { return errors->isEmpty() ? QString() : errors->last().first().toString(); };
        removal.window = dialog;
    } else {
        auto *dialog = new OptionDialog(nullptr);
        owner.reset(dialog);
        // There is just one plate at a fixed path, so folder and name are taken from that path and
        // `items` has no effect.
        removal.folder = QFileInfo(IdentityPlate::filePath()).absolutePath();
        names = QStringList{QFileInfo(IdentityPlate::filePath()).fileName()};
        removal.make = [](const QString &) {
            QImage plate(40, 20, QImage::Format_RGB32);
            plate.fill(Qt::darkCyan);
            QVERIFY(plate.save(IdentityPlate::filePath()));
        };
        removal.remove = [dialog](const QString &) {
            auto *button = dialog->findChild<QToolButton *>(QStringLiteral("identityPlatePreview"));
            QVERIFY(button && button->menu());
            button->menu()->actions().first()->trigger();
            // Restore Default takes effect on Apply (or OK).
            QVERIFY(QFileInfo::exists(IdentityPlate::filePath()));
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Apply)->click();
        };
        removal.problem = [dialog] {
            // Looked up afresh on each call, because the box exists only once a save has failed;
            // until then the answer is empty.
            auto *box = dialog->findChild<QMessageBox *>(QStringLiteral("optionsNotSaved"));
            return box ? box->text() : QString();
        };
        removal.window = dialog;
    }
}

} // namespace

// Every place a user's file goes at one click without a question: it goes where it can come
// back from, the window says where, and Undo brings it back, the latest first.
class tst_RecoverableRemovals : public QObject
{
    Q_OBJECT

private slots:
    // Leftovers from an earlier test would break the check that the deleted folder ends up empty.
    void init() { QDir(RecoverableRemoval::deletedFolder()).removeRecursively(); }
    // The switch is static and would carry over to the next test; cleanup() runs after a failed
    // test too.
    void cleanup() { RecoverableRemoval::setTrashEnabled(true); }

    void everyRemovalCanComeBack_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("trash");
        // Gives 26 rows: for each of the two destinations, three kinds with one to three items,
        // the single plate, and workspaces with one to three items.
        for (const bool trash : {true, false}) {
            const char *where = trash ? "trash" : "deleted folder";
            for (int items = 1; items <= 3; ++items) {
                QTest::addRow("Library script, %d, %s", items, where) << "library file" << items << trash;
                QTest::addRow("Library folder of %d scripts, %s", items, where) << "library folder" << items << trash;
                QTest::addRow("watch list Remove, %d, %s", items, where) << "watch list" << items << trash;
            }
            QTest::addRow("identity plate Restore Default, %s", where) << "identity plate" << 1 << trash;
            for (int items = 1; items <= 3; ++items)
                QTest::addRow("Manage Workspaces Delete, %d, %s", items, where) << "workspace" << items << trash;
        }
    }
    void everyRemovalCanComeBack()
    {
        QFETCH(QString, path);
        QFETCH(int, items);
        QFETCH(bool, trash);
        RecoverableRemoval::setTrashEnabled(trash);

        std::unique_ptr<QWidget> owner;
        RemovalPath removal;
        QStringList names;
        setUpRemoval(path, items, owner, removal, names);
        // A failed check inside the helper returns only from the helper, and `removal` may then be
        // half filled.
        if (QTest::currentTestFailed())
            return;
        owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(owner.get()));

        // A folder is noted just as the word "folder" and a file by its bytes; folder contents are
        // checked separately below. Every entry is made before the first removal, so the removals
        // follow one another and Undo has several to take back.
        QMap<QString, QByteArray> before;
        for (const QString &name : names) {
            removal.make(name);
            const QString full = removal.folder + '/' + name;
            before.insert(name, QFileInfo(full).isDir() ? QByteArray("folder") : bytesOf(full));
        }
        QMap<QString, QString> keptAt;
        for (const QString &name : names) {
            removal.remove(name);
            if (QTest::currentTestFailed())
                return;
            QTRY_VERIFY2(!QFileInfo::exists(removal.folder + '/' + name), qPrintable(name));
            // Looked up after each removal, since a window need not have a notice before its first
            // one.
            auto *notice = removal.window->findChild<RemovalNotice *>();
            QVERIFY(notice && notice->isVisible());
            // latest() must describe the entry just removed, not an earlier one of the same run.
            const RecoverableRemoval::Removed removed = notice->latest();
            QCOMPARE(removed.original, removal.folder + '/' + name);
            QCOMPARE(removed.inTrash, trash);
            const QString kept = removed.keptAt;
            QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
            // The desktop trash keeps entries under Trash/files and a record of each under
            // Trash/info.
            QVERIFY2(trash ? kept.contains(QStringLiteral("/Trash/files/"))
                           : kept.startsWith(RecoverableRemoval::deletedFolder() + '/'),
                     qPrintable(kept));
            keptAt.insert(name, kept);
            // The word "folder" says nothing of what is inside, so the kept folder must still hold
            // all its scripts and a workspace its chart.
            if (path == QLatin1String("library folder"))
                QCOMPARE(QDir(kept).entryList(QDir::Files).size(), items);
            else if (path == QLatin1String("workspace"))
                QCOMPARE(bytesOf(kept + "/001eurusd-H1.chart"), QByteArray("[chart]\n"));
            else
                QCOMPARE(QFileInfo(kept).isDir() ? QByteArray("folder") : bytesOf(kept), before.value(name));
            const QString said = notice->text();
            QVERIFY2(said.contains(QStringLiteral("\"%1\"").arg(name)), qPrintable(said));
            // With the trash on, the notice need only say so; otherwise it must name the folder,
            // written with the platform's separators.
            QVERIFY2(trash ? said.contains(QStringLiteral("trash"))
                           : said.contains(QDir::toNativeSeparators(RecoverableRemoval::deletedFolder())),
                     qPrintable(said));
            // In a main window the notice must sit in the status bar; for other windows its place
            // isn't checked.
            if (auto *main = qobject_cast<QMainWindow *>(removal.window))
                QVERIFY(main->statusBar()->isAncestorOf(notice));
        }
        // Undo brings them back, the latest first, each as it was.
        auto *notice = removal.window->findChild<RemovalNotice *>();
        // With three entries, item3 returns first, then item2, then item1.
        for (int n = names.size() - 1; n >= 0; --n) {
            const QString name = names.at(n);
            QVERIFY(notice->undoButton()->isEnabled());
            notice->undoButton()->click();
            const QString full = removal.folder + '/' + name;
            QVERIFY2(QFileInfo::exists(full), qPrintable(name + ": " + notice->text()));
            QCOMPARE(QFileInfo(full).isDir() ? QByteArray("folder") : bytesOf(full), before.value(name));
            // Undo moves the entry back; a copy left where it was kept would fail.
            QVERIFY(!QFileInfo::exists(keptAt.value(name)));
            // Each click may bring back one entry only: once item3 is back, item2 and item1 must
            // still be missing.
            for (int later = n - 1; later >= 0; --later)
                QVERIFY(!QFileInfo::exists(removal.folder + '/' + names.at(later)));
        }
        // With each removal undone, nothing is left to take back and the button goes dead.
        QVERIFY(!notice->undoButton()->isEnabled());
        if (path == QLatin1String("library folder"))
            QCOMPARE(QDir(removal.folder + '/' + names.first()).entryList(QDir::Files).size(), items);
        // The same names are used again by later rows, so the entries are cleared away here.
        for (const QString &name : names) {
            const QString full = removal.folder + '/' + name;
            QFileInfo(full).isDir() ? QDir(full).removeRecursively() : QFile::remove(full);
        }
        // Nothing is left behind where they were kept: no empty folder, no note of the trash.
        for (const QString &kept : qAsConst(keptAt)) {
            // An entry kept at Trash/files/item1.js has its record at
            // Trash/info/item1.js.trashinfo, which must go once the entry is back.
            if (trash)
                QVERIFY(!QFileInfo::exists(QFileInfo(kept).absolutePath() + "/../info/" + QFileInfo(kept).fileName()
                                           + ".trashinfo"));
        }
        if (!trash)
            QVERIFY(QDir(RecoverableRemoval::deletedFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // The trash on a second disk with no room, little room or ample room, and the deleted folder
    // blocked: on every path the entry is whole in the trash, in the deleted folder or in its
    // place, and the window says which, and why not the trash.
    void aFullSecondDiskIsSaidAsItIs_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("room");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QString>("expected");
        // Four rows for each of the five kinds, 20 in all. The room is in bytes, with -1 for no
        // limit; `expected` says where the entry must end up.
        for (const char *path : {"library file", "library folder", "watch list", "identity plate", "workspace"}) {
            QTest::addRow("%s, no room", path) << path << qint64(0) << false << "deleted";
            QTest::addRow("%s, 4 KiB", path) << path << qint64(4096) << false << "trash";
            QTest::addRow("%s, ample room", path) << path << qint64(-1) << false << "trash";
            QTest::addRow("%s, no room, no deleted folder", path) << path << qint64(0) << true << "in place";
        }
    }
    void aFullSecondDiskIsSaidAsItIs()
    {
        QFETCH(QString, path);
        QFETCH(qint64, room);
        QFETCH(bool, blocked);
        QFETCH(QString, expected);

        std::unique_ptr<QWidget> owner;
        RemovalPath removal;
        QStringList names;
        setUpRemoval(path, 1, owner, removal, names);
        if (QTest::currentTestFailed())
            return;
        owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(owner.get()));
        const QString name = names.first();
        const QString full = removal.folder + '/' + name;
        removal.make(name);
        // Read before the disk is limited, as the yardstick for the entry wherever it is found
        // later.
        const QByteArray before = QFileInfo(full).isDir() ? QByteArray("folder") : bytesOf(full);
        const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
        // Emptied so that the later listings of its files and info folders show only what this
        // removal left, then made again for the second disk to stand on.
        QDir(trash).removeRecursively();
        QVERIFY(QDir().mkpath(trash));
        vantorel::test::SecondDisk second(vantorel::test::SecondDisk::Simulated, trash, room);
        const QString deleted = RecoverableRemoval::deletedFolder();
        if (blocked) {
            // A plain file at the deleted folder's path keeps a folder from being made there, so
            // the fallback fails as well.
            QVERIFY(QDir(deleted).removeRecursively());
            writeBytes(deleted, "the user's");
        }
        // Runs on every return from here on, failed checks included. Otherwise the blocking file
        // would outlast the test, as init() clears a folder at that path and not a file.
        const auto unblock = qScopeGuard([&] {
            if (blocked)
                QFile::remove(deleted);
            QFileInfo(full).isDir() ? QDir(full).removeRecursively() : QFile::remove(full);
        });

        removal.remove(name);
        if (QTest::currentTestFailed())
            return;
        auto *notice = removal.window->findChild<RemovalNotice *>();
        if (expected == "in place") {
            // When both places refuse, the reason must name each: the full disk holding the trash,
            // and the deleted folder.
            QTRY_VERIFY(!removal.problem().isEmpty());
            const QString said = removal.problem();
            QVERIFY2(said.contains(QStringLiteral("it stays where it was: the trash could not take it (the disk holding %1")
                                       .arg(QDir::toNativeSeparators(trash)))
                         && said.contains(" is full), nor could " + QDir::toNativeSeparators(deleted)),
                     qPrintable(said));
            // Nothing was removed, so no notice may offer an Undo.
            QVERIFY(!notice || !notice->isVisible());
            QCOMPARE(QFileInfo(full).isDir() ? QByteArray("folder") : bytesOf(full), before);
            // A refused move must leave no partial entry and no stray record in the trash.
            QCOMPARE(QDir(trash + "/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
            QCOMPARE(QDir(trash + "/info").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
            return;
        }
        // If the entry is still there when the wait runs out, the window's own words go into the
        // failure message.
        QTRY_VERIFY2(!QFileInfo::exists(full), qPrintable(removal.problem()));
        QVERIFY(notice && notice->isVisible());
        const RecoverableRemoval::Removed removed = notice->latest();
        QCOMPARE(removed.inTrash, expected == "trash");
        QCOMPARE(QFileInfo(removed.keptAt).isDir() ? QByteArray("folder") : bytesOf(removed.keptAt), before);
        const QString said = notice->text();
        if (expected == "trash") {
            // The whole text is compared, so a move to the trash carries no added reason.
            QCOMPARE(said, QStringLiteral("\"%1\" was moved to the trash.").arg(name));
        } else {
            // Only the start and the end are compared: where the entry went, and why not to the
            // trash.
            QVERIFY2(said.startsWith(QStringLiteral("\"%1\" was moved to %2/").arg(name, QDir::toNativeSeparators(deleted)))
                         && said.endsWith(QStringLiteral(" The trash could not take it: the disk holding %1/info is full.")
                                              .arg(QDir::toNativeSeparators(trash))),
                     qPrintable(said));
            QCOMPARE(QDir(trash + "/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
            QCOMPARE(QDir(trash + "/info").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        }
        // The disk limit is still in force here, so an entry in the deleted folder must come back
        // although the trash has no room.
        notice->undoButton()->click();
        QCOMPARE(notice->text(), QStringLiteral("\"%1\" is back.").arg(name));
        QCOMPARE(QFileInfo(full).isDir() ? QByteArray("folder") : bytesOf(full), before);
    }

    // Undo from the trash onto a full disk: the script stays in the trash, the notice says why
    // and keeps its Undo; with room again, Undo brings it back.
    void undoOntoAFullDiskSaysWhy()
    {
        std::unique_ptr<QWidget> owner;
        RemovalPath removal;
        QStringList names;
        setUpRemoval(QStringLiteral("library file"), 1, owner, removal, names);
        owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(owner.get()));
        const QString name = names.first();
        const QString full = removal.folder + '/' + name;
        removal.make(name);
        // This time the second disk holds the script's own folder, without a limit at first: the
        // removal succeeds, and Undo is what has to write to it.
        vantorel::test::SecondDisk second(vantorel::test::SecondDisk::Simulated, removal.folder, -1);
        removal.remove(name);
        QTRY_VERIFY(!QFileInfo::exists(full));
        auto *notice = removal.window->findChild<RemovalNotice *>();
        QVERIFY(notice && notice->latest().inTrash);
        const QString kept = notice->latest().keptAt;

        QVERIFY(second.setRoom(0));
        notice->undoButton()->click();
        QCOMPARE(notice->text(), QStringLiteral("\"%1\" was not brought back: the disk holding %2 is full; it is still in the trash")
                                     .arg(name, QDir::toNativeSeparators(removal.folder)));
        QVERIFY(!QFileInfo::exists(full));
        // The failed attempt must leave the copy in the trash untouched, or there would be nothing
        // to bring back later.
        QCOMPARE(bytesOf(kept), QByteArray("script"));
        // A failed Undo keeps its entry, so the same button can be tried again once there is room.
        QVERIFY(notice->undoButton()->isEnabled());

        QVERIFY(second.setRoom(-1));
        notice->undoButton()->click();
        QCOMPARE(notice->text(), QStringLiteral("\"%1\" is back.").arg(name));
        QCOMPARE(bytesOf(full), QByteArray("script"));
        QVERIFY(!QFileInfo::exists(kept));
        // Other tests use the same file name in this folder.
        QFile::remove(full);
    }

    // In the Library window at its 700 pixels, and narrower, the notice shows the reason whole:
    // the paths in it are shortened in the middle, the words run on to a second line if need be,
    // and nothing of it lies outside the window or is cut at its edges.
    void theNoticeShowsTheReasonWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("700 pixels") << 700;
        QTest::newRow("420 pixels") << 420;
    }
    void theNoticeShowsTheReasonWhole()
    {
        QFETCH(int, width);
        std::unique_ptr<QWidget> owner;
        RemovalPath removal;
        QStringList names;
        setUpRemoval(QStringLiteral("library file"), 1, owner, removal, names);
        // Only the width varies; it is set before the window is shown, so the first layout already
        // has it.
        owner->resize(width, 500);
        owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(owner.get()));
        const QString name = names.first();
        const QString full = removal.folder + '/' + name;
        removal.make(name);
        // The same course as undoOntoAFullDiskSaysWhy(), used here to get a long message with a
        // path in it.
        vantorel::test::SecondDisk second(vantorel::test::SecondDisk::Simulated, removal.folder, -1);
        removal.remove(name);
        QTRY_VERIFY(!QFileInfo::exists(full));
        auto *notice = removal.window->findChild<RemovalNotice *>();
        QVERIFY(notice);
        QVERIFY(second.setRoom(0));
        notice->undoButton()->click();
        const QString reason = QStringLiteral("is full; it is still in the trash");
        // text() is the full message, while shownText() below is what the label displays, with its
        // paths shortened.
        QVERIFY(notice->text().endsWith(reason));

        QLabel *label = notice->label();
        // The displayed words may settle only after a later layout, so they are polled. Start and
        // end are compared because the shortening falls in between.
        QTRY_VERIFY2(notice->shownText().endsWith(reason), qPrintable(notice->shownText()));
        QVERIFY2(notice->shownText().startsWith(QStringLiteral("\"%1\" was not brought back: the disk holding ").arg(name)),
                 qPrintable(notice->shownText()));
        // Its place lies inside the window, and its words inside its place.
        QWidget *window = owner.get();
        // Put into the window's coordinates, which both the containment check and the cut from the
        // picture use.
        const QRect place(label->mapTo(window, QPoint(0, 0)), label->size());
        QVERIFY2(window->rect().contains(place), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5 wide")
                                                                 .arg(place.x()).arg(place.y()).arg(place.width())
                                                                 .arg(place.height()).arg(window->width())));
        const QFontMetrics metrics = label->fontMetrics();
        // Measures the space the words need in the label's own font when wrapped at its width.
        const QRect needed = metrics.boundingRect(label->contentsRect(), Qt::TextWordWrap | int(label->alignment()),
                                                  notice->shownText());
        // A wrapped label can run out of height, an unwrapped one out of width, so each is checked
        // for its own limit.
        if (label->wordWrap())
            QVERIFY2(label->contentsRect().height() >= needed.height(), qPrintable(notice->shownText()));
        else
            QVERIFY2(metrics.horizontalAdvance(notice->shownText()) <= label->contentsRect().width(),
                     qPrintable(notice->shownText()));

        // The picture: the words' ink stays off the label's edges, so none of it is cut there.
        const QImage picture = window->grab().toImage().copy(place);
        // The corner pixel stands for the background, and each pixel that differs from it counts
        // as ink; this relies on a plain background and no ink in that corner.
        const QRgb paper = picture.pixel(0, 0);
        // The bounds start inside out so that the first ink pixel sets all four. In a picture 300
        // wide, ink at x = 12 turns left from 300 to 12 and right from -1 to 12.
        int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (picture.pixel(x, y) == paper)
                    continue;
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
        // `right` is still -1 if no pixel differed, and the edge check below would then be about
        // nothing.
        QVERIFY2(right >= 0, "no words drawn");
        // The outermost column or row must be bare: at 300 pixels wide, ink may reach x = 298 but
        // not 299. `left` appears only in the message.
        QVERIFY2(right < picture.width() - 1 && top > 0 && bottom < picture.height() - 1,
                 qPrintable(QStringLiteral("ink %1..%2 x %3..%4 in %5x%6").arg(left).arg(right).arg(top).arg(bottom)
                                .arg(picture.width()).arg(picture.height())));
        QVERIFY(notice->undoButton()->isVisible());
        // A long message must not push the button, even in part, out of the window.
        QVERIFY(window->rect().contains(QRect(notice->undoButton()->mapTo(window, QPoint(0, 0)), notice->undoButton()->size())));
        // With room again, Undo takes the script out of the trash and the next line deletes it, so
        // the next width starts without either.
        QVERIFY(second.setRoom(-1));
        notice->undoButton()->click();
        QFile::remove(full);
    }
};

VANTOREL_TEST_CLASS(tst_RecoverableRemovals)
#include "tst_RecoverableRemovals.moc"

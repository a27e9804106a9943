#include "common/FileBytes.h"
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

#include <QDir>
#include <QDirIterator>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QMenu>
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
    QString folder;
    std::function<void(const QString &name)> make;
    std::function<void(const QString &name)> remove;
    QWidget *window = nullptr;
};

} // namespace

// Every place a user's file goes at one click without a question: it goes where it can come
// back from, the window says where, and Undo brings it back, the latest first.
class tst_RecoverableRemovals : public QObject
{
    Q_OBJECT

private slots:
    void init() { QDir(RecoverableRemoval::deletedFolder()).removeRecursively(); }
    void cleanup() { RecoverableRemoval::setTrashEnabled(true); }

    void everyRemovalCanComeBack_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("trash");
        for (const bool trash : {true, false}) {
            const char *where = trash ? "trash" : "deleted folder";
            for (int items = 1; items <= 3; ++items) {
                QTest::addRow("Library script, %d, %s", items, where) << "library file" << items << trash;
                QTest::addRow("Library folder of %d scripts, %s", items, where) << "library folder" << items << trash;
                QTest::addRow("watch list Remove, %d, %s", items, where) << "watch list" << items << trash;
            }
            QTest::addRow("identity plate Restore Default, %s", where) << "identity plate" << 1 << trash;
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
        for (int n = 1; n <= items; ++n)
            names << QStringLiteral("item%1").arg(n) + (path.startsWith("library file") ? ".js" : "");
        if (path.startsWith(QLatin1String("library"))) {
            const bool folder = path == QLatin1String("library folder");
            auto *library = new LibraryWindow([](const QString &sub) { return dataDir(sub); });
            library->setAttribute(Qt::WA_DeleteOnClose, false);
            owner.reset(library);
            library->findChild<QListWidget *>(QStringLiteral("listWidget"))->setCurrentRow(3);
            ManageFolderDialog *page = library->page(3);
            removal.folder = page->folder();
            if (folder) {
                // One folder holding the scripts: removed whole, at one click.
                removal.make = [&removal, items](const QString &name) {
                    QVERIFY(QDir().mkpath(removal.folder + '/' + name));
                    for (int n = 1; n <= items; ++n)
                        writeBytes(QStringLiteral("%1/%2/s%3.js").arg(removal.folder, name).arg(n), "script");
                };
                names = QStringList{QStringLiteral("old scripts")};
            } else {
                removal.make = [&removal](const QString &name) { writeBytes(removal.folder + '/' + name, "script"); };
            }
            removal.remove = [page](const QString &name) {
                QModelIndex index;
                QVERIFY(QTest::qWaitFor([&] { return (index = page->model()->index(page->folder() + '/' + name)).isValid(); }));
                page->findChild<QListView *>(QStringLiteral("listView"))->setCurrentIndex(index);
                page->findChild<QPushButton *>(QStringLiteral("deleteBtn"))->click();
            };
            removal.window = library;
        } else if (path == QLatin1String("watch list")) {
            auto *window = new VantorelMainWindow(nullptr);
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            owner.reset(window);
            WorkspacePane *pane = window->createWatchListSubWindow();
            auto *list = qobject_cast<WatchListWidget *>(pane->widget());
            removal.folder = list->listFolder();
            removal.make = [&removal](const QString &name) { writeBytes(removal.folder + '/' + name, "EUR/USD\nGBP/USD"); };
            removal.remove = [list](const QString &name) {
                QVERIFY(QMetaObject::invokeMethod(list, "setList", Q_ARG(QString, name)));
                QAction *remove = nullptr;
                for (QAction *action : list->findChildren<QAction *>())
                    if (action->text() == QLatin1String("Remove"))
                        remove = action;
                QVERIFY(remove);
                remove->trigger();
            };
            removal.window = window;
        } else {
            auto *dialog = new OptionDialog(nullptr);
            owner.reset(dialog);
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
            };
            removal.window = dialog;
        }
        owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(owner.get()));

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
            auto *notice = removal.window->findChild<RemovalNotice *>();
            QVERIFY(notice && notice->isVisible());
            const RecoverableRemoval::Removed removed = notice->latest();
            QCOMPARE(removed.original, removal.folder + '/' + name);
            QCOMPARE(removed.inTrash, trash);
            const QString kept = removed.keptAt;
            QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
            QVERIFY2(trash ? kept.contains(QStringLiteral("/Trash/files/"))
                           : kept.startsWith(RecoverableRemoval::deletedFolder() + '/'),
                     qPrintable(kept));
            keptAt.insert(name, kept);
            if (path == QLatin1String("library folder"))
                QCOMPARE(QDir(kept).entryList(QDir::Files).size(), items);
            else
                QCOMPARE(bytesOf(kept), before.value(name));
            const QString said = notice->text();
            QVERIFY2(said.contains(QStringLiteral("\"%1\"").arg(name)), qPrintable(said));
            QVERIFY2(trash ? said.contains(QStringLiteral("trash"))
                           : said.contains(QDir::toNativeSeparators(RecoverableRemoval::deletedFolder())),
                     qPrintable(said));
            if (auto *main = qobject_cast<QMainWindow *>(removal.window))
                QVERIFY(main->statusBar()->isAncestorOf(notice));
        }
        // Undo brings them back, the latest first, each as it was.
        auto *notice = removal.window->findChild<RemovalNotice *>();
        for (int n = names.size() - 1; n >= 0; --n) {
            const QString name = names.at(n);
            QVERIFY(notice->undoButton()->isEnabled());
            notice->undoButton()->click();
            const QString full = removal.folder + '/' + name;
            QVERIFY2(QFileInfo::exists(full), qPrintable(name + ": " + notice->text()));
            QCOMPARE(QFileInfo(full).isDir() ? QByteArray("folder") : bytesOf(full), before.value(name));
            QVERIFY(!QFileInfo::exists(keptAt.value(name)));
            for (int later = n - 1; later >= 0; --later)
                QVERIFY(!QFileInfo::exists(removal.folder + '/' + names.at(later)));
        }
        QVERIFY(!notice->undoButton()->isEnabled());
        if (path == QLatin1String("library folder"))
            QCOMPARE(QDir(removal.folder + '/' + names.first()).entryList(QDir::Files).size(), items);
        for (const QString &name : names) {
            const QString full = removal.folder + '/' + name;
            QFileInfo(full).isDir() ? QDir(full).removeRecursively() : QFile::remove(full);
        }
        // Nothing is left behind where they were kept: no empty folder, no note of the trash.
        for (const QString &kept : qAsConst(keptAt)) {
            if (trash)
                QVERIFY(!QFileInfo::exists(QFileInfo(kept).absolutePath() + "/../info/" + QFileInfo(kept).fileName()
                                           + ".trashinfo"));
        }
        if (!trash)
            QVERIFY(QDir(RecoverableRemoval::deletedFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
};

VANTOREL_TEST_CLASS(tst_RecoverableRemovals)
#include "tst_RecoverableRemovals.moc"

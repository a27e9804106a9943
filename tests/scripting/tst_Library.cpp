/*
 * Checks the script library's file operations and its windows against real files in a temporary
 * folder that is new for each test. Some tests call the path functions directly; the others click
 * the buttons of a folder page or of the library window and then look at the disk. A page fills
 * its list through a file system model that loads in the background, so the helpers wait for
 * entries before choosing them. Modal dialogs block the click that opens them, so their answers
 * are scheduled beforehand.
 */
#include "common/TestMain.h"

#include "TestFiles.h"

#include "scripting/LibraryFiles.h"
#include "scripting/LibraryWindow.h"
#include "scripting/ManageFolderDialog.h"
#include "ui_LibraryWindow.h"
#include "ui_ManageFolderDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace scriptingtest;

namespace {



// Sorted by name, so the result can be compared with a fixed list.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// Makes the entry named `name` the current one of the page's list, once the model lists it.
bool choose(ManageFolderDialog &page, const QString &name)
{
    QModelIndex index;
    const bool listed = QTest::qWaitFor([&] {
        // Needs the page's folder to be set already. A valid index alone does not show that the
        // folder was loaded, so its row count is checked as well.
        index = page.model()->index(page.folder() + QLatin1Char('/') + name);
        return index.isValid() && page.model()->rowCount(page.model()->index(page.folder())) > 0;
    });
    if (!listed)
        return false;
    page.form()->listView->setCurrentIndex(index);
    // Reads the choice back, so a list that did not take the index makes the helper fail here and
    // not in a later click.
    return page.form()->listView->currentIndex() == index;
}

// The rows the page's list shows (a list without a model shows none).
int listedRows(ManageFolderDialog &page)
{
    const QAbstractItemModel *listed = page.form()->listView->model();
    return listed ? listed->rowCount(page.form()->listView->rootIndex()) : 0;
}

// Answers the next modal dialog from inside its event loop.
template <typename Dialog, typename Answer>
void answerNext(Answer answer)
{
    // Call this before the click that opens the dialog: the click returns only after the dialog
    // closes, and the timer fires inside the dialog's own event loop. The answer is captured by
    // copy because this function has returned by then. If no dialog of the type shows up in time,
    // the answer is not called.
    QTimer::singleShot(0, [answer] {
        const bool found = QTest::qWaitFor([] { return qobject_cast<Dialog *>(QApplication::activeModalWidget()); });
        if (found)
            answer(qobject_cast<Dialog *>(QApplication::activeModalWidget()));
    });
}

} // namespace

class TestLibrary : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }

private slots:
    // Runs before each test function and each data row. Replacing the pointer also deletes the
    // previous temporary folder with its contents.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("library-XXXXXX")));
    }

    // The number goes before the last suffix of a file but after the whole name of a folder, so
    // "x.tar.gz" becomes "x.tar (2).gz" while the folder "old.d" becomes "old.d (2)". Counting
    // starts at 2 and takes the first free number.
    void cloneNames_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("clone");
        QTest::newRow("first clone") << QStringList{"a.js"} << "a.js" << false << "a (2).js";
        QTest::newRow("second clone") << QStringList{"a.js", "a (2).js"} << "a.js" << false << "a (3).js";
        // The name is taken as it is, not read as an earlier clone: "a (2)" gets a number of its
        // own instead of being counted up to "a (3)".
        QTest::newRow("clone of a clone") << QStringList{"a.js", "a (2).js"} << "a (2).js" << false << "a (2) (2).js";
        QTest::newRow("no suffix") << QStringList{"notes"} << "notes" << false << "notes (2)";
        QTest::newRow("last suffix only") << QStringList{"x.tar.gz"} << "x.tar.gz" << false << "x.tar (2).gz";
        QTest::newRow("folder") << QStringList{} << "old.d" << true << "old.d (2)";
        // Percent signs in a name are text, not places for the number or the suffix.
        QTest::newRow("%3 in a name") << QStringList{"rate %3.js"} << "rate %3.js" << false << "rate %3 (2).js";
        QTest::newRow("%4 in a name") << QStringList{"a%4b.js"} << "a%4b.js" << false << "a%4b (2).js";
        QTest::newRow("%2 in a folder name") << QStringList{} << "x%2" << true << "x%2 (2)";
    }

    void cloneNames()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(QString, clone);
        // Folder rows leave this list empty; their entry is made as a folder below.
        for (const QString &e : existing)
            writeFile(path(e), "x");
        if (folder)
            QDir().mkpath(path(name));
        // Only the computed path is compared; no clone is expected on the disk.
        QCOMPARE(LibraryFiles::cloneTarget(m_dir->path(), name, folder), path(clone));
    }

    void copyPathNeverReplaces()
    {
        writeFile(path(QStringLiteral("src/a.js")), "a");
        writeFile(path(QStringLiteral("src/deep/er/b.js")), "b");
        // The same name as in the source but with other bytes, so a replaced file would show in
        // the comparison.
        writeFile(path(QStringLiteral("dst/a.js")), "mine");
        QDir().mkpath(path(QStringLiteral("dst")));
        ManageFolderDialog::copyPath(path(QStringLiteral("src")), path(QStringLiteral("dst")));
        QCOMPARE(bytesOf(path(QStringLiteral("dst/a.js"))), QByteArray("mine"));
        // The target had no "deep/er" before, so the copy must make the folders and go on after
        // the file it skipped.
        QCOMPARE(bytesOf(path(QStringLiteral("dst/deep/er/b.js"))), QByteArray("b"));
    }

    void installNeverOverwrites()
    {
        writeFile(path(QStringLiteral("elsewhere/rsi.js")), "new");
        writeFile(path(QStringLiteral("indicators/rsi.js")), "old");
        QString error;
        // A taken name is reported in two ways: the returned path is empty and the error text says
        // why.
        QCOMPARE(LibraryFiles::install(path(QStringLiteral("elsewhere/rsi.js")), path(QStringLiteral("indicators")), &error),
                 QString());
        QVERIFY(error.contains(QStringLiteral("already there")));
        QCOMPARE(bytesOf(path(QStringLiteral("indicators/rsi.js"))), QByteArray("old"));
        writeFile(path(QStringLiteral("elsewhere/ma.js")), "ma");
        // On success the result is the path of the new file. The error argument can be left out.
        QCOMPARE(LibraryFiles::install(path(QStringLiteral("elsewhere/ma.js")), path(QStringLiteral("indicators"))),
                 path(QStringLiteral("indicators/ma.js")));
        QCOMPARE(bytesOf(path(QStringLiteral("indicators/ma.js"))), QByteArray("ma"));
    }

    void cloneFileTwiceAndAFolder()
    {
        writeFile(path(QStringLiteral("a.js")), "a");
        writeFile(path(QStringLiteral("old/x.js")), "x");
        writeFile(path(QStringLiteral("old/sub/y.js")), "y");
        ManageFolderDialog page;
        page.setFolder(m_dir->path());
        QVERIFY(choose(page, QStringLiteral("a.js")));
        page.form()->cloneBtn->click();
        // The second click relies on "a.js" still being the current entry: had the choice moved to
        // the new clone, the result would be "a (2) (2).js" and not "a (3).js".
        page.form()->cloneBtn->click();
        QCOMPARE(bytesOf(path(QStringLiteral("a (2).js"))), QByteArray("a"));
        QCOMPARE(bytesOf(path(QStringLiteral("a (3).js"))), QByteArray("a"));
        QVERIFY(choose(page, QStringLiteral("old")));
        page.form()->cloneBtn->click();
        // Files directly in the folder and in its subfolder are both checked, so a clone of the
        // top level alone would fail.
        QCOMPARE(bytesOf(path(QStringLiteral("old (2)/x.js"))), QByteArray("x"));
        QCOMPARE(bytesOf(path(QStringLiteral("old (2)/sub/y.js"))), QByteArray("y"));
    }

    void deleteAndNothingChosen()
    {
        writeFile(path(QStringLiteral("a.js")), "a");
        writeFile(path(QStringLiteral("old/sub/y.js")), "y");
        ManageFolderDialog page;
        page.setFolder(m_dir->path());
        // Waits for both entries, so that the buttons act on a filled list and not on one that is
        // still loading.
        QVERIFY(QTest::qWaitFor([&] { return page.model()->rowCount(page.model()->index(m_dir->path())) == 2; }));
        // Nothing chosen: rename, clone and delete change nothing.
        page.form()->listView->setCurrentIndex(QModelIndex());
        page.form()->renameBtn->click();
        page.form()->cloneBtn->click();
        page.form()->deleteBtn->click();
        QCOMPARE(entries(m_dir->path()), (QStringList{QStringLiteral("a.js"), QStringLiteral("old")}));
        QVERIFY(choose(page, QStringLiteral("old")));
        page.form()->deleteBtn->click();
        // The folder is not empty, so this also shows that its contents are removed with it. The
        // check follows the click directly: the deletion is done when the click returns.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("old"))));
        QVERIFY(choose(page, QStringLiteral("a.js")));
        page.form()->deleteBtn->click();
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("a.js"))));
    }

    // A page's folder that is a dangling link, missing, a file or not given: the page lists
    // nothing (not the file system's top) and says why, and Delete removes nothing, also not
    // an entry the model holds elsewhere.
    void aPageWithoutItsFolderListsNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("dangling link") << "link";
        QTest::newRow("missing") << "missing";
        QTest::newRow("a file") << "file";
        QTest::newRow("no folder given") << "empty";
    }

    void aPageWithoutItsFolderListsNothing()
    {
        QFETCH(QString, kind);
        writeFile(path(QStringLiteral("keep-me.js")), "mine");
        writeFile(path(QStringLiteral("sub/x.js")), "x");
        // Stays absent for the "missing" row, and for "empty" it is not handed to the page. The
        // link row points it at a target that does not exist.
        const QString folder = path(QStringLiteral("indicators"));
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(path(QStringLiteral("nowhere")), folder));
        else if (kind == QLatin1String("file"))
            writeFile(folder, "a file");
        ManageFolderDialog page;
        page.setFolder(kind == QLatin1String("empty") ? QString() : folder);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        // The model can give an index for a path outside the page's folder. Making it current puts
        // the list in the state where Delete could hit a file the page does not show.
        const QModelIndex elsewhere = page.model()->index(path(QStringLiteral("keep-me.js")));
        QVERIFY(elsewhere.isValid());
        page.form()->listView->setCurrentIndex(elsewhere);
        page.form()->deleteBtn->click();
        QCOMPARE(bytesOf(path(QStringLiteral("keep-me.js"))), QByteArray("mine"));

        QCOMPARE(listedRows(page), 0);
        QVERIFY(page.form()->folderProblem->isVisible());
        // The message names the folder in the platform's own notation, so the expected path is
        // converted first. Without a given folder there is no path to look for.
        if (kind != QLatin1String("empty"))
            QVERIFY(page.form()->folderProblem->text().contains(QDir::toNativeSeparators(folder)));
        // A folder that cannot be used is not kept: the page reports none, although setFolder()
        // was given a path.
        QCOMPARE(page.folder(), QString());
        page.form()->deleteBtn->click();
        page.form()->cloneBtn->click();
        QCOMPARE(bytesOf(path(QStringLiteral("keep-me.js"))), QByteArray("mine"));
        QCOMPARE(bytesOf(path(QStringLiteral("sub/x.js"))), QByteArray("x"));
        if (kind == QLatin1String("link"))
            QVERIFY(QFileInfo(folder).isSymLink());
        if (kind == QLatin1String("file"))
            QCOMPARE(bytesOf(folder), QByteArray("a file"));
    }

    // Delete takes only an entry of the page's own folder: one the model holds beside it stays.
    void deleteStaysInsideThePagesFolder()
    {
        writeFile(path(QStringLiteral("keep-me.js")), "mine");
        writeFile(path(QStringLiteral("scripts/a.js")), "a");
        ManageFolderDialog page;
        page.setFolder(path(QStringLiteral("scripts")));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Choosing an entry first makes sure that the folder is loaded and the page works normally
        // before the entry beside it is tried.
        QVERIFY(choose(page, QStringLiteral("a.js")));
        QVERIFY(page.form()->folderProblem->isHidden());

        // The file lies in the parent of the page's folder, yet the same model has a valid index
        // for it, so a valid index is no proof that the entry belongs to the page.
        const QModelIndex beside = page.model()->index(path(QStringLiteral("keep-me.js")));
        QVERIFY(beside.isValid());
        page.form()->listView->setCurrentIndex(beside);
        page.form()->deleteBtn->click();
        QCOMPARE(bytesOf(path(QStringLiteral("keep-me.js"))), QByteArray("mine"));

        // An entry of the folder goes.
        QVERIFY(choose(page, QStringLiteral("a.js")));
        page.form()->deleteBtn->click();
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("scripts/a.js"))));
    }

    void renameInPlace()
    {
        writeFile(path(QStringLiteral("a.js")), "a");
        ManageFolderDialog page;
        page.setFolder(m_dir->path());
        page.show();
        // The editor is found through the keyboard focus, which needs a window that is really
        // shown.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(choose(page, QStringLiteral("a.js")));
        page.form()->renameBtn->click();
        QLineEdit *editor = nullptr;
        // The assignment inside the condition is intended: it keeps the editor for the key presses
        // and ends the wait once it is not null.
        QVERIFY(QTest::qWaitFor([&] { return (editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())); }));
        // Selects the whole old name, so the typed text replaces it, suffix included.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("b.js"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Return may commit the name through a queued call, so the new file is waited for. Once it
        // exists the old name must be gone.
        QTRY_VERIFY(QFileInfo::exists(path(QStringLiteral("b.js"))));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("a.js"))));
    }

    void pagesOfTheLibrary()
    {
        const QString root = m_dir->path();
        // The window asks this function for the full path of each page's folder; it makes the
        // folder too, so that every page has one to show.
        LibraryWindow window([root](const QString &sub) {
            const QString p = root + QLatin1Char('/') + sub;
            QDir().mkpath(p);
            return p;
        });
        // The window lives on the stack, so it must not delete itself when closed.
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        Ui::LibraryWindow *ui = window.form();
        QCOMPARE(ui->listWidget->count(), 6);
        const QStringList names{QStringLiteral("Watchlists"), QStringLiteral("Templates"), QStringLiteral("Studies"),
                                QStringLiteral("Scripts"), QStringLiteral("Preset Levels"), QStringLiteral("Preset Styles")};
        const QStringList folders{QStringLiteral("watchlists"), QStringLiteral("templates"), QStringLiteral("indicators"),
                                  QStringLiteral("scripts"), QStringLiteral("presets/levels"), QStringLiteral("presets/styles")};
        // The list row, the page number and both expected lists share one order, so a page put
        // elsewhere fails on its name or its folder.
        for (int row = 0; row < 6; ++row) {
            QCOMPARE(ui->listWidget->item(row)->text(), names.at(row));
            QCOMPARE(window.page(row)->folder(), root + QLatin1Char('/') + folders.at(row));
            // The window is not shown yet, and isVisible() would be false for everything;
            // isHidden() tells whether the widget itself was hidden.
            QVERIFY(window.page(row)->form()->buttonBox->isHidden());
            // Rows 0 to 3 offer Install, while the two preset pages, rows 4 and 5, do not.
            QCOMPARE(window.page(row)->form()->installBtn->isHidden(), row >= 4);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Choosing a row must change the title and the shown page together.
        ui->listWidget->setCurrentRow(1);
        QCOMPARE(window.windowTitle(), QStringLiteral("Library - Templates"));
        QCOMPARE(ui->stackedWidget->currentWidget(), window.page(1));
        QVERIFY(ui->buttonBox->isVisible());
    }

    void installFromTheLibraryTellsWhenTheNameIsTaken()
    {
        const QString root = m_dir->path();
        writeFile(path(QStringLiteral("indicators/rsi.js")), "old");
        writeFile(path(QStringLiteral("elsewhere/rsi.js")), "new");
        writeFile(path(QStringLiteral("elsewhere/ma.js")), "ma");
        // Unlike in the test above, no folder is made here; "indicators" exists because a file was
        // written into it.
        LibraryWindow window([root](const QString &sub) { return root + QLatin1Char('/') + sub; });
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        const QString source = path(QStringLiteral("elsewhere/rsi.js"));
        QString told;
        answerNext<QFileDialog>([source](QFileDialog *d) {
            d->selectFile(source);
            // QFileDialog declares accept() protected, so it is called through the base class;
            // being virtual, it still runs the file dialog's version.
            static_cast<QDialog *>(d)->accept();
        });
        // The message box opens only after the file dialog has closed. The extra timer starts its
        // wait from inside an event loop, and as each answer looks for its own dialog type, the
        // two cannot be mixed up.
        QTimer::singleShot(0, [&told] {
            answerNext<QMessageBox>([&told](QMessageBox *box) {
                told = box->text();
                box->accept();
            });
        });
        // Page 2 is the one over "indicators". The click returns after both dialogs are closed, so
        // `told` is filled by then.
        window.page(2)->form()->installBtn->click();
        QVERIFY(told.contains(QStringLiteral("already there")));
        QCOMPARE(bytesOf(path(QStringLiteral("indicators/rsi.js"))), QByteArray("old"));

        const QString ma = path(QStringLiteral("elsewhere/ma.js"));
        // This name is free, so only the file dialog gets an answer.
        answerNext<QFileDialog>([ma](QFileDialog *d) {
            d->selectFile(ma);
            static_cast<QDialog *>(d)->accept();
        });
        window.page(2)->form()->installBtn->click();
        QCOMPARE(bytesOf(path(QStringLiteral("indicators/ma.js"))), QByteArray("ma"));
    }
};

VANTOREL_TEST_CLASS(TestLibrary)
#include "tst_Library.moc"

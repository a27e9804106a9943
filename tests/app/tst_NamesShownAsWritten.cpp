/*
 * Provokes messages that quote a user's file, folder or workspace name and checks that their
 * labels show the characters of the name instead of rendering its tags. One data-driven test runs
 * once per row: the row's text selects a branch, the branch brings up its message through the
 * application's own classes and leaves a verdict in `problem`. The helpers report by returned
 * text, where an empty string means success, so a single check at the end can print what went
 * wrong. The fixture starts a window before each row and ends it afterwards.
 */
#include "common/FileSizeLimit.h"
#include "common/ModalAnswer.h"
#include "common/TestMain.h"

#include "WorkspaceWindowFixture.h"

#include "app/KeptAsideWarning.h"
#include "app/MainWindowCharts.h"
#include "app/MainWindowWorkspaces.h"
#include "app/OptionDialog.h"
#include "app/VantorelMainWindow.h"
#include "app/VantorelMainWindowForm.h"
#include "app/WriteFailureNotice.h"
#include "shell/Folders.h"
#include "shell/RemovalNotice.h"
#include "shell/SaveFileName.h"
#include "workspace/IdentityPlate.h"
#include "workspace/WorkspaceModel.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// A name as a user may give a file, a folder or a workspace: Qt would take it for rich text.
const QString markup = QStringLiteral("<b>bold</b><table><tr><td>x");
// The same as one folder name (no slash), for a workspace's folder.
const QString folderName = QStringLiteral("<b>bold<table><tr><td>x");

// Why a label does not show `expected` as written, or empty when it does: plain text, the
// characters there, and on the picture what the label draws is the plain text's picture.
QString notAsWritten(QLabel *label, const QString &expected)
{
    // A findChild that finds nothing ends up here as null; it becomes a described problem, so the
    // row fails with words instead of a crash.
    if (!label)
        return QStringLiteral("no label");
    if (!label->text().contains(expected))
        return QStringLiteral("\"%1\" is not in: %2").arg(expected, label->text());
    // The label's own format is kept because the label is switched to plain text for the second
    // picture. It is put back before the checks, so the caller's label is left as it was.
    const Qt::TextFormat format = label->textFormat();
    const QImage shown = label->grab().toImage();
    label->setTextFormat(Qt::PlainText);
    const QImage plain = label->grab().toImage();
    label->setTextFormat(format);
    // A label that guesses the format would draw "<b>bold</b>" as one bold word without its tags,
    // and the two pictures would differ. This comes before the format check so that a visible
    // difference is the one reported.
    if (shown != plain)
        return QStringLiteral("drawn otherwise than its plain text: %1").arg(label->text());
    // Equal pictures are not enough: a label left on automatic detection may draw this text the
    // same and another name differently.
    if (format != Qt::PlainText)
        return QStringLiteral("text format %1 for: %2").arg(format).arg(label->text());
    return QString();
}

// The same for a message box: each of its texts is plain, and the one that holds `expected`
// shows it as written.
QString notAsWritten(QMessageBox *box, const QString &expected)
{
    if (!box)
        return QStringLiteral("no message box");
    QStringList problems;
    bool found = false;
    // These are the object names QMessageBox gives the labels of its main and its informative
    // text. A box without informative text has no such label or an empty one, so that is skipped
    // and not counted as a problem.
    for (const char *name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        auto *label = box->findChild<QLabel *>(QLatin1String(name));
        if (!label || label->text().isEmpty())
            continue;
        // The label that holds the name gets the full check with pictures. The other one must
        // still be plain text, since a different name could be put there.
        if (label->text().contains(expected)) {
            found = true;
            const QString problem = notAsWritten(label, expected);
            if (!problem.isEmpty())
                problems << problem;
        } else if (label->textFormat() != Qt::PlainText) {
            problems << QStringLiteral("%1 has text format %2: %3")
                            .arg(QLatin1String(name))
                            .arg(label->textFormat())
                            .arg(label->text());
        }
    }
    // Without this a box that does not mention the name at all would return an empty string and
    // pass. It is added only when nothing else was found, to keep the report to the first cause.
    if (!found && problems.isEmpty())
        problems << QStringLiteral("\"%1\" is in no text: %2 / %3").arg(expected, box->text(), box->informativeText());
    return problems.join(QLatin1Char('\n'));
}

// Looks through the window's child boxes for a visible one with this title. `*found` is written
// only on success, so the caller must set its pointer to null first; otherwise the returned text
// says which title was missing.
QString visibleBoxTitled(QWidget *window, const QString &title, QMessageBox **found)
{
    for (QMessageBox *box : window->findChildren<QMessageBox *>()) {
        if (box->isVisible() && box->windowTitle() == title) {
            *found = box;
            return QString();
        }
    }
    return QStringLiteral("no box \"%1\"").arg(title);
}

} // namespace

// Every message that names a file, folder or workspace of the user's shows the name as it was
// written, markup and all.
class tst_NamesShownAsWritten : public QObject, private WorkspaceWindowFixture
{
    Q_OBJECT

private:
    // A workspace folder made as a file manager would, with any name, and made active.
    void activateFolder(VantorelMainWindow *on, const QString &name)
    {
        // The folder is made on disk before the model hears of it, so any name the file system
        // takes will do. The name must hold no slash, as mkpath would read one as a folder within
        // a folder.
        QVERIFY(QDir(root).mkpath(name));
        QVERIFY(on->workspaces()->model()->setActiveWorkspace(name));
        QCOMPARE(on->workspaces()->model()->activeWorkspaceName(), name);
    }

private slots:
    void init() { startWindow(); }
    void cleanup() { endWindow(); }

    void everyMessageShowsTheNameAsWritten_data()
    {
        // Each value is compared with the branch texts in the test below. A row whose text matches
        // no branch fails, so a new row needs its branch.
        QTest::addColumn<QString>("site");
        QTest::newRow("quit question") << "quit question";
        QTest::newRow("recovery kept") << "recovery kept";
        QTest::newRow("recovery lost") << "recovery lost";
        QTest::newRow("held workspace") << "held workspace";
        QTest::newRow("workspace not saved") << "workspace not saved";
        QTest::newRow("options not saved") << "options not saved";
        QTest::newRow("write failure") << "write failure";
        QTest::newRow("files set aside") << "files set aside";
        QTest::newRow("replace question") << "replace question";
        QTest::newRow("removal notice") << "removal notice";
    }
    void everyMessageShowsTheNameAsWritten()
    {
        QFETCH(QString, site);
        MainWindowWorkspaces *workspaces = window->workspaces();
        // Starts as a failure: if no branch matches, or a callback for a modal box does not run,
        // this text is still here at the last check.
        QString problem = QStringLiteral("not reached");
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        if (site == "quit question") {
            activateFolder(window, folderName);
            window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
            // With a limit of 0 the save on closing cannot write the new chart, which leads to the
            // question. The optional lets the callback lift the limit before it answers; the reset
            // after close() covers a callback that did not run and does nothing the second time.
            std::optional<vantorel::test::FileSizeLimit> full;
            full.emplace(0);
            QVERIFY(full->isActive());
            // The answer has to be arranged before close(), which does not return until the modal
            // question is answered.
            vantorel::test::answerNextModal<QMessageBox>([&](QMessageBox *box) {
                problem = notAsWritten(box, QStringLiteral("\"%1\"").arg(folderName));
                full.reset();
                box->button(QMessageBox::Cancel)->click();
            });
            // Cancel refuses the close, so close() returns false and the window stays for the
            // fixture to end.
            QVERIFY(!window->close());
            full.reset();
        } else if (site == "recovery kept" || site == "recovery lost") {
            // The slash in "</b>" splits the markup into two folders, "<b>bold<" and within it
            // "b><table><tr><td>x"; mkpath makes both.
            const QString kept = scratch.path() + QLatin1Char('/') + markup;
            QVERIFY(QDir().mkpath(kept));
            const bool lost = site == "recovery lost";
            // Qt Test fails a test when an announced message does not arrive, so this also demands
            // that the warning names the workspace. The markup is escaped to be matched letter by
            // letter.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(markup)));
            // An empty path stands for a workspace of which nothing could be kept. That row has no
            // path to look for, so only the name is checked.
            workspaces->tellOfUnsavedClose({{markup, lost ? QString() : kept, QStringLiteral("the disk is full")}});
            auto *box = window->findChild<QMessageBox *>(QStringLiteral("unsavedClose"));
            QVERIFY(box);
            QTRY_VERIFY(box->isVisible());
            problem = notAsWritten(box, QStringLiteral("\"%1\"").arg(markup));
            // The path is looked at only when the name passed, or a good second result would hide
            // the first problem.
            if (problem.isEmpty() && !lost)
                problem = notAsWritten(box, QDir::toNativeSeparators(kept));
        } else if (site == "held workspace") {
            QVERIFY(QDir(root).mkpath(folderName));
            // The temporary QSettings writes the file when it is destroyed at the end of this
            // statement, so the value is there when delayedInitialize reads the workspace to open.
            QSettings(configFile(), QSettings::IniFormat).setValue(QStringLiteral("workspace/last"), folderName);
            workspaces->delayedInitialize();
            QCOMPARE(workspaces->model()->activeWorkspaceName(), folderName);
            QPointer<VantorelMainWindow> other = newWindow();
            // The second window goes even when a check returns early. The QPointer is null if the
            // window is already gone, which makes the delete harmless, and sending the deferred
            // deletes finishes them before the fixture ends the first window.
            auto closeOther = qScopeGuard([&other] {
                delete other;
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            });
            QVERIFY(QTest::qWaitForWindowExposed(other));
            other->workspaces()->delayedInitialize();
            // The first window holds the workspace, so the second must start on another one.
            // Asking for it by name is then refused, and that refusal brings the message.
            QVERIFY(other->workspaces()->model()->activeWorkspaceName() != folderName);
            QVERIFY(!other->workspaces()->model()->setActiveWorkspace(folderName));
            auto *box = other->findChild<QMessageBox *>(QStringLiteral("workspaceHeldElsewhere"));
            QVERIFY(box);
            QTRY_VERIFY(box->isVisible());
            problem = notAsWritten(box, QStringLiteral("\"%1\"").arg(folderName));
        } else if (site == "workspace not saved") {
            // A second workspace gives the "next" action somewhere to go. The markup folder is
            // activated last, so it is the one being left.
            activateFolder(window, QStringLiteral("B"));
            activateFolder(window, folderName);
            window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
            // The folder disappears while its workspace is active, so the switch has no place to
            // save the new chart.
            QVERIFY(QDir(root + QLatin1Char('/') + folderName).removeRecursively());
            window->form()->actionWorkspaceNext->trigger();
            QMessageBox *box = nullptr;
            problem = visibleBoxTitled(window, QStringLiteral("Workspaces"), &box);
            if (box)
                problem = notAsWritten(box, QDir::toNativeSeparators(root + QLatin1Char('/') + folderName));
        } else if (site == "options not saved") {
            const QString picture = scratch.filePath(QStringLiteral("new.png"));
            QImage fresh(120, 40, QImage::Format_ARGB32);
            fresh.fill(Qt::blue);
            QVERIFY(fresh.save(picture));
            // A folder with another folder inside takes the staging name, so the plate cannot be
            // copied there and a plain file removal does not clear the way.
            QVERIFY(QDir().mkpath(IdentityPlate::stagingFilePath() + QStringLiteral("/in-the-way")));
            const auto unblock = qScopeGuard([] { QDir(IdentityPlate::stagingFilePath()).removeRecursively(); });
            OptionDialog dialog(window);
            dialog.setPendingIdentityPlate(picture);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("identity plate was not replaced")));
            dialog.accept();
            // The message is looked for under the main window, because accept() closes the dialog
            // that the edit was made in.
            auto *box = window->findChild<QMessageBox *>(QStringLiteral("optionsNotSaved"));
            QVERIFY(box);
            QTRY_VERIFY(box->isVisible());
            problem = notAsWritten(box, QDir::toNativeSeparators(IdentityPlate::stagingFilePath()));
            delete box;
        } else if (site == "write failure") {
            WriteFailureNotice *notice = workspaces->writeFailureNotice();
            QVERIFY(notice->failed(QStringLiteral("test"), QStringLiteral("The file %1 was not written.").arg(markup),
                                   QStringLiteral("the disk is full")));
            QVERIFY(notice->box());
            QTRY_VERIFY(notice->box()->isVisible());
            problem = notAsWritten(notice->box(), markup);
        } else if (site == "files set aside") {
            auto *warning = new KeptAsideWarning(window);
            // arg() fills in both places marked %1, so the name is shown twice; the pictures
            // compare the whole label and so cover both.
            warning->add(QStringLiteral("%1.chart cannot be read; it was kept as %1.chart.unreadable-1").arg(markup));
            // The null test is inside the retried expression, so a box that is made later from the
            // event loop is waited for as well.
            QTRY_VERIFY(warning->box() && warning->box()->isVisible());
            problem = notAsWritten(warning->box(), markup);
        } else if (site == "replace question") {
            const QString path = scratch.path() + QLatin1Char('/') + markup;
            // As the markup holds a slash, the file's own name is "b><table><tr><td>x" and the
            // folder "<b>bold<" has to exist before the file can be opened.
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            vantorel::test::answerNextModal<QMessageBox>([&](QMessageBox *box) {
                problem = notAsWritten(box, QDir::toNativeSeparators(path));
                box->button(QMessageBox::No)->click();
            });
            QVERIFY(!SaveFileName::mayReplace(window, QStringLiteral("Save As"), path));
        } else if (site == "removal notice") {
            RecoverableRemoval::Removed removed;
            // Nothing is removed on disk here; the notice is given the two paths and words them.
            // It is checked for the last part of the path, "b><table><tr><td>x", which still holds
            // tags.
            removed.original = scratch.path() + QLatin1Char('/') + markup;
            removed.keptAt = scratch.path() + QStringLiteral("/kept");
            RemovalNotice *notice = RemovalNotice::report(window, removed);
            QVERIFY(notice);
            QTRY_VERIFY(notice->isVisible());
            problem = notAsWritten(notice->findChild<QLabel *>(QStringLiteral("removalText")),
                                   QFileInfo(removed.original).fileName());
        }
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
};

VANTOREL_TEST_CLASS(tst_NamesShownAsWritten)
#include "tst_NamesShownAsWritten.moc"

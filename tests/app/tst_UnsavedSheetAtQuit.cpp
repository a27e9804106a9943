/*
 * Checks that typed, unsaved sheet work is asked about on close, one data row for each pairing of
 * a way to close with an answer. A run opens a main window, makes a sheet from its menu action,
 * writes it to a file for a baseline, then changes a cell. The answer to the message box is set up
 * before the close begins. Afterwards the question asked, the windows still alive and the bytes on
 * disk are compared with what that answer calls for. Both windows are held by QPointer, so their
 * deletion shows as null.
 */
#include "common/FileBytes.h"
#include "common/ModalAnswer.h"
#include "common/TestMain.h"

#include "app/VantorelApplication.h"
#include "app/VantorelMainWindow.h"
#include "app/VantorelMainWindowForm.h"
#include "scripting/QTASheetWidget.h"
#include "scripting/Spreadsheet.h"
#include "shell/Folders.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

// The spreadsheet at the program's quit: typed work that is not saved is asked about, on every
// way the quit or the sheet's close comes.
class tst_UnsavedSheetAtQuit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The File menu's Exit (Ctrl+Q) is the application's.
        VantorelApplication::instance()->initialise();
    }

    // Typed work in a sheet is never dropped without a question: every way the sheet closes
    // (the program's quit by Ctrl+Q or File > Exit, the close of the last main window, the
    // sheet's own close) asks Save / Discard / Cancel.
    void unsavedSheetAsksAtEveryClose_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("answer");
        const QList<QPair<const char *, int>> answers{
            {"Save", QMessageBox::Save}, {"Discard", QMessageBox::Discard}, {"Cancel", QMessageBox::Cancel}};
        // Four ways times three answers give twelve rows, named like "Ctrl+Q: Save". The test
        // compares these strings literally, and one it doesn't match falls through to the sheet's
        // own close.
        for (const char *way : {"Ctrl+Q", "File > Exit", "last main window", "sheet window"}) {
            for (const auto &answer : answers)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(way), QLatin1String(answer.first))))
                    << QString::fromLatin1(way) << answer.second;
        }
    }
    void unsavedSheetAsksAtEveryClose()
    {
        QFETCH(QString, way);
        QFETCH(int, answer);
        window = new VantorelMainWindow(nullptr);
        // Runs on an early QVERIFY return too. Guards unwind in reverse, so the sheet goes before
        // the window; deleting a QPointer that is already null does nothing.
        const auto closeWindow = qScopeGuard([this] {
            delete window.data();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->form()->actionNew_Spreadsheet->trigger();
        QPointer<QTASheetWidget> sheet;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<QTASheetWidget *>(w))
                sheet = s;
        QVERIFY(sheet);
        const auto cleanup = qScopeGuard([&sheet] { delete sheet.data(); });
        QVERIFY(!sheet->hasUnsavedChanges());
        const QString file = dataDir(QStringLiteral("sheets")) + QStringLiteral("/typed.tab");
        QFile::remove(file);
        // Writing before the edit ties the sheet to a file: the question must name it, and its
        // bytes are the baseline for Discard and Cancel.
        sheet->writeCsv(file);
        const QByteArray saved = bytesOf(file);
        QVERIFY(!saved.isEmpty());
        sheet->spreadsheet()->setFormula(0, 0, QStringLiteral("42"));
        QVERIFY(sheet->hasUnsavedChanges());

        QStringList asked;
        vantorel::test::answerNextModal<QMessageBox>([&asked, answer](QMessageBox *box) {
            asked << box->text();
            // A box lacking the wanted button is rejected, so the run goes on to the checks
            // instead of waiting on an open box.
            if (QAbstractButton *button = box->button(QMessageBox::StandardButton(answer)))
                button->click();
            else
                box->reject();
        });
        QAction *exit = nullptr;
        for (QAction *action : window->form()->menuFile->actions())
            if (action->text().remove(QLatin1Char('&')) == QLatin1String("Exit"))
                exit = action;
        QVERIFY(exit);
        if (way == QLatin1String("Ctrl+Q")) {
            QVERIFY2(exit->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Q), qPrintable(exit->shortcut().toString()));
            // Shortcuts reach only the active window, hence the wait for activation before the key
            // is sent.
            window->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(window.data()));
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.data(), Qt::Key_Q,
                            Qt::ControlModifier);
        } else if (way == QLatin1String("File > Exit")) {
            exit->trigger();
        } else if (way == QLatin1String("last main window")) {
            window->close();
        } else {
            sheet->close();
        }
        // Outside an event loop, deleteLater() requests stay pending until sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first(), QStringLiteral("The spreadsheet %1 has changes that are not saved.")
                                    .arg(QDir::toNativeSeparators(file)));
        const bool kept = answer == QMessageBox::Cancel;
        if (kept) {
            QVERIFY(sheet);
            QVERIFY(sheet->isVisible());
        } else {
            QTRY_VERIFY(!sheet);
        }
        // The main window goes with the program, and stays when the sheet's close is cancelled.
        if (kept || way == QLatin1String("sheet window")) {
            QVERIFY(window);
            QVERIFY(window->isVisible());
        } else {
            QTRY_VERIFY(!window);
        }
        // Cell (0, 0) opens the file, so Save must leave 42 and a tab at its start.
        if (answer == QMessageBox::Save)
            QVERIFY(bytesOf(file).startsWith("42\t"));
        else
            QCOMPARE(bytesOf(file), saved);
    }

private:
    QPointer<VantorelMainWindow> window;
};

VANTOREL_TEST_CLASS(tst_UnsavedSheetAtQuit)
#include "tst_UnsavedSheetAtQuit.moc"

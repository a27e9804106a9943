/*
 * Drives spreadsheet windows from end to end and compares the cells, editors, title and message
 * with the bytes left on disk. A sheet is a pair of files, a .tab grid and an optional .js script,
 * and much of the checking is about which of the two may be written, asked about or left alone.
 * Text read from disk stays inert until allowScripts() or its button is used, while text set by
 * the test itself runs at once. The tests share only the temporary folder member, which init()
 * replaces before each run, so no test depends on files of another.
 */
#include "common/ModalAnswer.h"
#include "common/TestMain.h"

#include "LateAnswers.h"

#include "TestFiles.h"

#include "scripting/CellEditorWidget.h"
#include "scripting/QJSEdit.h"
#include "scripting/QJSHighlighter.h"
#include "scripting/QTASheetWidget.h"
#include "scripting/ScriptEngine.h"
#include "scripting/SheetFile.h"
#include "scripting/SheetFormulaEditorWidget.h"
#include "scripting/Spreadsheet.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <memory>

using namespace scriptingtest;

namespace {



// A .tab of 52 lines of 26 fields with the given (row, column, text) cells.
QByteArray tabFile(const QList<std::tuple<int, int, QByteArray>> &cells)
{
    // Starts from a full grid of empty fields, so a test names only the cells it cares about.
    // Positions count from 0 and must stay below 52 and 26, because the assignment below does not
    // grow the lists.
    QList<QByteArrayList> rows;
    for (int r = 0; r < 52; ++r)
        rows << QByteArrayList();
    for (QByteArrayList &row : rows)
        for (int c = 0; c < 26; ++c)
            row << QByteArray();
    for (const auto &cell : cells)
        rows[std::get<0>(cell)][std::get<1>(cell)] = std::get<2>(cell);
    QByteArrayList lines;
    for (const QByteArrayList &row : rows)
        lines << row.join('\t');
    // Joining puts 51 line breaks between 52 lines and none after the last, and 25 tabs in each
    // line. Comparisons with saved files are byte for byte, so a final line break here would fail
    // them.
    return lines.join('\n');
}

// Gives the displayed value, where formula() gives the stored text: a cell holding =double(21)
// shows 42. A missing item gets its own marker, so it cannot pass for an empty cell.
QString shown(QTASheetWidget &window, int row, int column)
{
    QTableWidgetItem *item = window.spreadsheet()->item(row, column);
    return item ? item->data(Qt::DisplayRole).toString() : QStringLiteral("<no cell>");
}

} // namespace

class TestSheetWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Only builds a name in the current folder and creates nothing. It needs m_dir, so it may be
    // used from init() on, not in initTestCase() or a _data function.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // QTASheetWidget deletes itself on close; tests own it instead.
    static std::unique_ptr<QTASheetWidget> makeWindow()
    {
        auto window = std::make_unique<QTASheetWidget>();
        // The unattended close test still reads the window after close(), so closing must not
        // delete it.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        return window;
    }

private slots:
    void initTestCase() { Q_INIT_RESOURCE(vantorel); }
    void init()
    {
        // Qt Test calls init() before each test function and each data row. Assigning the new
        // folder destroys the former QTemporaryDir, which removes its files as well.
        m_dir = std::make_unique<QTemporaryDir>(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("sheet-XXXXXX")));
    }

    // A final .tab or .js is exchanged for the partner's suffix, and any other name gets both
    // appended. Only the last suffix counts, so a.b.tab pairs with a.b.js, and a dot in the folder
    // name is no suffix.
    void basePaths_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("js");
        QTest::newRow("tab") << "/d/x.tab" << "/d/x.tab" << "/d/x.js";
        QTest::newRow("js") << "/d/x.js" << "/d/x.tab" << "/d/x.js";
        QTest::newRow("none") << "/d/x" << "/d/x.tab" << "/d/x.js";
        QTest::newRow("dotted") << "/d/a.b.tab" << "/d/a.b.tab" << "/d/a.b.js";
        QTest::newRow("dotted folder") << "/d.e/x" << "/d.e/x.tab" << "/d.e/x.js";
    }

    void basePaths()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, tab);
        QFETCH(QString, js);
        QCOMPARE(SheetFile::pathsFor(chosen).tab, tab);
        QCOMPARE(SheetFile::pathsFor(chosen).js, js);
    }

    // The questions are listed in the order they are expected: the file chosen in the dialog
    // first, then its partner. Typing x.js therefore asks about x.js before x.tab.
    void saveAsAsksAboutBothFilesOfThePair_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("script");
        QTest::addColumn<QStringList>("there");     // files there before
        QTest::addColumn<QStringList>("questions"); // a name each question is about
        QTest::addColumn<bool>("replace");          // the answer to the last question
        QTest::newRow("no suffix, the script beside kept")
            << "x" << true << QStringList{"x.tab", "x.js"} << QStringList{"x.tab", "x.js"} << false;
        QTest::newRow("the script chosen, the grid beside kept")
            << "x.js" << true << QStringList{"x.tab", "x.js"} << QStringList{"x.js", "x.tab"} << false;
        QTest::newRow("no suffix, both replaced")
            << "x" << true << QStringList{"x.tab", "x.js"} << QStringList{"x.tab", "x.js"} << true;
        QTest::newRow("only the script there") << "x" << true << QStringList{"x.js"} << QStringList{"x.js"} << false;
        // Without a script the .js is not written: nobody is asked about it.
        QTest::newRow("no script, only a .js there") << "x" << false << QStringList{"x.js"} << QStringList{} << true;
    }

    // Save As through the dialog: every file of the pair that is there is asked about before
    // it is replaced, whichever of the two names is chosen, with a suffix or without.
    void saveAsAsksAboutBothFilesOfThePair()
    {
        QFETCH(QString, typed);
        QFETCH(bool, script);
        QFETCH(QStringList, there);
        QFETCH(QStringList, questions);
        QFETCH(bool, replace);
        // The old content carries the file's own name, so an untouched file can be told from a
        // replaced one further down.
        for (const QString &name : there)
            writeFile(path(name), "old " + name.toUtf8());
        auto window = makeWindow();
        window->spreadsheet()->setFormula(0, 0, QStringLiteral("7"));
        if (script)
            window->formulaEditor()->setScript(QStringLiteral("var s = 1;"));

        // Every question is answered yes but the last, which is answered as the row says.
        QStringList asked;
        // writeCsv() does not return while its dialogs are open, so the questions have to be
        // answered from inside their event loops. A repeating timer does that for however many
        // come.
        QTimer answers;
        connect(&answers, &QTimer::timeout, [&] {
            // The active modal widget may also be the file dialog, or nothing at all. The cast
            // then gives null and the timer simply tries again at its next tick.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            asked << box->text();
            // With two questions, the first makes the count 1 and gets Yes, and the second makes
            // it 2 and gets the row's answer. A surplus question counts as last too, so it is
            // still answered and the size check below reports it.
            const bool last = asked.size() >= questions.size();
            // The condition reads as (!last || replace), since ?: binds more loosely than ||.
            box->button(!last || replace ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        answers.start(10);
        const QString chosen = path(typed);
        // Has to be set up before writeCsv() blocks on the dialog.
        vantorel::test::answerNextModal<QFileDialog>([chosen](QFileDialog *dialog) {
            dialog->selectFile(chosen);
            // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call
            // is virtual and still runs the file dialog's own version, including its question
            // about replacing a file.
            static_cast<QDialog *>(dialog)->accept();
            // A refused replacement leaves the file dialog open. Rejecting it lets writeCsv()
            // return instead of waiting for another choice.
            if (dialog->isVisible())
                dialog->reject();
        });
        window->writeCsv();
        answers.stop();

        QCOMPARE(asked.size(), questions.size());
        // A question may give the full path or begin with the bare file name, as the file dialog's
        // own one does, so both forms are accepted.
        for (int i = 0; i < questions.size(); ++i)
            QVERIFY2(asked.at(i).contains(QDir::separator() + questions.at(i)) || asked.at(i).startsWith(questions.at(i)),
                     qPrintable(asked.at(i)));
        // One refusal stops the whole pair. In the row with only x.js there, the answer No also
        // means that no x.tab appears, although nothing stood in its way.
        const bool written = questions.isEmpty() || replace;
        QCOMPARE(bytesOf(path(QStringLiteral("x.tab"))).startsWith("7\t"), written);
        if (there.contains(QStringLiteral("x.tab")) && !written)
            QCOMPARE(bytesOf(path(QStringLiteral("x.tab"))), QByteArray("old x.tab"));
        // The script file changes only if the save went ahead and the sheet has a script. In the
        // last row the grid is written and x.js keeps its old bytes.
        if (there.contains(QStringLiteral("x.js")))
            QCOMPARE(bytesOf(path(QStringLiteral("x.js"))),
                     written && script ? QByteArray("var s = 1;") : QByteArray("old x.js"));
        // The name typed without a suffix must not become a file itself.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("x"))));
    }

    void newWindow()
    {
        auto window = makeWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("Spreadsheet"));
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose) == false);
        // Built without makeWindow() to see the attribute as the constructor leaves it. This
        // window lives on the stack, so it must not be closed here.
        QTASheetWidget owned;
        QVERIFY(owned.testAttribute(Qt::WA_DeleteOnClose));
        // The window is never shown, so isVisible() would be false for the bar in any case.
        // isHidden() tells whether the bar itself is hidden.
        QVERIFY(window->confirmationBar()->isHidden());
        QVERIFY(window->calculateAction()->isEnabled());
        QCOMPARE(window->calculateAction()->shortcut(), QKeySequence(Qt::Key_F9));
    }

    void saveWritesFiftyTwoLinesAndNoScript()
    {
        auto window = makeWindow();
        window->spreadsheet()->setFormula(0, 1, QStringLiteral("5"));
        window->writeCsv(path(QStringLiteral("x")));
        const QByteArray tab = bytesOf(path(QStringLiteral("x.tab")));
        QCOMPARE(tab, tabFile({{0, 1, "5"}}));
        QCOMPARE(tab.count('\n'), 51);
        QVERIFY(!QFile::exists(path(QStringLiteral("x.js"))));
        // The title keeps the name as it was given, without the suffix that the file on disk
        // received.
        QCOMPARE(window->windowTitle(), QStringLiteral("Spreadsheet [x]"));
    }

    void pairRoundTrips()
    {
        auto window = makeWindow();
        Spreadsheet *sheet = window->spreadsheet();
        // The formula calls a function that does not exist yet. Setting the script afterwards has
        // to recalculate the sheet, or the cell would not show 42 below.
        sheet->setFormula(0, 0, QStringLiteral("=double(21)"));
        sheet->setFormula(1, 0, QStringLiteral("'007"));
        // Row 51, column 25 is the last cell of the grid, and its two characters lie outside
        // ASCII, so this covers both the edge of the file and its encoding.
        sheet->setFormula(51, 25, QStringLiteral("\u00e9\u20ac"));
        window->formulaEditor()->setScript(QStringLiteral("function double(x) { return 2 * x; }"));
        QCOMPARE(shown(*window, 0, 0), QStringLiteral("42"));
        window->writeCsv(path(QStringLiteral("pair.tab")));
        const QByteArray grid = bytesOf(path(QStringLiteral("pair.tab")));
        QCOMPARE(bytesOf(path(QStringLiteral("pair.js"))), QByteArray("function double(x) { return 2 * x; }"));

        auto other = makeWindow();
        // Opening by the script's name must load the grid too. The title then shows the .js name,
        // while the later save still goes to both files.
        other->readCsv(path(QStringLiteral("pair.js")));
        QCOMPARE(other->windowTitle(), QStringLiteral("Spreadsheet [pair.js]"));
        QCOMPARE(other->spreadsheet()->formula(0, 0), QStringLiteral("=double(21)"));
        QCOMPARE(other->spreadsheet()->formula(1, 0), QStringLiteral("'007"));
        QCOMPARE(other->spreadsheet()->formula(51, 25), QStringLiteral("\u00e9\u20ac"));
        QCOMPARE(other->formulaEditor()->script(), QStringLiteral("function double(x) { return 2 * x; }"));
        other->allowScripts();
        QCOMPARE(shown(*other, 0, 0), QStringLiteral("42"));
        // Saved again under the name it was opened with: the same two files.
        other->saveFile();
        QCOMPARE(bytesOf(path(QStringLiteral("pair.tab"))), grid);
        QCOMPARE(bytesOf(path(QStringLiteral("pair.js"))), QByteArray("function double(x) { return 2 * x; }"));
    }

    void openingRunsNothingBeforeTheUserAgrees()
    {
        // Both the formula and the script set a global variable when they run, so a run leaves a
        // trace that can be looked up in the engine.
        writeFile(path(QStringLiteral("trade.tab")), tabFile({{0, 0, "=(formulaRan = 1)"}, {0, 1, "7"}}));
        writeFile(path(QStringLiteral("trade.js")), "var scriptRan = 1;");
        auto window = makeWindow();
        QJSEngine *engine = window->spreadsheet()->engine();
        window->show();
        // The window must really be on screen here, because the checks below ask isVisible() of
        // the confirmation bar, which is false for a child of a window not shown.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->readCsv(path(QStringLiteral("trade.tab")));
        QTest::qWait(0);
        window->spreadsheet()->recalculate();
        // Painted, recalculated, the editors' Evaluate tried: nothing ran.
        window->spreadsheet()->grab();
        // Calls the methods directly, past their disabled actions, so the refusal has to sit in
        // evaluate() itself.
        window->formulaEditor()->evaluate();
        window->cellEditor()->evaluate();
        QVERIFY(engine->globalObject().property(QStringLiteral("scriptRan")).isUndefined());
        QVERIFY(engine->globalObject().property(QStringLiteral("formulaRan")).isUndefined());
        // Until scripts are allowed, a formula cell shows its own text, while a plain value is
        // shown as usual.
        QCOMPARE(shown(*window, 0, 0), QStringLiteral("=(formulaRan = 1)"));
        QCOMPARE(shown(*window, 0, 1), QStringLiteral("7"));
        QVERIFY(window->confirmationBar()->isVisible());
        QVERIFY(!window->formulaEditor()->evaluateAction()->isEnabled());
        QVERIFY(!window->cellEditor()->evaluateAction()->isEnabled());

        auto *allow = window->confirmationBar()->findChild<QPushButton *>(QStringLiteral("allowScripts"));
        QVERIFY(allow);
        QTest::mouseClick(allow, Qt::LeftButton);
        // One click runs the script and then brings the formulas up to date: the assignment in the
        // cell has the value 1, which replaces the formula's text on display.
        QCOMPARE(engine->globalObject().property(QStringLiteral("scriptRan")).toInt(), 1);
        QCOMPARE(shown(*window, 0, 0), QStringLiteral("1"));
        QVERIFY(!window->confirmationBar()->isVisible());
        QVERIFY(window->formulaEditor()->evaluateAction()->isEnabled());
        QCOMPARE(window->formulaEditor()->result()->toPlainText(), QStringLiteral("Thumbs up."));
        // A new sheet is the user's own.
        window->readCsv(path(QStringLiteral("trade.tab")));
        // Consent does not outlast the sheet it was given for. Reading the same file again brings
        // the bar back.
        QVERIFY(window->confirmationBar()->isVisible());
        window->newFile();
        QVERIFY(!window->confirmationBar()->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Spreadsheet"));
        QVERIFY(!window->spreadsheet()->item(0, 0));
    }

    // At a close nobody can answer (the program ends on a signal) an unsaved sheet is kept in a
    // new folder of the recovery folder, and its own files stay as last saved; a question that is
    // open when the signal comes goes unanswered the same way.
    void unattendedCloseKeepsTheSheetForRecovery_data()
    {
        QTest::addColumn<bool>("questionOpen");
        QTest::newRow("no question open") << false;
        QTest::newRow("question open") << true;
    }
    void unattendedCloseKeepsTheSheetForRecovery()
    {
        QFETCH(bool, questionOpen);
        auto window = makeWindow();
        window->show();
        // With no question open the flag is true from the start, and close() must not ask.
        // Otherwise it turns true only while the question is on screen.
        bool unattended = !questionOpen;
        const QString root = path(QStringLiteral("recovery"));
        QVERIFY(QDir().mkpath(root));
        // The first callback reads the flag by reference, so a change made during close() is seen
        // at once. The second names the folder that receives the recovered sheet.
        window->setUnattendedClose([&unattended] { return unattended; }, [root] { return root; });
        // Saving first gives the sheet a name and a known state on disk. The recovery folder takes
        // its prefix from that name, here mine-.
        window->writeCsv(path(QStringLiteral("mine.tab")));
        const QByteArray saved = bytesOf(path(QStringLiteral("mine.tab")));
        QVERIFY(!window->hasUnsavedChanges());
        window->spreadsheet()->setFormula(0, 0, QStringLiteral("7"));
        // The script is typed into the editor but neither evaluated nor saved. It must still count
        // as an unsaved change and reach the recovered pair.
        window->formulaEditor()->editor()->setPlainText(QStringLiteral("function seven() { return 7; }"));
        QVERIFY(window->hasUnsavedChanges());

        QString asked;
        if (questionOpen) {
            // The handler presses no button. close() has to notice the changed flag and give up
            // the question by itself.
            vantorel::test::answerNextModal<QMessageBox>([&](QMessageBox *box) {
                asked = box->text();
                // The signal comes; nobody answers.
                unattended = true;
            });
        }
        // Must come before close(), which logs the warning. Qt Test also fails the test if an
        // announced message does not arrive.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The unsaved spreadsheet was kept for recovery in ")));
        QVERIFY(window->close());
        QCOMPARE(asked.isEmpty(), !questionOpen);
        QVERIFY(!window->isVisible());

        const QStringList kept = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(kept.size(), 1);
        QVERIFY2(kept.first().startsWith(QStringLiteral("mine-")), qPrintable(kept.first()));
        const QString folder = root + QLatin1Char('/') + kept.first();
        QCOMPARE(window->keptForRecovery(), folder);
        QVERIFY(bytesOf(folder + QStringLiteral("/mine.tab")).startsWith("7\t"));
        QCOMPARE(bytesOf(folder + QStringLiteral("/mine.js")), QByteArray("function seven() { return 7; }"));
        // The recovery writes nothing next to the sheet: the .tab keeps its saved bytes, and the
        // new script does not turn up as mine.js.
        QCOMPARE(bytesOf(path(QStringLiteral("mine.tab"))), saved);
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("mine.js"))));
    }

    // A .js beside the sheet may be the user's own (rsi.js beside rsi.tab): a sheet without a
    // script leaves it as it is.
    void emptyScriptLeavesAnExistingFile()
    {
        writeFile(path(QStringLiteral("rsi.js")), "function rsi(values) { return 50; }");
        auto window = makeWindow();
        window->spreadsheet()->setFormula(0, 0, QStringLiteral("7"));
        window->writeCsv(path(QStringLiteral("rsi.tab")));
        QCOMPARE(bytesOf(path(QStringLiteral("rsi.js"))), QByteArray("function rsi(values) { return 50; }"));
        QCOMPARE(bytesOf(path(QStringLiteral("rsi.tab"))), tabFile({{0, 0, "7"}}));
        // Also after the script was emptied in a sheet that had one.
        window->formulaEditor()->setScript(QStringLiteral("var x = 1;"));
        window->writeCsv(path(QStringLiteral("s.tab")));
        QCOMPARE(bytesOf(path(QStringLiteral("s.js"))), QByteArray("var x = 1;"));
        // Emptying the script neither deletes s.js nor cuts it to nothing at the next save, and no
        // message is raised about the file left behind.
        window->formulaEditor()->clearContents();
        window->saveFile();
        QCOMPARE(bytesOf(path(QStringLiteral("s.js"))), QByteArray("var x = 1;"));
        QVERIFY(window->message().isEmpty());
    }

    void shortAndLongFiles()
    {
        QByteArray longer;
        // 60 lines of 30 fields are more than the 52 by 26 grid holds. Each value encodes its
        // place as row * 100 + column, so the last cell kept reads 51 * 100 + 25 = 5125.
        for (int r = 0; r < 60; ++r) {
            QByteArrayList fields;
            for (int c = 0; c < 30; ++c)
                fields << QByteArray::number(r * 100 + c);
            longer += fields.join('\t') + '\n';
        }
        writeFile(path(QStringLiteral("long.tab")), longer);
        writeFile(path(QStringLiteral("short.tab")), "1\t\t2\n3");
        auto window = makeWindow();
        window->readCsv(path(QStringLiteral("long.tab")));
        QCOMPARE(window->spreadsheet()->formula(51, 25), QStringLiteral("5125"));
        // The second read must clear what the first one left. Cell (51, 25) held 5125 and has no
        // item afterwards.
        window->readCsv(path(QStringLiteral("short.tab")));
        QCOMPARE(window->spreadsheet()->formula(0, 2), QStringLiteral("2"));
        QCOMPARE(window->spreadsheet()->formula(1, 0), QStringLiteral("3"));
        // An empty field between two tabs makes a cell, but a field past the end of a short line
        // does not. Hence (0, 1) exists and (1, 1) is absent.
        QVERIFY(window->spreadsheet()->item(0, 1));
        QVERIFY(!window->spreadsheet()->item(1, 1));
        QVERIFY(!window->spreadsheet()->item(51, 25));
        QVERIFY(window->formulaEditor()->script().isEmpty());
        // Read cells exist: an empty one reads as an empty string, not undefined.
        window->allowScripts();
        // B1 is row 0, column 1, the empty field of the short file. Scripts had to be allowed
        // first, since the sheet came from disk.
        window->spreadsheet()->setFormula(5, 5, QStringLiteral("=typeof $('B1')"));
        QCOMPARE(shown(*window, 5, 5), QStringLiteral("string"));
    }

    void unreadableFileKeepsTheSheet()
    {
        auto window = makeWindow();
        window->spreadsheet()->setFormula(0, 0, QStringLiteral("keep"));
        // The file does not exist, so reading has to fail before the present cells or title are
        // touched.
        window->readCsv(path(QStringLiteral("none.tab")));
        QCOMPARE(window->spreadsheet()->formula(0, 0), QStringLiteral("keep"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Spreadsheet"));
        QVERIFY(window->message().startsWith(QStringLiteral("Cannot read")));
    }

    void failedSaveKeepsTheTitleAndSaysSo()
    {
        auto window = makeWindow();
        window->writeCsv(QStringLiteral("/nonexistent/folder/x.tab"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Spreadsheet"));
        // The name is taken over only after a successful write, so a failed first save leaves the
        // sheet without one.
        QCOMPARE(window->fileName(), QString());
        QVERIFY(window->message().startsWith(QStringLiteral("Cannot write")));
    }

    void sheetScriptResult_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("result");
        QTest::newRow("runs to its end") << "function f() { return 1; }" << "Thumbs up.";
        QTest::newRow("syntax error") << "function f( {" << "SyntaxError";
        QTest::newRow("throws") << "throw new Error('no')" << "Error: no";
        // The script ends inside a line comment with no line break. Code added on that same line
        // before running it would be swallowed by the comment.
        QTest::newRow("trailing comment") << "var a = 1; // done" << "Thumbs up.";
    }

    void sheetScriptResult()
    {
        QFETCH(QString, script);
        QFETCH(QString, result);
        auto window = makeWindow();
        window->formulaEditor()->setScript(script);
        // Compares only the start, because the rest of a syntax error's text is the engine's own
        // wording.
        QVERIFY2(window->formulaEditor()->result()->toPlainText().startsWith(result),
                 qPrintable(window->formulaEditor()->result()->toPlainText()));
    }

    // What the sheet script threw, and the stop of a formula whose Error.prototype is the
    // script's, are made text within the time limit.
    void errorsAreMadeTextWithinTheLimit()
    {
        auto window = makeWindow();
        // The limit has to be set before any script runs. The expected text repeats the number, so
        // both must change together.
        window->spreadsheet()->calculator()->engine()->setTimeLimit(150);
        const QString stop = QStringLiteral("Error: Script interrupted: it ran longer than 150 ms.");
        // Turning the thrown object into text calls its toString, which is script code again and
        // so has to fall under the limit too.
        window->formulaEditor()->setScript(
            QStringLiteral("throw { toString: %1 };").arg(scriptingtest::lateFunction(QStringLiteral("'late'"))));
        QCOMPARE(window->formulaEditor()->result()->toPlainText(), stop);
        CellEditorWidget *editor = window->cellEditor();
        // The formula replaces the toString of all errors and then loops until it is stopped. The
        // stop must still read as the plain message, not as whatever the replaced function
        // returns.
        editor->editor()->setPlainText(QStringLiteral("=(function () { Error.prototype.toString = %1; for (;;) {} })()")
                                           .arg(scriptingtest::lateFunction(QStringLiteral("'late'"))));
        editor->evaluate();
        QCOMPARE(editor->result()->toPlainText(), stop);
    }

    // A formula's number keeps its full precision, but a plain number is shown with six
    // significant digits: 0.123456789 becomes 0.123457. A leading quote makes the entry text, so
    // its digits stay as typed and only the quote is dropped.
    void cellEditor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("formula") << "=1/3" << "0.3333333333333333";
        QTest::newRow("number six digits") << "0.123456789" << "0.123457";
        QTest::newRow("quoted") << "'0.123456789" << "0.123456789";
        QTest::newRow("text") << "abc" << "abc";
        QTest::newRow("reference error") << "=nosuch + 1" << "ReferenceError: nosuch is not defined";
    }

    void cellEditor()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        auto window = makeWindow();
        CellEditorWidget *editor = window->cellEditor();
        // Selecting a cell loads its text into the editor, so it comes before typing. Indices
        // count from 0 while names count rows from 1: (2, 1) is B3.
        window->spreadsheet()->setCurrentCell(2, 1);
        QCOMPARE(editor->label()->text(), QStringLiteral("Cell: B3"));
        editor->editor()->setPlainText(text);
        editor->evaluate();
        QCOMPARE(editor->result()->toPlainText(), result);
        // Evaluate stores nothing; Apply does, Revert brings the stored text back.
        QVERIFY(!window->spreadsheet()->item(2, 1));
        editor->apply();
        QCOMPARE(window->spreadsheet()->formula(2, 1), text);
        editor->editor()->setPlainText(QStringLiteral("other"));
        editor->revert();
        QCOMPARE(editor->editor()->toPlainText(), text);
    }

    void cellEditorFollowsTheSheet()
    {
        auto window = makeWindow();
        window->spreadsheet()->setFormula(0, 0, QStringLiteral("=1+1"));
        window->spreadsheet()->setCurrentCell(0, 0);
        QCOMPARE(window->cellEditor()->editor()->toPlainText(), QStringLiteral("=1+1"));
        // Changes the item directly instead of going through the editor or setFormula(), and the
        // editor must still pick up the new text.
        window->spreadsheet()->item(0, 0)->setData(Qt::EditRole, QStringLiteral("=2+2"));
        QCOMPARE(window->cellEditor()->editor()->toPlainText(), QStringLiteral("=2+2"));
        window->cellEditor()->evaluate();
        QCOMPARE(window->cellEditor()->result()->toPlainText(), QStringLiteral("4"));
        window->spreadsheet()->setCurrentCell(3, 3);
        // A result belongs to the cell it was worked out for, so moving to another cell empties
        // it.
        QCOMPARE(window->cellEditor()->result()->toPlainText(), QString());
        QCOMPARE(window->cellEditor()->label()->text(), QStringLiteral("Cell: D4"));
        // No current cell, no name.
        window->spreadsheet()->setCurrentCell(-1, -1);
        QCOMPARE(window->cellEditor()->label()->text(), QStringLiteral("Cell: "));
    }

    void cellEditorRefusesTabsAndLineBreaks()
    {
        auto window = makeWindow();
        window->spreadsheet()->setFormula(0, 0, QStringLiteral("old"));
        window->spreadsheet()->setCurrentCell(0, 0);
        // In the .tab file a tab ends a field and a line break ends a row, so such text could not
        // be read back as one cell. Apply keeps the old formula and gives the reason in the result
        // box.
        window->cellEditor()->editor()->setPlainText(QStringLiteral("=1 +\n2"));
        window->cellEditor()->apply();
        QCOMPARE(window->spreadsheet()->formula(0, 0), QStringLiteral("old"));
        QVERIFY(window->cellEditor()->result()->toPlainText().contains(QStringLiteral("tabs or line breaks")));
    }

    void highlighterOnlyForFormulas()
    {
        auto window = makeWindow();
        QJSEdit *edit = window->cellEditor()->editor();
        edit->setPlainText(QStringLiteral("var x"));
        QVERIFY(!edit->highlighter()->isEnabled());
        edit->setPlainText(QStringLiteral("=var x"));
        QVERIFY(edit->highlighter()->isEnabled());
        // Only the first character decides. Here it is the quote, so the equals sign after it does
        // not make a formula.
        edit->setPlainText(QStringLiteral("'=var"));
        QVERIFY(!edit->highlighter()->isEnabled());
    }

    void endlessSheetScriptIsReported()
    {
        auto window = makeWindow();
        // Set before setScript(), which runs the script at once. The loop has no end of its own
        // and stops only at this limit.
        window->spreadsheet()->calculator()->engine()->setTimeLimit(150);
        window->formulaEditor()->setScript(QStringLiteral("for (;;) {}"));
        QVERIFY(window->formulaEditor()->result()->toPlainText().contains(QStringLiteral("Script interrupted")));
        // The window's message puts the source in front of the error, so a failing sheet script
        // can be told from a failing cell.
        QCOMPARE(window->message(), QStringLiteral("Sheet script: Script interrupted: it ran longer than 150 ms."));
    }
};

VANTOREL_TEST_CLASS(TestSheetWindow)
#include "tst_SheetWindow.moc"

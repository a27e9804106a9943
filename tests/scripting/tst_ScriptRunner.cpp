/*
 * Writes small script files to a temporary folder and checks how they are run once, listed in
 * menus, and turned into chart studies. ScriptRunner::run takes a path, an optional session and a
 * time limit in milliseconds, and reports the outcome as a line of text with flags.
 * ScriptMenus::studyEntries runs the study files of a folder to learn their names, so one bad file
 * must not keep the next from being read. Many tests therefore place a faulty file first in name
 * order and a good one after it. The time limit has to cover the making of text from script values
 * too, since a script can supply its own toString.
 */
#include "common/TestMain.h"
#include "common/ThreadCpu.h"

#include "CatchingScripts.h"
#include "LateAnswers.h"
#include "MisbehavingScripts.h"
#include "StackShapes.h"
#include "TestFiles.h"

#include "SessionFixture.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptIndicatorDialog.h"
#include "scripting/ScriptIndicatorPlot.h"
#include "scripting/ScriptMenus.h"
#include "scripting/ScriptRunner.h"
#include "scripting/ScriptStudies.h"
#include "studies/IndicatorAttributes.h"
#include "ui_ScriptIndicatorDialog.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace scriptingtest;


// The one thing the tests share is m_dir, which is replaced before each of them, so file names may
// be used again from test to test.
class TestScriptRunner : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }

private slots:
    // Qt Test calls this before each test function and each data row. The assignment deletes the
    // previous QTemporaryDir, and with it the folder and the files of the last run.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("runner-XXXXXX")));
    }

    void results_data()
    {
        // line is the expected start of the result, error says that the result is an Error, and
        // exception says that a separate exception text is expected.
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("exception");
        // A return at the top level is legal because the runner puts the script inside a function.
        QTest::newRow("sum") << QByteArray("return 1 + 1") << "Script: s.js returned 2" << false << false;
        QTest::newRow("no return") << QByteArray("var a = 1;") << "Script: s.js returned undefined" << false << false;
        // The end of that function must come on a new line after the script, or the comment would
        // swallow it.
        QTest::newRow("trailing comment") << QByteArray("return 4 // four") << "Script: s.js returned 4" << false << false;
        // An Error thrown inside the function comes back as the result: error is set, exception
        // stays empty.
        QTest::newRow("thrown error") << QByteArray("throw new Error('bad')") << "Script: s.js returned Error: bad" << true << false;
        // Throwing something other than an Error does not count as one; the value is reported like
        // a returned value.
        QTest::newRow("thrown value") << QByteArray("throw 'plain'") << "Script: s.js returned plain" << false << false;
        // A program that does not parse cannot catch anything itself, so this is the row that also
        // fills exception.
        QTest::newRow("syntax error") << QByteArray("return (") << "Script: s.js returned SyntaxError" << true << true;
        QTest::newRow("utf-8") << QByteArray("return '\xc3\xa9'") << QString::fromUtf8("Script: s.js returned \xc3\xa9") << false << false;
    }

    void results()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, line);
        QFETCH(bool, error);
        QFETCH(bool, exception);
        writeFile(path(QStringLiteral("s.js")), script);
        const ScriptRunner::Result r = ScriptRunner::run(path(QStringLiteral("s.js")), nullptr, 2000);
        QVERIFY(r.read);
        // Compares the start alone, since the engine adds its own message after SyntaxError.
        QVERIFY2(r.line.startsWith(line), qPrintable(r.line));
        QCOMPARE(r.error, error);
        QCOMPARE(!r.exception.isEmpty(), exception);
        if (exception)
            QVERIFY(r.exception.startsWith(QStringLiteral("Script exception: s.js:SyntaxError")));
    }

    void unreadableFileRunsNothing()
    {
        // A file that cannot be read shows in read, with an empty line, so callers need to look at
        // read first.
        const ScriptRunner::Result r = ScriptRunner::run(path(QStringLiteral("none.js")), nullptr, 2000);
        QVERIFY(!r.read);
        QVERIFY(r.line.isEmpty());
    }

    void endlessScriptIsReported()
    {
        writeFile(path(QStringLiteral("loop.js")), "while (true) {}");
        // Measures the thread's CPU time rather than elapsed time, so that a busy machine does not
        // fail the limit check. kStopCostMs is the allowance on top of the limit.
        const vantorel::test::ThreadCpuClock cpu;
        const ScriptRunner::Result r = ScriptRunner::run(path(QStringLiteral("loop.js")), nullptr, 200);
        QVERIFY2(cpu.usedMs() < 200 + scriptingtest::kStopCostMs, qPrintable(cpu.text()));
        QVERIFY(r.error);
        QCOMPARE(r.line, QStringLiteral("Script: loop.js returned Error: Script interrupted: it ran longer than 200 ms."));
    }

    void runnerTradesThroughTheSession()
    {
        SessionFixture f;
        QVERIFY(f.login());
        // Needs the login above, as the script takes the first account of the table. The final
        // return is reached if creating the order did not throw.
        writeFile(path(QStringLiteral("buy.js")),
                  "Order.createTrueMarketOrder('EUR/USD', AccountTable.accounts[0], 10000, 'B', 0, 0); return 'ok';");
        // Taken before the run, so that what the login recorded is not mistaken for the order.
        const int before = f.recordedCount();
        const ScriptRunner::Result r = ScriptRunner::run(path(QStringLiteral("buy.js")), f.facade.get(), 2000);
        QCOMPARE(r.line, QStringLiteral("Script: buy.js returned ok"));
        QCOMPARE(textOf(f.nextRecorded(before), 3), QByteArray("1"));
    }

    void scriptMenuEntries()
    {
        writeFile(path(QStringLiteral("a/ma.js")), "");
        writeFile(path(QStringLiteral("a/B.js")), "");
        // Becomes the entry "a", not "a.js".
        writeFile(path(QStringLiteral("a/a.js.js")), "");
        writeFile(path(QStringLiteral("a/notes.txt")), "");
        // A folder whose name ends in .js must not be listed as a script; neither must the .txt
        // file above.
        QDir().mkpath(path(QStringLiteral("a/folder.js")));
        writeFile(path(QStringLiteral("b/ma.js")), "");
        const QVector<ScriptMenus::Entry> entries =
            ScriptMenus::scriptEntries({path(QStringLiteral("a")), path(QStringLiteral("b"))});
        QStringList texts;
        for (const auto &e : entries)
            texts << e.text;
        // Sorting ignores case: by character code B would come before a. The same name in two
        // folders gives two entries, told apart by their paths and in the order of the folders.
        QCOMPARE(texts, (QStringList{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("ma"), QStringLiteral("ma")}));
        QCOMPARE(entries.at(2).path, path(QStringLiteral("a/ma.js")));
        QCOMPARE(entries.at(3).path, path(QStringLiteral("b/ma.js")));
    }

    void studyMenuEntries()
    {
        writeFile(path(QStringLiteral("i/rsi.js")), "var obj = { name: 'RSI Script' };");
        writeFile(path(QStringLiteral("i/noname.js")), "var x = 1;");
        writeFile(path(QStringLiteral("i/spin.js")), "for (;;) {}");
        const vantorel::test::ThreadCpuClock cpu;
        // Entries come in file name order: noname, rsi, spin. A file without an obj and one
        // stopped by the limit still get an entry, with the text "undefined".
        const QVector<ScriptMenus::Entry> entries = ScriptMenus::studyEntries({path(QStringLiteral("i"))}, 200);
        QVERIFY2(cpu.usedMs() < 200 + scriptingtest::kStopCostMs, qPrintable(cpu.text()));
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0).text, QStringLiteral("undefined"));
        QCOMPARE(entries.at(1).text, QStringLiteral("RSI Script"));
        // The entry carries the program's text along with its name.
        QCOMPARE(entries.at(1).program, QStringLiteral("var obj = { name: 'RSI Script' };"));
        QCOMPARE(entries.at(2).text, QStringLiteral("undefined"));
    }

    void studyFilesDoNotSeeEachOther()
    {
        // Read in name order: a global obj, top-level const and function names left by one
        // file reach no other.
        writeFile(path(QStringLiteral("j/a.js")), "obj = { name: 'Leaky' }; const period = 1; function helper() { return 'A'; }");
        // In a shared scope the second const period would be a redeclaration error, and typeof
        // helper would give "function".
        writeFile(path(QStringLiteral("j/b.js")), "const period = 2; var obj = { name: typeof helper + ' ' + period };");
        // Stopped by the time limit: no name, and the engine reads the next files.
        writeFile(path(QStringLiteral("j/c.js")), "var obj = { name: 'Spinner' }; for (;;) {}");
        // obj is set before the last statement, so an error there leaves the name readable.
        writeFile(path(QStringLiteral("j/d.js")), "var obj = { name: 'Thrower' }; Plot.close();");
        // With a comment on the last line and no line end, whatever is put after the file's text
        // must start on a new line.
        writeFile(path(QStringLiteral("j/e.js")), "// ends in a comment\nvar obj = { name: 'Last' } // no line end");
        const QVector<ScriptMenus::Entry> entries = ScriptMenus::studyEntries({path(QStringLiteral("j"))}, 500);
        QStringList texts;
        for (const auto &e : entries)
            texts << e.text;
        // b.js shows "undefined 2": helper is unknown to it and period is its own. Being stopped
        // by the limit costs c.js its name, whereas the failing d.js keeps its own.
        QCOMPARE(texts, (QStringList{"Leaky", "undefined 2", "undefined", "Thrower", "Last"}));
    }

    // Study files are read at every start for the custom studies menu: one that froze or
    // crashed the program ends with an error, and the next files are read.
    void misbehavingStudyFileEndsWithAnError_data() { scriptingtest::addMisbehavingScripts(); }

    void misbehavingStudyFileEndsWithAnError()
    {
        QFETCH(QString, expression);
        QFETCH(bool, interrupted);
        QFETCH(int, limit);
        // The name is set ahead of the expression, which decides what can be read afterwards:
        // 'Bad' after an ordinary error, nothing after a stop by the limit.
        writeFile(path(QStringLiteral("k/a.js")), QStringLiteral("var obj = { name: 'Bad' }; var r = %1;").arg(expression).toUtf8());
        writeFile(path(QStringLiteral("k/b.js")), "var obj = { name: 'Good' };");
        const QVector<ScriptMenus::Entry> entries = ScriptMenus::studyEntries({path(QStringLiteral("k"))}, limit);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).text, interrupted ? QStringLiteral("undefined") : QStringLiteral("Bad"));
        QCOMPARE(entries.at(1).text, QStringLiteral("Good"));
    }

    // The shapes that ended the program through the engine's stack, in a study file that the
    // custom studies menu reads at start.
    void stackShapeInStudyFileEndsWithinTheStack_data() { scriptingtest::addStackShapes(); }

    void stackShapeInStudyFileEndsWithinTheStack()
    {
        // Running out of stack ends the process instead of throwing, so the row goes through this
        // macro before anything else is done.
        VANTOREL_ROW_IN_CHILD("TestScriptRunner");
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        writeFile(path(QStringLiteral("s/a.js")), QStringLiteral("var obj = { name: %1 };").arg(scriptingtest::shapeText(expression)).toUtf8());
        writeFile(path(QStringLiteral("s/b.js")), "var obj = { name: 'Good' };");
        const QVector<ScriptMenus::Entry> entries = ScriptMenus::studyEntries({path(QStringLiteral("s"))}, scriptingtest::kStackShapeLimit);
        QCOMPARE(entries.size(), 2);
        // Checks the start alone and shows at most 300 characters on failure, as the shapes can
        // produce very long text.
        QVERIFY2(entries.at(0).text.startsWith(expected), qPrintable(entries.at(0).text.left(300)));
        QCOMPARE(entries.at(1).text, QStringLiteral("Good"));
    }

    // The text of the result comes from its own toString, under the time limit.
    void resultWhoseTextNeverEndsIsInterrupted()
    {
        // The script itself returns at once. The loop starts when the result is turned into text,
        // so the limit must still be in force then.
        writeFile(path(QStringLiteral("t.js")), "return { toString: function() { for (;;) {} } };");
        const ScriptRunner::Result result = ScriptRunner::run(path(QStringLiteral("t.js")), nullptr, scriptingtest::kShortLimit);
        QVERIFY(result.error);
        QCOMPARE(result.line, QStringLiteral("Script: t.js returned Error: ") + scriptingtest::shortLimitStop());
    }

    // The name a study file gives is made text within the time limit, its own toString
    // included; a name that never becomes text is no name, and the next files are read.
    void studyNameIsMadeTextWithinTheLimit()
    {
        // The toString built by lateFunction would give 'late', but not within the limit, so the
        // entry falls back to "undefined".
        writeFile(path(QStringLiteral("n/a.js")),
                  QStringLiteral("var obj = { name: { toString: %1 }, exec: function () { return [[1]]; } };")
                      .arg(lateFunction(QStringLiteral("'late'")))
                      .toUtf8());
        // A name that is an object with a quick toString is accepted: its text is used like a
        // plain string.
        writeFile(path(QStringLiteral("n/b.js")), "var obj = { name: { toString: function () { return 'Own'; } } };");
        writeFile(path(QStringLiteral("n/c.js")), "var obj = { name: 'Good' };");
        const QVector<ScriptMenus::Entry> entries = ScriptMenus::studyEntries({path(QStringLiteral("n"))}, kShortLimit);
        QStringList texts;
        for (const auto &e : entries)
            texts << e.text;
        QCOMPARE(texts, (QStringList{"undefined", "Own", "Good"}));
    }

    // A global obj that a file defined with a setter is never written: its setter runs for no
    // other file, which reads its own obj in an engine of its own.
    void studyFileSetterOfTheGlobalObjReachesNoOtherFile()
    {
        // The indirect eval yields the global object even from inside a function. a.js gets its
        // name "s" through the getter, while the setter would hold up whoever assigns obj.
        writeFile(path(QStringLiteral("g/a.js")),
                  QStringLiteral("Object.defineProperty((0, eval)('this'), 'obj', { get: function () { return { name: 's' }; },"
                                 " set: %1 });")
                      .arg(lateFunction(QStringLiteral("undefined")))
                      .toUtf8());
        // Assigns without var on purpose: in an engine shared with a.js this would call the setter
        // and run into the limit.
        writeFile(path(QStringLiteral("g/b.js")), "obj = { name: 'Own' };");
        writeFile(path(QStringLiteral("g/c.js")), "obj = { name: 'Next' }; var seen = typeof helper;");
        // Looks for an obj on the global object that c.js, which also assigns without var, could
        // have left behind. "undefined" shows there is none.
        writeFile(path(QStringLiteral("g/d.js")), "var obj = { name: typeof (0, eval)('this').obj };");
        const QVector<ScriptMenus::Entry> entries = ScriptMenus::studyEntries({path(QStringLiteral("g"))}, kShortLimit);
        QStringList texts;
        for (const auto &e : entries)
            texts << e.text;
        QCOMPARE(texts, (QStringList{"s", "Own", "Next", "undefined"}));
    }

    // What a script's top level throws, and the stop of a script whose Error.prototype is its
    // own, are made text within the time limit.
    void runnerMakesTheErrorsTextWithinTheLimit_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("exception");
        // The leading brace closes the function the runner wraps around the script, and "function
        // rest() {" opens another for the runner's closing brace. The throw thus runs at the
        // program's top level, outside the function, and ends up in exception.
        QTest::newRow("thrown at the top level")
            << QStringLiteral("}\nthrow Object.assign(new Error('top'), { toString: %1 });\nfunction rest() {")
                   .arg(lateFunction(QStringLiteral("'late'")))
            << true;
        // The stop is itself reported as an Error, so its text could pass through the script's
        // replaced toString.
        QTest::newRow("stopped, with its own Error text")
            << QStringLiteral("Error.prototype.toString = %1;\nfor (;;) {}").arg(lateFunction(QStringLiteral("'late'")))
            << false;
        // The standard Error toString reads name, so a getter there can delay the text just as
        // well.
        QTest::newRow("stopped, with its own Error name")
            << QStringLiteral("Object.defineProperty(Error.prototype, 'name', { get: %1 });\nfor (;;) {}")
                   .arg(lateFunction(QStringLiteral("'late'")))
            << false;
    }

    void runnerMakesTheErrorsTextWithinTheLimit()
    {
        QFETCH(QString, script);
        QFETCH(bool, exception);
        writeFile(path(QStringLiteral("e.js")), script.toUtf8());
        const ScriptRunner::Result r = ScriptRunner::run(path(QStringLiteral("e.js")), nullptr, kShortLimit);
        QVERIFY(r.read);
        QVERIFY(r.error);
        QVERIFY2(!r.line.contains(QStringLiteral("late")), qPrintable(r.line));
        // Whatever the script changed, the line carries the runner's own stop message, not text
        // from the script.
        QCOMPARE(r.line, QStringLiteral("Script: e.js returned Error: ") + shortLimitStop());
        if (exception)
            QCOMPARE(r.exception, QStringLiteral("Script exception: e.js:Error: ") + shortLimitStop());
        else
            QCOMPARE(r.exception, QString());
    }

    void studiesForTheChart()
    {
        writeFile(path(QStringLiteral("closes.js")),
                  "var obj = { name: 'Closes', parameters: [{name: 'n', defaultValue: 3}], curves: [{}],"
                  " exec: function() { return [Plot.close()]; } };");
        auto *record = new hvta::IndicatorAttributes;
        // The saved value 8 must win over the program's default of 3, as the check on
        // obj.parameters[0].value shows.
        record->setParameters({{QStringLiteral("n"), 8}});
        std::unique_ptr<ScriptIndicatorPlot> study(ScriptStudies::create(path(QStringLiteral("closes.js")), record, nullptr));
        // The study is named after the file, not after the name 'Closes' in the program.
        QCOMPARE(study->name(), QStringLiteral("closes.js"));
        // The study becomes the record's QObject parent and deletes it, so the test must not.
        QCOMPARE(record->parent(), study.get());
        QCOMPARE(study->engine()->run(QStringLiteral("obj.parameters[0].value")).toString(), QStringLiteral("8"));

        // Declared after the study so that it is destroyed before it, taking the dialog, its
        // child, along while the study still exists.
        QWidget parent;
        // Without a study there is nothing to edit: the call returns false and opens no dialog.
        QVERIFY(!ScriptStudies::openEditDialog(nullptr, &parent));
        QVERIFY(ScriptStudies::openEditDialog(study.get(), &parent));
        auto *dialog = parent.findChild<ScriptIndicatorDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->applyMode());
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        dialog->form()->barsOffset->setValue(3);
        // Apply writes the form to the study and leaves the dialog open, so the study is checked
        // before the close.
        QTest::mouseClick(dialog->form()->buttonBox->button(QDialogButtonBox::Apply), Qt::LeftButton);
        QCOMPARE(study->barsOffset(), 3);
        // With WA_DeleteOnClose the dialog is deleted after closing; do not use the pointer past
        // this point.
        dialog->close();
    }
};

VANTOREL_TEST_CLASS(TestScriptRunner)
#include "tst_ScriptRunner.moc"

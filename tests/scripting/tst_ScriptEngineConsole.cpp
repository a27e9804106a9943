/*
 * Drives the script console through its widgets and checks what a user would see in its output
 * pane. For tests that run scripts, the shared helper puts text in the editor, evaluates it and
 * reads the pane back as plain text, after a logged-in session fixture has given the console its
 * facade. Many tests then run a second small script on the same console, because the engine and
 * its globals live on between runs and must still work after an error or a stop. Other tests cover
 * the shortcut, the connection state, the sample snippets, and opening and saving files. Tests
 * with a _data partner run once for each row, with a new fixture and console each time.
 */
#include "common/TestMain.h"
#include "common/ThreadCpu.h"

#include "chart/RichTextRewrite.h"

#include "CatchingScripts.h"
#include "LateAnswers.h"
#include "MisbehavingScripts.h"
#include "StackShapes.h"
#include "SessionFixture.h"
#include "scripting/QJSEdit.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptEngineConsole.h"

#include <QAction>
#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

using namespace scriptingtest;

// Each test makes its own console, so globals, time limits and file paths set in one test cannot
// reach another. Within a test they do carry over from run to run, and several tests rely on that.
class TestScriptEngineConsole : public QObject
{
    Q_OBJECT

    static QString run(ScriptEngineConsole &console, const QString &text)
    {
        // Replaces the whole editor text, so a second call runs only the new script. The pane is
        // read straight after evaluate(), which works because the run has ended by the time it
        // returns. Callers compare a later result exactly, so output from an earlier run must not
        // remain in front of it.
        console.editor()->setPlainText(text);
        console.evaluate();
        return console.output()->toPlainText();
    }

private slots:
    // Registers the resources by hand. Qt needs this when they are linked in from a static
    // library, where the linker may leave out the initialiser that would otherwise register them.
    void initTestCase() { Q_INIT_RESOURCE(vantorel); }

    void resultsWhileConnected_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("output");
        // The text is run as the body of a function, which is why a bare return is legal here and
        // why a script that returns nothing shows undefined, just as an empty one does.
        QTest::newRow("sum") << QStringLiteral("return 1+1") << QStringLiteral("2");
        QTest::newRow("empty") << QString() << QStringLiteral("undefined");
        QTest::newRow("no return") << QStringLiteral("var a = 1;") << QStringLiteral("undefined");
        // A line comment runs to the end of its line. If the console put its closing brace on that
        // same line, the comment would swallow it and this script would become a syntax error.
        QTest::newRow("trailing comment") << QStringLiteral("return 3 // three") << QStringLiteral("3");
        // The pane takes the result as HTML, so the tags turn into formatting and toPlainText()
        // gives back only the word between them.
        QTest::newRow("markup is rendered") << QStringLiteral("return '<b>bold</b>'") << QStringLiteral("bold");
        QTest::newRow("thrown value") << QStringLiteral("throw new RangeError('r')") << QStringLiteral("RangeError: r");
        QTest::newRow("accounts") << QStringLiteral("return AccountTable.accounts.length") << QStringLiteral("2");
    }

    void resultsWhileConnected()
    {
        QFETCH(QString, script);
        QFETCH(QString, output);
        // Declared before the console and so destroyed after it. The console is handed a raw
        // pointer to the facade and must not outlive it.
        SessionFixture f;
        QVERIFY(f.login());
        ScriptEngineConsole console;
        console.setSession(f.facade.get());
        QVERIFY(console.executeAction()->isEnabled());
        QCOMPARE(run(console, script), output);
    }

    // Follows one console from no session, through a session that is not logged in, to connected
    // and then reconnecting. The session is set only once, so the console has to pick up the later
    // login by itself.
    void executeOnlyWhileConnected()
    {
        SessionFixture f;
        ScriptEngineConsole console;
        QVERIFY(!console.executeAction()->isEnabled());
        console.setSession(f.facade.get());
        QVERIFY(!console.executeAction()->isEnabled());
        console.show();
        // A shortcut is matched against the focused widget, so the window must be exposed and the
        // editor focused before the key is sent. Otherwise the empty output below would say
        // nothing about the connection.
        QVERIFY(QTest::qWaitForWindowExposed(&console));
        console.editor()->setPlainText(QStringLiteral("return 7"));
        console.editor()->setFocus();
        QTest::keyClick(console.editor(), Qt::Key_R, Qt::ControlModifier);
        // Calls evaluate() directly, past the disabled action. The pane must still be empty, so
        // the check for a connection cannot rest on the action alone.
        console.evaluate();
        QCOMPARE(console.output()->toPlainText(), QString());
        QVERIFY(f.login());
        QVERIFY(console.executeAction()->isEnabled());
        QTest::keyClick(console.editor(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(console.output()->toPlainText(), QStringLiteral("7"));
        // Reconnecting counts as not connected, though the session was logged in a moment ago.
        console.setConnectionStatus(hvdata::session::Reconnecting);
        QVERIFY(!console.executeAction()->isEnabled());
    }

    void keysWorkOnlyInTheConsole()
    {
        SessionFixture f;
        QVERIFY(f.login());
        // The window owns the layout, the line edit and the console through their parent, so
        // nothing is deleted by hand. Both widgets share one window, which is what tells a
        // shortcut limited to the console from one that works across the window.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *other = new QLineEdit(&window);
        auto *console = new ScriptEngineConsole(&window);
        layout->addWidget(other);
        layout->addWidget(console);
        console->setSession(f.facade.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        console->editor()->setPlainText(QStringLiteral("return 'ran'"));
        other->setFocus();
        QTest::keyClick(other, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(console->output()->toPlainText(), QString());
        console->editor()->setFocus();
        QTest::keyClick(console->editor(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(console->output()->toPlainText(), QStringLiteral("ran"));
    }

    void syntaxErrorDoesNotRunThePreviousScript()
    {
        SessionFixture f;
        QVERIFY(f.login());
        ScriptEngineConsole console;
        console.setSession(f.facade.get());
        // Assigned without var, count becomes a global and outlives the run. The typeof test lets
        // the first run read a name that does not exist yet: undefined gives 0 + 1 = 1, and the
        // next successful run gives 1 + 1 = 2.
        const QString counting = QStringLiteral("count = (typeof count === 'undefined' ? 0 : count) + 1;\nreturn count;");
        QCOMPARE(run(console, counting), QStringLiteral("1"));
        const QString out = run(console, QStringLiteral("var a = 1;\nreturn (;"));
        QVERIFY2(out.startsWith(QStringLiteral("JS exception: SyntaxError")), qPrintable(out));
        QVERIFY2(out.endsWith(QStringLiteral("(line 2)")), qPrintable(out));
        // The old run() was neither called nor kept.
        QCOMPARE(console.engine()->globalObject().property(QStringLiteral("count")).toInt(), 1);
        // A function left behind under this name could be called again after the next script fails
        // to parse, which would repeat the earlier script.
        QVERIFY(console.engine()->globalObject().property(QStringLiteral("run")).isUndefined());
        // Globals of earlier runs stay.
        QCOMPARE(run(console, counting), QStringLiteral("2"));
    }

    void syntaxErrorSendsNoOrderAgain()
    {
        SessionFixture f;
        QVERIFY(f.login());
        ScriptEngineConsole console;
        console.setSession(f.facade.get());
        // The number of requests recorded so far is also the index of the next one, so the first
        // order is read at before and whatever follows it at before + 1.
        const int before = f.recordedCount();
        run(console, QStringLiteral("Order.createTrueMarketOrder('EUR/USD', 'D100', 10000, 'B', 0, 0);\nreturn 'sent';"));
        QCOMPARE(textOf(f.nextRecorded(before), 5), QByteArray("B"));
        // The string is never closed, so the script fails to parse. Had the earlier script run
        // again instead, the pane would show its 'sent' and a second buy would be recorded.
        QVERIFY(run(console, QStringLiteral("return 'oops")).startsWith(QStringLiteral("JS exception:")));
        // Only the sell below follows the first order.
        run(console, QStringLiteral("Order.createTrueMarketOrder('EUR/USD', 'D100', 30000, 'S', 0, 0);"));
        // The second order differs in side and amount, so this request shows which script sent it:
        // S and 30000 come from the sell, while a repeated first order would read B and 10000.
        const simbroker::SimRequest next = f.nextRecorded(before + 1);
        QCOMPARE(textOf(next, 5), QByteArray("S"));
        QCOMPARE(intOf(next, 6), 30000);
    }

    void endlessLoopIsInterruptedAndReported()
    {
        SessionFixture f;
        QVERIFY(f.login());
        ScriptEngineConsole console;
        console.setSession(f.facade.get());
        // The limit is set on the engine before the run, and the message quotes the same 200 ms.
        // The short run afterwards shows that the stop does not stick to the engine.
        console.engine()->setTimeLimit(200);
        const QString out = run(console, QStringLiteral("while (true) {}"));
        QVERIFY2(out.contains(QStringLiteral("Script interrupted: it ran longer than 200 ms.")), qPrintable(out));
        QCOMPARE(run(console, QStringLiteral("return 'alive'")), QStringLiteral("alive"));
    }

    // A script that catches the interruption at every level of a recursion and calls on.
    void scriptThatCatchesIsInterruptedAndReported_data() { scriptingtest::addRetryExpressions(); }

    void scriptThatCatchesIsInterruptedAndReported()
    {
        QFETCH(QString, expression);
        SessionFixture f;
        QVERIFY(f.login());
        ScriptEngineConsole console;
        console.setSession(f.facade.get());
        console.engine()->setTimeLimit(200);
        // Started after the login and the making of the engine, so their cost stays out of the
        // measured time. The bound is the 200 ms limit plus an allowance for unwinding the script.
        const vantorel::test::ThreadCpuClock cpu;
        const QString out = run(console, QStringLiteral("return %1;").arg(expression));
        QVERIFY2(cpu.usedMs() < 200 + scriptingtest::kStopCostMs, qPrintable(cpu.text()));
        QVERIFY2(out.contains(QStringLiteral("Script interrupted: it ran longer than 200 ms.")), qPrintable(out));
        // Throws and catches instead of just returning, to show that ordinary exceptions can be
        // caught again once the interrupted run is over.
        QCOMPARE(run(console, QStringLiteral("try { throw 'alive' } catch (e) { return e }")), QStringLiteral("alive"));
    }

    // Scripts that froze or crashed the program end with an error, and the console goes on.
    void misbehavingScriptEndsWithAnError_data() { scriptingtest::addMisbehavingScripts(); }

    void misbehavingScriptEndsWithAnError()
    {
        QFETCH(QString, expression);
        QFETCH(bool, interrupted);
        QFETCH(int, limit);
        QFETCH(QString, error);
        SessionFixture f;
        QVERIFY(f.login());
        ScriptEngineConsole console;
        console.setSession(f.facade.get());
        console.engine()->setTimeLimit(limit);
        const QString out = run(console, QStringLiteral("return %1;").arg(expression));
        // A row expects either the text of a time-limit stop or its own error text, chosen by its
        // interrupted flag. Only the first 300 characters go into a failure message, since such a
        // script may produce very long output.
        QVERIFY2(out.contains(interrupted ? scriptingtest::shortLimitStop() : error), qPrintable(out.left(300)));
        // Lets whatever the script left waiting in the event loop run now, so that trouble
        // arriving late shows up before the console is tried again.
        QCoreApplication::processEvents();
        QCOMPARE(run(console, QStringLiteral("return 'alive'")), QStringLiteral("alive"));
    }

    // The shapes that ended the program through the engine's stack, run from the console.
    void stackShapeEndsWithinTheStack_data() { scriptingtest::addStackShapes(); }

    void stackShapeEndsWithinTheStack()
    {
        // Running over the stack ends the whole process rather than failing a check, so the row is
        // given to a child before anything else is set up.
        VANTOREL_ROW_IN_CHILD("TestScriptEngineConsole");
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        SessionFixture f;
        QVERIFY(f.login());
        ScriptEngineConsole console;
        console.setSession(f.facade.get());
        console.engine()->setTimeLimit(scriptingtest::kStackShapeLimit);
        const QString out = run(console, QStringLiteral("return %1;").arg(scriptingtest::shapeText(expression)));
        QVERIFY2(out.startsWith(expected), qPrintable(out.left(300)));
        QCOMPARE(run(console, QStringLiteral("return 'alive'")), QStringLiteral("alive"));
    }

    // The text of the result comes from its own toString, under the time limit.
    void resultWhoseTextNeverEndsIsInterrupted()
    {
        SessionFixture f;
        QVERIFY(f.login());
        ScriptEngineConsole console;
        console.setSession(f.facade.get());
        console.engine()->setTimeLimit(scriptingtest::kShortLimit);
        // The script itself returns at once. The endless loop starts only when the console turns
        // the returned object into text, so the limit has to cover that step as well.
        const QString out = run(console, QStringLiteral("return { toString: function() { for (;;) {} } };"));
        QVERIFY2(out.contains(scriptingtest::shortLimitStop()), qPrintable(out));
        QCOMPARE(run(console, QStringLiteral("return { toString: function() { return 'own' } }")), QStringLiteral("own"));
    }

    // An error the console shows is made text, line number included, within the time limit:
    // the script's own code may make both.
    void errorIsShownWithinTheLimit_data()
    {
        QTest::addColumn<QString>("script");
        // The leading brace closes the function the console wraps around the text, so the throw
        // runs at the top level while the program is being evaluated. The unfinished rest() at the
        // end takes the wrapper's own closing brace, which keeps the whole text valid.
        QTest::newRow("thrown at the top level")
            << QStringLiteral("}\nthrow Object.assign(new Error('top'), { toString: %1 });\nfunction rest() {")
                   .arg(lateFunction(QStringLiteral("'late'")));
        // The error's lineNumber is a getter here, so merely looking up the line for the message
        // runs script code.
        QTest::newRow("line number of the top level's error")
            << QStringLiteral("}\nvar e = new Error('top'); Object.defineProperty(e, 'lineNumber', { get: %1 });\n"
                              "throw e;\nfunction rest() {")
                   .arg(lateFunction(QStringLiteral("7")));
        // The loop is stopped by the limit, and the text of that stop would then come from the
        // replaced toString. The script has thus changed how its own interruption is described.
        QTest::newRow("stopped, with its own Error text")
            << QStringLiteral("Error.prototype.toString = %1;\nfor (;;) {}").arg(lateFunction(QStringLiteral("'late'")));
        QTest::newRow("stopped, with its own line numbers")
            << QStringLiteral("Object.defineProperty(Error.prototype, 'lineNumber', { get: %1 });\nfor (;;) {}")
                   .arg(lateFunction(QStringLiteral("7")));
    }

    void errorIsShownWithinTheLimit()
    {
        QFETCH(QString, script);
        SessionFixture f;
        QVERIFY(f.login());
        ScriptEngineConsole console;
        console.setSession(f.facade.get());
        console.engine()->setTimeLimit(kShortLimit);
        const QString out = run(console, script);
        QCOMPARE(out, QStringLiteral("JS exception: Error: ") + shortLimitStop());
        QCOMPARE(run(console, QStringLiteral("return 'alive'")), QStringLiteral("alive"));
    }

    void debugLinesArriveWhileTheScriptRuns()
    {
        SessionFixture f;
        QVERIFY(f.login());
        ScriptEngineConsole console;
        console.setSession(f.facade.get());
        // Uses both ways to write a debug line. The result must follow the two lines in the pane,
        // not replace them.
        const QString out = run(console, QStringLiteral("debug('one'); Vantorel.debug('two'); return 3"));
        QCOMPARE(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("3")}));
    }

    // The output pane lays out its HTML when it paints, after the run: a result or a debug line
    // shows as the rich-text rewrite wrote it, within its caps, and the pane paints at once.
    void outputIsLaidOutAsRewritten_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("shown");
        // Builds the expected text by sending the same markup through the rewrite and a plain
        // QTextDocument. The rows therefore check that the pane agrees with the rewrite, and stay
        // right if its caps change.
        const auto shownOf = [](const QString &text) {
            QTextDocument document;
            document.setHtml(RichTextRewrite::rewrite(text));
            return document.toPlainText();
        };
        const QString tables4 = shownOf(QStringLiteral("<table><tr><td>").repeated(4) + QLatin1Char('x'));
        const QString tables100 = shownOf(QStringLiteral("<table><tr><td>").repeated(100) + QLatin1Char('x'));
        const QString bolds = shownOf(QStringLiteral("<b>").repeated(1000) + QLatin1Char('x'));
        // Padding does not show in plain text, so the text comparison passes with or without it.
        // The pixel count in the test is what notices an x pushed out of view.
        const QString padding = QStringLiteral("<table cellpadding=1e8><tr><td>x</table>");
        // Reading this device never comes to an end, so the image must not be loaded. The row
        // expects the tag itself to appear as text.
        const QString image = QStringLiteral("<img src=\"/dev/zero\">");
        QTest::newRow("result, tables 4 deep") << QStringLiteral("return '<table><tr><td>'.repeat(4) + 'x'") << tables4;
        QTest::newRow("result, tables 100 deep") << QStringLiteral("return '<table><tr><td>'.repeat(100) + 'x'") << tables100;
        QTest::newRow("result, b 1000 deep") << QStringLiteral("return '<b>'.repeat(1000) + 'x'") << bolds;
        QTest::newRow("result, cell padding") << QStringLiteral("return '%1'").arg(padding) << QStringLiteral("x");
        QTest::newRow("result, image file") << QStringLiteral("return '%1'").arg(image) << image;
        QTest::newRow("result, rows without a table") << QStringLiteral("return '<tbody><tr><td>x'") << QStringLiteral("x");
        // The debug rows return 1, so their expected text ends with one more line holding that
        // result.
        QTest::newRow("debug, tables 4 deep")
            << QStringLiteral("debug('<table><tr><td>'.repeat(4) + 'x'); return 1") << tables4 + QStringLiteral("\n1");
        QTest::newRow("debug, tables 100 deep")
            << QStringLiteral("debug('<table><tr><td>'.repeat(100) + 'x'); return 1") << tables100 + QStringLiteral("\n1");
        QTest::newRow("debug, b 1000 deep")
            << QStringLiteral("Vantorel.debug('<b>'.repeat(1000) + 'x'); return 1") << bolds + QStringLiteral("\n1");
        QTest::newRow("debug, cell padding")
            << QStringLiteral("debug('%1'); return 1").arg(padding) << QStringLiteral("x\n1");
        QTest::newRow("debug, rows without a table")
            << QStringLiteral("debug('<tbody><tr><td>x'); return 1") << QStringLiteral("x\n1");
    }
    void outputIsLaidOutAsRewritten()
    {
        QFETCH(QString, script);
        QFETCH(QString, shown);
        SessionFixture f;
        QVERIFY(f.login());
        ScriptEngineConsole console;
        console.setSession(f.facade.get());
        // Fixes the size, since the console is never shown here and the picture below depends on
        // the room the pane has.
        console.resize(600, 400);
        // Tables and line ends leave empty lines in the plain text, so both sides drop them and
        // only the lines with content are compared.
        QCOMPARE(run(console, script).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 shown.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        // The picture: the pane paints the text.
        const QImage image = console.output()->viewport()->grab().toImage();
        QVERIFY(!image.isNull());
        // The bottom right corner serves as the background colour, as these short outputs do not
        // reach it.
        const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
        int ink = 0;
        // Counts the pixels in the top 30 rows that differ from the background. Each comparison
        // adds 0 or 1, and more than 20 means that text was really painted near the top.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += image.pixel(x, y) != background;
        QVERIFY(ink > 20);
    }

    void accountProperty()
    {
        // No session at all and a session without a login both give the single entry Offline. The
        // second is read by property name, which works only while account stays a declared Qt
        // property.
        ScriptEngineConsole alone;
        QCOMPARE(alone.account(), QStringList{QStringLiteral("Offline")});
        SessionFixture f;
        ScriptEngineConsole console;
        console.setSession(f.facade.get());
        QCOMPARE(console.property("account").toStringList(), QStringList{QStringLiteral("Offline")});
        QVERIFY(f.login());
        // The names appear after the login without setting the session again, so the list follows
        // the state of the session.
        QCOMPARE(console.account(), (QStringList{QStringLiteral("D100"), QStringLiteral("D200")}));
    }

    void examples()
    {
        ScriptEngineConsole console;
        console.insertDemoSnippetPipStop();
        const QStringList lines = console.editor()->toPlainText().split(QLatin1Char('\n'));
        // Five lines that each end in a line break split into six parts, the last of them empty,
        // as the final check on this list confirms.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines.at(1), QStringLiteral("var row =  OfferTable.findRowByInstrument(symbol);"));
        QCOMPARE(lines.at(3),
                 QStringLiteral("Order.createTrueMarketOrderPegged(symbol, AccountTable.accounts[0], amount, \"B\", -25, 50);"));
        QCOMPARE(lines.at(5), QString());
        console.insertDemoSnippetRateStop();
        QCOMPARE(console.editor()->toPlainText().count(QLatin1Char('\n')), 8);
        console.insertDemoSnippet();
        QVERIFY(console.editor()->toPlainText().startsWith(QStringLiteral("var symbol = \"AUD/USD\";\n")));
    }

    void filesAndTitle()
    {
        // Qt replaces the XXXXXX with characters that make the name unique and removes the folder
        // when dir is destroyed, so parallel runs do not share files.
        QTemporaryDir dir(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("console-XXXXXX")));
        ScriptEngineConsole console;
        QCOMPARE(console.windowTitle(), QStringLiteral("Script Editor"));
        QCOMPARE(console.editor()->toPlainText(), QStringLiteral("return "));
        console.editor()->setPlainText(QStringLiteral("return 1"));
        // The name has no suffix, so the console adds .js, and both the path and the title must
        // show the completed name.
        console.saveAsFile(dir.filePath(QStringLiteral("test")));
        const QString path = dir.filePath(QStringLiteral("test.js"));
        QCOMPARE(console.filePath(), path);
        QCOMPARE(console.windowTitle(), QStringLiteral("Script Editor [test.js]"));
        // Saved again and again: still one line end.
        console.openFile(path);
        // The first save turned "return 1" into "return 1" plus a line end. Opening the file
        // brings that line end into the editor, and saving must not add a second one.
        console.saveFile();
        console.openFile(path);
        console.saveFile();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("return 1\n"));
        // A QFile that is already open cannot be opened again, so it is closed before being reused
        // for writing.
        file.close();
        // A change on disk comes back into the editor.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("return 'changed'\n");
        file.close();
        // News of the change reaches the console through the event loop, so the test waits while
        // events are processed instead of comparing at once.
        QVERIFY(QTest::qWaitFor([&] { return console.editor()->toPlainText() == QLatin1String("return 'changed'\n"); }));
        // Leaves the editor truly empty, unlike a newly made console, which starts with "return ".
        console.newFile();
        QCOMPARE(console.filePath(), QString());
        QCOMPARE(console.editor()->toPlainText(), QString());
        QCOMPARE(console.windowTitle(), QStringLiteral("Script Editor"));
    }

    void failedSaveSaysSoAndKeepsTheFile()
    {
        ScriptEngineConsole console;
        console.editor()->setPlainText(QStringLiteral("return 1"));
        // The folder does not exist, so the file cannot be opened for writing. The console may
        // take over a new path and title only after a successful save, so both must stay as they
        // were.
        console.saveAsFile(QStringLiteral("/nonexistent/folder/x.js"));
        QVERIFY(console.output()->toPlainText().startsWith(QStringLiteral("Could not save")));
        QCOMPARE(console.filePath(), QString());
        QCOMPARE(console.windowTitle(), QStringLiteral("Script Editor"));
    }
};

// The class uses Q_OBJECT inside a .cpp, so the moc output has to be included here, after the full
// class definition, or its meta-object would be missing at link time.
VANTOREL_TEST_CLASS(TestScriptEngineConsole)
#include "tst_ScriptEngineConsole.moc"

/*
 * Exercises the study editor and the script window the way a user would: text goes into the
 * editor, is evaluated, detached, saved or changed on disk, and the result is read from the
 * editor's current study, the chart's study count and the output text. The editors get their chart
 * through services(), which can hand the chart back, so that a test sees both ends of the link.
 * The overlay flag put into kStudy shows which text a study was built from. Deletions and changes
 * on disk arrive through the event loop and are awaited with the QTRY macros.
 */
#include "common/TestMain.h"

#include "HostStudyChart.h"
#include "chart/PlotCurve.h"
#include "scripting/QJSEdit.h"
#include "scripting/ScriptEditorMainWindow.h"
#include "scripting/ScriptEngineConsole.h"
#include "scripting/ScriptIndicatorEditor.h"
#include "scripting/ScriptIndicatorPlot.h"
#include "ui_ScriptEditorMainWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include <memory>

namespace {

// %1 takes the bare word true or false, so that the script sees a boolean. The placeholder has to
// be filled before the text is run, since a literal %1 is a syntax error.
const QString kStudy = QStringLiteral(
    "var obj = { name: 'Closes', overlay: %1, curves: [{title: 'c'}],"
    " exec: function() { return [Plot.close()]; } };");

// The pointer made is copied into the factory, so the variable behind it must still exist when
// makeChart is called. With null the chart is made but not reported.
ScriptingServices services(HostStudyChart **made = nullptr)
{
    ScriptingServices s;
    s.makeChart = [made](QWidget *parent) {
        auto *chart = new HostStudyChart(parent);
        if (made)
            *made = chart;
        return chart;
    };
    s.colorScheme = [] { return ColorScheme(3); };
    return s;
}

// The output's lines without their time stamps.
QStringList messages(const ScriptIndicatorEditor &editor)
{
    // Cuts at the first " : " and keeps all that follows, so "10:15 : a : b" becomes "a : b". A
    // line without the separator would become an empty string.
    QStringList out;
    const QStringList lines = editor.output()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines)
        out << line.section(QStringLiteral(" : "), 1);
    return out;
}

} // namespace

class TestScriptIndicatorEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(vantorel); }

    void evaluateTwiceLeavesOneStudy_data()
    {
        QTest::addColumn<bool>("overlay");
        QTest::newRow("pane") << false;
        QTest::newRow("overlay") << true;
    }

    void evaluateTwiceLeavesOneStudy()
    {
        QFETCH(bool, overlay);
        HostStudyChart *chart = nullptr;
        ScriptIndicatorEditor editor(services(&chart));
        QVERIFY(chart);
        QCOMPARE(editor.windowTitle(), QStringLiteral("Study Editor"));
        editor.editor()->setPlainText(kStudy.arg(overlay ? QStringLiteral("true") : QStringLiteral("false")));
        editor.evaluate();
        // The QPointer turns null when the study is destroyed, so it can tell a study that was
        // merely replaced from one that is gone.
        QPointer<ScriptIndicatorPlot> first = editor.study();
        QVERIFY(first);
        QCOMPARE(messages(editor), QStringList{QStringLiteral("Study attached.")});
        editor.evaluate();
        QVERIFY(editor.study() != first);
        QCOMPARE(chart->studyCount(), 1);
        // Exactly two lines: the "Study attached." of the first evaluation is gone, so evaluating
        // starts the output afresh before the old study is detached.
        QCOMPARE(messages(editor), (QStringList{QStringLiteral("Study detached."), QStringLiteral("Study attached.")}));
        QTRY_VERIFY(!first);
        QCOMPARE(bool(editor.study()->flags() & IndicatorPlot::Overlay), overlay);
        QCOMPARE(editor.study()->curves().at(0)->dataSize(), size_t(200));
        // "hh:mm : text"
        QVERIFY(editor.output()->toPlainText().contains(QStringLiteral(" : Study attached.")));
    }

    void stopAndRemovalThroughTheChart()
    {
        HostStudyChart *chart = nullptr;
        ScriptIndicatorEditor editor(services(&chart));
        editor.remove();
        QCOMPARE(editor.output()->toPlainText(), QString());
        editor.editor()->setPlainText(kStudy.arg(QStringLiteral("false")));
        editor.evaluate();
        // Here the chart takes the study off, not the editor. The editor has to notice it, drop
        // its pointer and write the same message; otherwise study() would go on naming a study the
        // chart no longer has.
        chart->removeIndicator(editor.study());
        QVERIFY(!editor.study());
        QCOMPARE(messages(editor).last(), QStringLiteral("Study detached."));
        const int lines = messages(editor).size();
        editor.remove();
        QCOMPARE(messages(editor).size(), lines);
        QCOMPARE(chart->studyCount(), 0);
    }

    void emptyEditorKeepsTheStudy()
    {
        HostStudyChart *chart = nullptr;
        ScriptIndicatorEditor editor(services(&chart));
        editor.editor()->setPlainText(kStudy.arg(QStringLiteral("false")));
        editor.evaluate();
        editor.editor()->clear();
        editor.evaluate();
        QVERIFY(editor.study());
        QCOMPARE(chart->studyCount(), 1);
        // The first evaluation wrote "Study attached.", so an empty output shows that evaluating
        // without text still clears the messages while it leaves the study alone.
        QCOMPARE(editor.output()->toPlainText(), QString());
    }

    void studyMessagesReachTheOutput()
    {
        ScriptIndicatorEditor editor(services());
        editor.editor()->setPlainText(QStringLiteral(
            "var obj = { name: 'e', curves: [{}], exec: function() { debug('computing'); return [[nosuch]]; } };"));
        editor.evaluate();
        // debug() runs before the unknown name is reached, so once the error has arrived the line
        // "computing" must be there too and needs no waiting of its own.
        QTRY_VERIFY(messages(editor).contains(QStringLiteral("Returned ReferenceError: nosuch is not defined")));
        QVERIFY(messages(editor).contains(QStringLiteral("computing")));
    }

    void splitOrientation()
    {
        ScriptIndicatorEditor editor(services());
        // The outer and inner splitters stand at right angles, and a switch has to turn both.
        QCOMPARE(editor.outerSplitter()->orientation(), Qt::Horizontal);
        QCOMPARE(editor.innerSplitter()->orientation(), Qt::Vertical);
        editor.setSplitViewHorizontal(false);
        QCOMPARE(editor.outerSplitter()->orientation(), Qt::Vertical);
        QCOMPARE(editor.innerSplitter()->orientation(), Qt::Horizontal);
        editor.setSplitViewHorizontal(true);
        QCOMPARE(editor.outerSplitter()->orientation(), Qt::Horizontal);
    }

    void changedFileReplacesTheStudy()
    {
        // Declared before the editor and therefore destroyed after it, so the directory outlives
        // the editor that has a file open from it.
        QTemporaryDir dir(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("editor-XXXXXX")));
        ScriptIndicatorEditor editor(services());
        editor.editor()->setPlainText(kStudy.arg(QStringLiteral("false")));
        editor.saveAsFile(dir.filePath(QStringLiteral("closes")));
        QCOMPARE(editor.windowTitle(), QStringLiteral("Study Editor [closes.js]"));
        editor.evaluate();
        QPointer<ScriptIndicatorPlot> first = editor.study();
        QFile file(dir.filePath(QStringLiteral("closes.js")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(kStudy.arg(QStringLiteral("true")).toUtf8() + '\n');
        file.close();
        // Both conditions are needed: a null study also differs from the first one, so the
        // comparison alone would pass if the old study were only detached.
        QTRY_VERIFY(editor.study() && editor.study() != first);
        QVERIFY(editor.study()->flags() & IndicatorPlot::Overlay);
    }

    // A change on disk replaces the editor's text as one step: Ctrl+Z brings back what the user
    // had typed and not saved, Ctrl+Shift+Z the file's text again.
    void changedFileIsOneUndoStep()
    {
        QTemporaryDir dir(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("editor-XXXXXX")));
        ScriptIndicatorEditor editor(services());
        const QString saved = kStudy.arg(QStringLiteral("false"));
        editor.editor()->setPlainText(saved);
        editor.saveAsFile(dir.filePath(QStringLiteral("closes")));
        // setPlainText() leaves the cursor at the start. Without this move the typed text would
        // land in front of the script and not match unsaved.
        QTextCursor cursor = editor.editor()->textCursor();
        cursor.movePosition(QTextCursor::End);
        editor.editor()->setTextCursor(cursor);
        QTest::keyClicks(editor.editor(), QStringLiteral("// mine"));
        const QString unsaved = saved + QStringLiteral("// mine");
        QCOMPARE(editor.editor()->toPlainText(), unsaved);

        const QString onDisk = kStudy.arg(QStringLiteral("true"));
        QFile file(dir.filePath(QStringLiteral("closes.js")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(onDisk.toUtf8() + '\n');
        file.close();
        QTRY_COMPARE(editor.editor()->toPlainText(), onDisk + QLatin1Char('\n'));

        // One key press must bring back the whole typed text. If the old text were removed and the
        // new one inserted as two undo steps, this would show an empty editor.
        QTest::keyClick(editor.editor(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor.editor()->toPlainText(), unsaved);
        QTest::keyClick(editor.editor(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(editor.editor()->toPlainText(), onDisk + QLatin1Char('\n'));
    }

    void scriptWindowTabs()
    {
        // Made with new because the window deletes itself on close; on the stack it would be
        // destroyed twice.
        auto *window = new ScriptEditorMainWindow(services());
        QPointer<ScriptEditorMainWindow> guard = window;
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(window->windowTitle(), QStringLiteral("Script Editor"));
        QCOMPARE(window->form()->mdiArea->viewMode(), QMdiArea::TabbedView);
        QVERIFY(window->form()->mdiArea->subWindowList().isEmpty());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->form()->actionNew_Script->trigger();
        window->form()->actionNew_Study->trigger();
        // The list comes in order of creation, so index 0 is the script tab and index 1 the study
        // tab.
        const QList<QMdiSubWindow *> tabs = window->form()->mdiArea->subWindowList();
        QCOMPARE(tabs.size(), 2);
        QVERIFY(qobject_cast<ScriptEngineConsole *>(tabs.at(0)->widget()));
        QVERIFY(qobject_cast<ScriptIndicatorEditor *>(tabs.at(1)->widget()));
        QCOMPARE(tabs.at(1)->windowTitle(), QStringLiteral("Study Editor"));
        QVERIFY(tabs.at(0)->windowIcon().isNull());
        window->form()->actionClose->trigger();
        QTRY_VERIFY(!guard);
    }
};

VANTOREL_TEST_CLASS(TestScriptIndicatorEditor)
#include "tst_ScriptIndicatorEditor.moc"

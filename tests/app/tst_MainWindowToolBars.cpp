/*
 * Builds a fresh main window for every test function, and for every row of the data-driven ones,
 * and checks its two tool bars. The layout tests turn the entries of a bar into strings and
 * compare whole lists or positions; the behaviour tests trigger or toggle actions of the window's
 * form and read the result back from the bars, the action groups and the buttons. The bars and the
 * form belong to the window, so their pointers are valid between init() and cleanup() and no
 * longer. The key map test looks wider, at all actions below the window.
 */
#include "common/TestMain.h"

#include "app/MainWindowToolBars.h"
#include "app/ToolButton.h"
#include "app/ToolButtonMenuAction.h"
#include "app/VantorelMainWindow.h"
#include "app/VantorelMainWindowForm.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// Separators become "-" and so take part in the comparison: a separator that moves or disappears
// changes the list just as a moved action does. The order of the actions is kept, since the
// expected lists describe what the user sees from top to bottom.
QStringList namesOf(const QList<QAction *> &actions)
{
    QStringList names;
    for (QAction *action : actions)
        names.append(action->isSeparator() ? QStringLiteral("-") : action->objectName());
    return names;
}

// One entry of the "Tools" bar: "-" for a separator, "button:<action>" for a tool button,
// "group:<action>(<members>)" for a grouped button, "zoom:<action>(<menu>)" for the zoom button.
QString describe(QToolBar *bar, QAction *entry)
{
    // The order of the checks matters. Separators and grouped entries are recognised from the
    // action itself; what is left should be a plain tool button, which counts as the zoom form
    // once it has a menu of its own.
    if (entry->isSeparator())
        return QStringLiteral("-");
    if (auto *grouped = qobject_cast<ToolButtonMenuAction *>(entry))
        return QStringLiteral("group:%1(%2)")
            .arg(grouped->defaultAction()->objectName(), namesOf(grouped->menu()->actions()).join(QLatin1Char(',')));
    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(entry));
    // An entry whose widget is no tool button gives "?", which no expected entry contains, so the
    // list comparison fails with a readable difference instead of the test going through a null
    // pointer.
    if (!button)
        return QStringLiteral("?");
    if (button->menu())
        return QStringLiteral("zoom:%1(%2)")
            .arg(button->defaultAction()->objectName(), namesOf(button->menu()->actions()).join(QLatin1Char(',')));
    return QStringLiteral("button:") + button->defaultAction()->objectName();
}

} // namespace

class tst_MainWindowToolBars : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Qt Test runs this before each data row as well, so a tool chosen by one row cannot be
        // the starting state of the next. The window is not shown here; the one test that asks
        // whether the bars are visible shows it itself.
        window = new VantorelMainWindow(nullptr);
        bars = window->toolBars();
        ui = window->form();
    }
    void cleanup() { delete window; }

    void barsAndAreas()
    {
        QCOMPARE(bars->toolsBar()->windowTitle(), QStringLiteral("Tools"));
        QCOMPARE(bars->optionsBar()->windowTitle(), QStringLiteral("Options"));
        QCOMPARE(window->toolBarArea(bars->toolsBar()), Qt::LeftToolBarArea);
        QCOMPARE(window->toolBarArea(bars->optionsBar()), Qt::TopToolBarArea);
        QCOMPARE(bars->optionsBar()->minimumHeight(), 35);
        QCOMPARE(bars->optionsBar()->allowedAreas(), Qt::TopToolBarArea | Qt::BottomToolBarArea);
        // QMainWindow::saveState() identifies tool bars by their object name, so giving this bar a
        // name would change what a saved window state can hold.
        QVERIFY(bars->toolsBar()->objectName().isEmpty());
    }

    void toolsBarEntries()
    {
        QStringList entries;
        for (QAction *entry : bars->toolsBar()->actions())
            entries.append(describe(bars->toolsBar(), entry));
        // An entry written over several lines is one string, joined by the compiler; a comma added
        // or dropped at a line's end changes the number of entries. The action before the bracket
        // is the button's face and need not come first in its menu: the Fibonacci button shows
        // actionFibTool while its menu starts with actionFibCircleTool.
        const QStringList expected = {
            "button:actionMoveTool",
            "button:actionEraserTool",
            "button:actionPenTool",
            "-",
            "group:actionFibTool(actionFibCircleTool,actionFibTool,actionFibExtensionTool,actionFibTimeTool,-,"
            "actionGannRetracementTool)",
            "group:actionChannelTool(actionChannelTool,actionRegressionTool,actionQuadrantLinesTool,"
            "actionPitchforkTool,actionCycleLinesTool)",
            "group:actionTypeTool(actionTypeTool)",
            "group:actionLineTool(actionLineTool,actionArrowTool,actionHorizontalLineTool,actionHorizontalRayTool,"
            "actionVerticalLineTool,actionArcTool,actionPolylineTool,actionSpeedResistanceLinesTool)",
            "group:actionRectangleTool(actionRectangleTool,actionEllipseTool,actionTriangleTool,actionPolygonTool)",
            "group:actionXabcdPatternTool(actionXabcdPatternTool,actionAbcdPatternTool,actionThreeDrivesPatternTool,"
            "actionHeadAndShouldersPatternTool,actionElliottImpulseWave,actionElliottCorrectiveWave)",
            "group:actionSymbolTool(actionSymbolTool)",
            "-",
            "button:actionMeasureTool",
            "button:actionHandTool",
            "zoom:actionZoomTool(actionZoomTool,-,actionReset_Scales)",
            "-",
            "button:actionSnapMode",
            "-",
            "group:actionCandlestick_Chart(actionCandlestick_Chart,actionCandle_Trend_Chart,"
            "actionHollow_Candlestick_Chart,actionOHLC_Chart,actionHLC_Chart,actionHL_Chart,actionArea_Chart,"
            "actionLine_Chart,actionStepChart,actionHistogramChart,actionDot_Chart,actionInvisible_Chart,"
            "actionHeikinAshi_Chart)",
        };
        QCOMPARE(entries, expected);
    }

    void zoomButton()
    {
        QCOMPARE(bars->zoomButton()->popupMode(), QToolButton::MenuButtonPopup);
        QVERIFY(bars->zoomButton()->menu()->isTearOffEnabled());
    }

    void optionsBarEntries()
    {
        const QList<QAction *> entries = bars->optionsBar()->actions();
        const int swap = entries.indexOf(ui->actionSwapColorsTool);
        const int tables = entries.indexOf(ui->actionTables);
        const int markets = entries.indexOf(ui->actionMarkets);
        // indexOf() gives -1 for an action that is not on the bar. With swap at 0 or more, the
        // chain swap < extend left < extend right < tables also proves that each of these is
        // present, without pinning exact positions.
        QVERIFY(swap >= 0);
        QVERIFY(swap < entries.indexOf(bars->extendLeftAction()));
        QVERIFY(entries.indexOf(bars->levelsAction()) < entries.indexOf(bars->extendLeftAction()));
        QVERIFY(entries.indexOf(bars->extendLeftAction()) < entries.indexOf(bars->extendRightAction()));
        QVERIFY(entries.indexOf(bars->extendRightAction()) < tables);
        QCOMPARE(markets, tables + 1);
        QVERIFY(entries.at(markets + 1)->isSeparator());
        QCOMPARE(bars->optionsBar()->widgetForAction(entries.last()), static_cast<QWidget *>(bars->workspaceButton()));
        QCOMPARE(bars->workspaceButton()->menu(), ui->menuWorkspaces);
        QCOMPARE(bars->workspaceButton()->toolTip(), QStringLiteral("View another workspace"));
        QCOMPARE(bars->extendLeftCheckBox()->text(), QStringLiteral("Extend Left"));
        QCOMPARE(bars->extendRightCheckBox()->text(), QStringLiteral("Extend Right"));
        QVERIFY(!bars->levelsAction()->isVisible());
        QVERIFY(bars->stylesMenu()->isTearOffEnabled());
    }

    void drawingToolGroup()
    {
        QActionGroup *group = bars->drawingToolGroup();
        QCOMPARE(group->actions().size(), 37);
        QVERIFY(group->isExclusive());
        QCOMPARE(group->checkedAction(), ui->actionHandTool);
        for (const auto &code : MainWindowToolBars::toolCodes()) {
            // findChild() gives null for a name in the table that no action carries. The group
            // does not contain null, so the check on the next line ends the test before the
            // pointer is used.
            auto *action = window->findChild<QAction *>(QLatin1String(code.actionName));
            QVERIFY(group->actions().contains(action));
            QCOMPARE(action->data().toInt(), code.toolId);
            QCOMPARE(action->property("rubberBand").toInt(), code.rubberBand);
        }
        for (QAction *outside : {ui->actionSnapMode, ui->actionDefaultColorsTool, ui->actionSwapColorsTool})
            QVERIFY(!group->actions().contains(outside));
        // The loop compares the actions with the table of codes, so a wrong number in the table
        // would pass it. These three literal values pin the numbers themselves.
        QCOMPARE(ui->actionLineTool->property("rubberBand").toInt(), 101);
        QCOMPARE(ui->actionFibTool->property("rubberBand").toInt(), 104);
        QCOMPARE(ui->actionThreeDrivesPatternTool->property("rubberBand").toInt(), 109);
    }

    void choosingAToolUnchecksThePreviousOne()
    {
        // Snap mode is switched on first to show that it lies outside the exclusive group: two
        // tool changes later it is still checked, while each tool has unchecked the one before it.
        ui->actionSnapMode->setChecked(true);
        ui->actionRectangleTool->trigger();
        QVERIFY(!ui->actionHandTool->isChecked());
        QVERIFY(ui->actionRectangleTool->isChecked());
        ui->actionPolygonTool->trigger();
        QVERIFY(!ui->actionRectangleTool->isChecked());
        QVERIFY(ui->actionSnapMode->isChecked());
    }

    void extendOptionsFollowTheTool_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        // The two flags are separate: a trend line offers both directions, a Fibonacci tool the
        // right one alone (false, true), and cycle lines neither, although they share a menu with
        // the channel tool, which offers both.
        QTest::newRow("hand") << "actionHandTool" << false << false;
        QTest::newRow("trend line") << "actionLineTool" << true << true;
        QTest::newRow("channel") << "actionChannelTool" << true << true;
        QTest::newRow("fibonacci") << "actionFibTool" << false << true;
        QTest::newRow("gann") << "actionGannRetracementTool" << false << true;
        QTest::newRow("cycle lines") << "actionCycleLinesTool" << false << false;
        QTest::newRow("rectangle") << "actionRectangleTool" << false << false;
    }

    void extendOptionsFollowTheTool()
    {
        QFETCH(QString, tool);
        QFETCH(bool, left);
        QFETCH(bool, right);
        window->findChild<QAction *>(tool)->trigger();
        QCOMPARE(bars->extendLeftAction()->isVisible(), left);
        QCOMPARE(bars->extendRightAction()->isVisible(), right);
    }

    void chartTypeGroup()
    {
        QActionGroup *group = bars->chartTypeGroup();
        // The group is larger than the menu on the tool bar, which lists 13 chart types. An action
        // such as actionRenko_Chart belongs to the group and is hidden.
        QCOMPARE(group->actions().size(), 18);
        QVERIFY(group->isExclusive());
        QVERIFY(group->actions().contains(ui->actionRenko_Chart));
        QVERIFY(!ui->actionRenko_Chart->isVisible());
    }

    void groupedButtonFaceFollowsItsMenu()
    {
        ToolButtonMenuAction *fib = bars->groupedButtons().at(0);
        QCOMPARE(fib->defaultAction(), ui->actionFibTool);
        fib->menu()->actions().at(3)->trigger();
        QCOMPARE(fib->button()->defaultAction(), ui->actionFibTimeTool);
        // A tool of another family leaves the button alone.
        ui->actionLineTool->trigger();
        QCOMPARE(fib->button()->defaultAction(), ui->actionFibTimeTool);
        QCOMPARE(bars->groupedButtons().at(3)->button()->defaultAction(), ui->actionLineTool);
    }

    void showAndHideBars()
    {
        // isVisible() is false for every child of a window that is not shown, so without this the
        // checks for a hidden bar would pass for the wrong reason.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(bars->toolsBar()->isVisible());
        QVERIFY(bars->optionsBar()->isVisible());
        ui->actionShow_Toolbar->setChecked(false);
        ui->actionShow_Format_Bar->setChecked(false);
        QVERIFY(!bars->toolsBar()->isVisible());
        QVERIFY(!bars->optionsBar()->isVisible());
        QVERIFY(!window->createPopupMenu());
        ui->actionShow_Toolbar->setChecked(true);
        QVERIFY(bars->toolsBar()->isVisible());
    }

    void keyMap_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("action");
        const QList<QPair<const char *, const char *>> keys = {
            {"A", "actionSelectionTool"},       {"D", "actionDefaultColorsTool"},
            {"F", "actionShowTabbed"},          {"H", "actionHandTool"},
            {"J", "actionVerticalLineTool"},    {"K", "actionHorizontalLineTool"},
            {"L", "actionEllipseTool"},         {"M", "actionRectangleTool"},
            {"P", "actionPenTool"},             {"S", "actionChangeChartSymbol"},
            {"T", "actionTypeTool"},            {"U", "actionLineTool"},
            {"V", "actionMoveTool"},            {"X", "actionSwapColorsTool"},
            {"Z", "actionZoomTool"},            {"Shift+E", "actionEraserTool"},
            {"Shift+F", "actionScreenMode"},    {"Shift+S", "actionSymbolTool"},
            {"Shift+V", "actionMeasureTool"},   {"Ctrl+N", "actionNewWindow"},
            {"Ctrl+T", "actionNewChart"},       {"Ctrl+P", "actionPrint"},
            {"Ctrl+M", "actionMinimize"},       {"Ctrl+W", "actionClose"},
            {"Ctrl+Shift+W", "actionCloseAll"}, {"Ctrl+Shift+D", "actionShowDataWindow"},
            {"Ctrl+Shift+Y", "actionTables"},   {"Ctrl+Alt+0", "actionMarkets"},
            {"Ctrl+0", "actionReset_Scales"},   {"Alt+Left", "actionPreviousSubWindow"},
            {"Alt+Right", "actionNextSubWindow"}, {"Alt+Up", "actionWorkspaceNext"},
            {"Alt+Down", "actionWorkspacePrevious"},
        };
        for (const auto &entry : keys)
            QTest::newRow(entry.first) << entry.first << entry.second;
    }

    void keyMap()
    {
        QFETCH(QString, key);
        QFETCH(QString, action);
        // All holders are collected rather than the first one found. Qt treats a key held by two
        // enabled actions in the same context as ambiguous and triggers neither, so a second
        // holder has to fail the test just as a key without one does.
        QStringList holders;
        for (QAction *candidate : window->findChildren<QAction *>()) {
            // Keys of a pane's own tool bar (the script console's) work only inside that pane.
            if (candidate->shortcutContext() == Qt::WidgetWithChildrenShortcut)
                continue;
            if (candidate->shortcuts().contains(QKeySequence(key)))
                holders.append(candidate->objectName());
        }
        QCOMPARE(holders, QStringList{action});
    }

private:
    VantorelMainWindow *window = nullptr;
    MainWindowToolBars *bars = nullptr;
    Ui::VantorelMainWindow *ui = nullptr;
};

// A class with Q_OBJECT that is declared in a source file needs its generated meta-object code
// included in that same source file, hence the moc line that follows.
VANTOREL_TEST_CLASS(tst_MainWindowToolBars)
#include "tst_MainWindowToolBars.moc"

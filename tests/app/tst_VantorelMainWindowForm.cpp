/*
 * Checks the window that setupUi builds against two tables held here, one for actions and one for
 * menus, both keyed by object name. The _data functions turn table rows into test rows, and the
 * test functions look up the live object by the row's tag and compare its properties. Checks in
 * the other direction walk the live window, so an action or menu added to the form without a
 * matching change here is noticed. Every test starts from a fresh window made by init and deleted
 * by cleanup. A few tests make a second window of their own, to try setupUi on a window that
 * already has a name or has slots of its own.
 */
#include "common/TestMain.h"

#include "app/VantorelMainWindowForm.h"

#include <QFile>
#include <QMainWindow>
#include <QSet>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// Expected state of one action. The strings are plain literals, so the table needs no construction
// at run time, and they become QStrings when actions_data streams them into the test rows.
struct FormAction {
    // Serves both as the tag of the test row and as the object name to search for, so it must be
    // unique in the table and spelled exactly as in the form.
    const char *name;
    const char *text;
    const char *shortcut;
    // An empty string means the tool tip is not compared, rather than that it has to be empty.
    const char *toolTip;
    // The letters are looked up case-sensitively and independently of one another. An action that
    // starts switched on therefore needs both, as in "cC": 'c' for checkable and 'C' for checked.
    const char *flags;
    // Only the variable part of a resource path. The test puts "toolbar_" before it and ".svg"
    // after it, so "magnet" stands for ":/icons/toolbar_magnet.svg". An empty string requires the
    // action to have no icon.
    const char *icon;
};

// Expected state of one menu. Parent links and "@" entries describe the same nesting from both
// sides, so moving a sub-menu means changing its own parent and the entries of both the old and
// the new parent menu.
struct FormMenu {
    const char *name;
    const char *title;
    // Object name of the QObject parent, which is the menu bar for a top-level menu and the
    // enclosing menu for a sub-menu.
    const char *parent;
    // Separated by spaces and in display order. A separator counts as an entry wherever it stands,
    // so the "-" that ends the row of menuWindow is compared like the others.
    const char *entries;
};

// name, text, shortcut, tool tip, flags (c checkable, C checked, d disabled), icon
const FormAction formActions[] = {
    {"actionNewWindow", "New Window", "Ctrl+N", "", "", ""},
    {"actionNewChart", "New Chart", "Ctrl+T", "", "", ""},
    {"actionClose", "Close Pane", "Ctrl+W", "", "d", ""},
    {"actionCloseAll", "Close All Panes", "Ctrl+Shift+W", "", "d", ""},
    {"actionCloseOther", "Close Other Panes", "", "", "d", ""},
    {"actionCloseWindow", "Close Window", "", "", "", ""},
    {"actionPageSetup", "Page Setup...", "", "", "", ""},
    {"actionPrintPreview", "Print Preview...", "", "", "", ""},
    {"actionPrint", "Print...", "Ctrl+P", "", "", ""},
    {"actionWorkspacePrevious", "Select Previous Workspace", "Alt+Down", "", "", ""},
    {"actionWorkspaceNext", "Select Next Workspace", "Alt+Up", "", "", ""},
    {"actionWorkspaceRevert", "Revert Workspace", "", "Revert Workspace", "", ""},
    {"actionWorkspaceNew", "New Workspace...", "", "", "", ""},
    {"actionManageWorkspaces", "Manage Workspaces...", "", "", "", ""},
    {"actionImport_Workspace", "Workspace...", "", "", "", ""},
    {"actionCustomIndicatorInstall", "Study...", "", "", "", ""},
    {"actionInstall_Script", "Script...", "", "", "", ""},
    {"actionInstall_Template", "Template...", "", "", "", ""},
    {"actionInstallWatchlist", "Watchlist...", "", "", "", ""},
    {"actionExportImage", "Image...", "", "", "", ""},
    {"actionExport_Workspace", "Workspace...", "", "", "", ""},
    {"actionHistoricalQuotes", "Historical Data...", "", "", "", ""},
    {"actionReport", "Report...", "", "", "", ""},
    {"actionLogin", "Login...", "", "", "", ""},
    {"actionReconnect", "Reconnect", "", "", "", ""},
    {"actionLogout", "Logout", "", "", "d", ""},
    {"actionChange_Password", "Change Password...", "", "", "", ""},
    {"actionSymbols", "Symbols...", "", "", "", ""},
    {"actionResetDemoAccount", "Reset Demo Account...", "", "Start the demo account afresh (log out first)", "", ""},
    {"actionShow_Toolbar", "Show Toolbar", "", "", "cC", ""},
    {"actionShow_Format_Bar", "Show Format Bar", "", "", "cC", ""},
    {"actionStatusBar", "Show Status Bar", "", "", "cC", ""},
    {"actionScreenMode", "Show Clean Screen", "Shift+F", "Clean Screen", "c", "full-screen"},
    {"actionTables", "Mini Blotter", "Ctrl+Shift+Y", "Mini Blotter", "cC", "area-bottom"},
    {"actionMarkets", "Markets", "Ctrl+Alt+0", "", "c", "sidebar-right"},
    {"actionShowTabbed", "Show Tabbed", "F", "", "c", ""},
    {"actionFullScreen", "Enter Full Screen", "", "Enter Full Screen", "", ""},
    {"actionRun_Script", "Run Script...", "", "", "", ""},
    {"actionCandlestick_Chart", "Candlestick", "", "Candlestick Chart", "c", "candlestick-chart"},
    {"actionCandle_Trend_Chart", "Candlestick Trend", "", "Candlestick Trend Chart", "c", "candle-trend-chart"},
    {"actionHollow_Candlestick_Chart", "Hollow Candlestick", "", "Hollow Candlestick Chart", "c", "hollow-candlestick-chart"},
    {"actionOHLC_Chart", "OHLC", "", "OHLC Chart", "c", "bar-chart"},
    {"actionHLC_Chart", "HLC", "", "HLC Chart", "c", "hlc-chart"},
    {"actionHL_Chart", "HL", "", "HL Chart", "c", "hl-chart"},
    {"actionArea_Chart", "Area", "", "Area Chart", "c", "area-chart"},
    {"actionLine_Chart", "Line", "", "Line Chart", "c", "line-chart"},
    {"actionStepChart", "Step", "", "Step Chart", "c", "step-chart"},
    {"actionHistogramChart", "Histogram", "", "Histogram Chart", "c", "histogram-chart"},
    {"actionDot_Chart", "Dot", "", "Dot Chart", "c", "dot-chart"},
    {"actionInvisible_Chart", "Invisible", "", "Invisible Chart", "c", "invisible-chart"},
    {"actionEquiVolume_Chart", "EquiVolume", "", "EquiVolume Chart", "c", "equivolume-chart"},
    {"actionHeikinAshi_Chart", "Heikin-Ashi", "", "Heikin-Ashi Chart", "c", "heiken-ashi-chart"},
    {"actionKagi_Chart", "Kagi", "", "Kagi Chart", "c", "kagi-chart"},
    {"actionThreeLineBreak_Chart", "Three Line Break", "", "Three Line Break Chart", "c", "line-break-chart"},
    {"actionPointAndFigure_Chart", "Point and Figure", "", "Point and Figure Chart", "c", "point-figure-chart"},
    {"actionRenko_Chart", "Renko", "", "Renko Chart", "c", "renko-chart"},
    {"actionChangeChartSymbol", "Symbol Search...", "S", "Symbol Search", "", ""},
    {"actionChartEdit", "Chart Properties", "", "Chart Properties", "", ""},
    {"actionReloadAllData", "Reload All Data", "", "", "", ""},
    {"actionInsert_Study", "Insert Study...", "", "", "", ""},
    {"actionPlotIchimoku", "Ichimoku", "", "", "", ""},
    {"actionMoving_Average", "Moving Average", "", "", "", ""},
    {"actionMACD", "Moving Average Convergence/Divergence", "", "", "", ""},
    {"actionPlotPivotPoints", "Pivot Points", "", "Daily Pivot Points", "", ""},
    {"actionRelativeStrengthIndex", "Relative Strength Index", "", "Relative Strength Index (RSI)", "", ""},
    {"actionStochastic_Oscillator", "Stochastic Oscillator", "", "", "", ""},
    {"actionPlotVolume", "Volume", "", "", "", ""},
    {"actionPlotTrades", "Trades", "", "", "", ""},
    {"actionPlotClosedTrades", "Closed Trades", "", "", "", ""},
    {"actionPlotOrders", "Orders", "", "", "", ""},
    {"actionPlotAlarms", "Alarms", "", "", "", ""},
    {"actionSelectionTool", "Selection", "A", "Selection Tool", "c", "selection-tool"},
    {"actionMoveTool", "Move", "V", "Move Tool", "c", "move-tool"},
    {"actionEraserTool", "Eraser", "Shift+E", "Eraser Tool", "c", "eraser-tool"},
    {"actionPenTool", "Pen", "P", "Pen Tool", "c", "pen-tool"},
    {"actionTypeTool", "Type Tool", "T", "Type Tool", "c", "type-tool"},
    {"actionRectangleTool", "Rectangle", "M", "Rectangle Tool", "c", "rectangle-tool"},
    {"actionPolygonTool", "Polygon", "", "Polygon Tool", "c", "polygon-tool"},
    {"actionEllipseTool", "Ellipse", "L", "Ellipse Tool", "c", "ellipse-tool"},
    {"actionTriangleTool", "Triangle", "", "Triangle Tool", "c", "triangle-tool"},
    {"actionLineTool", "Trend Line", "U", "Trend Line Tool", "c", "line-tool"},
    {"actionArrowTool", "Arrow", "", "Arrow Tool", "c", "arrow-tool"},
    {"actionArcTool", "Arc Line", "", "Arc Tool", "c", "arc-tool"},
    {"actionVerticalLineTool", "Vertical Line", "J", "Vertical Line Tool", "c", "vertical-line-tool"},
    {"actionHorizontalLineTool", "Horizontal Line", "K", "Horizontal Line Tool", "c", "horizontal-line-tool"},
    {"actionHorizontalRayTool", "Horizontal Ray", "", "Horizontal Ray Tool", "c", "horizontal-ray-tool"},
    {"actionPolylineTool", "Polyline", "", "Polyline Tool", "c", "polyline-tool"},
    {"actionSymbolTool", "Symbol Tool", "Shift+S", "Symbol Tool", "c", "symbol-tool"},
    {"actionMeasureTool", "Measure", "Shift+V", "Measure Tool", "c", "measure-tool"},
    {"actionHandTool", "Hand", "H", "Hand Tool", "c", "hand-tool"},
    {"actionZoomTool", "Zoom", "Z", "Zoom Tool", "c", "zoom-tool"},
    {"actionDefaultColorsTool", "Default Colors", "D", "Set fill and stroke to default", "", "default-colors"},
    {"actionSwapColorsTool", "Swap Colors", "X", "Swap Fill and Stroke", "", "swap-colors"},
    {"actionSnapMode", "Magnet Mode", "", "Snap to curves", "c", "magnet"},
    {"actionFibCircleTool", "Fibonacci Circle", "", "Fibonacci Circle Tool", "c", "fibonacci-circle-tool"},
    {"actionFibTool", "Fibonacci Retracement", "", "Fibonacci Retracement Tool", "c", "fibonacci-retracement-tool"},
    {"actionFibExtensionTool", "Fibonacci Extension", "", "Fibonacci Extension Tool", "c", "fibonacci-extension-tool"},
    {"actionFibTimeTool", "Fibonacci Time Zones", "", "Fibonacci Time Zones Tool", "c", "fibonacci-time-zone-tool"},
    {"actionGannRetracementTool", "Gann Retracement ", "", "Gann Retracement  Tool", "c", "gann-retracement-tool"},
    {"actionChannelTool", "Equidistant Channel", "", "Equidistant Channel Tool", "c", "channel-tool"},
    {"actionRegressionTool", "Regression Channel", "", "Regression Channel Tool", "c", "regression-tool"},
    {"actionQuadrantLinesTool", "Quadrant Lines", "", "Quadrant Lines Tool", "c", "quadrant-lines-tool"},
    {"actionPitchforkTool", "Andrews' Pitchfork", "", "Andrews' Pitchfork Tool", "c", "pitchfork-tool"},
    {"actionCycleLinesTool", "Cycle Lines", "", "Cycle Lines Tool", "c", "cycle-lines-tool"},
    {"actionSpeedResistanceLinesTool", "Speed Resistance Lines", "", "Speed Resistance Lines Tool", "c", "speed-resistance-lines-tool"},
    {"actionXabcdPatternTool", "XABCD Pattern", "", "XABCD Pattern", "c", "xabcd-pattern-tool"},
    {"actionAbcdPatternTool", "ABCD Pattern", "", "ABCD Pattern", "c", "abcd-pattern-tool"},
    {"actionThreeDrivesPatternTool", "Three Drives Pattern", "", "Three Drives Pattern", "c", "three-drive-pattern"},
    {"actionHeadAndShouldersPatternTool", "Head and Shoulders", "", "Head and Shoulders Tool", "c", "polyline-tool"},
    {"actionElliottImpulseWave", "Elliott Impulse Wave", "", "Elliott Impulse Wave Tool", "c", "polyline-tool"},
    {"actionElliottCorrectiveWave", "Elliott Corrective Wave", "", "Elliott Corrective Wave Tool", "c", "polyline-tool"},
    {"actionMinimize", "Minimize", "Ctrl+M", "", "", ""},
    {"actionPreviousSubWindow", "Select Previous Pane", "Alt+Left", "", "", ""},
    {"actionNextSubWindow", "Select Next Pane", "Alt+Right", "", "", ""},
    {"actionShowDataWindow", "Data Window", "Ctrl+Shift+D", "", "c", ""},
    {"actionShowOutliner", "Outliner", "", "", "c", ""},
    {"actionTiled", "Tile", "", "", "", ""},
    {"actionHorizontal", "Tile Horizontally", "", "", "", ""},
    {"actionVertical", "Tile Vertically", "", "", "", ""},
    {"actionFit_on_Screen", "Fit in Window", "", "", "", ""},
    {"actionLayout1", "2-Rows", "", "2-Rows", "", ""},
    {"actionLayout4", "2-Rows", "", "2-Rows", "", ""},
    {"actionLayout2", "3-Up", "", "3-Up", "", ""},
    {"actionLayout3", "4-Up", "", "4-Up", "", ""},
    {"actionNew_Watch_List", "Watchlist", "", "", "", ""},
    {"actionNew_Ticket", "Market Entry", "", "", "", ""},
    {"actionNewNewsFeed", "News Feed", "", "New News Feed", "", ""},
    {"actionNewWeb", "Web", "", "", "d", ""},
    {"actionBasketEntry", "Basket Entry", "", "", "", ""},
    {"actionLibrarian", "Library", "", "", "", ""},
    {"actionNewOrderEntry", "Order Entry", "", "", "", ""},
    {"actionNew_Script", "Script Editor", "", "", "", ""},
    {"actionNew_Spreadsheet", "Spreadsheet", "", "", "", ""},
    {"actionTradeAnalysis", "Trade Analysis", "", "Trade Analysis", "", ""},
    {"actionTradeBlotter", "Trade Blotter", "", "", "", ""},
    {"actionRescan_Scripts_Folder", "Rescan Script Folder", "", "", "", ""},
    {"actionSave_Template", "Save Template...", "", "", "", ""},
    {"actionLoad_Template", "Load Template...", "", "", "", ""},
    {"actionLayoutLock", "Lock Layout", "", "", "c", "layout-lock"},
    {"actionReset_Scales", "Reset Scales", "", "Reset Scales", "", ""},
};

// name, title, parent, entries ("-" separator, "@menu" sub-menu)
const FormMenu formMenus[] = {
    {"menuFile", "File", "menuBar", "actionNewWindow actionNewChart @menuWorkspaces - actionClose actionCloseAll actionCloseOther actionCloseWindow - @menuImport @menuExport - actionPageSetup actionPrintPreview actionPrint - @menuBroker"},
    {"menuWorkspaces", "Workspaces", "menuFile", "actionWorkspacePrevious actionWorkspaceNext - actionWorkspaceRevert actionWorkspaceNew actionManageWorkspaces"},
    {"menuImport", "Import", "menuFile", "actionImport_Workspace actionCustomIndicatorInstall actionInstall_Script actionInstall_Template actionInstallWatchlist"},
    {"menuExport", "Export", "menuFile", "actionExportImage actionExport_Workspace actionHistoricalQuotes actionReport"},
    {"menuBroker", "Broker", "menuFile", "actionLogin actionReconnect actionLogout - actionChange_Password actionSymbols - actionResetDemoAccount"},
    {"menuView", "View", "menuBar", "actionShow_Toolbar actionShow_Format_Bar actionStatusBar actionScreenMode - actionTables actionMarkets - actionShowTabbed actionFullScreen"},
    {"menuScripts", "Scripts", "menuBar", "actionRun_Script"},
    {"menuChart", "Chart", "menuBar", "@menuStudyTemplate @menuColorScheme - actionCandlestick_Chart actionCandle_Trend_Chart actionHollow_Candlestick_Chart actionOHLC_Chart actionHLC_Chart actionHL_Chart - actionArea_Chart actionLine_Chart actionStepChart actionHistogramChart actionDot_Chart actionInvisible_Chart - actionEquiVolume_Chart actionHeikinAshi_Chart actionKagi_Chart actionThreeLineBreak_Chart actionPointAndFigure_Chart actionRenko_Chart - @menuReload actionChangeChartSymbol actionChartEdit"},
    {"menuStudyTemplate", "Study Template", "menuChart", ""},
    {"menuColorScheme", "Color Scheme", "menuChart", ""},
    {"menuReload", "Reload", "menuChart", "actionReloadAllData"},
    {"menuInterval", "Interval", "menuBar", ""},
    {"menuIndicators", "Studies", "menuBar", "actionInsert_Study - @menuShellBuiltin @menuOverlap_Trades @menuCustomStudies"},
    {"menuShellBuiltin", "Shell Builtin", "menuIndicators", "actionPlotIchimoku actionMoving_Average actionMACD actionPlotPivotPoints actionRelativeStrengthIndex actionStochastic_Oscillator actionPlotVolume"},
    {"menuOverlap_Trades", "Overlay Trades", "menuIndicators", "actionPlotTrades actionPlotClosedTrades actionPlotOrders actionPlotAlarms"},
    {"menuCustomStudies", "Custom Studies", "menuIndicators", ""},
    {"menuDrawing", "Drawing", "menuBar", "actionSelectionTool actionMoveTool actionEraserTool actionPenTool - @menuTechnical_Tools - actionTypeTool actionRectangleTool actionPolygonTool actionEllipseTool actionTriangleTool actionLineTool actionArrowTool actionArcTool actionVerticalLineTool actionHorizontalLineTool actionHorizontalRayTool actionPolylineTool actionSymbolTool - actionMeasureTool actionHandTool actionZoomTool - actionDefaultColorsTool actionSwapColorsTool - actionSnapMode"},
    {"menuTechnical_Tools", "Technical Tools", "menuDrawing", "actionFibCircleTool actionFibTool actionFibExtensionTool actionFibTimeTool - actionGannRetracementTool - actionChannelTool actionRegressionTool actionQuadrantLinesTool actionPitchforkTool actionCycleLinesTool - actionSpeedResistanceLinesTool - actionXabcdPatternTool actionAbcdPatternTool actionThreeDrivesPatternTool actionHeadAndShouldersPatternTool actionElliottImpulseWave actionElliottCorrectiveWave"},
    {"menuWindow", "Window", "menuBar", "actionMinimize - actionPreviousSubWindow actionNextSubWindow - @menuArrange - @menuExtensions actionShowDataWindow actionShowOutliner -"},
    {"menuArrange", "Arrange Panes", "menuWindow", "actionTiled actionHorizontal actionVertical - actionFit_on_Screen - actionLayout1 actionLayout4 actionLayout2 actionLayout3"},
    {"menuExtensions", "Extensions", "menuWindow", "actionNew_Watch_List actionNew_Ticket actionNewNewsFeed actionNewWeb - actionBasketEntry actionLibrarian actionNewOrderEntry actionNew_Script actionNew_Spreadsheet actionTradeAnalysis actionTradeBlotter -"},
    {"menuHelp", "Help", "menuBar", ""},
};

// The entries of a menu as names: "-" for a separator, "@name" for a sub-menu.
QStringList entriesOf(const QMenu *menu)
{
    // The result has the same notation as the entries column once that is split at spaces, so the
    // two lists can be compared directly. For menuWorkspaces it holds six items: two actions, "-"
    // and three more actions.
    QStringList entries;
    // QMenu::actions() returns the entries in the order they are shown, which makes the comparison
    // in menus() sensitive to order as well as content.
    for (QAction *action : menu->actions()) {
        // A sub-menu appears in its parent as the action that opens it, so the name is taken from
        // the menu behind that action. The "@" keeps such an entry distinct from a plain action.
        if (action->isSeparator())
            entries.append(QStringLiteral("-"));
        else if (action->menu())
            entries.append(QLatin1Char('@') + action->menu()->objectName());
        else
            entries.append(action->objectName());
    }
    // A menu without entries gives an empty list, which is also what menus_data produces from an
    // empty entries string.
    return entries;
}

} // namespace

// A window with two slots named for automatic connection.
class FormProbe : public QMainWindow
{
    Q_OBJECT
public:
    // A counter rather than a flag, so that a slot connected twice would show up as 2.
    int newChart = 0;
    // Records each value received, so both the number of signals and their argument can be
    // checked.
    QList<bool> markets;
private slots:
    // The slot names must follow the pattern on_<object name>_<signal name>, because Qt's
    // connection by name finds them through the meta-object. Renaming the action in the form or
    // the slot here breaks the link without a compile error.
    void on_actionNewChart_triggered() { ++newChart; }
    void on_actionMarkets_toggled(bool checked) { markets.append(checked); }
};

// Qt Test runs the private slots as tests, except for init, cleanup and the functions ending in
// _data, which it calls at fixed points around them. Helpers that are not tests must therefore
// stay out of the slots section.
class tst_VantorelMainWindowForm : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and again before each data row, so a test may change the
    // window without affecting the next. The _data functions run before it and must not use window
    // or form.
    void init()
    {
        // Created on the heap and without a parent, so cleanup is what ends its life.
        window = new QMainWindow;
        // Overwrites the pointers left in form by the previous test. The same form object can
        // serve every test because it is filled anew each time.
        form.setupUi(window);
    }
    // Also runs after a failed test. Deleting the window deletes its child objects too, so the
    // pointers in form are invalid from here until the next init.
    void cleanup() { delete window; }

    // The window in use here had no object name before setupUi, so the name compared first is the
    // one the form supplies. keepsAnExistingObjectName covers the opposite case.
    void windowProperties()
    {
        QCOMPARE(window->objectName(), QStringLiteral("VantorelMainWindow"));
        // The window is never shown, so no window manager or layout pass has altered the size that
        // setupUi gave it.
        QCOMPARE(window->size(), QSize(1008, 682));
        QCOMPARE(window->windowTitle(), QStringLiteral("Haverlund Vantorel"));
        QVERIFY(!window->windowIcon().isNull());
        // Compares pointers: the widget installed in the window must be the very one the form
        // exposes, not just one with the right name. The menu bar is checked in the same way
        // below.
        QCOMPARE(window->centralWidget(), form.centralWidget);
        QCOMPARE(form.centralWidget->objectName(), QStringLiteral("centralWidget"));
        QCOMPARE(window->menuBar(), form.menuBar);
        QCOMPARE(form.menuBar->objectName(), QStringLiteral("menuBar"));
    }

    // A caller may name the window before setupUi, for instance to tell several windows apart, and
    // that name has to survive. The name is set first because the order is what is being tested.
    void keepsAnExistingObjectName()
    {
        QMainWindow named;
        named.setObjectName(QStringLiteral("second"));
        Ui::VantorelMainWindow other;
        other.setupUi(&named);
        QCOMPARE(named.objectName(), QStringLiteral("second"));
    }

    // menus() checks each menu by itself and knows nothing of the order along the bar, so that
    // order is fixed here, for names and titles separately.
    void menuBarOrder()
    {
        QStringList titles;
        QStringList names;
        for (QAction *action : form.menuBar->actions()) {
            // QVERIFY leaves the test function on failure, so the two lines after it can use the
            // menu without another null check.
            QVERIFY(action->menu());
            titles.append(action->menu()->title());
            names.append(action->menu()->objectName());
        }
        QCOMPARE(names, QStringList({"menuFile", "menuView", "menuScripts", "menuChart", "menuInterval",
                                     "menuIndicators", "menuDrawing", "menuWindow", "menuHelp"}));
        QCOMPARE(titles, QStringList({"File", "View", "Scripts", "Chart", "Interval", "Studies", "Drawing",
                                      "Window", "Help"}));
    }

    // Makes one test row per table row, tagged with the action's name, so a failure report says
    // which action is wrong. The values must be streamed in the order in which the columns are
    // added.
    void actions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("icon");
        for (const FormAction &a : formActions)
            QTest::newRow(a.name) << a.text << a.shortcut << a.toolTip << a.flags << a.icon;
    }

    void actions()
    {
        QFETCH(QString, text);
        QFETCH(QString, shortcut);
        QFETCH(QString, toolTip);
        QFETCH(QString, flags);
        QFETCH(QString, icon);
        // The search covers direct children only, because the form's actions belong to the window
        // itself. An action owned by a menu, such as the one that opens a sub-menu, cannot be
        // picked up by mistake.
        auto *action = window->findChild<QAction *>(QLatin1String(QTest::currentDataTag()),
                                                    Qt::FindDirectChildrenOnly);
        QVERIFY(action);
        QCOMPARE(action->text(), text);
        // Comparing key sequences instead of strings makes the result independent of how the
        // shortcut is written out. An empty string gives an empty sequence, so a shortcut on an
        // action that should have none is a failure.
        QCOMPARE(action->shortcut(), QKeySequence(shortcut));
        // QAction::toolTip() falls back to a text derived from the action's text when none was
        // set. An empty table entry therefore cannot be compared directly and is skipped.
        if (!toolTip.isEmpty())
            QCOMPARE(action->toolTip(), toolTip);
        // The flags are compared in both directions: a missing letter demands that the property is
        // off, or for 'd' that the action is enabled. "c" alone thus means checkable but unchecked
        // and enabled.
        QCOMPARE(action->isCheckable(), flags.contains(QLatin1Char('c')));
        QCOMPARE(action->isChecked(), flags.contains(QLatin1Char('C')));
        QCOMPARE(action->isEnabled(), !flags.contains(QLatin1Char('d')));
        // Both sides are true for an action without an icon and false for one with an icon, so an
        // unexpected icon fails just as a missing one does.
        QCOMPARE(action->icon().isNull(), icon.isEmpty());
        if (!icon.isEmpty()) {
            // The resource behind the icon exists and draws something.
            const QString path = QStringLiteral(":/icons/toolbar_%1.svg").arg(icon);
            QVERIFY2(QFile::exists(path), qPrintable(path));
            // An icon can be non-null although its file yields no image, so it is rendered once at
            // 16 by 16 to show that it can be drawn.
            QVERIFY(!action->icon().pixmap(16, 16).isNull());
        }
        // The table has no columns for status tip and "What's This" text. Both must be empty for
        // every action, so giving one to a single action means adding a column or an exception
        // here.
        QVERIFY(action->statusTip().isEmpty());
        QVERIFY(action->whatsThis().isEmpty());
    }

    // The counterpart of actions(): that test proves that each listed action exists, this one that
    // each named action of the window is listed.
    void everyActionIsListed()
    {
        QSet<QString> listed;
        for (const FormAction &a : formActions)
            listed.insert(QLatin1String(a.name));
        // A null QString as the name matches children of any name. Sub-menus are not searched, in
        // line with the lookup in actions().
        for (QAction *action : window->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
            // Actions without an object name are passed over, since the table identifies its rows
            // by name.
            if (!action->objectName().isEmpty())
                QVERIFY2(listed.contains(action->objectName()), qPrintable(action->objectName()));
        }
        // The set drops duplicates, so this counts distinct names and a row entered twice does not
        // raise it. Adding or removing an action means changing this number together with the
        // table.
        QCOMPARE(listed.size(), 140);
    }

    void menus_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QStringList>("entries");
        // Splitting at spaces yields one item per entry. Empty parts are skipped because splitting
        // an empty string would otherwise give a list holding one empty string, which never equals
        // the empty list of a menu without entries.
        for (const FormMenu &m : formMenus)
            QTest::newRow(m.name) << m.title << m.parent
                                  << QString::fromLatin1(m.entries).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }

    void menus()
    {
        QFETCH(QString, title);
        QFETCH(QString, parent);
        QFETCH(QStringList, entries);
        // Searches recursively, unlike the lookup of actions, because a menu is a child of the
        // menu bar or of another menu and not of the window directly.
        auto *menu = window->findChild<QMenu *>(QLatin1String(QTest::currentDataTag()));
        QVERIFY(menu);
        QCOMPARE(menu->title(), title);
        // Checks ownership, while the "@" entries of the parent's row check where the menu is
        // shown. The two are separate in Qt, as a menu can be inserted somewhere other than in its
        // parent.
        QCOMPARE(menu->parent()->objectName(), parent);
        QCOMPARE(entriesOf(menu), entries);
    }

    // menus() visits only the menus in the table, so an extra one would pass unnoticed there. The
    // recursive count includes sub-menus and matches the 22 rows of formMenus.
    void twentyTwoMenus() { QCOMPARE(window->findChildren<QMenu *>().size(), 22); }

    void exactTexts()
    {
        // Texts that look like slips but are meant as they are.
        QCOMPARE(form.actionGannRetracementTool->text(), QStringLiteral("Gann Retracement "));
        // The tool tip has two spaces before "Tool" and the text above ends in one. Trimming
        // either in the form fails here and in the actions() row.
        QCOMPARE(form.actionGannRetracementTool->toolTip(), QStringLiteral("Gann Retracement  Tool"));
        QCOMPARE(form.actionPitchforkTool->text(), QStringLiteral("Andrews' Pitchfork"));
        QCOMPARE(form.actionXabcdPatternTool->toolTip(), QStringLiteral("XABCD Pattern"));
        QCOMPARE(form.actionHeadAndShouldersPatternTool->toolTip(), QStringLiteral("Head and Shoulders Tool"));
        // Two different actions share the text "2-Rows", so code has to tell them apart by object
        // name or pointer, not by text.
        QCOMPARE(form.actionLayout1->text(), form.actionLayout4->text());
    }

    // Shows that retranslateUi puts back the form's own texts over any set while the program runs.
    // Code that changes such a text has to set it again after a retranslation.
    void retranslateResetsRunTimeTexts()
    {
        form.actionFullScreen->setText(QStringLiteral("Exit Full Screen"));
        form.actionWorkspaceRevert->setText(QStringLiteral("Revert \"Trading\""));
        form.retranslateUi(window);
        QCOMPARE(form.actionFullScreen->text(), QStringLiteral("Enter Full Screen"));
        QCOMPARE(form.actionWorkspaceRevert->text(), QStringLiteral("Revert Workspace"));
    }

    void automaticConnectionsByName()
    {
        // The slots belong to the window class, so setupUi must be given the probe itself:
        // connection by name matches the slots of that object with its named children.
        FormProbe probe;
        Ui::VantorelMainWindow other;
        other.setupUi(&probe);
        other.actionNewChart->trigger();
        // actionMarkets is checkable and starts unchecked, so one toggle turns it on and emits
        // toggled(true). That is why the expected list holds the single value true.
        other.actionMarkets->toggle();
        QCOMPARE(probe.newChart, 1);
        QCOMPARE(probe.markets, QList<bool>({true}));
    }

private:
    // Owned by this class between init and cleanup. It keeps its old value after cleanup, so it
    // can be used only inside a test function.
    QMainWindow *window = nullptr;
    // Holds pointers to objects that the window owns, so it is valid only as long as the window it
    // was last set up with.
    Ui::VantorelMainWindow form;
};

// FormProbe and the test class carry Q_OBJECT but are defined in this source file instead of a
// header. The generated moc code therefore has to be included after both definitions, or their
// meta-objects would be missing at link time.
VANTOREL_TEST_CLASS(tst_VantorelMainWindowForm)
#include "tst_VantorelMainWindowForm.moc"

#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QVariant>
#include <QtWidgets/QAction>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QWidget>

namespace Ui {

// The main window's form: every action and menu with its object name, texts, shortcuts,
// icons and initial states. Builds and translates; wires only the connections by name.
class VantorelMainWindow
{
public:
    QAction *actionNewWindow = nullptr;
    QAction *actionNewChart = nullptr;
    QAction *actionClose = nullptr;
    QAction *actionCloseAll = nullptr;
    QAction *actionCloseOther = nullptr;
    QAction *actionCloseWindow = nullptr;
    QAction *actionPageSetup = nullptr;
    QAction *actionPrintPreview = nullptr;
    QAction *actionPrint = nullptr;
    QAction *actionWorkspacePrevious = nullptr;
    QAction *actionWorkspaceNext = nullptr;
    QAction *actionWorkspaceRevert = nullptr;
    QAction *actionWorkspaceNew = nullptr;
    QAction *actionManageWorkspaces = nullptr;
    QAction *actionImport_Workspace = nullptr;
    QAction *actionCustomIndicatorInstall = nullptr;
    QAction *actionInstall_Script = nullptr;
    QAction *actionInstall_Template = nullptr;
    QAction *actionInstallWatchlist = nullptr;
    QAction *actionExportImage = nullptr;
    QAction *actionExport_Workspace = nullptr;
    QAction *actionHistoricalQuotes = nullptr;
    QAction *actionReport = nullptr;
    QAction *actionLogin = nullptr;
    QAction *actionReconnect = nullptr;
    QAction *actionLogout = nullptr;
    QAction *actionChange_Password = nullptr;
    QAction *actionSymbols = nullptr;
    QAction *actionShow_Toolbar = nullptr;
    QAction *actionShow_Format_Bar = nullptr;
    QAction *actionStatusBar = nullptr;
    QAction *actionScreenMode = nullptr;
    QAction *actionTables = nullptr;
    QAction *actionMarkets = nullptr;
    QAction *actionShowTabbed = nullptr;
    QAction *actionFullScreen = nullptr;
    QAction *actionRun_Script = nullptr;
    QAction *actionCandlestick_Chart = nullptr;
    QAction *actionCandle_Trend_Chart = nullptr;
    QAction *actionHollow_Candlestick_Chart = nullptr;
    QAction *actionOHLC_Chart = nullptr;
    QAction *actionHLC_Chart = nullptr;
    QAction *actionHL_Chart = nullptr;
    QAction *actionArea_Chart = nullptr;
    QAction *actionLine_Chart = nullptr;
    QAction *actionStepChart = nullptr;
    QAction *actionHistogramChart = nullptr;
    QAction *actionDot_Chart = nullptr;
    QAction *actionInvisible_Chart = nullptr;
    QAction *actionEquiVolume_Chart = nullptr;
    QAction *actionHeikinAshi_Chart = nullptr;
    QAction *actionKagi_Chart = nullptr;
    QAction *actionThreeLineBreak_Chart = nullptr;
    QAction *actionPointAndFigure_Chart = nullptr;
    QAction *actionRenko_Chart = nullptr;
    QAction *actionChangeChartSymbol = nullptr;
    QAction *actionChartEdit = nullptr;
    QAction *actionReloadAllData = nullptr;
    QAction *actionInsert_Study = nullptr;
    QAction *actionPlotIchimoku = nullptr;
    QAction *actionMoving_Average = nullptr;
    QAction *actionMACD = nullptr;
    QAction *actionPlotPivotPoints = nullptr;
    QAction *actionRelativeStrengthIndex = nullptr;
    QAction *actionStochastic_Oscillator = nullptr;
    QAction *actionPlotVolume = nullptr;
    QAction *actionPlotTrades = nullptr;
    QAction *actionPlotClosedTrades = nullptr;
    QAction *actionPlotOrders = nullptr;
    QAction *actionPlotAlarms = nullptr;
    QAction *actionSelectionTool = nullptr;
    QAction *actionMoveTool = nullptr;
    QAction *actionEraserTool = nullptr;
    QAction *actionPenTool = nullptr;
    QAction *actionTypeTool = nullptr;
    QAction *actionRectangleTool = nullptr;
    QAction *actionPolygonTool = nullptr;
    QAction *actionEllipseTool = nullptr;
    QAction *actionTriangleTool = nullptr;
    QAction *actionLineTool = nullptr;
    QAction *actionArrowTool = nullptr;
    QAction *actionArcTool = nullptr;
    QAction *actionVerticalLineTool = nullptr;
    QAction *actionHorizontalLineTool = nullptr;
    QAction *actionHorizontalRayTool = nullptr;
    QAction *actionPolylineTool = nullptr;
    QAction *actionSymbolTool = nullptr;
    QAction *actionMeasureTool = nullptr;
    QAction *actionHandTool = nullptr;
    QAction *actionZoomTool = nullptr;
    QAction *actionDefaultColorsTool = nullptr;
    QAction *actionSwapColorsTool = nullptr;
    QAction *actionSnapMode = nullptr;
    QAction *actionFibCircleTool = nullptr;
    QAction *actionFibTool = nullptr;
    QAction *actionFibExtensionTool = nullptr;
    QAction *actionFibTimeTool = nullptr;
    QAction *actionGannRetracementTool = nullptr;
    QAction *actionChannelTool = nullptr;
    QAction *actionRegressionTool = nullptr;
    QAction *actionQuadrantLinesTool = nullptr;
    QAction *actionPitchforkTool = nullptr;
    QAction *actionCycleLinesTool = nullptr;
    QAction *actionSpeedResistanceLinesTool = nullptr;
    QAction *actionXabcdPatternTool = nullptr;
    QAction *actionAbcdPatternTool = nullptr;
    QAction *actionThreeDrivesPatternTool = nullptr;
    QAction *actionHeadAndShouldersPatternTool = nullptr;
    QAction *actionElliottImpulseWave = nullptr;
    QAction *actionElliottCorrectiveWave = nullptr;
    QAction *actionMinimize = nullptr;
    QAction *actionPreviousSubWindow = nullptr;
    QAction *actionNextSubWindow = nullptr;
    QAction *actionShowDataWindow = nullptr;
    QAction *actionShowOutliner = nullptr;
    QAction *actionTiled = nullptr;
    QAction *actionHorizontal = nullptr;
    QAction *actionVertical = nullptr;
    QAction *actionFit_on_Screen = nullptr;
    QAction *actionLayout1 = nullptr;
    QAction *actionLayout4 = nullptr;
    QAction *actionLayout2 = nullptr;
    QAction *actionLayout3 = nullptr;
    QAction *actionNew_Watch_List = nullptr;
    QAction *actionNew_Ticket = nullptr;
    QAction *actionNewNewsFeed = nullptr;
    QAction *actionNewWeb = nullptr;
    QAction *actionBasketEntry = nullptr;
    QAction *actionLibrarian = nullptr;
    QAction *actionNewOrderEntry = nullptr;
    QAction *actionNew_Script = nullptr;
    QAction *actionNew_Spreadsheet = nullptr;
    QAction *actionTradeAnalysis = nullptr;
    QAction *actionTradeBlotter = nullptr;
    QAction *actionRescan_Scripts_Folder = nullptr;
    QAction *actionSave_Template = nullptr;
    QAction *actionLoad_Template = nullptr;
    QAction *actionLayoutLock = nullptr;
    QAction *actionReset_Scales = nullptr;
    QWidget *centralWidget = nullptr;
    QMenuBar *menuBar = nullptr;
    QMenu *menuFile = nullptr;
    QMenu *menuWorkspaces = nullptr;
    QMenu *menuImport = nullptr;
    QMenu *menuExport = nullptr;
    QMenu *menuBroker = nullptr;
    QMenu *menuView = nullptr;
    QMenu *menuScripts = nullptr;
    QMenu *menuChart = nullptr;
    QMenu *menuStudyTemplate = nullptr;
    QMenu *menuColorScheme = nullptr;
    QMenu *menuReload = nullptr;
    QMenu *menuInterval = nullptr;
    QMenu *menuIndicators = nullptr;
    QMenu *menuShellBuiltin = nullptr;
    QMenu *menuOverlap_Trades = nullptr;
    QMenu *menuCustomStudies = nullptr;
    QMenu *menuDrawing = nullptr;
    QMenu *menuTechnical_Tools = nullptr;
    QMenu *menuWindow = nullptr;
    QMenu *menuArrange = nullptr;
    QMenu *menuExtensions = nullptr;
    QMenu *menuHelp = nullptr;

    void setupUi(QMainWindow *window);
    void retranslateUi(QMainWindow *window);
};

} // namespace Ui

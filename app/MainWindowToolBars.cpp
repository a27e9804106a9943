/*
 * Fills a main window's left tool bar and its format bar with the form's actions and sorts those
 * actions into two exclusive groups, one for chart tools and one for chart types. The constructor
 * only stores pointers; setup() makes the widgets and has to run before the other methods, which
 * use them unchecked. Triggering a tool reaches updateDrawingToolBar() through the tool group, and
 * the format bar then shows the entries that tool can use. The pen, brush, symbol and extend
 * widgets hold the current style themselves, and formatStyle() gathers it from them on request.
 */
#include "app/MainWindowToolBars.h"

#include "app/SpacerWidget.h"
#include "app/ToolButtonMenuAction.h"
#include "app/VantorelMainWindowForm.h"
#include "studies/BrushToolSet.h"
#include "studies/PenToolSet.h"
#include "studies/Swatches.h"
#include "studies/SymbolToolSet.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace {
// Alpha 200 of 255 is about 78 % opaque, so the chart still shows faintly through a stroke.
QColor defaultStroke() { return QColor(0x00, 0x84, 0xD1, 200); }
// Alpha 100 of 255 is about 39 % opaque, so prices stay readable behind a filled shape.
QColor defaultFill() { return QColor(0x83, 0xCA, 0xFF, 100); }
} // namespace

// The table is built on the first call and then shared. Each name has to be the object name of an
// action that is a direct child of the window, because setupGroups() finds the actions that way.
// The two numbers do not identify a tool: line and arrow both carry 8 and 101, so code that must
// tell them apart compares the actions, as updateDrawingToolBar() does.
const QList<MainWindowToolBars::ToolCode> &MainWindowToolBars::toolCodes()
{
    // Chart-tool ids: 0 selection, 1 move, 2 eraser, 3 zoom, 4 measure, 5 hand, 6 pen,
    // 8 drawing. The picking code tells the chart's picker what shape to collect.
    static const QList<ToolCode> codes = {
        {"actionSelectionTool", 0, 0},
        {"actionMoveTool", 1, 0},
        {"actionEraserTool", 2, 0},
        {"actionZoomTool", 3, 0},
        {"actionMeasureTool", 4, 101},
        {"actionHandTool", 5, 0},
        {"actionPenTool", 6, 0},
        {"actionLineTool", 8, 101},
        {"actionVerticalLineTool", 8, 2},
        {"actionHorizontalLineTool", 8, 1},
        {"actionFibTool", 8, 104},
        {"actionRectangleTool", 8, 4},
        {"actionEllipseTool", 8, 5},
        {"actionTypeTool", 8, 102},
        {"actionSymbolTool", 8, 102},
        {"actionChannelTool", 8, 103},
        {"actionTriangleTool", 8, 105},
        {"actionPolylineTool", 8, 6},
        {"actionPitchforkTool", 8, 105},
        {"actionSpeedResistanceLinesTool", 8, 101},
        {"actionRegressionTool", 8, 101},
        {"actionPolygonTool", 8, 6},
        {"actionFibCircleTool", 8, 101},
        {"actionFibExtensionTool", 8, 105},
        {"actionFibTimeTool", 8, 101},
        {"actionArcTool", 8, 105},
        {"actionXabcdPatternTool", 8, 106},
        {"actionAbcdPatternTool", 8, 107},
        {"actionThreeDrivesPatternTool", 8, 109},
        {"actionArrowTool", 8, 101},
        {"actionHeadAndShouldersPatternTool", 8, 109},
        {"actionElliottImpulseWave", 8, 108},
        {"actionElliottCorrectiveWave", 8, 107},
        {"actionGannRetracementTool", 8, 101},
        {"actionQuadrantLinesTool", 8, 101},
        {"actionHorizontalRayTool", 8, 1},
        {"actionCycleLinesTool", 8, 101},
    };
    return codes;
}

MainWindowToolBars::MainWindowToolBars(QMainWindow *window, Ui::VantorelMainWindow *ui)
    : QObject(window), m_window(window), m_ui(ui)
{
}

// The order matters: the hand tool triggered at the end runs updateDrawingToolBar(), which needs
// both the entries made by setupFormatBar() and the group made by setupGroups(). Nothing here
// guards against a second call, which would add a second pair of bars.
void MainWindowToolBars::setup()
{
    m_toolsBar = new QToolBar(m_window);
    m_window->addToolBar(Qt::LeftToolBarArea, m_toolsBar);
    m_optionsBar = new QToolBar(m_window);
    m_optionsBar->setMinimumSize(0, 35);
    // The format bar is a wide row of widgets, so it may dock only at the top or bottom; the tools
    // bar has no such limit.
    m_optionsBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    m_window->addToolBar(Qt::TopToolBarArea, m_optionsBar);

    setupToolsBar();
    setupFormatBar();
    setupGroups();

    // toggled reports changes only. Connecting does not apply the action's present state to the
    // bar.
    connect(m_ui->actionShow_Toolbar, &QAction::toggled, m_toolsBar, &QToolBar::setVisible);
    connect(m_ui->actionShow_Format_Bar, &QAction::toggled, m_optionsBar, &QToolBar::setVisible);
    retranslate();

    // Every window starts with the hand tool.
    m_ui->actionHandTool->activate(QAction::Trigger);
}

// Can be called again after a language change, but not before setup(), since it uses the widgets
// without a check. The texts are looked up in the context "VantorelMainWindow", so their
// translations have to be filed under that name and not under this class.
void MainWindowToolBars::retranslate()
{
    m_toolsBar->setWindowTitle(QCoreApplication::translate("VantorelMainWindow", "Tools"));
    m_optionsBar->setWindowTitle(QCoreApplication::translate("VantorelMainWindow", "Options"));
    m_stylesButton->setToolTip(QCoreApplication::translate("VantorelMainWindow", "Styles"));
    m_levelsButton->setText(QCoreApplication::translate("VantorelMainWindow", "Levels"));
    m_extendLeftCheckBox->setText(QCoreApplication::translate("VantorelMainWindow", "Extend Left"));
    m_extendRightCheckBox->setText(QCoreApplication::translate("VantorelMainWindow", "Extend Right"));
    m_workspaceButton->setToolTip(QCoreApplication::translate("VantorelMainWindow", "View another workspace"));
}

// The button takes its icon, text, enabled and checked state from the action and follows later
// changes, so nothing else has to keep the two in step.
void MainWindowToolBars::addToolButton(QAction *action)
{
    auto *button = new QToolButton(m_toolsBar);
    button->setDefaultAction(action);
    m_toolsBar->addWidget(button);
}

// A null member stands for a separator. The Fibonacci call, for instance, passes four tools, a
// null and the Gann tool, which gives four entries, a line and one more entry.
ToolButtonMenuAction *MainWindowToolBars::addGroupedButton(QAction *defaultAction, const QList<QAction *> &members)
{
    auto *grouped = new ToolButtonMenuAction(m_window);
    m_toolsBar->addAction(grouped);
    grouped->setDefaultAction(defaultAction);
    for (QAction *member : members) {
        if (member)
            grouped->menu()->addAction(member);
        else
            grouped->menu()->addSeparator();
    }
    // The list keeps the order of the calls in setupToolsBar(): the Fibonacci group comes first
    // and the chart types last, eight entries in all.
    m_groupedButtons.append(grouped);
    return grouped;
}

// The order of the calls is the order on the bar. The buttons and menus share the form's own
// actions, so a tool chosen from a menu, a button or a shortcut is the same action with one
// checked state.
void MainWindowToolBars::setupToolsBar()
{
    Ui::VantorelMainWindow *ui = m_ui;
    addToolButton(ui->actionMoveTool);
    addToolButton(ui->actionEraserTool);
    addToolButton(ui->actionPenTool);
    m_toolsBar->addSeparator();
    addGroupedButton(ui->actionFibTool, {ui->actionFibCircleTool, ui->actionFibTool, ui->actionFibExtensionTool,
                                         ui->actionFibTimeTool, nullptr, ui->actionGannRetracementTool});
    addGroupedButton(ui->actionChannelTool, {ui->actionChannelTool, ui->actionRegressionTool,
                                             ui->actionQuadrantLinesTool, ui->actionPitchforkTool,
                                             ui->actionCycleLinesTool});
    addGroupedButton(ui->actionTypeTool, {ui->actionTypeTool});
    addGroupedButton(ui->actionLineTool, {ui->actionLineTool, ui->actionArrowTool, ui->actionHorizontalLineTool,
                                          ui->actionHorizontalRayTool, ui->actionVerticalLineTool, ui->actionArcTool,
                                          ui->actionPolylineTool, ui->actionSpeedResistanceLinesTool});
    addGroupedButton(ui->actionRectangleTool, {ui->actionRectangleTool, ui->actionEllipseTool,
                                               ui->actionTriangleTool, ui->actionPolygonTool});
    addGroupedButton(ui->actionXabcdPatternTool,
                     {ui->actionXabcdPatternTool, ui->actionAbcdPatternTool, ui->actionThreeDrivesPatternTool,
                      ui->actionHeadAndShouldersPatternTool, ui->actionElliottImpulseWave,
                      ui->actionElliottCorrectiveWave});
    addGroupedButton(ui->actionSymbolTool, {ui->actionSymbolTool});
    m_toolsBar->addSeparator();
    addToolButton(ui->actionMeasureTool);
    addToolButton(ui->actionHandTool);

    // This button is put together by hand because its menu mixes a tool with a plain command:
    // Reset Scales is not in the tool table, so choosing it leaves the current tool checked.
    m_zoomButton = new QToolButton(m_toolsBar);
    m_zoomButton->setDefaultAction(ui->actionZoomTool);
    // QToolButton::setMenu() does not take ownership, so the menu gets the button as its parent to
    // be deleted with it.
    auto *zoomMenu = new QMenu(m_zoomButton);
    zoomMenu->setTearOffEnabled(true);
    zoomMenu->addAction(ui->actionZoomTool);
    zoomMenu->addSeparator();
    zoomMenu->addAction(ui->actionReset_Scales);
    m_zoomButton->setMenu(zoomMenu);
    // With this mode a click on the button picks the zoom tool and only the arrow beside it opens
    // the menu.
    m_zoomButton->setPopupMode(QToolButton::MenuButtonPopup);
    m_toolsBar->addWidget(m_zoomButton);
    m_toolsBar->addSeparator();
    // Snap mode is missing from the tool table and so stays outside the exclusive group: it can be
    // on together with whichever tool is checked.
    addToolButton(ui->actionSnapMode);
    m_toolsBar->addSeparator();
    // This menu offers 13 of the 18 types in the chart-type group. Equivolume, Kagi, three line
    // break, point and figure, and Renko are in the group but not on this button.
    addGroupedButton(ui->actionCandlestick_Chart,
                     {ui->actionCandlestick_Chart, ui->actionCandle_Trend_Chart, ui->actionHollow_Candlestick_Chart,
                      ui->actionOHLC_Chart, ui->actionHLC_Chart, ui->actionHL_Chart, ui->actionArea_Chart,
                      ui->actionLine_Chart, ui->actionStepChart, ui->actionHistogramChart, ui->actionDot_Chart,
                      ui->actionInvisible_Chart, ui->actionHeikinAshi_Chart});
}

// Widgets are added from left to right. Where an entry has to come and go later, the action
// returned by addWidget() is kept.
void MainWindowToolBars::setupFormatBar()
{
    m_penToolSet = new PenToolSet(m_optionsBar);
    m_optionsBar->addWidget(m_penToolSet);
    m_optionsBar->addSeparator();
    m_optionsBar->addAction(m_ui->actionSwapColorsTool);
    m_optionsBar->addSeparator();
    m_brushToolSet = new BrushToolSet(m_optionsBar);
    m_optionsBar->addWidget(m_brushToolSet);
    m_optionsBar->addSeparator();

    m_stylesButton = new QToolButton(m_optionsBar);
    m_stylesButton->setIcon(QIcon(QStringLiteral(":/icons/toolbar_format-painter.svg")));
    m_stylesMenu = new QMenu(m_stylesButton);
    m_stylesMenu->setTearOffEnabled(true);
    m_stylesButton->setMenu(m_stylesMenu);
    // The button has no action of its own, so a click anywhere on it opens the menu at once. The
    // menu is left empty here and is handed out by stylesMenu().
    m_stylesButton->setPopupMode(QToolButton::InstantPopup);
    m_optionsBar->addWidget(m_stylesButton);
    m_optionsBar->addSeparator();

    m_symbolToolSet = new SymbolToolSet(m_optionsBar);
    // In a QToolBar a widget is shown or hidden through the action that addWidget() returns;
    // calling setVisible() on the widget itself does not work there.
    m_symbolToolSetAction = m_optionsBar->addWidget(m_symbolToolSet);
    m_levelsButton = new QPushButton(m_optionsBar);
    m_levelsAction = m_optionsBar->addWidget(m_levelsButton);
    // Visible and enabled are separate states: the entry is hidden through its action, while the
    // button inside is disabled. updateDrawingToolBar() touches neither.
    m_levelsAction->setVisible(false);
    m_levelsButton->setEnabled(false); // until a drawing with levels is selected
    m_extendLeftCheckBox = new QCheckBox(m_optionsBar);
    m_extendLeftAction = m_optionsBar->addWidget(m_extendLeftCheckBox);
    m_extendRightCheckBox = new QCheckBox(m_optionsBar);
    m_extendRightAction = m_optionsBar->addWidget(m_extendRightCheckBox);

    // The expanding spacer takes up the free width and so pushes the entries after it to the far
    // end of the bar.
    auto *spacer = new SpacerWidget(m_optionsBar);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    policy.setHorizontalStretch(2);
    spacer->setSizePolicy(policy);
    m_optionsBar->addWidget(spacer);
    m_optionsBar->addAction(m_ui->actionTables);
    m_optionsBar->addAction(m_ui->actionMarkets);
    m_optionsBar->addSeparator();

    m_workspaceButton = new QPushButton(m_optionsBar);
    m_workspaceButton->setFlat(true);
    m_workspaceButton->setMenu(m_ui->menuWorkspaces);
    // Only the vertical policy changes, so the button fills the height of the bar and keeps its
    // normal width behaviour.
    m_workspaceButton->setSizePolicy(m_workspaceButton->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    m_optionsBar->addWidget(m_workspaceButton);

    applySwatches();
    connect(m_ui->actionDefaultColorsTool, &QAction::triggered, this, &MainWindowToolBars::defaultColors);
    connect(m_ui->actionSwapColorsTool, &QAction::triggered, this, &MainWindowToolBars::swapColors);
    // New drawings start visible on any chart scheme, not in the dialog's white.
    m_penToolSet->setPen(QPen(defaultStroke(), 3));
    // A QBrush made from a colour alone has the solid pattern, so new shapes are filled from the
    // start.
    m_brushToolSet->setBrush(QBrush(defaultFill()));
}

// Hands over colours only, whereas setupFormatBar() sets a whole pen, width 3 included, and a
// whole brush.
void MainWindowToolBars::defaultColors()
{
    m_brushToolSet->setColor(defaultFill());
    m_penToolSet->setColor(defaultStroke());
}

// From the defaults, stroke #0084D1 at 200 and fill #83CAFF at 100 become stroke #83CAFF at 200
// and fill #0084D1 at 100. A second swap restores the first state.
void MainWindowToolBars::swapColors()
{
    QColor stroke = m_penToolSet->pen().color();
    QColor fill = m_brushToolSet->brush().color();
    // Kept before the next line overwrites it; otherwise both colours would end up with the alpha
    // of the fill.
    const int strokeAlpha = stroke.alpha();
    stroke.setAlpha(fill.alpha());
    fill.setAlpha(strokeAlpha);
    // The colours cross over here: the variable fill goes to the pen and stroke to the brush, each
    // already carrying the alpha of its new place.
    m_penToolSet->setColor(fill);
    m_brushToolSet->setColor(stroke);
}

void MainWindowToolBars::setupGroups()
{
    m_drawingToolGroup = new QActionGroup(m_window);
    for (const ToolCode &code : toolCodes()) {
        // Only direct children of the window are searched, so an action of the same name deeper in
        // the widget tree is not picked up by mistake.
        auto *action = m_window->findChild<QAction *>(QLatin1String(code.actionName), Qt::FindDirectChildrenOnly);
        Q_ASSERT(action);
        // The action itself carries its codes from here on: the tool id as its data and the
        // picking code as the property "rubberBand".
        action->setData(code.toolId);
        action->setProperty("rubberBand", code.rubberBand);
        m_drawingToolGroup->addAction(action);
    }
    // The group emits triggered for a user's choice or a trigger from code, not for setChecked().
    // Code that only checks a tool has to call updateDrawingToolBar() itself.
    connect(m_drawingToolGroup, &QActionGroup::triggered, this, &MainWindowToolBars::updateDrawingToolBar);

    Ui::VantorelMainWindow *ui = m_ui;
    // A group of its own, so that one chart type and one tool can be checked at the same time.
    m_chartTypeGroup = new QActionGroup(m_window);
    m_chartTypeGroup->setExclusive(true);
    for (QAction *action :
         {ui->actionCandlestick_Chart, ui->actionCandle_Trend_Chart, ui->actionHollow_Candlestick_Chart,
          ui->actionOHLC_Chart, ui->actionArea_Chart, ui->actionLine_Chart, ui->actionHLC_Chart, ui->actionHL_Chart,
          ui->actionDot_Chart, ui->actionInvisible_Chart, ui->actionStepChart, ui->actionHistogramChart,
          ui->actionEquiVolume_Chart, ui->actionHeikinAshi_Chart, ui->actionKagi_Chart,
          ui->actionThreeLineBreak_Chart, ui->actionPointAndFigure_Chart, ui->actionRenko_Chart})
        m_chartTypeGroup->addAction(action);
}

// With the line tool checked, both extend boxes show; with the Fibonacci tool only the right one
// does; with the hand tool neither. Each tool in the left list is in the right list too, so the
// left box never shows alone.
void MainWindowToolBars::updateDrawingToolBar()
{
    Ui::VantorelMainWindow *ui = m_ui;
    // Null when no tool is checked. Each test below asks for a tool first, so all three entries
    // are then hidden.
    QAction *tool = m_drawingToolGroup->checkedAction();
    m_symbolToolSetAction->setVisible(tool && tool == ui->actionSymbolTool);
    const QList<QAction *> extendLeftTools = {ui->actionLineTool, ui->actionChannelTool, ui->actionArrowTool};
    const QList<QAction *> extendRightTools = {ui->actionChannelTool,
                                               ui->actionFibTool,
                                               ui->actionFibExtensionTool,
                                               ui->actionGannRetracementTool,
                                               ui->actionPitchforkTool,
                                               ui->actionRegressionTool,
                                               ui->actionSpeedResistanceLinesTool,
                                               ui->actionLineTool,
                                               ui->actionArrowTool};
    m_extendLeftAction->setVisible(tool && extendLeftTools.contains(tool));
    m_extendRightAction->setVisible(tool && extendRightTools.contains(tool));
}

// The extend boxes are read whether or not they are visible, so a box ticked for one tool stays in
// the style after a switch to a tool that hides it.
DrawingToolOptions::Style MainWindowToolBars::formatStyle() const
{
    DrawingToolOptions::Style style;
    style.pen = m_penToolSet->pen();
    style.brush = m_brushToolSet->brush();
    style.symbolStyle = m_symbolToolSet->symbolStyle();
    style.symbolSize = m_symbolToolSet->symbolSize();
    style.extendLeft = m_extendLeftCheckBox->isChecked();
    style.extendRight = m_extendRightCheckBox->isChecked();
    return style;
}

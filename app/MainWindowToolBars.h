#pragma once

#include "app/DrawingToolOptions.h"

#include <QObject>
#include <QPointer>

class QAction;
class QActionGroup;
class QCheckBox;
class QMainWindow;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;
class BrushToolSet;
class PenToolSet;
class SymbolToolSet;
class ToolButtonMenuAction;

namespace Ui {
class VantorelMainWindow;
}

// The two tool bars of a main window ("Tools" at the left, "Options", the format bar, at the
// top) and the two exclusive groups behind their buttons: the chart tools and the chart types.
class MainWindowToolBars : public QObject
{
    Q_OBJECT
public:
    // The chart-tool id and picking code an action of the drawing-tool group carries.
    struct ToolCode {
        const char *actionName;
        int toolId;
        int rubberBand;
    };
    static const QList<ToolCode> &toolCodes();

    MainWindowToolBars(QMainWindow *window, Ui::VantorelMainWindow *ui);
    // The window the bars are on.
    QMainWindow *window() const { return m_window; }

    // Builds both bars and the groups, adds them to the window and starts with the Hand tool.
    void setup();
    void retranslate();

    QToolBar *toolsBar() const { return m_toolsBar; }
    QToolBar *optionsBar() const { return m_optionsBar; }
    QActionGroup *drawingToolGroup() const { return m_drawingToolGroup; }
    QActionGroup *chartTypeGroup() const { return m_chartTypeGroup; }
    QList<ToolButtonMenuAction *> groupedButtons() const { return m_groupedButtons; }
    QToolButton *zoomButton() const { return m_zoomButton; }
    QMenu *stylesMenu() const { return m_stylesMenu; }
    PenToolSet *penToolSet() const { return m_penToolSet; }
    BrushToolSet *brushToolSet() const { return m_brushToolSet; }
    SymbolToolSet *symbolToolSet() const { return m_symbolToolSet; }
    QPushButton *levelsButton() const { return m_levelsButton; }
    QAction *symbolToolSetAction() const { return m_symbolToolSetAction; }
    QAction *levelsAction() const { return m_levelsAction; }
    QAction *extendLeftAction() const { return m_extendLeftAction; }
    QAction *extendRightAction() const { return m_extendRightAction; }
    QCheckBox *extendLeftCheckBox() const { return m_extendLeftCheckBox; }
    QCheckBox *extendRightCheckBox() const { return m_extendRightCheckBox; }
    QPushButton *workspaceButton() const { return m_workspaceButton; }
    // The style the next drawing gets: stroke, fill, symbol and the extend boxes.
    DrawingToolOptions::Style formatStyle() const;

public slots:
    // Shows the format-bar entries that apply to the checked tool.
    void updateDrawingToolBar();
    // Fill "#83CAFF" at alpha 100, stroke "#0084D1" at alpha 200 (both announced).
    void defaultColors();
    // Stroke and fill trade colours; each keeps its own opacity.
    void swapColors();

private:
    void setupToolsBar();
    void setupFormatBar();
    void setupGroups();
    ToolButtonMenuAction *addGroupedButton(QAction *defaultAction, const QList<QAction *> &members);
    void addToolButton(QAction *action);

    QMainWindow *m_window;
    Ui::VantorelMainWindow *m_ui;
    QToolBar *m_toolsBar = nullptr;
    QToolBar *m_optionsBar = nullptr;
    QActionGroup *m_drawingToolGroup = nullptr;
    QActionGroup *m_chartTypeGroup = nullptr;
    QList<ToolButtonMenuAction *> m_groupedButtons;
    QToolButton *m_zoomButton = nullptr;
    QToolButton *m_stylesButton = nullptr;
    QMenu *m_stylesMenu = nullptr;
    PenToolSet *m_penToolSet = nullptr;
    BrushToolSet *m_brushToolSet = nullptr;
    SymbolToolSet *m_symbolToolSet = nullptr;
    QAction *m_symbolToolSetAction = nullptr;
    QPushButton *m_levelsButton = nullptr;
    QAction *m_levelsAction = nullptr;
    QCheckBox *m_extendLeftCheckBox = nullptr;
    QAction *m_extendLeftAction = nullptr;
    QCheckBox *m_extendRightCheckBox = nullptr;
    QAction *m_extendRightAction = nullptr;
    QPushButton *m_workspaceButton = nullptr;
};

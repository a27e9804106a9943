/*
 * Builds the mouse and keyboard tools of one pane and switches between them. An exclusive group of
 * checkable actions drives the switching: each toggled signal calls an enable slot, once with
 * false for the tool left and once with true for the tool chosen. The drawing tool has no slot,
 * because its picker is the state that remains when the others are off. Measuring cuts across
 * this, as it can also be started from other tools, so disablePicker() adjusts the picker and
 * panner for its duration. Settings such as colours and digits are handed on to the tools they
 * concern.
 */
#include "chart/interaction/ChartPaneToolSet.h"

#include "chart/CandlePlot.h"
#include "chart/ColorScheme.h"
#include "chart/PlotItemTypes.h"
#include "chart/QTAChartPlot.h"
#include "chart/ReindexPlotItem.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/drawings/DrawingFactory.h"
#include "chart/interaction/CrossHairPlotPicker.h"
#include "chart/interaction/DrawingEditor.h"
#include "chart/interaction/MeasurePlotPicker.h"
#include "chart/interaction/PlotAxisScaler.h"
#include "chart/interaction/PlotDraftingScale.h"
#include "chart/interaction/PlotItemEditor.h"
#include "chart/interaction/PlotMagnifier.h"
#include "chart/interaction/PlotPanner.h"
#include "chart/interaction/PlotPicker.h"

#include <QAction>
#include <QActionGroup>
#include <qwt_plot_zoomer.h>

using drawingobjects::AbstractDrawing;

namespace {

QFont trackerFont()
{
    QFont font;
    font.setPointSize(12);
    return font;
}

AbstractDrawing *asDrawing(QwtPlotItem *item)
{
    // The rtti check comes first, so other plot items are turned away without a cast. A null item
    // gives null.
    return item && item->rtti() == PlotItemRtti::Drawing ? dynamic_cast<AbstractDrawing *>(item) : nullptr;
}

} // namespace

ChartPaneToolSet *ChartPaneToolSet::attach(QTAChartPlot *pane)
{
    if (!pane)
        return nullptr;
    // Calling this again for the same pane keeps the existing tools. The pane owns the new set
    // through the unique_ptr, and the result is looked up through of().
    if (!pane->tools())
        pane->setTools(std::make_unique<ChartPaneToolSet>(pane));
    return of(pane);
}

ChartPaneToolSet *ChartPaneToolSet::of(const QTAChartPlot *pane)
{
    // Null also results when the pane's tools are of another type.
    return pane ? dynamic_cast<ChartPaneToolSet *>(pane->tools()) : nullptr;
}

ChartPaneToolSet::ChartPaneToolSet(QTAChartPlot *pane)
    : m_pane(pane)
{
    QWidget *canvas = pane->canvas();
    m_factory = new DrawingFactory(pane);
    m_drawingEditor = new DrawingEditor(pane);

    m_panner = new PlotPanner(canvas);
    m_panner->setMouseButton(Qt::LeftButton, Qt::NoModifier);
    // Off until the hand tool is chosen; otherwise it would compete with the drawing picker for
    // the left button.
    m_panner->setEnabled(false);
    // The panner may move the prices only while auto-scale is off.
    m_panner->setAxisEnabled(QwtPlot::yRight, !pane->autoScale());

    // The false stops the zoomer from replotting while the pane is being set up.
    m_zoomer = new QwtPlotZoomer(canvas, false);
    m_zoomer->setTrackerMode(QwtPicker::AlwaysOff);
    // In a QwtPlotZoomer, the second pattern returns to the zoom base and the third goes back one
    // step. Control with the right button therefore zooms out fully, the right button alone by one
    // level.
    m_zoomer->setMousePattern(QwtEventPattern::MouseSelect2, Qt::RightButton, Qt::ControlModifier);
    m_zoomer->setMousePattern(QwtEventPattern::MouseSelect3, Qt::RightButton);
    m_zoomer->setEnabled(false);

    m_magnifier = new PlotMagnifier(canvas);
    // Without a mouse button the magnifier answers only to the wheel with Control held, and the
    // right price axis is left out of it.
    m_magnifier->setMouseButton(Qt::NoButton);
    m_magnifier->setWheelFactor(1.1);
    m_magnifier->setWheelModifiers(Qt::ControlModifier);
    m_magnifier->setAxisEnabled(QwtPlot::yRight, false);
    m_magnifier->setEnabled(true);

    m_picker = new PlotPicker(QwtPlot::xBottom, QwtPlot::yRight, QwtPicker::NoRubberBand, QwtPicker::ActiveOnly,
                              canvas);
    m_picker->setTrackerFont(trackerFont());
    m_measurePicker = new MeasurePlotPicker(QwtPlot::xBottom, QwtPlot::yRight, canvas);
    m_measurePicker->setTrackerFont(trackerFont());
    // Puts the pickers in their non-measuring state, with measuring on the middle button. Both
    // pickers must exist by now, since the call uses them.
    enableMeasureTool(false);
    m_crossHairPicker = new CrossHairPlotPicker(QwtPlot::xBottom, QwtPlot::yRight, canvas);

    connect(m_measurePicker, &QwtPicker::activated, pane, &QTAChartPlot::disablePicker);
    // activated carries true when a picker starts and false when it ends, so the crosshair is off
    // just while a point is being picked or a zoom rectangle drawn.
    connect(m_picker, &QwtPicker::activated, m_crossHairPicker, &CrossHairPlotPicker::setDisabled);
    connect(m_zoomer, &QwtPicker::activated, m_crossHairPicker, &CrossHairPlotPicker::setDisabled);

    m_itemEditor = new PlotItemEditor(pane);
    // The pen tool runs both editors together, so the drawing editor is given the item editor as
    // soon as that exists.
    m_drawingEditor->setItemEditor(m_itemEditor);
    // A moved item re-anchors on whole bars from its new times.
    connect(m_itemEditor, &PlotItemEditor::plotItemMoved, pane, [](QwtPlotItem *item) {
        if (item)
            reindexPlotItem(item);
    });
    // Comes after the pickers, panner, zoomer and editors, because the slots connected here use
    // those pointers without a null check.
    createActions();

    m_axisScaler = new PlotAxisScaler(pane);
    m_axisScaler->setAxisEnabled(QwtPlot::xBottom, true);
    m_axisScaler->setAxisAnchor(QwtPlot::xBottom, Qt::AlignLeft);
    m_axisScaler->setAxisEnabled(QwtPlot::yRight, true);
    // Dragging the price axis of the price pane ends its automatic fit.
    connect(m_axisScaler, &PlotAxisScaler::axisScaled, pane, [pane](int axis) {
        if (axis == QwtPlot::yRight && pane->autoScale() && qobject_cast<CandlePlot *>(pane))
            pane->setAutoScale(false);
    });

    m_draftingScale = new PlotDraftingScale(pane);
    m_draftingScale->setAxisEnabled(QwtPlot::yRight, true);
    m_draftingScale->setAxisEnabled(QwtPlot::xBottom, true);
    m_draftingScale->setVisible(false);
}

ChartPaneToolSet::~ChartPaneToolSet()
{
    // Children of the pane or its canvas, deleted here so none outlives the tool set's slots.
    const auto actions = m_actions;
    // The tool set has to be destroyed while the pane and canvas still exist. Had they gone first,
    // they would have deleted these children already and the pointers would dangle.
    for (QAction *action : actions)
        delete action;
    delete m_actionGroup;
    delete m_draftingScale;
    delete m_axisScaler;
    // Deleted before the item editor it was given.
    delete m_drawingEditor;
    delete m_itemEditor;
    delete m_crossHairPicker;
    delete m_measurePicker;
    delete m_picker;
    delete m_magnifier;
    delete m_zoomer;
    delete m_panner;
    delete m_factory;
}

void ChartPaneToolSet::createActions()
{
    // One row ties an action to its object name and slot. A null name leaves the action unnamed,
    // and a null slot leaves it unconnected.
    struct ActionSpec {
        Vantorel::ChartAction id;
        const char *name;
        void (ChartPaneToolSet::*slot)(bool);
    };
    const ActionSpec specs[] = {
        {Vantorel::SelectionTool, "actionSelectionTool", &ChartPaneToolSet::enableSelectionTool},
        {Vantorel::MoveTool, "actionMoveTool", &ChartPaneToolSet::enableMoveTool},
        {Vantorel::EraserTool, "actionEraserTool", &ChartPaneToolSet::enableEraserTool},
        {Vantorel::MeasureTool, "actionMeasureTool", &ChartPaneToolSet::enableMeasureTool},
        {Vantorel::HandTool, "actionHandTool", &ChartPaneToolSet::enableHandTool},
        {Vantorel::ZoomTool, "actionZoomTool", &ChartPaneToolSet::enableZoomTool},
        {Vantorel::PenTool, "actionPenTool", &ChartPaneToolSet::enablePenTool},
        {Vantorel::DrawingTool, nullptr, nullptr},
    };
    m_actionGroup = new QActionGroup(m_pane);
    m_actionGroup->setExclusive(true);
    for (const ActionSpec &spec : specs) {
        auto *action = new QAction(m_pane);
        if (spec.name)
            action->setObjectName(QLatin1String(spec.name));
        action->setCheckable(true);
        action->setData(int(spec.id));
        m_actions.insert(spec.id, action);
        m_actionGroup->addAction(action);
        // toggled rather than triggered is used because it also fires when the group unchecks an
        // action, which is how the previous tool gets switched off.
        if (spec.slot)
            connect(action, &QAction::toggled, this, spec.slot);
    }
    // Set after the loop, when the action is in its group. No slot runs, as this action has none.
    m_actions.value(Vantorel::DrawingTool)->setChecked(true);
}

// The group is exclusive, so at most one action is checked; with none checked the drawing tool is
// reported.
Vantorel::ChartAction ChartPaneToolSet::checkedTool() const
{
    for (auto it = m_actions.constBegin(); it != m_actions.constEnd(); ++it)
        if (it.value()->isChecked())
            return it.key();
    return Vantorel::DrawingTool;
}

// ---- tool switching ----

void ChartPaneToolSet::enableChartAction(Vantorel::ChartAction action)
{
    QAction *a = m_actions.value(action);
    // trigger() checks the action as a user's click would, which lets the group uncheck the old
    // tool. An unknown action or one already checked is left alone.
    if (a && !a->isChecked())
        a->trigger();
}

// Switches a tool directly, without touching its action, so checkedTool() does not change. The
// drawing tool falls to the default case and does nothing.
void ChartPaneToolSet::enableTool(Vantorel::ChartAction action, bool on)
{
    switch (action) {
    case Vantorel::SelectionTool: enableSelectionTool(on); break;
    case Vantorel::MoveTool: enableMoveTool(on); break;
    case Vantorel::EraserTool: enableEraserTool(on); break;
    case Vantorel::MeasureTool: enableMeasureTool(on); break;
    case Vantorel::HandTool: enableHandTool(on); break;
    case Vantorel::ZoomTool: enableZoomTool(on); break;
    case Vantorel::PenTool: enablePenTool(on); break;
    default: break;
    }
}

// Selection, move, eraser and pen share this one editor. When changing between them, the old
// tool's off call must come before the new tool's on call, or the editor ends up disabled. The
// mode is set before enabling, so the editor never starts in the previous tool's mode.
void ChartPaneToolSet::enableItemEditor(Vantorel::ChartAction mode, bool on)
{
    if (on)
        m_itemEditor->setMode(mode);
    m_itemEditor->setEnabled(on);
}

void ChartPaneToolSet::enableSelectionTool(bool yes)
{
    enableItemEditor(Vantorel::SelectionTool, yes);
}

void ChartPaneToolSet::enableMoveTool(bool tf)
{
    enableItemEditor(Vantorel::MoveTool, tf);
}

void ChartPaneToolSet::enableEraserTool(bool tf)
{
    enableItemEditor(Vantorel::EraserTool, tf);
}

void ChartPaneToolSet::enablePenTool(bool tf)
{
    // The item editor first, so the drawing editor's filter, installed last, sees events first.
    enableItemEditor(Vantorel::PenTool, tf);
    m_drawingEditor->setEnabled(tf);
}

void ChartPaneToolSet::enableMeasureTool(bool tf)
{
    // The two pickers take turns on the left button: measuring gets it as the chosen tool and
    // falls back to the middle button otherwise.
    m_picker->setDisabled(tf);
    m_measurePicker->setMousePattern(QwtEventPattern::MouseSelect1, tf ? Qt::LeftButton : Qt::MiddleButton);
    // Return and Space belong to the drawing picker unless measuring is the tool: otherwise a
    // keyboard point would start a measurement, which disables the drawing picker.
    m_measurePicker->setKeyPattern(QwtEventPattern::KeySelect1, tf ? Qt::Key_Return : 0);
    m_measurePicker->setKeyPattern(QwtEventPattern::KeySelect2, tf ? Qt::Key_Space : 0);
}

void ChartPaneToolSet::enableHandTool(bool tf)
{
    m_panner->setEnabled(tf);
}

void ChartPaneToolSet::enableZoomTool(bool tf)
{
    // Zooming out all the way returns to the view the tool was chosen on.
    if (tf)
        m_zoomer->setZoomBase(false);
    // Enabled only after the base is set. Switching off leaves the current view as it is.
    m_zoomer->setEnabled(tf);
}

void ChartPaneToolSet::disablePicker(bool measuring)
{
    const Vantorel::ChartAction tool = checkedTool();
    // With the measure tool chosen, the drawing picker is already off and must stay off. Without
    // this test, the end of a measurement would pass false and turn it on again.
    if (tool != Vantorel::MeasureTool)
        m_picker->setDisabled(measuring);
    // A measurement begun with the middle button suspends panning and gives it back at the end.
    // Under other tools the panner is off and must not be enabled here.
    if (tool == Vantorel::HandTool)
        m_panner->setEnabled(!measuring);
}

void ChartPaneToolSet::setRubberBand(int mode)
{
    const int pickerMode = PlotPicker::modeForToolCode(mode);
    // A negative result means the code has no picker mode, and the current mode is kept.
    if (pickerMode >= 0)
        m_picker->setMode(pickerMode);
}

// ---- settings passed on by the pane ----

void ChartPaneToolSet::setPointSize(double pointSize)
{
    m_picker->setPointSize(pointSize);
    m_measurePicker->setPointSize(pointSize);
}

void ChartPaneToolSet::setDisplayDigits(int digits)
{
    m_picker->setDisplayDigits(digits);
}

void ChartPaneToolSet::setColorScheme(const ColorScheme &scheme)
{
    m_picker->setTrackerPen(QPen(scheme.color(ColorScheme::TrackerText)));
    m_picker->setTrackerBrush(scheme.brush(ColorScheme::Highlight));
    m_measurePicker->setRubberBandPen(QPen(scheme.brush(ColorScheme::Highlight).color(), 3));
    m_measurePicker->setTrackerPen(QPen(scheme.color(ColorScheme::TrackerText)));
    m_measurePicker->setTrackerBrush(scheme.brush(ColorScheme::Highlight));
    m_crossHairPicker->setRubberBandPen(scheme.pen(ColorScheme::Crosshair));
    m_zoomer->setRubberBandPen(QPen(scheme.pen(ColorScheme::Crosshair).color(), 3));
    m_draftingScale->setLinePen(scheme.pen(ColorScheme::DraftingLine));
}

void ChartPaneToolSet::setAutoScale(bool on)
{
    // Keeps the rule set up in the constructor when auto-scale changes later: prices can be
    // dragged only while it is off.
    m_panner->setAxisEnabled(QwtPlot::yRight, !on);
}

// ---- items ----

QwtPlotItem *ChartPaneToolSet::itemAt(const QPoint &canvasPos) const
{
    return m_itemEditor->itemAt(canvasPos);
}

void ChartPaneToolSet::itemSelectionChanged(QwtPlotItem *item, bool selected)
{
    m_itemEditor->itemSelectionChanged(item, selected);
}

bool ChartPaneToolSet::reindexItem(QwtPlotItem *item)
{
    AbstractDrawing *drawing = asDrawing(item);
    // False tells the caller that the item is not a drawing and nothing was reindexed.
    if (!drawing)
        return false;
    drawing->reindex();
    return true;
}

QString ChartPaneToolSet::drawingChartSymbol(QwtPlotItem *item) const
{
    AbstractDrawing *drawing = asDrawing(item);
    // Null items and items that are not drawings both give an empty string.
    return drawing ? drawing->chartSymbol() : QString();
}

void ChartPaneToolSet::scrollAxis(int axisId, int delta)
{
    m_panner->scrollAxis(axisId, delta);
}

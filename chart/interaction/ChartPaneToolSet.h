#pragma once

#include "chart/ChartPaneTools.h"

#include <QMap>
#include <QObject>
#include <QPointer>

class QAction;
class QActionGroup;
class QwtPlotZoomer;
class ChartSelection;
class CrossHairPlotPicker;
class DrawingEditor;
class DrawingFactory;
class MeasurePlotPicker;
class PlotAxisScaler;
class PlotDraftingScale;
class PlotItemEditor;
class PlotMagnifier;
class PlotPanner;
class PlotPicker;

// The chart tools of one pane: drawing factory, drawing picker, measure picker, crosshair,
// zoomer, panner, magnifier, item and drawing editors, axis scaler and drafting scale, and the
// eight tool actions that switch between them. The chart document gives one to each of its
// panes (attach()).
class ChartPaneToolSet : public QObject, public ChartPaneTools
{
    Q_OBJECT
public:
    explicit ChartPaneToolSet(QTAChartPlot *pane);
    ~ChartPaneToolSet() override;

    // Gives the pane a tool set unless it has one already; returns the pane's tool set.
    static ChartPaneToolSet *attach(QTAChartPlot *pane);
    // The tool set of a pane, or null when the pane has none.
    static ChartPaneToolSet *of(const QTAChartPlot *pane);

    QTAChartPlot *pane() const { return m_pane; }
    DrawingFactory *drawingFactory() const { return m_factory; }
    PlotItemEditor *plotItemEditor() const { return m_itemEditor; }
    DrawingEditor *drawingEditor() const { return m_drawingEditor; }
    PlotPicker *picker() const { return m_picker; }
    MeasurePlotPicker *measurePicker() const { return m_measurePicker; }
    CrossHairPlotPicker *crossHairPicker() const { return m_crossHairPicker; }
    QwtPlotZoomer *zoomer() const { return m_zoomer; }
    PlotMagnifier *magnifier() const { return m_magnifier; }
    PlotPanner *panner() const { return m_panner; }
    PlotAxisScaler *axisScaler() const { return m_axisScaler; }
    PlotDraftingScale *draftingScale() const { return m_draftingScale; }
    QActionGroup *chartActionGroup() const { return m_actionGroup; }
    QAction *chartAction(Vantorel::ChartAction action) const { return m_actions.value(action); }
    // The tool whose action is checked.
    Vantorel::ChartAction checkedTool() const;

    void enableChartAction(Vantorel::ChartAction action) override;
    void enableTool(Vantorel::ChartAction action, bool on) override;
    void disablePicker(bool measuring) override;
    void setRubberBand(int mode) override;
    void setPointSize(double pointSize) override;
    void setDisplayDigits(int digits) override;
    void setColorScheme(const ColorScheme &scheme) override;
    void setAutoScale(bool on) override;
    QwtPlotItem *itemAt(const QPoint &canvasPos) const override;
    void itemSelectionChanged(QwtPlotItem *item, bool selected) override;
    bool reindexItem(QwtPlotItem *item) override;
    QString drawingChartSymbol(QwtPlotItem *item) const override;
    void scrollAxis(int axisId, int delta) override;

public slots:
    void enableSelectionTool(bool yes = true);
    void enableMoveTool(bool tf = true);
    void enableEraserTool(bool tf = true);
    void enableMeasureTool(bool tf = true);
    void enableHandTool(bool tf = true);
    void enableZoomTool(bool tf = true);
    void enablePenTool(bool tf = true);

private:
    void createActions();
    void enableItemEditor(Vantorel::ChartAction mode, bool on);

    QTAChartPlot *m_pane;
    DrawingFactory *m_factory = nullptr;
    DrawingEditor *m_drawingEditor = nullptr;
    PlotPanner *m_panner = nullptr;
    QwtPlotZoomer *m_zoomer = nullptr;
    PlotMagnifier *m_magnifier = nullptr;
    PlotPicker *m_picker = nullptr;
    MeasurePlotPicker *m_measurePicker = nullptr;
    CrossHairPlotPicker *m_crossHairPicker = nullptr;
    PlotItemEditor *m_itemEditor = nullptr;
    QActionGroup *m_actionGroup = nullptr;
    QMap<Vantorel::ChartAction, QAction *> m_actions;
    PlotAxisScaler *m_axisScaler = nullptr;
    PlotDraftingScale *m_draftingScale = nullptr;
};

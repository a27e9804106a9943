#pragma once

#include "chart/AutoReplotGuard.h"
#include "chart/ChartEnums.h"
#include "chart/ColorScheme.h"
#include "chart/DataTipValue.h"
#include "chart/ChartPaneTools.h"
#include "marketdata/DataIntervalType.h"

#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QVariantMap>
#include <QVector>
#include <qwt_plot.h>

#include <memory>

class TACandles;
class IndicatorPlot;
class TimeScaleDraw;
class ScaleDraw;
class PlotDisplayName;
class WatermarkPlotItem;
class QwtPlotGrid;
class QwtPlotLegendItem;
class QwtPlotSeriesItem;

// The base of every chart pane: x is the bar index (time on xBottom), values on yRight; grids,
// caption, watermark, the user's drawings, curves and shared items lent by overlay indicators,
// and the pane settings the chart window saves.
class QTAChartPlot : public QwtPlot
{
    Q_OBJECT
    Q_PROPERTY(bool showGrid READ showGrid WRITE setShowGrid NOTIFY showGridChanged)
    Q_PROPERTY(bool showSessionBreaks READ showSessionBreaks WRITE setShowSessionBreaks NOTIFY showSessionBreaksChanged)
    Q_PROPERTY(bool showLegend READ showLegend WRITE setShowLegend NOTIFY showLegendChanged)
    Q_PROPERTY(bool showWatermark READ showWatermark WRITE setShowWatermark NOTIFY showWatermarkChanged)
    Q_PROPERTY(bool ensureLastVisible READ ensureLastVisible WRITE setEnsureLastVisible NOTIFY ensureLastVisibleChanged)
    Q_PROPERTY(bool autoScale READ autoScale WRITE setAutoScale NOTIFY autoScaleChanged)
    Q_PROPERTY(int chartType READ chartType WRITE setChartType NOTIFY chartTypeChanged)
    Q_PROPERTY(Vantorel::AxisScaleType axisScaleType READ axisScaleType WRITE setAxisScaleType NOTIFY axisScaleTypeChanged)
    Q_PROPERTY(int displayDigits READ displayDigits WRITE setDisplayDigits NOTIFY displayDigitsChanged)
    Q_PROPERTY(bool chartShiftEnabled READ chartShiftEnabled WRITE setChartShiftEnabled NOTIFY chartShiftEnabledChanged)
    Q_PROPERTY(int chartShiftAmount READ chartShiftAmount WRITE setChartShiftAmount NOTIFY chartShiftAmountChanged)

public:
    explicit QTAChartPlot(QWidget *parent = nullptr);
    ~QTAChartPlot() override;

    QSharedPointer<TACandles> candles() const { return m_candles; }
    void setCandles(QSharedPointer<TACandles> candles) { m_candles = candles; }
    ColorScheme colorScheme() const { return m_colorScheme; }
    QList<QwtPlotItem *> drawings() const { return m_drawings; }
    void addDrawing(QwtPlotItem *item);
    void removeDrawing(QwtPlotItem *item);
    // A new z for an item; a registered drawing keeps its place in the list, at its new z.
    void setDrawingZ(QwtPlotItem *item, double z);
    QwtPlotItem *itemAt(const QPoint &pos) const;
    QVector<IndicatorPlot *> overlayIndicators() const;
    QList<QwtPlotSeriesItem *> curves() const;
    QList<QSharedPointer<QwtPlotItem>> plotItems() const { return m_plotItems; }
    void setSessionBreaks(const QList<double> &indexes);
    QList<double> sessionBreaks() const;
    void setDisplayName(const QString &text, bool allCaps);
    PlotDisplayName *displayName() const { return m_displayName; }
    void enableAxis(int axisId, bool on = true);
    bool setAutoMaxMajor(int axisId, bool on);
    bool autoMaxMajor(int axisId) const;
    // The most major ticks whose labels keep clear of each other along a canvas `canvasLength`
    // pixels long (its width for a time axis, its height for a value axis), measured on the
    // labels of the axis's ticks now; 0 when there is nothing to measure.
    int fittingMaxMajor(int axisId, int canvasLength) const;
    // The height of a label of a value axis in its font, in pixels, and the least distance
    // between the middles of two of its labels.
    int labelHeight(int axisId) const;
    double labelSpacing(int axisId) const;
    // The least height of the pane at which its value axis shows one label clear of a value
    // box: room for both on the canvas, inside its margins, and the time axis if the pane has it.
    int labelledHeight() const;
    // Tells a value axis how long it is, so that a short one still gets two labels (see
    // ValueScaleEngine); true when that changed what its engine knew.
    bool setLabelRoom(int axisId, int length);
    // Tells the value axis where its value boxes lie now (the last values of the curves, the
    // last price) and gives it new ticks when a box came to cover a label that was clear; true
    // then. The ticks stay put otherwise.
    bool updateValueBoxes();
    TimeScaleDraw *timeScaleDraw() const;
    ScaleDraw *priceScaleDraw() const;
    QwtPlotGrid *grid() const { return m_grid; }
    QwtPlotGrid *sessionBreakGrid() const { return m_sessionBreakGrid; }
    QwtPlotLegendItem *legendItem() const { return m_legendItem; }
    WatermarkPlotItem *watermark() const { return m_watermark; }
    double rightMargin() const { return m_rightMargin; }
    Qt::TimeSpec timeSpec() const { return m_timeSpec; }

    // The pane's chart tools (null until its holder hands them over).
    ChartPaneTools *tools() const { return m_tools.get(); }
    // Takes the tool set built for this pane and brings it up to the pane's scale, digits and
    // colours; a set handed over earlier is deleted first.
    void setTools(std::unique_ptr<ChartPaneTools> tools);
    // Markers report selection changes here; the tools keep the selection set.
    void itemSelectionChanged(QwtPlotItem *item, bool selected);

    bool showGrid() const { return m_showGrid; }
    bool showSessionBreaks() const { return m_showSessionBreaks; }
    bool showLegend() const { return m_showLegend; }
    bool showWatermark() const { return m_showWatermark; }
    bool ensureLastVisible() const { return m_ensureLastVisible; }
    bool autoScale() const { return m_autoScale; }
    int chartType() const { return m_chartType; }
    Vantorel::AxisScaleType axisScaleType() const { return m_axisScaleType; }
    int displayDigits() const { return m_displayDigits; }
    bool chartShiftEnabled() const { return m_chartShiftEnabled; }
    int chartShiftAmount() const { return m_chartShiftAmount; }

    virtual void setColorScheme(ColorScheme scheme);
    virtual QVariantMap valuesAt(int index);
    virtual QVector<DataTipValue> dataTipValues(int index);

    // While allowed, a replot redraws only the canvas strip right of the first changed sample
    // when it can show that nothing else changed (the chart allows it for a live price).
    void setTailReplotAllowed(bool allowed);

    // Font point size at which the longest line of `text` fills `width`.
    static double fitFontPointSize(const QString &text, int width, const QFont &font);

    void updateLayout() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void setShowGrid(bool b);
    void setShowSessionBreaks(bool arg);
    void setShowLegend(bool b);
    void setShowWatermark(bool b);
    void setEnsureLastVisible(bool arg);
    void setAutoScale(bool arg);
    void setChartType(int type);
    void setAxisScaleType(Vantorel::AxisScaleType scaleType);
    void setDisplayDigits(int digits);
    void setChartShiftEnabled(bool chartShiftEnabled);
    void setChartShiftAmount(int amount);

    virtual void updateYAxisScaleToVisibleSamples();
    virtual void scrollToEnd();

    void addOverlayIndicator(IndicatorPlot *indicator);
    void removeOverlayIndicator(IndicatorPlot *indicator);
    void removeOverlayIndicator();
    void addCurve(QwtPlotSeriesItem *curve);
    void removeCurve(QwtPlotSeriesItem *curve);
    void addPlotItem(QSharedPointer<QwtPlotItem> item);
    void removePlotItem(QSharedPointer<QwtPlotItem> item);
    // As addPlotItem and removePlotItem for many items, with one replot at most.
    void addPlotItems(QList<QSharedPointer<QwtPlotItem>> items);
    void removePlotItems(QList<QSharedPointer<QwtPlotItem>> items);
    void updateIndicatorPlotItems(IndicatorPlot *indicator);
    void removeAllDrawingTools();
    void removeAllDrawingToolsForSymbol(const QString &symbol);
    void invalidateIndexCache();
    void setLinearAxisScaleType();
    void setLogarithmicAxisScaleType();
    void setIntervalType(hvdata::marketdata::DataIntervalType type);
    void setTimeSpec(Qt::TimeSpec spec);
    void setWatermark(const QString &text, bool force = false);
    void updateAxisMaxMajor(int axisId, bool forceUpdate = false);
    void autoScrollToEnd();
    void setPointSize(double pointSize);
    void setRubberBand(int mode);
    void enableChartAction(Vantorel::ChartAction action);
    void disablePicker(bool b);
    void enableSelectionTool(bool yes = true);
    void enableMoveTool(bool tf = true);
    void enableEraserTool(bool tf = true);
    void enableMeasureTool(bool tf = true);
    void enableHandTool(bool tf = true);
    void enableZoomTool(bool tf = true);
    void enablePenTool(bool tf = true);

signals:
    void showGridChanged(bool);
    void showSessionBreaksChanged(bool arg);
    void showLegendChanged(bool);
    void showWatermarkChanged(bool);
    void ensureLastVisibleChanged(bool);
    void autoScaleChanged(bool);
    void chartTypeChanged(int);
    void axisScaleTypeChanged(Vantorel::AxisScaleType);
    void displayDigitsChanged(int);
    void chartShiftEnabledChanged(bool);
    void chartShiftAmountChanged(int);

    void yAxisWidgetWidthChanged();
    void cursorLocationChanged(double x, double y);
    void timeSpecChanged(Qt::TimeSpec);
    void removingOverlayIndicator(IndicatorPlot *indicator);
    void plotItemAdded(QwtPlotItem *item);

protected slots:
    void disableAutoScale(int axis);

private slots:
    void onShowGridChanged(bool on);
    void onShowSessionBreaksChanged(bool on);
    void onShowLegendChanged(bool on);
    void onShowWatermarkChanged(bool on);
    void onEnsureLastVisibleChanged(bool on);
    void onAutoScaleChanged(bool on);
    void onDisplayDigitsChanged(int digits);
    void onPlotItemAdded(QwtPlotItem *item);
    void onPlotItemMoved(QwtPlotItem *item);
    void onItemAttached(QwtPlotItem *plotItem, bool on);
    void onLayoutChanged();
    void onOverlayDestroyed(QObject *object);

protected:
    // Switches automatic replot off for a batch of changes; restores it and refreshes once.
    using ReplotBatch = AutoReplotGuard;

    void detachOverlayIndicator(IndicatorPlot *indicator, bool notify = true);
    void refitWatermark();

private:
    void applyWatermarkStyle(const QString &text);
    // Labels on the shown axes only.
    void labelHiddenAxes();
    void insertDrawing(QwtPlotItem *item);
    void attachPlotItem(const QSharedPointer<QwtPlotItem> &item);
    // Detaches the shared items held here among `items` and drops them in one pass.
    void dropPlotItems(const QList<QSharedPointer<QwtPlotItem>> &items);
    // Moves the cursor box of the time axis or the price axis and repaints that axis.
    void setCursorValue(int axisId, double value);
    void enableTool(Vantorel::ChartAction action, bool on);

    QSharedPointer<TACandles> m_candles;
    ColorScheme m_colorScheme;
    PlotDisplayName *m_displayName = nullptr;
    QwtPlotGrid *m_grid = nullptr;
    QwtPlotGrid *m_sessionBreakGrid = nullptr;
    QwtPlotLegendItem *m_legendItem = nullptr;
    bool m_showGrid = true;
    bool m_showSessionBreaks = false;
    bool m_showLegend = false;
    bool m_autoMaxMajor[QwtPlot::axisCnt] = {false, false, false, false};
    WatermarkPlotItem *m_watermark = nullptr;
    bool m_showWatermark = false;
    QList<QwtPlotItem *> m_drawings;
    Qt::TimeSpec m_timeSpec = Qt::LocalTime;
    int m_chartType = -1;
    QList<QwtPlotSeriesItem *> m_curves;
    QList<QSharedPointer<QwtPlotItem>> m_plotItems;
    QSet<const QwtPlotItem *> m_plotItemIndex;
    // Held as QObject: an overlay being destroyed must never be cast back to IndicatorPlot.
    QVector<QPointer<QObject>> m_overlayIndicators;
    double m_rightMargin = 3.0;
    int m_chartShiftAmount = 50;
    bool m_chartShiftEnabled = false;
    bool m_ensureLastVisible = true;
    bool m_autoScale = true;
    Vantorel::AxisScaleType m_axisScaleType = Vantorel::Linear;
    int m_displayDigits = 0;
    bool m_destroying = false;
    std::unique_ptr<ChartPaneTools> m_tools;
};

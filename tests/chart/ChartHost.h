#pragma once

#include "chart/ChartEnums.h"
#include "chart/ColorScheme.h"
#include "marketdata/TACandles.h"

#include <QImage>
#include <QList>
#include <QSharedPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class CandlePlot;
class IndicatorPlot;
class QTAChartPlot;
class QVBoxLayout;
class QSettings;
class QwtPlotItem;
class DrawingFactory;
class ChartSelection;
class MacdPlot;
class StochasticOscillatorPlot;
class RelativeStrengthIndexPlot;

// Stands in for the chart window in tests: one price pane and indicator panes stacked in a
// widget, fed in the window's order, rendered to images; it creates and registers drawings as
// the window does and saves and reads them as drawing records.
class ChartHost : public QWidget
{
    Q_OBJECT
public:
    explicit ChartHost(QSize size = QSize(900, 700));
    ~ChartHost() override;

    static QSharedPointer<TACandles> loadCsv(const QString &path);
    // A deterministic random walk of n bars, one hour apart.
    static QSharedPointer<TACandles> randomWalk(int n, unsigned seed = 1, double start = 1.1);
    static QSharedPointer<TACandles> fromPrices(const QVector<double> &open, const QVector<double> &high,
                                                const QVector<double> &low, const QVector<double> &close);

    CandlePlot *pricePane() const { return m_price; }
    void addIndicator(IndicatorPlot *pane);
    // The three built-in oscillator panes, added in this order.
    struct Oscillators
    {
        MacdPlot *macd;
        StochasticOscillatorPlot *stochastic;
        RelativeStrengthIndexPlot *rsi;
    };
    Oscillators addOscillators();
    void addOverlayIndicator(IndicatorPlot *overlay);
    QList<IndicatorPlot *> panes() const { return m_panes; }
    QList<IndicatorPlot *> overlays() const { return m_overlays; }

    // New bars: every pane and overlay gets them, then the full recomputation.
    void setBars(QSharedPointer<TACandles> bars);
    QSharedPointer<TACandles> bars() const { return m_bars; }
    // A tick inside the last bar.
    void tick(QSharedPointer<TACandles> bars);
    void applyScheme(const ColorScheme &scheme);

    QString chartSymbol() const { return m_symbol; }
    void setChartSymbol(const QString &symbol) { m_symbol = symbol; }
    // A drawing or plot item from tool options whose "points" are in plot coordinates, made by
    // the pane's factory, given the chart symbol and registered with the pane.
    QwtPlotItem *addDrawing(QTAChartPlot *pane, const QVariantMap &options);
    static DrawingFactory *drawingFactory(QTAChartPlot *pane);
    // The window's side of a drawing tool: every pane gets the chart action and, when one is
    // given, the tool's rubber-band code; a finished pick becomes a drawing from `toolOptions`
    // (the main window's map without "points"), which is then selected. Empty options make no
    // drawing.
    void setTool(Vantorel::ChartAction action, int rubberBand = -1, const QVariantMap &toolOptions = QVariantMap());
    ChartSelection *selection() const { return m_selection; }
    // As the chart window: the last selection's points under "points", made on the selection's
    // pane; null when the pane is gone or the factory makes nothing.
    QwtPlotItem *createDrawing(const QVariantMap &options);
    QwtPlotItem *lastCreated() const { return m_lastCreated; }
    // Asked for the degree of a new Elliott wave; -1 dismisses the question (the wave goes).
    void setWaveDegreeChooser(std::function<int()> chooser) { m_waveDegree = std::move(chooser); }
    void clearSelection();

    // The pane's drawings as drawing records (version 5) in a settings group, and back.
    static void writeDrawings(QTAChartPlot *pane, QSettings &settings);
    static int readDrawings(QTAChartPlot *pane, QSettings &settings);

    // The pane as an image, and the pixel at plot coordinates (x on xBottom, y on yRight).
    static QImage render(QTAChartPlot *pane);
    static QPoint mapToImage(QTAChartPlot *pane, double x, double y);

private:
    CandlePlot *m_price;
    QVBoxLayout *m_layout;
    QList<IndicatorPlot *> m_panes;
    QList<IndicatorPlot *> m_overlays;
    QSharedPointer<TACandles> m_bars;
    QString m_symbol = QStringLiteral("EUR/USD");
    ChartSelection *m_selection;
    QVariantMap m_toolOptions;
    QwtPlotItem *m_lastCreated = nullptr;
    std::function<int()> m_waveDegree;
    int m_rubberBand = 0;

signals:
    void selectionMade();
    void drawingCreated(QwtPlotItem *item);

private:
    void onSelectionMade();
};

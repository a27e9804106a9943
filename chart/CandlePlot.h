#pragma once

#include "chart/QTAChartPlot.h"

#include <memory>

class AbstractStudy;
class QToolButton;
class QwtPlotRescalerEx;
class QuoteScaleDraw;

// The price pane: draws the bars in the current chart type, hosts the overlays and drawings,
// shows the last price and the countdown on its price axis, and keeps a bar width in pixels.
class CandlePlot : public QTAChartPlot
{
    Q_OBJECT
    Q_PROPERTY(double barWidth READ barWidth WRITE setBarWidth)

public:
    explicit CandlePlot(QWidget *parent = nullptr);
    ~CandlePlot() override;

    QSharedPointer<TACandles> samples() const { return m_samples; }
    double barWidth() const;
    int lastBarIndex() const;
    // Keeps a time range on the bars: it never starts after the last bar less 10 nor ends before
    // bar 10; its width stays.
    void limitTimeRange(double &lower, double &upper) const;
    void setScrollToEndButtonVisible(bool visible);
    QToolButton *scrollToEndButton() const { return m_scrollToEndButton; }
    AbstractStudy *study() const { return m_study.get(); }
    QuoteScaleDraw *quoteScaleDraw() const;

    void setColorScheme(ColorScheme scheme) override;
    QVariantMap valuesAt(int index) override;
    QVector<DataTipValue> dataTipValues(int index) override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Widths outside 0.5 to 200 pixels (or not finite) fall back to the default.
    static constexpr double DefaultBarWidth = 11.0;

public slots:
    void setSamples(QSharedPointer<TACandles> samples);
    void onSamplesChanged();
    void shiftChart();
    void resetPriceScale();
    void resetTimeScale();
    void updateYAxisScaleToVisibleSamples() override;
    void ensureXSampleVisible(double index);
    void ensureYSampleVisible();
    void scrollToEnd() override;
    void showLineChart(bool on);
    void setBarWidth(double barWidth);
    void setCountdownText(const QString &text);

signals:
    void samplesChanged();
    void scrollToEndButtonClicked();

private slots:
    void onChartTypeChanged(int type);
    void zoomDefault();

private:
    bool hasBars() const;
    double margin() const;
    void replaceStudy(AbstractStudy *study);
    // Fits the price scale to the bars in view; true when its bounds are not the laid-out ones.
    bool fitPriceScale();

    QSharedPointer<TACandles> m_samples;
    std::unique_ptr<AbstractStudy> m_study;
    QwtPlotRescalerEx *m_rescaler = nullptr;
    QToolButton *m_scrollToEndButton = nullptr;
    bool m_barWidthSet = false;
};

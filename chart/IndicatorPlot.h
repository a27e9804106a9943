#pragma once

#include "chart/ChartEnums.h"
#include "chart/IndicatorParameters.h"
#include "chart/QTAChartPlot.h"

#include <QPen>
#include <QSet>
#include <QSharedPointer>
#include <QVector>

Q_DECLARE_METATYPE(QSharedPointer<QwtPlotItem>)

class PlotCurve;
class PlotLevelsItem;
class TACandles;
class TimeScaleDraw;

// The base of every indicator: a pane of its own, or an overlay whose curves and shared items
// the price pane shows. Holds the price history, the curves computed from it, their default
// pens and the study settings the chart window saves.
class IndicatorPlot : public QTAChartPlot
{
    Q_OBJECT
    Q_PROPERTY(bool isDirty READ isDirty WRITE setDirty)

public:
    enum PlotFlag { Overlay = 0x01, ScaleToVisible = 0x10 };

    explicit IndicatorPlot(QWidget *parent = nullptr);
    ~IndicatorPlot() override;

    virtual QSharedPointer<TACandles> samples() const;
    virtual QString name() const = 0;
    virtual QString type() const = 0;
    Q_INVOKABLE virtual bool update(bool refreshLast);
    // update(true) for a live price that changed only the newest bar: the value axis then
    // only widens when the newest values leave it.
    bool updateIntraBar();
    Q_INVOKABLE virtual bool updateAll() = 0;
    virtual hvta::IndicatorParameters parameters() const = 0;
    virtual QVector<QPen> pens() const;
    virtual int sampleCount() const;
    virtual void removeIndicatorPlotItems();
    // True while the pane's digits wait to be fitted to its first values (nothing gave them):
    // they are then not worth keeping.
    virtual bool displayDigitsPending() const { return false; }

    QVariantMap valuesAt(int index) override;
    QVector<DataTipValue> dataTipValues(int index) override;

    QList<PlotCurve *> curves() const { return m_curves; }
    QList<QSharedPointer<QwtPlotItem>> plotItems() const { return m_plotItems; }
    void addIndicatorPlotItem(QSharedPointer<QwtPlotItem> item);
    void removeIndicatorPlotItem(QSharedPointer<QwtPlotItem> item);

    // While one exists, the items added and removed are announced once when the outermost
    // batch ends, as lists (indicatorPlotItemsRemoved, then indicatorPlotItemsAdded), instead
    // of one signal per item: an overlay of thousands of items is attached in one pass.
    class ItemBatch
    {
    public:
        explicit ItemBatch(IndicatorPlot *indicator);
        ~ItemBatch();
        ItemBatch(const ItemBatch &) = delete;
        ItemBatch &operator=(const ItemBatch &) = delete;

    private:
        IndicatorPlot *m_indicator;
    };
    QString levels() const;
    PlotLevelsItem *levelsItem() const { return m_levelsItem; }
    Vantorel::AppliedPrice priceSource() const { return Vantorel::AppliedPrice(m_priceSource); }
    void setPriceSource(Vantorel::AppliedPrice source);
    int barsOffset() const { return m_barsOffset; }
    void setBarsOffset(int offset);
    bool isDirty() const { return m_isDirty; }
    TimeScaleDraw *timeScaleDraw() const { return m_timeScaleDraw; }
    void setTimeScaleDraw(TimeScaleDraw *draw) { m_timeScaleDraw = draw; }
    uint flags() const { return m_flags; }

    static QVector<double> movingAverage(const QVector<double> &values, int period, int type);
    static QVector<double> movingAverage(QSharedPointer<TACandles> samples, int period, int type, int priceSource);

    Q_INVOKABLE QVector<double> open() const;
    Q_INVOKABLE QVector<double> high() const;
    Q_INVOKABLE QVector<double> low() const;
    Q_INVOKABLE QVector<double> close() const;
    Q_INVOKABLE QVector<double> volume() const;
    Q_INVOKABLE QVector<double> openInterest() const;
    Q_INVOKABLE QVector<double> timestamp() const;

public slots:
    void updatePlot();
    virtual void setSamples(QSharedPointer<TACandles> samples);
    virtual void calculate() = 0;
    void updateYAxisScaleToVisibleSamples() override;
    void setDirty(bool arg);
    void setDirty();
    void setLevels(const QString &levels);

signals:
    void dataChanged();
    void indicatorPlotItemAdded(QSharedPointer<QwtPlotItem> item);
    void indicatorPlotItemRemoved(QSharedPointer<QwtPlotItem> item);
    void indicatorPlotItemsAdded(QList<QSharedPointer<QwtPlotItem>> items);
    void indicatorPlotItemsRemoved(QList<QSharedPointer<QwtPlotItem>> items);
    void dirtyChanged(bool arg);
    void priceSourceChanged(Vantorel::AppliedPrice);
    void barsOffsetChanged(int);

protected:
    // Builds a pen from a solid brush of the colour with square caps and bevel joins.
    static QPen makePen(const QColor &color, qreal width, Qt::PenStyle style);
    // A horizontal level line (gray, width 2) labelled with its value on the value axis.
    void addLevelLine(double value);
    // A bar-aligned series from bar `first` at x offset `offset` over `values`.
    static void setLineSeries(PlotCurve *curve, const QVector<double> &values, int first, int offset);
    // Lets go of the curves' references to their lines, so the lines can be recomputed in place.
    static void releaseSeries(const QList<PlotCurve *> &curves);
    // Changes the last value of a curve's series in place, without copying the line.
    static void replaceLastValue(PlotCurve *curve, QVector<double> &line, double value);
    // True when the bars differ from those of the last full computation only in the last bar.
    bool onlyLastBarChanged() const;
    void rememberComputedBars();
    // The saved value-axis range: both texts empty lets a pane fit the visible bars; an overlay
    // always follows the price pane's axis.
    void applyValueAxisRange(const QString &yMin, const QString &yMax);
    // The lowest and highest value of the curves over the bars in view; false when none.
    bool visibleValueRange(double *minimum, double *maximum) const;
    void widenYAxisToVisibleSamples();

    QList<PlotCurve *> m_curves;
    QVector<QPen> m_pens;
    uint m_flags = 0;

private:
    QSharedPointer<TACandles> m_samples;
    TimeScaleDraw *m_timeScaleDraw = nullptr;
    PlotLevelsItem *m_levelsItem = nullptr;
    int m_priceSource = 0;
    int m_barsOffset = 0;
    // Detaches an item that left the list and announces it (now, or with the batch).
    void dropItem(const QSharedPointer<QwtPlotItem> &item);
    void flushItemBatch();

    QList<QSharedPointer<QwtPlotItem>> m_plotItems;
    QSet<const QwtPlotItem *> m_itemIndex;
    int m_itemBatchDepth = 0;
    bool m_intraBar = false;
    QList<QSharedPointer<QwtPlotItem>> m_batchAdded;
    QSet<const QwtPlotItem *> m_batchAddedIndex;
    QList<QSharedPointer<QwtPlotItem>> m_batchRemoved;
    bool m_isDirty = true;
    // Shape of the bars at the last full computation, for tick updates.
    int m_computedCount = -1;
    double m_computedFirstTime = 0;
    double m_computedLastTime = 0;
};

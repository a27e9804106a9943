#pragma once

#include "chart/FittedDigits.h"
#include "chart/IndicatorPlot.h"

#include <QMap>
#include <QPointer>
#include <QSharedPointer>

#include <memory>
#include <optional>

namespace hvta {
class IndicatorAttributes;
}
class PatternMarksItem;
class TAFuncInfo;
class TAFunction;

// The study of one TA-Lib function on a chart: runs the function over the chart's bars and
// draws real outputs as curves and a candlestick pattern's output as marks on the price bars.
// Its settings come from an attributes record that it adopts. A tick recomputes only the last
// bar when that gives the result of a full run: windowed functions from their window, EMA, RSI,
// MACD and ATR stepped on from the state of the closed bars; other recursive or cumulative
// functions are run over all bars.
class TaLibIndicatorPlot : public IndicatorPlot
{
    Q_OBJECT
public:
    // Plot flags beside Overlay and ScaleToVisible, from TA-Lib's function flags.
    enum TaLibFlag { Volume = 0x02, UnstablePeriod = 0x04, Candlestick = 0x08 };

    // A function TA-Lib does not know gives a disabled pane without curves.
    TaLibIndicatorPlot(const QString &function, hvta::IndicatorAttributes *attributes, QWidget *parent = nullptr);
    ~TaLibIndicatorPlot() override;

    QString name() const override;
    QString type() const override;
    hvta::IndicatorParameters parameters() const override;
    bool update(bool refreshLast) override;
    bool displayDigitsPending() const override;

    // The adopted record, first brought up to date with the pane's pens, parameters and bars
    // offset; null when none was adopted.
    hvta::IndicatorAttributes *attributes();
    // Overlap and candlestick-pattern studies belong on the price pane, the others in a pane
    // of their own.
    bool drawsOnPricePane() const { return m_flags & (Overlay | Candlestick); }
    QString title() const { return m_title; }
    const TAFuncInfo *funcInfo() const { return m_funcInfo.get(); }
    TAFunction *function() const { return m_function; }
    // The pattern marks, shared with the price pane; null unless the function finds patterns.
    PatternMarksItem *patternMarks() const { return m_marks.data(); }
    // Whether the last update recomputed the last bar only (else every bar).
    bool lastUpdateRecomputedTail() const { return m_tailUpdated; }

public slots:
    bool updateAll() override;
    void calculate() override;
    void setAttributes(hvta::IndicatorAttributes *attributes);
    void setParameters(hvta::IndicatorParameters parameters);

private:
    // Registers the inputs; the derived price series are recomputed from bar `from` on.
    void registerInputs(int from);
    // Hands the outputs to the curves and marks; `from` >= 0 renews only the marks from there.
    void showOutputs(int from);
    void showCurves();
    // Until a record sets the digits, a pane of its own shows its values with four
    // significant digits (a pane's default of none shows a MACD of 0.0012 as 0), fitted on
    // the first run after each record.
    void fitDisplayDigits();
    void holdHostReplot(std::optional<ReplotBatch> &batch);
    void rebuildTitles();
    void applyPens();
    void scheduleUpdate();

    QPointer<hvta::IndicatorAttributes> m_attributes;
    std::unique_ptr<TAFuncInfo> m_funcInfo;
    TAFunction *m_function = nullptr;
    // Median, typical or weighted-close series by input index; TA-Lib reads them in the run.
    QMap<int, QVector<double>> m_derived;
    hvta::IndicatorParameters m_parameters;
    QString m_title;
    QString m_name;
    QSharedPointer<PatternMarksItem> m_marks;
    bool m_lastRunOk = false;
    bool m_updateQueued = false;
    bool m_tailUpdated = false;
    FittedDigits m_digits;
};

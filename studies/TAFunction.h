#pragma once

#include "studies/TAFuncInfo.h"
#include "studies/TALastBarStep.h"

#include <QObject>
#include <QVariant>
#include <QVector>

#include <ta_abstract.h>

class TACandles;

// One callable TA-Lib function: register the inputs, set the options, run, read the outputs.
// The outputs of a run sit at the front of each buffer: value k belongs to input index
// outBegIdx() + k. The inputs are held from their registration to the end of the next run,
// then let go, so the caller's series are not kept shared (and copied on their next write).
// The outputs are those of the last successful run: a full run writes into a second set of
// buffers and takes them over only when it succeeds, so a failed run leaves the last good
// outputs, with their own bar count, readable. The two sets are kept, so runs allocate nothing
// once both exist.
class TAFunction : public QObject
{
    Q_OBJECT
public:
    explicit TAFunction(TAFuncInfo *funcInfo = nullptr, QObject *parent = nullptr);
    ~TAFunction() override;

    void setFunction(const TA_FuncHandle *handle);
    const TAFuncInfo &funcInfo() const { return m_funcInfo; }

    void setInputReal(int index, const QVector<double> &values);
    void setInputPrice(int index, const TACandles &candles);
    // Sets option `index` from a number (a double for real options, an int for integer ones);
    // returns TA-Lib's code, or 0 without effect for an option of no known type.
    int setOptInput(int index, const QVariant &value);
    // The value in effect for option `index`: the last one set, else TA-Lib's default.
    QVariant optInputValue(int index) const;

    int sampleCount() const { return m_sampleCount; }
    // Of the last successful run (outBegIdx() + outNbElement() <= outputBarCount()).
    int outBegIdx() const { return m_outBegIdx; }
    int outNbElement() const { return m_outNbElement; }
    // The number of bars the last successful run covered; the buffers hold that many values.
    int outputBarCount() const { return m_outputBars; }
    int returnCode() const { return m_retCode; }
    // TA-Lib's description and symbolic name of the last return code: "%1 (%2)".
    QString errorString() const;

    // 0 real, 1 integer (TAOutputParamInfo::Type); -1 for an index out of range.
    int outputType(int index) const;
    const QVector<double> &realOutput(int index) const;
    const QVector<int> &integerOutput(int index) const;

    // Whether recomputing the outputs from some input index on gives the values of a run over
    // all inputs: true for windowed functions, and for the recursive ones that are stepped on
    // from the state the earlier bars leave (the last bar only, see lastBarStepped()). Tried
    // once on a probe series for the options in effect; null inputs are never read.
    bool tailRecomputable();
    // Whether the tail is the last bar, stepped on from the state of the bars before it.
    bool lastBarStepped() { return tailRecomputable() && m_tailRecomputable == 2; }
    // Recomputes the outputs for input indexes [from, n - 1] in place, keeping those before.
    // Needs the inputs registered again over the same n bars as the last successful run, and a
    // function whose tail can be recomputed. On failure only the outputs before `from` are left
    // to read.
    bool execTail(int from);

public slots:
    bool exec();
    // Runs over input indexes [startIdx, endIdx], clamped to the registered inputs.
    bool exec(TA_Integer startIdx, TA_Integer endIdx);

private:
    struct OutputBuffer
    {
        QVector<double> real;
        QVector<int> integer;
    };

    bool inputsReady();
    void endRun();
    bool registerOutputs(QVector<OutputBuffer> &buffers, int size, int offset);
    bool probeTail() const;
    bool probeLastBarStep() const;
    QVector<int> integerOptions() const;
    TALastBarStep::Inputs heldInputs() const;
    bool stepLastBar(int from);

    int m_sampleCount = 0;
    int m_outBegIdx = 0;
    int m_outNbElement = 0;
    int m_retCode = 0;
    mutable TA_RetCodeInfo m_retCodeInfo{nullptr, nullptr};
    const TA_FuncHandle *m_handle = nullptr;
    TA_ParamHolder *m_params = nullptr;
    TAFuncInfo m_funcInfo;
    int m_outputBars = 0;
    // The last good outputs, and the buffers the next full run writes.
    QVector<OutputBuffer> m_outputs;
    QVector<OutputBuffer> m_next;

    // The registered inputs, kept alive until the run that reads them has ended.
    QVector<QVector<double>> m_heldInputs;
    QVector<bool> m_inputSet;
    // The options in effect, by index (invalid: TA-Lib's default).
    QVector<QVariant> m_optValues;
    // Sample count of the last successful full run, for execTail.
    int m_lastRunCount = -1;
    // -1 not yet tried for the options in effect, else 0 (no), 1 (windowed) or 2 (stepped).
    int m_tailRecomputable = -1;
    // Successful full runs so far; the step's state belongs to the run it was built after.
    int m_runGeneration = 0;
    int m_stepGeneration = -1;
    TALastBarStep m_step;
};

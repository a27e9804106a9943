#pragma once

#include <QString>
#include <QVector>

// Steps a recursive TA-Lib function (EMA, RSI, MACD, ATR) on by one bar with the arithmetic of
// TA-Lib's own loop, from the state that the bars before it leave. A live chart's tick then
// costs one step, where a rerun from a window of bars cannot give the recursion's result. The
// state is built once per set of closed bars (a pass over them) and kept while only the last
// bar changes. TAFunction checks the steps against full runs before it uses them.
class TALastBarStep
{
public:
    // The input columns a function reads; those it does not read may be null.
    struct Inputs
    {
        const double *real = nullptr;
        const double *high = nullptr;
        const double *low = nullptr;
        const double *close = nullptr;
    };

    // False (and no function) for a name or options this class does not step.
    bool setFunction(const QString &name, const QVector<int> &options);
    bool isValid() const { return m_kind != None; }
    // The first bar with an output.
    int firstOutput() const;

    // Builds the state that bars [0, last] leave in a run over all bars; `outputs` are that
    // run's outputs (output k of bar i at outputs[k][i - outBegIdx]). Needs last >= firstOutput().
    void prepare(const Inputs &in, int last, const double *const *outputs, int outBegIdx);
    int preparedBar() const { return m_last; }
    void clear() { m_last = -1; }
    // Writes the outputs of bar preparedBar() + 1; the state stays, so the bar can be stepped
    // again after its next tick.
    void step(const Inputs &in, double *const *outputs, int outBegIdx) const;

private:
    enum Kind { None, Ema, Rsi, Macd, Atr };

    Kind m_kind = None;
    int m_period = 0; // EMA, RSI, ATR; the slow period of MACD
    int m_fast = 0;
    int m_signal = 0;
    int m_last = -1;
    // EMA and ATR: the last output; RSI: the last input, the average gain and loss; MACD: the
    // slow and fast averages and the last signal value.
    double m_a = 0, m_b = 0, m_c = 0;
};

#include "studies/TALastBarStep.h"

#include <algorithm>
#include <cmath>

namespace {

// TA-Lib's smoothing factor of a period and its test for zero.
double periodToK(int period)
{
    return 2.0 / double(period + 1);
}

bool isZero(double v)
{
    return -0.00000000000001 < v && v < 0.00000000000001;
}

// The seeded exponential average that TA-Lib's EMA leaves at bar `last` when its first output
// stands at bar `first`: the mean of the `period` inputs up to `first`, then the recursion.
double emaAt(const double *x, int period, double k, int first, int last)
{
    int today = first - (period - 1);
    double sum = 0.0;
    for (int i = period; i-- > 0;)
        sum += x[today++];
    double ma = sum / period;
    for (int i = first + 1; i <= last; ++i)
        ma = ((x[i] - ma) * k) + ma;
    return ma;
}

} // namespace

bool TALastBarStep::setFunction(const QString &name, const QVector<int> &options)
{
    m_kind = None;
    m_last = -1;
    auto option = [&options](int i) { return i < options.size() ? options.at(i) : 0; };
    if (name == QLatin1String("EMA") && option(0) >= 1) {
        m_kind = Ema;
        m_period = option(0);
    } else if (name == QLatin1String("RSI") && option(0) >= 2) {
        m_kind = Rsi;
        m_period = option(0);
    } else if (name == QLatin1String("ATR") && option(0) >= 2) {
        m_kind = Atr;
        m_period = option(0);
    } else if (name == QLatin1String("MACD") && option(0) >= 1 && option(1) >= 1 && option(2) >= 1) {
        // TA-Lib takes the larger period as the slow one.
        m_kind = Macd;
        m_fast = std::min(option(0), option(1));
        m_period = std::max(option(0), option(1));
        m_signal = option(2);
    }
    return isValid();
}

int TALastBarStep::firstOutput() const
{
    switch (m_kind) {
    case Ema: return m_period - 1;
    case Rsi:
    case Atr: return m_period;
    case Macd: return (m_signal - 1) + (m_period - 1);
    case None: break;
    }
    return -1;
}

void TALastBarStep::prepare(const Inputs &in, int last, const double *const *outputs, int outBegIdx)
{
    m_last = last;
    const int k = last - outBegIdx;
    switch (m_kind) {
    case Ema:
    case Atr:
        m_a = outputs[0][k];
        break;
    case Rsi: {
        // TA-Lib's loop over bars 1 .. last.
        const double *x = in.real;
        const int p = m_period;
        int today = 0;
        double prevValue = x[today];
        double gain = 0.0, loss = 0.0;
        ++today;
        // Same order of operations as TA-Lib's RSI, so the results agree to the bit.
        const auto addNextChange = [&] {
            const double value = x[today++];
            const double change = value - prevValue;
            prevValue = value;
            if (change < 0)
                loss -= change;
            else
                gain += change;
        };
        for (int i = p; i > 0; --i)
            addNextChange();
        loss /= p;
        gain /= p;
        while (today <= last) {
            loss *= (p - 1);
            gain *= (p - 1);
            addNextChange();
            loss /= p;
            gain /= p;
        }
        m_a = prevValue;
        m_b = gain;
        m_c = loss;
        break;
    }
    case Macd: {
        // Both averages start at the slow one's first bar, as inside TA-Lib's MACD.
        const int first = m_period - 1;
        m_a = emaAt(in.real, m_period, periodToK(m_period), first, last);
        m_b = emaAt(in.real, m_fast, periodToK(m_fast), first, last);
        m_c = outputs[1][k];
        break;
    }
    case None: break;
    }
}

void TALastBarStep::step(const Inputs &in, double *const *outputs, int outBegIdx) const
{
    const int bar = m_last + 1;
    const int k = bar - outBegIdx;
    switch (m_kind) {
    case Ema: {
        const double ke = periodToK(m_period);
        outputs[0][k] = ((in.real[bar] - m_a) * ke) + m_a;
        break;
    }
    case Rsi: {
        const int p = m_period;
        const double change = in.real[bar] - m_a;
        double loss = m_c * (p - 1), gain = m_b * (p - 1);
        if (change < 0)
            loss -= change;
        else
            gain += change;
        loss /= p;
        gain /= p;
        const double sum = gain + loss;
        outputs[0][k] = isZero(sum) ? 0.0 : 100.0 * (gain / sum);
        break;
    }
    case Macd: {
        const double slow = ((in.real[bar] - m_a) * periodToK(m_period)) + m_a;
        const double fast = ((in.real[bar] - m_b) * periodToK(m_fast)) + m_b;
        const double macd = fast - slow;
        const double signal = ((macd - m_c) * periodToK(m_signal)) + m_c;
        outputs[0][k] = macd;
        outputs[1][k] = signal;
        outputs[2][k] = macd - signal;
        break;
    }
    case Atr: {
        // The true range as TA-Lib's TRANGE takes it, then Wilder's smoothing.
        const double low = in.low[bar], high = in.high[bar], previousClose = in.close[bar - 1];
        double range = high - low;
        const double up = std::fabs(previousClose - high);
        if (up > range)
            range = up;
        const double down = std::fabs(previousClose - low);
        if (down > range)
            range = down;
        double atr = m_a;
        atr *= m_period - 1;
        atr += range;
        atr /= m_period;
        outputs[0][k] = atr;
        break;
    }
    case None: break;
    }
}

/*
 * Runs one TA-Lib function through the library's abstract interface and keeps its results between
 * runs. Inputs and options go into a parameter holder; exec() computes a range into spare buffers
 * and swaps them in on success, while execTail() rewrites just the last bars of the existing
 * results. Which kind of tail update is possible is found by trial: probeTail() and
 * probeLastBarStep() compare shortcuts with full runs on a synthetic series, and the verdict is
 * cached until the function or an option changes. Each run ends in endRun(), so inputs must be
 * registered again before the next one.
 */
#include "studies/TAFunction.h"

#include "marketdata/TACandles.h"
#include "studies/TALib.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Price columns in TA-Lib's order of a price input.
constexpr int kPriceColumns = 6;

// The column numbers follow kPriceFlags, and setInputPrice() uses one counter for both. A number
// outside 0 to 4 gives open interest.
const QVector<double> &priceColumn(const TACandles &c, int column)
{
    switch (column) {
    case 0: return c.open;
    case 1: return c.high;
    case 2: return c.low;
    case 3: return c.close;
    case 4: return c.volume;
    default: return c.openInterest;
    }
}

// A parameter holder of its own for a probe run, beside the study's.
struct ParamsFree
{
    void operator()(TA_ParamHolder *p) const { TA_ParamHolderFree(p); }
};
using OwnedParams = std::unique_ptr<TA_ParamHolder, ParamsFree>;

// Gives an empty pointer when the library refuses the allocation; both probes then answer false.
OwnedParams allocParams(const TA_FuncHandle *handle)
{
    TA_ParamHolder *params = nullptr;
    if (TA_ParamHolderAlloc(handle, &params) != TA_SUCCESS)
        return nullptr;
    return OwnedParams(params);
}

// The order must match priceColumn(), or an input would hold and measure the wrong columns.
constexpr int kPriceFlags[kPriceColumns] = {TA_IN_PRICE_OPEN,   TA_IN_PRICE_HIGH,   TA_IN_PRICE_LOW,
                                            TA_IN_PRICE_CLOSE,  TA_IN_PRICE_VOLUME, TA_IN_PRICE_OPENINTEREST};

// A bounded, volatile random walk with gaps, long bodies and dojis, so that windowed and
// recursive functions (and candlestick patterns) show their difference on it.
TACandles probeSeries(int n)
{
    TACandles bars;
    for (QVector<double> *c : {&bars.open, &bars.high, &bars.low, &bars.close, &bars.volume, &bars.openInterest})
        c->resize(n);
    // The seed is fixed, so the probes see the same bars each time and their verdict is
    // repeatable.
    std::uint32_t state = 0x2545F491u;
    auto random = [&state] {
        // Unsigned arithmetic wraps modulo 2^32. The upper 24 bits divided by 2^24 then give a
        // value from 0 up to, but not including, 1.
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    };
    double price = 100.0;
    for (int i = 0; i < n; ++i) {
        const double open = price + (random() - 0.5) * 0.8;
        // About 15 percent of the bars get a tiny body: at most 0.04 between open and close
        // instead of 2.0.
        const double scale = random() < 0.15 ? 0.02 : 1.0;
        const double close = open + (random() - 0.5) * 4.0 * scale;
        bars.open[i] = open;
        bars.close[i] = close;
        // The high starts from the larger and the low from the smaller of open and close, so a bar
        // encloses its body.
        bars.high[i] = std::max(open, close) + random() * 1.5;
        bars.low[i] = std::min(open, close) - random() * 1.5;
        bars.volume[i] = 1000.0 + random() * 9000.0;
        bars.openInterest[i] = 500.0 + random() * 100.0;
        // Pulls the walk back towards 100, which keeps it bounded: a close of 110 leads to a next
        // price of 109.7.
        price = 100.0 + 0.97 * (close - 100.0);
    }
    return bars;
}

// Two NaNs count as equal, one alone does not. The tolerance is relative with a floor for small
// values: 1e-9 up to magnitude 1, and 5e-6 at 5000.
bool sameValue(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)});
}

} // namespace

TAFunction::TAFunction(TAFuncInfo *funcInfo, QObject *parent)
    : QObject(parent)
{
    // Only the handle is taken from funcInfo; setFunction() builds its own description from it.
    if (funcInfo)
        setFunction(funcInfo->handle());
}

TAFunction::~TAFunction()
{
    if (m_params)
        TA_ParamHolderFree(m_params);
}

// Drops everything tied to the previous function, including results, options and the tail verdict.
// With a null handle or a failed allocation m_params stays null, and the setters and runs then
// refuse to work.
void TAFunction::setFunction(const TA_FuncHandle *handle)
{
    if (m_params) {
        TA_ParamHolderFree(m_params);
        m_params = nullptr;
    }
    m_handle = handle;
    m_funcInfo = TAFuncInfo();
    if (handle) {
        TALib::ensureInitialized();
        if (TA_ParamHolderAlloc(handle, &m_params) != TA_SUCCESS)
            m_params = nullptr;
        m_funcInfo = TAFuncInfo(handle);
    }
    m_outputs = QVector<OutputBuffer>(m_funcInfo.outputCount());
    m_next = QVector<OutputBuffer>(m_funcInfo.outputCount());
    m_outputBars = 0;
    m_inputSet = QVector<bool>(m_funcInfo.inputCount(), false);
    // Six slots for each input, addressed as index * 6 + column: the close of input 1 is slot 9. A
    // real input uses the first of its six.
    m_heldInputs = QVector<QVector<double>>(m_funcInfo.inputCount() * kPriceColumns);
    m_optValues = QVector<QVariant>(m_funcInfo.optInputCount());
    m_sampleCount = 0;
    m_outBegIdx = 0;
    m_outNbElement = 0;
    m_lastRunCount = -1;
    m_tailRecomputable = -1;
}

void TAFunction::setInputReal(int index, const QVector<double> &values)
{
    if (!m_params || index < 0 || index >= m_funcInfo.inputCount())
        return;
    // The library receives a bare pointer. The copy stored in m_heldInputs shares the same data
    // and keeps it alive until endRun().
    m_retCode = TA_SetInputParamRealPtr(m_params, unsigned(index), values.constData());
    if (m_retCode != TA_SUCCESS)
        return;
    m_heldInputs[index * kPriceColumns] = values;
    // Every registered input bounds the run, an empty one included.
    const bool first = std::none_of(m_inputSet.cbegin(), m_inputSet.cend(), [](bool set) { return set; });
    m_inputSet[index] = true;
    // The first input sets the count and later ones can only lower it: lengths 100, 80 and 90 give
    // 80. The test for the first is needed because the count is 0 after a run.
    if (first || m_sampleCount > values.size())
        m_sampleCount = values.size();
}

void TAFunction::setInputPrice(int index, const TACandles &candles)
{
    if (!m_params || index < 0 || index >= m_funcInfo.inputCount())
        return;
    m_retCode = TA_SetInputParamPricePtr(m_params, unsigned(index), candles.open.constData(), candles.high.constData(),
                                         candles.low.constData(), candles.close.constData(),
                                         candles.volume.constData(), candles.openInterest.constData());
    if (m_retCode != TA_SUCCESS)
        return;
    // Only the columns the input reads bound the run and are held for it.
    const int flags = m_funcInfo.inputParamInfo(index).flags();
    // -1 means no column measured yet, since 0 is a valid length that must bound the run.
    int length = -1;
    for (int c = 0; c < kPriceColumns; ++c) {
        if (!(flags & kPriceFlags[c]))
            continue;
        const QVector<double> &column = priceColumn(candles, c);
        m_heldInputs[index * kPriceColumns + c] = column;
        length = length < 0 ? column.size() : std::min(length, column.size());
    }
    // An input whose flags name none of the six columns is measured by the open column.
    if (length < 0)
        length = candles.open.size();
    const bool first = std::none_of(m_inputSet.cbegin(), m_inputSet.cend(), [](bool set) { return set; });
    m_inputSet[index] = true;
    if (first || m_sampleCount > length)
        m_sampleCount = length;
}

// The value is stored in the type the option takes, and only once the library has accepted it, so
// m_optValues mirrors the holder.
int TAFunction::setOptInput(int index, const QVariant &value)
{
    if (!m_params || index < 0 || index >= m_funcInfo.optInputCount())
        return 0;
    const TAOptInputParamInfo option = m_funcInfo.optInput(index);
    TA_RetCode code = TA_SUCCESS;
    QVariant stored;
    if (option.isReal()) {
        stored = value.toDouble();
        code = TA_SetOptInputParamReal(m_params, unsigned(index), stored.toDouble());
    } else if (option.isInteger()) {
        stored = value.toInt();
        code = TA_SetOptInputParamInteger(m_params, unsigned(index), stored.toInt());
    } else {
        return 0;
    }
    // Setting the same value again keeps the cached verdict; a changed one makes
    // tailRecomputable() probe anew.
    if (code == TA_SUCCESS && m_optValues.at(index) != stored) {
        m_optValues[index] = stored;
        m_tailRecomputable = -1;
    }
    return code;
}

QVariant TAFunction::optInputValue(int index) const
{
    if (index < 0 || index >= m_optValues.size())
        return QVariant();
    if (m_optValues.at(index).isValid())
        return m_optValues.at(index);
    const TAOptInputParamInfo option = m_funcInfo.optInput(index);
    // The cast gives an integer option's default the same type as a value stored by setOptInput().
    if (option.isInteger())
        return int(option.defaultValue());
    return option.defaultValue();
}

QString TAFunction::errorString() const
{
    // Fills the mutable m_retCodeInfo, whose strings are then joined.
    TA_SetRetCodeInfo(TA_RetCode(m_retCode), &m_retCodeInfo);
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(m_retCodeInfo.infoStr),
                                         QString::fromLatin1(m_retCodeInfo.enumStr));
}

int TAFunction::outputType(int index) const
{
    return index >= 0 && index < m_outputs.size() ? m_funcInfo.outputParamInfo(index).type() : -1;
}

const QVector<double> &TAFunction::realOutput(int index) const
{
    // An empty vector that outlives the call, so a bad index still yields a valid reference.
    static const QVector<double> none;
    return index >= 0 && index < m_outputs.size() ? m_outputs.at(index).real : none;
}

const QVector<int> &TAFunction::integerOutput(int index) const
{
    static const QVector<int> none;
    return index >= 0 && index < m_outputs.size() ? m_outputs.at(index).integer : none;
}

bool TAFunction::exec()
{
    // Without samples the end is -1, but the ranged overload rejects an empty count before it
    // clamps.
    return exec(0, m_sampleCount - 1);
}

bool TAFunction::exec(TA_Integer startIdx, TA_Integer endIdx)
{
    // Until this run succeeds no tail is recomputed on the last good outputs: the options or
    // the bars may have changed since.
    m_lastRunCount = -1;
    if (!m_params) {
        endRun();
        return false;
    }
    if (!inputsReady()) {
        m_retCode = TA_INPUT_NOT_ALL_INITIALIZE;
        endRun();
        return false;
    }
    const int n = m_sampleCount;
    if (n <= 0) {
        m_retCode = TA_OUT_OF_RANGE_END_INDEX;
        endRun();
        return false;
    }
    // The outputs are sized to the inputs: a range beyond them would write past the buffers.
    startIdx = qBound(0, startIdx, n - 1);
    // With 100 samples a request for 10 to 500 runs over 10 to 99.
    endIdx = qBound(0, endIdx, n - 1);
    TA_Integer lookback = 0;
    if (TA_GetLookback(m_params, &lookback) != TA_SUCCESS) {
        endRun();
        return false;
    }
    // The run writes the second set of buffers; the outputs of the last good run stay as they
    // are until this one has succeeded.
    if (!registerOutputs(m_next, n, 0)) {
        endRun();
        return false;
    }
    TA_Integer begin = 0, count = 0;
    m_retCode = TA_CallFunc(m_params, startIdx, endIdx, &begin, &count);
    if (m_retCode == TA_SUCCESS) {
        // Marks any state in m_step as belonging to an older run, so stepLastBar() prepares it
        // again.
        ++m_runGeneration;
        // Exchanges the two sets without copying values; the former results become the spare
        // buffers of the next full run.
        m_outputs.swap(m_next);
        m_outBegIdx = begin;
        m_outNbElement = count;
        m_outputBars = n;
        m_lastRunCount = n;
    }
    // Leaves m_retCode alone, so the result can still be read from it below.
    endRun();
    return m_retCode == TA_SUCCESS;
}

bool TAFunction::execTail(int from)
{
    const int n = m_sampleCount;
    // The stored outputs must come from a run over the same number of bars and reach the last one:
    // first output 14 and 86 values for 100 bars. Otherwise there is no complete head to join the
    // new tail to.
    if (!m_params || !tailRecomputable() || !inputsReady() || n <= 0 || n != m_lastRunCount || m_outBegIdx + m_outNbElement != n) {
        endRun();
        return false;
    }
    // Bars before the first output have no value to recompute, so the start moves up to it.
    from = std::max(from, m_outBegIdx);
    if (from > n - 1) {
        endRun();
        return false;
    }
    if (m_tailRecomputable == 2)
        return stepLastBar(from);
    const auto keepHead = [this, from] {
        // Part of the tail may be overwritten: only the values before it are to be trusted.
        m_outNbElement = from - m_outBegIdx;
        // Makes further tail runs fail until a full run has succeeded.
        m_lastRunCount = -1;
    };
    // The offset puts the value of bar `from` in its old place: with first output 14 and `from`
    // 98, writing starts at element 84. The buffers already hold n values, so resizing keeps the
    // head.
    if (!registerOutputs(m_outputs, n, from - m_outBegIdx)) {
        keepHead();
        endRun();
        return false;
    }
    TA_Integer begin = 0, count = 0;
    m_retCode = TA_CallFunc(m_params, from, n - 1, &begin, &count);
    // Success alone is not enough: the library must also have started exactly at `from` and filled
    // the rest, or the tail would be shifted or incomplete. For `from` 98 and 100 bars that means
    // begin 98 and count 2.
    const bool ok = m_retCode == TA_SUCCESS && begin == from && count == n - from;
    if (!ok)
        keepHead();
    endRun();
    return ok;
}

bool TAFunction::tailRecomputable()
{
    if (m_tailRecomputable < 0) {
        // The windowed way is tried first because it can recompute any tail; stepping covers the
        // last bar only.
        m_tailRecomputable = probeTail() ? 1 : probeLastBarStep() ? 2 : 0;
        // No run has generation -1, so the next step prepares its state from the current bars and
        // outputs.
        m_stepGeneration = -1;
        if (m_tailRecomputable == 2)
            m_step.setFunction(m_funcInfo.name(), integerOptions());
    }
    return m_tailRecomputable > 0;
}

// Unset options contribute their defaults, so the list has one entry for each option and keeps
// their order.
QVector<int> TAFunction::integerOptions() const
{
    QVector<int> options;
    for (int i = 0; i < m_optValues.size(); ++i)
        options.append(optInputValue(i).toInt());
    return options;
}

// The slots are those of input 0: for a real input slot 0 holds its values, for a price input
// slots 1 to 3 hold high, low and close. The pointers are good only until endRun() releases the
// vectors.
TALastBarStep::Inputs TAFunction::heldInputs() const
{
    TALastBarStep::Inputs in;
    if (m_funcInfo.inputCount() < 1)
        return in;
    in.real = m_heldInputs.at(0).constData();
    in.high = m_heldInputs.at(1).constData();
    in.low = m_heldInputs.at(2).constData();
    in.close = m_heldInputs.at(3).constData();
    return in;
}

bool TAFunction::stepLastBar(int from)
{
    const int n = m_sampleCount;
    // Only the last bar, and only after an output before it.
    if (from != n - 1 || n - 2 < m_outBegIdx || n - 2 < m_step.firstOutput()) {
        endRun();
        return false;
    }
    QVector<double *> outputs;
    for (OutputBuffer &buffer : m_outputs)
        outputs.append(buffer.real.data());
    const TALastBarStep::Inputs in = heldInputs();
    // While only the last bar changes, the prepared state is reused: step() is const and writes
    // bar n - 1, not the output at n - 2. A new full run or another bar count requires preparing
    // again.
    if (m_stepGeneration != m_runGeneration || m_step.preparedBar() != n - 2) {
        m_step.prepare(in, n - 2, outputs.constData(), m_outBegIdx);
        m_stepGeneration = m_runGeneration;
    }
    m_step.step(in, outputs.constData(), m_outBegIdx);
    // No library call was made here, so the code is set by hand to replace an earlier one.
    m_retCode = TA_SUCCESS;
    endRun();
    return true;
}

bool TAFunction::inputsReady()
{
    // The emptiness test matters because all_of() is true for an empty list; a function without
    // inputs is never ready.
    return !m_inputSet.isEmpty() && std::all_of(m_inputSet.cbegin(), m_inputSet.cend(), [](bool set) { return set; });
}

// The holder still carries the old input pointers afterwards. The cleared flags keep exec() and
// execTail() from calling the library until each input is registered again.
void TAFunction::endRun()
{
    m_sampleCount = 0;
    std::fill(m_inputSet.begin(), m_inputSet.end(), false);
    for (QVector<double> &held : m_heldInputs)
        held = QVector<double>();
}

bool TAFunction::registerOutputs(QVector<OutputBuffer> &buffers, int size, int offset)
{
    // Stops at the first refusal and leaves the reason in m_retCode. Resizing must precede taking
    // the pointer, as it can move the data; at an unchanged size nothing is reallocated.
    for (int i = 0; i < buffers.size(); ++i) {
        OutputBuffer &buffer = buffers[i];
        TA_RetCode code = TA_BAD_PARAM;
        if (outputType(i) == TAOutputParamInfo::Integer) {
            buffer.integer.resize(size);
            code = TA_SetOutputParamIntegerPtr(m_params, unsigned(i), buffer.integer.data() + offset);
        } else {
            buffer.real.resize(size);
            code = TA_SetOutputParamRealPtr(m_params, unsigned(i), buffer.real.data() + offset);
        }
        if (code != TA_SUCCESS) {
            m_retCode = code;
            return false;
        }
    }
    return true;
}

// Compares a full run with runs that start near the end of a probe series; equal values mean the
// function needs no more history than its lookback. It works on a separate holder, so the study's
// registered pointers stay untouched.
bool TAFunction::probeTail() const
{
    // A function with an unstable period depends on where its run starts, so it is turned down
    // without a trial.
    if (!m_handle || !m_params || (m_funcInfo.flags() & TA_FUNC_FLG_UNST_PER))
        return false;
    const OwnedParams owned = allocParams(m_handle);
    TA_ParamHolder *params = owned.get();
    if (!params)
        return false;

    // A new holder starts with the library's defaults, so only options that were set need copying.
    for (int i = 0; i < m_optValues.size(); ++i) {
        const QVariant &v = m_optValues.at(i);
        if (!v.isValid())
            continue;
        if (m_funcInfo.optInput(i).isReal())
            TA_SetOptInputParamReal(params, unsigned(i), v.toDouble());
        else
            TA_SetOptInputParamInteger(params, unsigned(i), v.toInt());
    }
    TA_Integer lookback = 0;
    // The upper limit bounds the memory and time of the probe.
    if (TA_GetLookback(params, &lookback) != TA_SUCCESS || lookback < 0 || lookback > 200000)
        return false;
    // Leaves 160 bars after the lookback: a lookback of 14 gives 174 bars.
    const int length = lookback + 160;
    const TACandles bars = probeSeries(length);
    // Real inputs 0 to 3 get close, open, high and low, so a function of two series sees two
    // different ones. Any other input type keeps TA_BAD_PARAM and ends the probe.
    for (int i = 0; i < m_funcInfo.inputCount(); ++i) {
        const int type = m_funcInfo.inputParamInfo(i).type();
        TA_RetCode code = TA_BAD_PARAM;
        if (type == TA_Input_Price)
            code = TA_SetInputParamPricePtr(params, unsigned(i), bars.open.constData(), bars.high.constData(),
                                            bars.low.constData(), bars.close.constData(), bars.volume.constData(),
                                            bars.openInterest.constData());
        else if (type == TA_Input_Real)
            code = TA_SetInputParamRealPtr(params, unsigned(i), priceColumn(bars, (3 + i) % 4).constData());
        if (code != TA_SUCCESS)
            return false;
    }

    const int outputs = m_funcInfo.outputCount();
    auto run = [&](int from, std::vector<std::vector<double>> &real, std::vector<std::vector<int>> &integer,
                   TA_Integer &begin, TA_Integer &count) {
        real.assign(size_t(outputs), std::vector<double>(size_t(length)));
        integer.assign(size_t(outputs), std::vector<int>(size_t(length)));
        for (int i = 0; i < outputs; ++i) {
            const TA_RetCode code = outputType(i) == TAOutputParamInfo::Integer
                                        ? TA_SetOutputParamIntegerPtr(params, unsigned(i), integer[size_t(i)].data())
                                        : TA_SetOutputParamRealPtr(params, unsigned(i), real[size_t(i)].data());
            if (code != TA_SUCCESS)
                return false;
        }
        return TA_CallFunc(params, from, length - 1, &begin, &count) == TA_SUCCESS;
    };

    std::vector<std::vector<double>> fullReal, tailReal;
    std::vector<std::vector<int>> fullInteger, tailInteger;
    TA_Integer fullBegin = 0, fullCount = 0;
    if (!run(0, fullReal, fullInteger, fullBegin, fullCount) || fullCount <= 0 || fullBegin + fullCount != length)
        return false;
    // Tries the last bar alone and the last eight; a start before the first output is skipped.
    for (const int from : {length - 1, length - 8}) {
        if (from < fullBegin)
            continue;
        TA_Integer begin = 0, count = 0;
        if (!run(from, tailReal, tailInteger, begin, count) || begin != from || count != length - from)
            return false;
        for (int i = 0; i < outputs; ++i) {
            const bool integerOutput = outputType(i) == TAOutputParamInfo::Integer;
            for (int k = from; k < length; ++k) {
                // Both runs store from element 0, so one bar has two positions. With 174 bars,
                // first output 14 and `from` 166, bar 170 is element 156 of the full run and 4 of
                // the tail.
                const size_t full = size_t(k - fullBegin), tail = size_t(k - from);
                if (integerOutput ? fullInteger[size_t(i)][full] != tailInteger[size_t(i)][tail]
                                  : !sameValue(fullReal[size_t(i)][full], tailReal[size_t(i)][tail]))
                    return false;
            }
        }
    }
    return true;
}

// Checks that TALastBarStep, prepared at the bar before the last, gives the library's own results
// when the last bar changes.
bool TAFunction::probeLastBarStep() const
{
    if (!m_handle || !m_params || m_funcInfo.inputCount() != 1)
        return false;
    TALastBarStep step;
    if (!step.setFunction(m_funcInfo.name(), integerOptions()))
        return false;
    const OwnedParams owned = allocParams(m_handle);
    TA_ParamHolder *params = owned.get();
    if (!params)
        return false;
    const QVector<int> options = integerOptions();
    // Stepping knows integer options only, so a refused value ends the probe.
    for (int i = 0; i < options.size(); ++i)
        if (TA_SetOptInputParamInteger(params, unsigned(i), options.at(i)) != TA_SUCCESS)
            return false;
    const int first = step.firstOutput();
    if (first < 0 || first > 200000)
        return false;
    const int length = first + 160;
    TACandles bars = probeSeries(length);
    const int outputs = m_funcInfo.outputCount();
    auto run = [&](std::vector<std::vector<double>> &out, TA_Integer &begin) {
        out.assign(size_t(outputs), std::vector<double>(size_t(length)));
        TA_RetCode code = m_funcInfo.inputParamInfo(0).type() == TA_Input_Price
                              ? TA_SetInputParamPricePtr(params, 0, bars.open.constData(), bars.high.constData(),
                                                         bars.low.constData(), bars.close.constData(),
                                                         bars.volume.constData(), bars.openInterest.constData())
                              : TA_SetInputParamRealPtr(params, 0, bars.close.constData());
        for (int i = 0; i < outputs && code == TA_SUCCESS; ++i)
            code = outputType(i) == TAOutputParamInfo::Real
                       ? TA_SetOutputParamRealPtr(params, unsigned(i), out[size_t(i)].data())
                       : TA_BAD_PARAM;
        TA_Integer count = 0;
        // The library's first output must also be where the step expects it, since both share the
        // same output positions.
        return code == TA_SUCCESS && TA_CallFunc(params, 0, length - 1, &begin, &count) == TA_SUCCESS
               && begin + count == length && begin == first;
    };
    std::vector<std::vector<double>> full, ticked;
    TA_Integer begin = 0;
    if (!run(full, begin))
        return false;
    TALastBarStep::Inputs in;
    in.real = bars.close.constData();
    in.high = bars.high.constData();
    in.low = bars.low.constData();
    in.close = bars.close.constData();
    std::vector<const double *> fullOutputs;
    for (const std::vector<double> &o : full)
        fullOutputs.push_back(o.data());
    // Prepared once for all moves below, just as stepLastBar() reuses its state between ticks.
    step.prepare(in, length - 2, fullOutputs.data(), begin);
    // The last bar as a few ticks move it: each step gives the bits of a full run.
    const int last = length - 1;
    // The moves add up: the close is shifted by 0.37, then -1.53, then -1.5296. High and low are
    // widened where needed to enclose it.
    for (const double move : {0.37, -1.9, 0.0004}) {
        bars.close[last] += move;
        bars.high[last] = std::max(bars.high[last], bars.close[last]);
        bars.low[last] = std::min(bars.low[last], bars.close[last]);
        // The pointers are taken again because writing through a QVector can detach its data.
        in.real = in.close = bars.close.constData();
        in.high = bars.high.constData();
        in.low = bars.low.constData();
        if (!run(ticked, begin))
            return false;
        // Starts from the outputs before the move, so the last element matches only if the step
        // wrote it.
        std::vector<std::vector<double>> stepped = full;
        std::vector<double *> steppedOutputs;
        for (std::vector<double> &o : stepped)
            steppedOutputs.push_back(o.data());
        step.step(in, steppedOutputs.data(), begin);
        for (int i = 0; i < outputs; ++i) {
            const double a = stepped[size_t(i)][size_t(last - begin)], b = ticked[size_t(i)][size_t(last - begin)];
            // Exact equality, without the tolerance of sameValue(); two NaNs also agree.
            if (!(a == b || (std::isnan(a) && std::isnan(b))))
                return false;
        }
    }
    return true;
}

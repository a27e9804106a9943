/*
 * Draws one TA-Lib function over the pane's bars: a curve per output, and marks at the bars for
 * candlestick patterns. Settings arrive through setAttributes(), which passes them to the
 * function, styles the curves and queues a full run. In a run the curves first release the output
 * buffers, then inputs are registered, the function runs, and curves and marks take up the
 * results. updateAll() covers all bars; update() redoes only the last bar where it can and
 * otherwise falls back to updateAll(). For an unknown function m_function stays null, and the
 * updates return early.
 */
#include "studies/TaLibIndicatorPlot.h"

#include "chart/AppliedPrice.h"
#include "chart/CandleColumns.h"
#include "chart/LineData.h"
#include "chart/PlotCurve.h"
#include "studies/DefaultSwatches.h"
#include "studies/IndicatorAttributes.h"
#include "studies/PatternMarksItem.h"
#include "studies/TAFuncInfo.h"
#include "studies/TAFunction.h"
#include "studies/TALib.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <optional>


TaLibIndicatorPlot::TaLibIndicatorPlot(const QString &function, hvta::IndicatorAttributes *attributes, QWidget *parent)
    : IndicatorPlot(parent), m_funcInfo(TALib::funcInfo(function)), m_name(function)
{
    if (!m_funcInfo) {
        setEnabled(false);
        // Still the record's owner, so that it does not outlive the pane.
        if (attributes) {
            m_attributes = attributes;
            attributes->setParent(this);
        }
        return;
    }
    m_function = new TAFunction(m_funcInfo.get(), this);
    // Integer outputs get a curve too, though it receives no data, so that index i means the same
    // output in m_curves, in the pens and in the function.
    for (int i = 0; i < m_funcInfo->outputCount(); ++i) {
        auto *curve = new PlotCurve(m_funcInfo->outputParamInfo(i).name());
        curve->attach(this);
        curve->setVisible(true);
        curve->setYAxis(QwtPlot::yRight);
        m_curves.append(curve);
    }
    const int taFlags = m_funcInfo->flags();
    if (taFlags & TA_FUNC_FLG_OVERLAP)
        m_flags |= Overlay;
    if (taFlags & TA_FUNC_FLG_VOLUME)
        m_flags |= Volume;
    if (taFlags & TA_FUNC_FLG_UNST_PER)
        m_flags |= UnstablePeriod;
    if (taFlags & TA_FUNC_FLG_CANDLESTICK) {
        m_flags |= Candlestick;
        m_marks = QSharedPointer<PatternMarksItem>::create();
        addIndicatorPlotItem(m_marks);
    }
    // Only an overlay shares the price scale; any other study gets a scale that follows its
    // visible values.
    if (!(m_flags & Overlay))
        m_flags |= ScaleToVisible;
    // Comes last because it titles and styles the curves and needs the function to take the
    // parameters. With a null record nothing is applied and no run is queued.
    setAttributes(attributes);
}

TaLibIndicatorPlot::~TaLibIndicatorPlot() = default;

QString TaLibIndicatorPlot::name() const
{
    return m_funcInfo ? m_funcInfo->name() : m_name;
}

QString TaLibIndicatorPlot::type() const
{
    return QStringLiteral("talib");
}

hvta::IndicatorParameters TaLibIndicatorPlot::parameters() const
{
    return m_parameters;
}

// Brings the record up to date before handing it out: the pens, parameters and offset live in this
// object between calls. The pane keeps ownership; the result is null until a record has been set.
hvta::IndicatorAttributes *TaLibIndicatorPlot::attributes()
{
    if (!m_attributes)
        return nullptr;
    QVariantList pens;
    for (const QPen &pen : qAsConst(m_pens))
        pens.append(QVariant::fromValue(pen));
    m_attributes->setPens(pens);
    m_attributes->setParameters(m_parameters);
    m_attributes->setBarsOffset(barsOffset());
    return m_attributes;
}

void TaLibIndicatorPlot::setAttributes(hvta::IndicatorAttributes *attributes)
{
    if (!attributes)
        return;
    // Passing the current record again must not delete it. A replaced one goes by deleteLater(),
    // so it stays valid until control is back in the event loop.
    if (attributes != m_attributes) {
        if (m_attributes)
            m_attributes->deleteLater();
        m_attributes = attributes;
        attributes->setParent(this);
    }
    if (!m_function)
        return;

    ReplotBatch batch(this);
    const int source = attributes->priceSource();
    // A number outside the enumeration is ignored and the price source in use stays.
    if (source >= Vantorel::PriceClose && source <= Vantorel::PriceWeighted)
        setPriceSource(Vantorel::AppliedPrice(source));
    if (!attributes->levels().isEmpty())
        setLevels(attributes->levels());
    bool ok = false;
    // The digits are a text in the record. Whether it held a number is recorded, because
    // updateAll() fits the digits to the outputs only while m_digits is pending.
    const int digits = attributes->displayDigits().toInt(&ok, 10);
    if (ok)
        setDisplayDigits(digits);
    m_digits.recordApplied(ok);

    applyValueAxisRange(attributes->yMin(), attributes->yMax());

    setBarsOffset(attributes->barsOffset());
    setParameters(attributes->parameters());

    m_pens.clear();
    const QVariantList pens = attributes->pens();
    // A record without pens gets the default swatches, all of them, whatever the number of
    // outputs; applyPens() picks by output index.
    if (pens.isEmpty()) {
        const QStringList colors = defaultSwatches();
        for (const QString &color : colors)
            m_pens.append(makePen(QColor(color), 2, Qt::SolidLine));
    } else {
        for (const QVariant &pen : pens)
            m_pens.append(pen.value<QPen>());
    }

    // Has to follow setParameters(), since the titles read the values in effect back from the
    // function.
    rebuildTitles();
    applyPens();
    scheduleUpdate();
}

// Parameters are looked up by the option's position as text: "0" is the first option, "1" the
// second. A missing one leaves the function's value alone. The set is stored even without a
// function, so parameters() still returns it. No run starts here; setAttributes() queues it
// afterwards.
void TaLibIndicatorPlot::setParameters(hvta::IndicatorParameters parameters)
{
    m_parameters = parameters;
    if (!m_function)
        return;
    for (int i = 0; i < m_funcInfo->optInputCount(); ++i) {
        const QVariant value = hvta::parameterValue(m_parameters, QString::number(i));
        if (value.isNull())
            continue;
        // A text from a chart file that is no number keeps the option's value.
        bool ok = false;
        value.toDouble(&ok);
        if (ok)
            m_function->setOptInput(i, value);
    }
}

void TaLibIndicatorPlot::rebuildTitles()
{
    const QLocale l = locale();
    const int options = std::min(m_funcInfo->optInputCount(), m_funcInfo->optInputs().size());
    if (m_funcInfo->optInputCount() > 0) {
        QStringList values;
        for (int i = 0; i < options; ++i) {
            // The value in effect: the one set, else TA-Lib's default that the run uses.
            const QVariant value = m_function->optInputValue(i);
            const TAOptInputParamInfo option = m_funcInfo->optInput(i);
            if (option.isReal())
                values << l.toString(value.toDouble(), 'g', 6);
            else if (option.isInteger())
                values << l.toString(value.toInt());
            else
                values << QString();
        }
        // The values stand in the locale's number format, reals with up to six significant digits,
        // so 0.0700000001 appears as 0.07.
        m_title = QStringLiteral("%1 (%2)").arg(name(), joinParameters(values, l));
    } else {
        m_title = name();
    }
    setDisplayName(m_title, true);

    // A lone curve carries the full title with its parameters; several curves need names that tell
    // them apart.
    if (m_curves.size() == 1) {
        m_curves.first()->setTitle(m_title.isEmpty() ? name() : m_title);
        return;
    }
    // Drops the leading "out" of TA-Lib's output names: "outMACDSignal" becomes "MACDSignal".
    for (int i = 0; i < m_curves.size(); ++i)
        m_curves.at(i)->setTitle(m_funcInfo->outputParamInfo(i).name().mid(3));
}

// TA-Lib's flags pick the curve style, and the first match wins. For the line kinds they also
// override the pen's own line style, so a stored pen decides just colour and width there. Outputs
// beyond the stored pens get Qt's default pen.
void TaLibIndicatorPlot::applyPens()
{
    for (int i = 0; i < m_curves.size(); ++i) {
        PlotCurve *curve = m_curves.at(i);
        QPen pen = i < m_pens.size() ? m_pens.at(i) : QPen();
        const int flags = m_funcInfo->outputParamInfo(i).flags();
        if (flags & TA_OUT_LINE) {
            curve->setStyle(QwtPlotCurve::Lines);
            pen.setStyle(Qt::SolidLine);
        } else if (flags & TA_OUT_DOT_LINE) {
            curve->setStyle(QwtPlotCurve::Lines);
            pen.setStyle(Qt::DotLine);
        } else if (flags & TA_OUT_DASH_LINE) {
            curve->setStyle(QwtPlotCurve::Lines);
            pen.setStyle(Qt::DashLine);
        } else if (flags & TA_OUT_DOT) {
            curve->setStyle(QwtPlotCurve::Dots);
        } else if (flags & TA_OUT_HISTO) {
            curve->setStyle(QwtPlotCurve::Sticks);
        }
        curve->setPen(pen);
    }
}

// Folds several changes in one pass of the event loop into a single run. The call is bound to this
// object, so Qt drops it if the pane is destroyed first.
void TaLibIndicatorPlot::scheduleUpdate()
{
    if (m_updateQueued)
        return;
    m_updateQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the run, so that a change made during it can queue another.
            m_updateQueued = false;
            updateAll();
        },
        Qt::QueuedConnection);
}

// Gives the function its inputs for the next run. A negative start means that derived prices are
// computed for all bars; otherwise they are renewed from that bar on.
void TaLibIndicatorPlot::registerInputs(int from)
{
    const TACandles &bars = *samples();
    const int n = candleOpens(bars).size();
    for (int i = 0; i < m_funcInfo->inputCount(); ++i) {
        const int type = m_funcInfo->inputParamInfo(i).type();
        if (type == TA_Input_Price) {
            m_function->setInputPrice(i, bars);
            continue;
        }
        if (type != TA_Input_Real)
            continue;
        switch (priceSource()) {
        case Vantorel::PriceOpen: m_function->setInputReal(i, candleOpens(bars)); break;
        case Vantorel::PriceHigh: m_function->setInputReal(i, candleHighs(bars)); break;
        case Vantorel::PriceLow: m_function->setInputReal(i, candleLows(bars)); break;
        case Vantorel::PriceMedian:
        case Vantorel::PriceTypical:
        case Vantorel::PriceWeighted: {
            // Computed in place: the function let go of the series after its last run. A tick
            // recomputes the changed bars only.
            QVector<double> &series = m_derived[i];
            // The short way needs a series of the present length: with 500 bars and from 499 only
            // the last value is computed, but a series still 499 long is computed from bar 0.
            appliedPriceInto(bars, priceSource(), from >= 0 && series.size() == n ? from : 0, series);
            m_function->setInputReal(i, series);
            break;
        }
        default: m_function->setInputReal(i, candleCloses(bars)); break;
        }
    }
}

// Runs the function over all bars and leaves the result in m_lastRunOk, which decides what
// updateAll() shows and whether update() may take the short way.
void TaLibIndicatorPlot::calculate()
{
    if (!m_function || !samples())
        return;
    registerInputs(-1);
    m_lastRunOk = m_function->exec();
    if (!m_lastRunOk)
        qWarning().noquote() << "TaLibIndicatorPlot:" << name() << m_function->errorString();
}

bool TaLibIndicatorPlot::updateAll()
{
    // Tests the pane's own disabled state, not that of a parent widget. Having nothing to compute
    // also counts as success.
    if (!m_function || testAttribute(Qt::WA_ForceDisabled) || !samples() || sampleCount() == 0)
        return true;
    ReplotBatch batch(this);
    std::optional<ReplotBatch> hostBatch;
    holdHostReplot(hostBatch);
    m_tailUpdated = false;
    // The curves let go of the output buffers first, so the run writes them in place.
    releaseSeries(m_curves);
    calculate();
    if (m_lastRunOk) {
        showOutputs(-1);
        if (m_digits.pending() && !(m_flags & Overlay))
            fitDisplayDigits();
    } else {
        // The curves show the last good run again, over the bars it covered; its marks stay.
        showCurves();
    }
    rememberComputedBars();
    emit dataChanged();
    return true;
}

// Recomputes the last bar alone after a tick. That builds on the outputs of an earlier run, so the
// last run must have succeeded and nothing but the last bar may have changed since; if a condition
// fails, the full run is used.
bool TaLibIndicatorPlot::update(bool refreshLast)
{
    if (!refreshLast || !m_function || testAttribute(Qt::WA_ForceDisabled) || !m_lastRunOk || !samples()
        || !onlyLastBarChanged() || !m_function->tailRecomputable())
        return updateAll();
    ReplotBatch batch(this);
    std::optional<ReplotBatch> hostBatch;
    holdHostReplot(hostBatch);
    const int from = sampleCount() - 1;
    releaseSeries(m_curves);
    registerInputs(from);
    // The full run registers its inputs afresh from bar 0, so nothing of the failed attempt is
    // needed.
    if (!m_function->execTail(from))
        return updateAll();
    showOutputs(from);
    m_tailUpdated = true;
    emit dataChanged();
    return true;
}

void TaLibIndicatorPlot::holdHostReplot(std::optional<ReplotBatch> &batch)
{
    // An overlay's curves and marks are shown by the price pane: each change of one would
    // repaint it, so it is held for the whole update and refreshed once.
    QwtPlot *host = m_curves.isEmpty() ? nullptr : m_curves.first()->plot();
    // The batch belongs to the caller and lasts for its whole scope. It stays empty when the
    // curves sit on this pane, which the caller's own batch already covers.
    if (host && host != this)
        batch.emplace(host);
}

// Value 0 of an output belongs to bar outBegIdx(), and the offset shifts the drawing from there: a
// begin of 13 and an offset of 2 place the first value at 15. Integer outputs are passed over.
void TaLibIndicatorPlot::showCurves()
{
    // The function's outputs are those of its last successful run, each buffer holding every
    // value that the run's begin and count point at.
    const int begin = m_function->outBegIdx();
    const int count = m_function->outNbElement();
    for (int i = 0; i < m_curves.size(); ++i)
        if (m_function->outputType(i) == TAOutputParamInfo::Real)
            m_curves.at(i)->setData(new LineData(m_function->realOutput(i), begin + barsOffset(), count));
}

// Shows the results from a given bar on; a negative start stands for all bars. Curves are always
// set again in full, since they let go of their data before the run, while marks are rebuilt only
// for the bars asked for.
void TaLibIndicatorPlot::showOutputs(int from)
{
    showCurves();
    const int begin = m_function->outBegIdx();
    const int count = m_function->outNbElement();
    QVector<int> patternOutputs;
    for (int i = 0; i < m_curves.size(); ++i)
        if (m_function->outputType(i) == TAOutputParamInfo::Integer && (m_flags & Candlestick))
            patternOutputs.append(i);
    if (!m_marks || patternOutputs.isEmpty())
        return;
    const TACandles &bars = *samples();
    // Bars before the function's first output have no value to read.
    const int first = std::max(from, begin);
    QVector<PatternMarksItem::Mark> marks;
    for (int bar = first; bar < begin + count; ++bar) {
        for (int output : qAsConst(patternOutputs)) {
            // Outputs count from begin: with a begin of 10 and 90 values, bar 99 is at index 89.
            const int value = m_function->integerOutput(output).at(bar - begin);
            // A positive pattern value puts the mark at the bar's low, a negative one at its high;
            // zero means no pattern and leaves no mark.
            if (value > 0)
                marks.append({bar, candleLows(bars).at(bar), true});
            else if (value < 0)
                marks.append({bar, candleHighs(bars).at(bar), false});
            // One mark per bar: the first pattern output that is not zero decides.
            if (value != 0)
                break;
        }
    }
    // After a tail update the marks of earlier bars are kept, and an empty list still goes in, so
    // a pattern that the last tick undid loses its mark.
    if (from < 0)
        m_marks->setMarks(marks);
    else
        m_marks->replaceFrom(from, marks);
    // Taken off by whoever cleared the pane's items: shown again with the new marks.
    addIndicatorPlotItem(m_marks);
}

// Chooses the digits from the largest magnitude over all real outputs; the running maximum is
// passed back in for each one. A negative answer leaves the digits as they are.
void TaLibIndicatorPlot::fitDisplayDigits()
{
    double largest = 0;
    for (int i = 0; i < m_curves.size(); ++i) {
        if (m_function->outputType(i) != TAOutputParamInfo::Real)
            continue;
        largest = FittedDigits::largestMagnitude(m_function->realOutput(i).constData(), m_function->outNbElement(),
                                                 largest);
    }
    const int digits = m_digits.fit(largest);
    if (digits >= 0)
        setDisplayDigits(digits);
}

bool TaLibIndicatorPlot::displayDigitsPending() const
{
    // What draws on the price pane shows the prices' digits.
    return m_digits.pending() && !drawsOnPricePane();
}

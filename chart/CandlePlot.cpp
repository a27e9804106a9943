/*
 * Shows a candle set through an exchangeable study and keeps the time and price axes in step with
 * it. setSamples() stores the set, hands it to the time scale and emits samplesChanged, whose slot
 * passes it to the study and updates the last price. The time axis counts bars, not milliseconds;
 * bar width and scrolling set its range, and a change of that range refits the price axis while
 * auto scale is on. A new chart type replaces the whole study, which is then given the samples and
 * colours again.
 */
#include "chart/CandlePlot.h"

#include "chart/CandleColumns.h"
#include "chart/CandleStudy.h"
#include "chart/IndicatorPlot.h"
#include "chart/PlotCurve.h"
#include "chart/PointStudy.h"
#include "chart/QuoteScaleDraw.h"
#include "chart/QwtPlotRescalerEx.h"
#include "chart/TimeScaleDraw.h"

#include <QEvent>
#include <QMap>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <qwt_plot_canvas.h>
#include <qwt_plot_layout.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>

#include <cmath>

CandlePlot::CandlePlot(QWidget *parent)
    : QTAChartPlot(parent)
{
    enableAxis(QwtPlot::yRight, true);
    enableAxis(QwtPlot::yLeft, false);
    setAxisScale(QwtPlot::yRight, 0, 100);
    // Qwt's own auto scaling has to stay off here: fitPriceScale() leaves an axis alone that has
    // it on.
    setAxisAutoScale(QwtPlot::yRight, false);
    axisScaleEngine(QwtPlot::yRight)->setAttribute(QwtScaleEngine::Floating, false);

    auto *qsd = new QuoteScaleDraw(this);
    setAxisScaleDraw(QwtPlot::yRight, qsd);
    qsd->setTickLength(QwtScaleDiv::MajorTick, 3);
    setAxisMaxMinor(QwtPlot::yRight, 0);

    setAxisAutoScale(QwtPlot::xBottom, false);
    setAutoReplot(true);

    // The slots connected below use m_study without a null check, so a study has to exist before
    // they can run.
    replaceStudy(new CandleStudy);
    m_study->setStyle(101);

    m_rescaler = new QwtPlotRescalerEx(canvas(), QwtPlot::xBottom, QwtPlotRescaler::Expanding);
    m_rescaler->setReferenceAxis(QwtPlot::xBottom);
    m_rescaler->setRescalePolicy(QwtPlotRescaler::Expanding);
    m_rescaler->setEnabled(true);
    m_rescaler->setExpandingDirection(QwtPlot::yRight, QwtPlotRescaler::ExpandBoth);
    m_rescaler->setAspectRatio(QwtPlot::yRight, 0.0);
    // Only the time axis follows the canvas size.
    m_rescaler->setAspectRatio(QwtPlot::yLeft, 0.0);
    m_rescaler->setAspectRatio(QwtPlot::xTop, 0.0);

    m_scrollToEndButton = new QToolButton(this);
    m_scrollToEndButton->hide();
    m_scrollToEndButton->setToolTip(tr("Scroll to End"));
    m_scrollToEndButton->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    m_scrollToEndButton->setAutoRaise(true);

    connect(this, &CandlePlot::samplesChanged, this, &CandlePlot::onSamplesChanged);
    connect(this, &QTAChartPlot::chartTypeChanged, this, &CandlePlot::onChartTypeChanged);
    connect(this, &QTAChartPlot::chartShiftEnabledChanged, this, &CandlePlot::shiftChart);
    connect(this, &QTAChartPlot::chartShiftAmountChanged, this, &CandlePlot::shiftChart);
    connect(m_scrollToEndButton, &QToolButton::clicked, this, &CandlePlot::scrollToEndButtonClicked);

    if (auto *c = qobject_cast<QwtPlotCanvas *>(canvas()))
        c->setFrameStyle(0);
    // A replot lays out the price scale before the time scale: a price scale that follows a new
    // time scale is laid out again at once, so that it shows in the same frame.
    connect(axisWidget(QwtPlot::xBottom), &QwtScaleWidget::scaleDivChanged, this, [this] {
        if (fitPriceScale())
            updateAxes();
    });

    setAutoMaxMajor(QwtPlot::xBottom, true);
    setAutoMaxMajor(QwtPlot::yRight, true);
    setChartType(0);
    // Runs once control is back in the event loop. A setBarWidth() call made before then sets
    // m_barWidthSet, and zoomDefault() leaves that width alone.
    QTimer::singleShot(0, this, &CandlePlot::zoomDefault);
}

CandlePlot::~CandlePlot()
{
    // No replots while the study goes: they would ask the study being deleted for prices.
    setAutoReplot(false);
    // The slot on this axis widget reaches the study through fitPriceScale(), so it is cut off
    // before the study goes.
    disconnect(axisWidget(QwtPlot::xBottom), nullptr, this, nullptr);
    if (m_study && m_study->plotItem())
        m_study->plotItem()->detach();
    m_study.reset();
    m_samples.reset();
}

QuoteScaleDraw *CandlePlot::quoteScaleDraw() const
{
    return dynamic_cast<QuoteScaleDraw *>(priceScaleDraw());
}

bool CandlePlot::hasBars() const
{
    return m_samples && !candleOpens(*m_samples).isEmpty();
}

// Space, in bars, kept to the right of the bar that is scrolled to. With chart shift on, the shift
// amount replaces the right margin; the two are not added.
double CandlePlot::margin() const
{
    return chartShiftEnabled() ? double(chartShiftAmount()) : rightMargin();
}

// Takes ownership of the study. The old one leaves the plot before it is deleted; the new one is
// not attached here, so the caller sets its axis and attaches it.
void CandlePlot::replaceStudy(AbstractStudy *study)
{
    if (m_study && m_study->plotItem())
        m_study->plotItem()->detach();
    m_study.reset(study);
}

// Pixels per bar: a canvas 800 pixels wide showing 100 bars gives 8. An empty time range gives 0,
// so don't divide by the result unchecked.
double CandlePlot::barWidth() const
{
    const QwtScaleDiv div = axisScaleDiv(QwtPlot::xBottom);
    const double span = std::abs(div.upperBound() - div.lowerBound());
    return span > 0 ? canvas()->width() / span : 0.0;
}

// Gives 0 without bars, the same as for a single bar; use hasBars() to tell the two apart.
int CandlePlot::lastBarIndex() const
{
    return hasBars() && m_study ? m_study->lastIndex() : 0;
}

// Keeps some of the series in sight by moving the range without changing its width. With a last
// index of 500, the range 495 to 595 moves to 490 to 590; a range ending at 4 moves right by 6 so
// that it ends at 10.
void CandlePlot::limitTimeRange(double &lower, double &upper) const
{
    const int n = lastBarIndex();
    if (lower > n - 10) {
        const double shift = (n - 10) - lower;
        lower += shift;
        upper += shift;
    } else if (upper < 10) {
        const double shift = 10 - upper;
        lower += shift;
        upper += shift;
    }
}

void CandlePlot::setScrollToEndButtonVisible(bool visible)
{
    m_scrollToEndButton->setVisible(visible);
}

void CandlePlot::setBarWidth(double w)
{
    // A width outside 0.5 to 200 falls back to the default instead of the nearest limit. NaN and
    // infinity are caught here too, before the division below.
    if (!std::isfinite(w) || w < 0.5 || w > 200)
        w = DefaultBarWidth;
    m_barWidthSet = true;
    // Lays the plot out first, so that canvasRect() below has the present width.
    updateLayout();
    const QwtScaleDiv div = axisScaleDiv(QwtPlot::xBottom);
    const double lower = std::min(div.lowerBound(), div.upperBound());
    const double c = plotLayout()->canvasRect().width();
    // The left edge stays and the right one moves: 800 pixels at 8 per bar show 100 bars from the
    // same first bar.
    setAxisScale(QwtPlot::xBottom, lower, lower + c / w);
}

void CandlePlot::zoomDefault()
{
    if (!m_barWidthSet)
        setBarWidth(DefaultBarWidth);
}

void CandlePlot::resetTimeScale()
{
    setBarWidth(DefaultBarWidth);
    if (autoScale())
        updateYAxisScaleToVisibleSamples();
}

void CandlePlot::shiftChart()
{
    scrollToEnd();
}

// Moves the range even when the bar is already in sight: the bar ends up margin() bars from the
// right edge, unless limitTimeRange() shifts it. The width stays, so with 100 bars shown, index
// 299 and a margin of 5 the range becomes 204 to 304.
void CandlePlot::ensureXSampleVisible(double index)
{
    const QwtScaleDiv div = axisScaleDiv(QwtPlot::xBottom);
    double upper = index + margin();
    const double width = std::abs(div.lowerBound() - div.upperBound());
    double lower = upper - width;
    limitTimeRange(lower, upper);
    setAxisScale(QwtPlot::xBottom, lower, upper);
}

void CandlePlot::scrollToEnd()
{
    const int last = lastBarIndex();
    // Already at the end: returning here saves a new time scale and the price fit that would
    // follow.
    if (axisScaleDiv(QwtPlot::xBottom).upperBound() == double(last + int(margin())))
        return;
    ensureXSampleVisible(last);
}

void CandlePlot::updateYAxisScaleToVisibleSamples()
{
    fitPriceScale();
}

// Fits the price axis to the bars in sight. Returns true only when the new range differs from the
// one laid out, which tells the time axis slot in the constructor to run updateAxes() again.
bool CandlePlot::fitPriceScale()
{
    if (!m_study || !hasBars() || axisAutoScale(QwtPlot::yRight))
        return false;
    const QwtScaleDiv div = axisScaleDiv(QwtPlot::xBottom);
    // The lower end is cut to a whole bar and the upper one rounded: 12.7 to 99.6 asks for 12 to
    // 100.
    const int from = int(div.lowerBound());
    const int to = qRound(div.upperBound());
    const auto range = m_study->yRange(from, to);
    // An end of exactly 0 counts as no range, and the scale stays as it is.
    if (range.first != 0 && range.second != 0 && autoScale()) {
        // The div Qwt shows until its next layout.
        const QwtScaleDiv laidOut = axisScaleDiv(QwtPlot::yRight);
        // With auto replot on, this can lay the axes out at once, so the old div had to be read
        // before it.
        setAxisScale(QwtPlot::yRight, range.first, range.second);
        return range.first != laidOut.lowerBound() || range.second != laidOut.upperBound();
    }
    return false;
}

void CandlePlot::ensureYSampleVisible()
{
    const int last = lastBarIndex();
    if (last < 0)
        return;
    // The last bar lies to the right of the view, so the price scale has no need to show it.
    if (axisScaleDiv(QwtPlot::xBottom).upperBound() < last)
        return;
    const auto range = m_study->yRange(last, last + 1);
    const double min = range.first, max = range.second;
    const QwtScaleDiv ydiv = axisScaleDiv(QwtPlot::yRight);
    const double lower = ydiv.lowerBound(), upper = ydiv.upperBound();
    // Stretches the scale only for a bar that is partly in sight. On a scale of 100 to 110, a bar
    // from 98 to 105 gives 98 to 110 and one from 105 to 112 gives 100 to 112. A bar wholly
    // outside, such as 90 to 95, changes nothing.
    if (lower > min && max > lower)
        setAxisScale(QwtPlot::yRight, min, std::max(upper, max));
    else if (max > upper && upper > min)
        setAxisScale(QwtPlot::yRight, std::min(lower, min), max);
}

// Uses the bounds of the whole study, not just the bars in sight. In Qwt's data rectangles top()
// is the smaller value, so it becomes the lower end of the scale.
void CandlePlot::resetPriceScale()
{
    const QRectF r = m_study->plotItem()->boundingRect();
    const QwtScaleDiv div = axisScaleDiv(QwtPlot::yRight);
    if (div.lowerBound() == r.top() && div.upperBound() == r.bottom())
        return;
    setAxisScale(QwtPlot::yRight, r.top(), r.bottom());
}

void CandlePlot::setSamples(QSharedPointer<TACandles> samples)
{
    ReplotBatch batch(this);
    // Has to be read before m_samples is replaced, or the first filling could not be told from an
    // update.
    const bool hadNoBars = !hasBars();
    m_samples = samples;
    if (TimeScaleDraw *tsd = timeScaleDraw())
        tsd->setCandles(samples);
    // The slot reads m_samples and not an argument, so the member is set before the signal goes
    // out.
    emit samplesChanged();
    // Only a chart that had no bars is scrolled and fitted here, so an update doesn't pull the
    // view away from where the user left it.
    if (hadNoBars) {
        autoScrollToEnd();
        updateYAxisScaleToVisibleSamples();
    }
}

void CandlePlot::onSamplesChanged()
{
    // The study is given an empty or null set as well, so that it lets go of the old bars; the
    // last price below needs at least one close.
    m_study->setSamples(m_samples);
    if (hasBars()) {
        if (QuoteScaleDraw *qsd = quoteScaleDraw())
            qsd->setLastPrice(candleCloses(*m_samples).last());
        updateValueBoxes();
        axisWidget(QwtPlot::yRight)->update();
    }
}

void CandlePlot::setCountdownText(const QString &text)
{
    QuoteScaleDraw *qsd = quoteScaleDraw();
    // An unchanged text returns early, which spares the price axis a repaint.
    if (!qsd || qsd->countdownText() == text)
        return;
    qsd->setCountdownText(text);
    updateValueBoxes();
    axisWidget(QwtPlot::yRight)->update();
}

void CandlePlot::setColorScheme(ColorScheme scheme)
{
    // Reaches only the present study; one created later takes its colours from colorScheme() in
    // onChartTypeChanged().
    m_study->setColorScheme(scheme);
    if (QuoteScaleDraw *qsd = quoteScaleDraw()) {
        qsd->setLastPriceBrush(scheme.brush(ColorScheme::Highlight));
        qsd->setLastPriceTextColor(scheme.color(ColorScheme::TrackerText));
    }
    QTAChartPlot::setColorScheme(scheme);
}

QVector<DataTipValue> CandlePlot::dataTipValues(int index)
{
    QVector<DataTipValue> rows;
    auto addRow = [&](const QString &name, double value) {
        DataTipValue row;
        row.setName(name);
        row.setValue(value);
        row.setPrecision(displayDigits());
        rows.append(row);
    };
    // The answer picks the static_cast below, so a study returning true must derive from
    // AbstractBarStudy and any other from AbstractTickStudy.
    if (m_study->isBarStudy()) {
        double o, h, l, c;
        if (static_cast<AbstractBarStudy *>(m_study.get())->ohlcAt(index, o, h, l, c)) {
            addRow(tr("Open"), o);
            addRow(tr("High"), h);
            addRow(tr("Low"), l);
            addRow(tr("Close"), c);
        }
    } else {
        addRow(tr("Close"), static_cast<AbstractTickStudy *>(m_study.get())->valueAt(index));
    }
    // Indicators with a single value are grouped by name, in the map's sorted order: two of the
    // same name share one header with two rows. Those with several values keep a header each and
    // follow in overlay order.
    QMap<QString, QVector<DataTipValue>> single;
    QVector<DataTipValue> multi;
    for (IndicatorPlot *indicator : overlayIndicators()) {
        const QVector<DataTipValue> r = indicator->dataTipValues(index);
        if (r.size() > 1) {
            DataTipValue header;
            header.setName(indicator->name());
            header.setHeader(true);
            multi.append(header);
            multi += r;
        } else if (r.size() == 1) {
            single[indicator->name()].append(r.first());
        }
    }
    for (auto it = single.constBegin(); it != single.constEnd(); ++it) {
        DataTipValue header;
        header.setName(it.key());
        header.setHeader(true);
        rows.append(header);
        rows += it.value();
    }
    rows += multi;
    return rows;
}

QVariantMap CandlePlot::valuesAt(int index)
{
    QVariantMap map = m_study->valuesAt(index);
    for (IndicatorPlot *indicator : overlayIndicators())
        {
        // Duplicate keys are kept as extra values, as the data window expects.
        const QVariantMap more = indicator->valuesAt(index);
        // insertMulti() on a map is deprecated in later Qt 5 releases, so the warning is silenced
        // for this loop only. For a repeated key, value() returns the one inserted last.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        for (auto it = more.constBegin(); it != more.constEnd(); ++it)
            map.insertMulti(it.key(), it.value());
        QT_WARNING_POP
    }
    return map;
}

bool CandlePlot::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == canvas() && event->type() == QEvent::Resize) {
        // The button is a child of the plot and not of the canvas, so the corner is mapped to plot
        // coordinates. A corner at 800, 600 puts a 20 by 20 button at 772, 572.
        const QPoint corner = canvas()->mapTo(this, canvas()->rect().bottomRight());
        m_scrollToEndButton->move(corner.x() - m_scrollToEndButton->width() - 8,
                                  corner.y() - m_scrollToEndButton->height() - 8);
    }
    return QTAChartPlot::eventFilter(watched, event);
}

void CandlePlot::onChartTypeChanged(int type)
{
    ReplotBatch batch(this);
    switch (type) {
    // showLineChart() reads chartType() itself, so the property must already hold the new type
    // when this slot runs.
    case 2: case 3: case 6: case 8: case 12:
        showLineChart(true);
        break;
    case 9:
        replaceStudy(new HeikinAshiStudy);
        m_study->plotItem()->setYAxis(QwtPlot::yRight);
        m_study->plotItem()->attach(this);
        m_study->setStyle(101);
        break;
    // Type 0 and numbers without a case of their own take style 101.
    default: {
        int style = 101;
        switch (type) {
        case 1: style = 104; break;
        case 4: style = 106; break;
        case 5: style = 107; break;
        case 7: style = -1; break;
        case 10: style = 103; break;
        case 11: style = 102; break;
        default: break;
        }
        replaceStudy(new CandleStudy);
        // Qwt items start on the left axis, which this plot has turned off, so the right one is
        // set before attaching.
        m_study->plotItem()->setYAxis(QwtPlot::yRight);
        m_study->plotItem()->attach(this);
        m_study->setStyle(style);
        break;
    }
    }
    // The study just made is empty, so it needs the samples before its last index can be asked for
    // below.
    if (m_samples)
        m_study->setSamples(m_samples);
    m_study->setColorScheme(colorScheme());
    const int last = lastBarIndex();
    const QwtScaleDiv div = axisScaleDiv(QwtPlot::xBottom);
    // The range is kept across a change of type unless it shows no bar at all.
    if (div.lowerBound() > last || div.upperBound() < 0) {
        ensureXSampleVisible(last);
        // Put off to the event loop, because axisScaleDiv() returns the old time range until the
        // axes have been laid out again.
        QTimer::singleShot(0, this, &CandlePlot::updateYAxisScaleToVisibleSamples);
    }
}

// Passing false does nothing; going back to candles is done by onChartTypeChanged() with a new
// study.
void CandlePlot::showLineChart(bool on)
{
    if (!on)
        return;
    auto *study = new PointStudy;
    replaceStudy(study);
    const int type = chartType();
    if (type == 2)
        study->curve()->setBrush(QBrush(Qt::red, Qt::SolidPattern));
    study->setColorScheme(colorScheme());
    study->plotItem()->setYAxis(QwtPlot::yRight);
    switch (type) {
    case 2: study->setStyle(QwtPlotCurve::Lines); break;
    case 6: study->setStyle(PlotCurve::Circles); break;
    case 8:
        // Steps and sticks consist of horizontal and vertical lines, which antialiasing can smear
        // over neighbouring pixels.
        study->curve()->setRenderHint(QwtPlotItem::RenderAntialiased, false);
        study->setStyle(QwtPlotCurve::Steps);
        break;
    case 12:
        study->curve()->setRenderHint(QwtPlotItem::RenderAntialiased, false);
        study->setStyle(QwtPlotCurve::Sticks);
        break;
    default: study->setStyle(QwtPlotCurve::Lines); break;
    }
    // Attached last: with auto replot on, attaching can trigger a replot, and by now the axis,
    // colours and style are set.
    study->plotItem()->attach(this);
}

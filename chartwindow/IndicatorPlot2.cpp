/*
 * Ties an overlay to one chart and gives its subclasses the lines and labels they draw with.
 * attachToChart() runs from the constructor or when a chart becomes the parent, and listens to the
 * chart's candle stream: a new symbol, interval or feed takes the items off. updateAll() has
 * calculate() draw them again, provided the overlay is enabled.
 */
#include "chartwindow/IndicatorPlot2.h"

#include "chart/ColorScheme.h"
#include "chart/RichTextRewrite.h"
#include "chart/TimeScaleDraw.h"
#include "chart/TradePlotMarker.h"
#include "chartwindow/OverlaySegment.h"
#include "chartwindow/QTAChartChart.h"
#include "marketdata/CandleStream.h"

#include <QApplication>
#include <QEvent>

IndicatorPlot2::IndicatorPlot2(const OverlayServices &services, QTAChartChart *chart)
    : IndicatorPlot(chart), m_services(services)
{
    m_flags |= Overlay;
    // During construction chartAttached() resolves to the empty version of this class, so a
    // subclass that is given a chart here must do that work in its own constructor.
    if (chart)
        attachToChart(chart);
}

IndicatorPlot2::~IndicatorPlot2() = default;

QString IndicatorPlot2::type() const
{
    return QStringLiteral("b");
}

hvta::IndicatorParameters IndicatorPlot2::parameters() const
{
    return hvta::IndicatorParameters();
}

void IndicatorPlot2::removeIndicatorPlotItems()
{
    AutoReplotGuard batch = pricePaneBatch();
    IndicatorPlot::removeIndicatorPlotItems();
}

QTAChartChart *IndicatorPlot2::chart() const
{
    return m_chart;
}

fx::ChartSymbol IndicatorPlot2::chartSymbol() const
{
    return m_chart ? m_chart->candleStream()->chartSymbol() : fx::ChartSymbol();
}

AutoReplotGuard IndicatorPlot2::pricePaneBatch() const
{
    return AutoReplotGuard(m_chart ? m_chart->pricePane() : nullptr);
}

// Qt sends ParentChange after the parent is set, so parentWidget() is already the new one.
bool IndicatorPlot2::event(QEvent *e)
{
    // The chart takes an overlay of a chart file as its child before it shows it.
    if (e->type() == QEvent::ParentChange)
        if (auto *chart = qobject_cast<QTAChartChart *>(parentWidget()))
            attachToChart(chart);
    return IndicatorPlot::event(e);
}

void IndicatorPlot2::attachToChart(QTAChartChart *chart)
{
    // Connecting to the same chart twice would run each handler twice per signal.
    if (m_chart == chart)
        return;
    // Otherwise changes on the former chart would still empty the overlay.
    if (m_chart)
        disconnect(m_chart->candleStream(), nullptr, this, nullptr);
    m_chart = chart;
    // The stream signals only later changes, so the current symbol is read here.
    m_symbol = chart->symbol();
    CandleStream *stream = chart->candleStream();
    connect(stream, &CandleStream::symbolChanged, this, &IndicatorPlot2::onSymbolChanged);
    connect(stream, &CandleStream::intervalChanged, this, &IndicatorPlot2::onIntervalChanged);
    // Lines of one feed must not stay on a chart that switched to another.
    connect(stream, &CandleStream::dataFeedChanged, this, [this] { removeIndicatorPlotItems(); });
    chartAttached();
}

bool IndicatorPlot2::updateAll()
{
    if (isEnabled())
        calculate();
    return true;
}

void IndicatorPlot2::onSymbolChanged(QString symbol)
{
    m_symbol = symbol;
    removeIndicatorPlotItems();
}

void IndicatorPlot2::onIntervalChanged(QString)
{
    removeIndicatorPlotItems();
}

QFont IndicatorPlot2::labelFont()
{
    QFont font = QApplication::font();
    font.setBold(false);
    font.setPointSize(8);
    return font;
}

QwtText IndicatorPlot2::markerLabel(const QString &text, const QPen &pen, const QFont &font)
{
    QwtText label = RichTextRewrite::qwtText(text);
    label.setFont(font);
    const QColor color = pen.color();
    label.setBackgroundBrush(QBrush(color, Qt::SolidPattern));
    // A wide border in the background's colour serves as a margin around the text.
    label.setBorderPen(QPen(QBrush(color), 4.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    label.setColor(contrastColor(color));
    return label;
}

QSharedPointer<TradePlotMarker> IndicatorPlot2::addPriceMarker(double price, const QString &text, const QPen &pen,
                                                               const QFont &font)
{
    // Deleted through the event loop, so a marker dropped while one of its own signals is being
    // handled outlives that call.
    QSharedPointer<TradePlotMarker> marker(new TradePlotMarker(timeScaleDraw()), &QObject::deleteLater);
    marker->setYValue(price);
    marker->setYAxis(QwtPlot::yRight);
    marker->setLineStyle(QwtPlotMarker::HLine);
    marker->setLabelAlignment(Qt::AlignLeft | Qt::AlignBottom);
    marker->setLabel(markerLabel(text, pen, font));
    marker->setLinePen(pen);
    addIndicatorPlotItem(marker);
    return marker;
}

QSharedPointer<QwtPlotItem> IndicatorPlot2::addSegment(double time1, double price1, double time2, double price2,
                                                       const QPen &pen)
{
    TimeScaleDraw *axis = timeScaleDraw();
    if (!axis)
        return QSharedPointer<QwtPlotItem>();
    QSharedPointer<OverlaySegment> segment(new OverlaySegment);
    segment->setPen(pen);
    // Each end is given both as a time and as its index on the axis, which is why a segment needs
    // the axis first.
    segment->setSegment(time1, axis->indexOf(time1, true), price1, time2, axis->indexOf(time2, true), price2);
    addIndicatorPlotItem(segment);
    return segment;
}

/*
 * Holds what the analysis plots share: canvas, grid, colours, axis scaling, names for groupings
 * and units, and the title with the report's period. A subclass computes its samples in
 * calculate() and hands them to these helpers. For a curve chart addAreaCurve() has to run first,
 * because showRowsOrPeriods() takes the first curve without checking that there is one. The
 * grouping decides there whether x means a row number or a time, and so which axis, dots and
 * margin are used.
 */
#include "reports/ReportPlot.h"

#include "reports/AccountActivityModel.h"
#include "reports/QFCReport.h"

#include <qwt_date_scale_draw.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_draw.h>
#include <qwt_symbol.h>

#include <algorithm>

ReportPlot::ReportPlot(QFCReport *report, QWidget *parent)
    : QwtPlot(parent)
    , m_report(report)
{
    if (auto *canvas = qobject_cast<QwtPlotCanvas *>(this->canvas()))
        canvas->setFrameStyle(0);
    m_grid = new QwtPlotGrid;
    m_grid->setMajorPen(QPen(Qt::white, 1.0, Qt::SolidLine));
    m_grid->setMinorPen(QPen(Qt::white, 1.0, Qt::DashLine));
    // Attaching hands the grid to the plot, which deletes its attached items with itself.
    m_grid->attach(this);
    m_palette = QStringList{QStringLiteral("#004586"), QStringLiteral("#FF420E"), QStringLiteral("#FFD320"),
                            QStringLiteral("#579D1C"), QStringLiteral("#7E0021"), QStringLiteral("#83CAFF"),
                            QStringLiteral("#314004"), QStringLiteral("#AECF00"), QStringLiteral("#4B1F6F"),
                            QStringLiteral("#FF950E"), QStringLiteral("#C5000B"), QStringLiteral("#0084D1")};
}

ReportPlot::~ReportPlot() = default;

QString ReportPlot::groupingName(int grouping)
{
    switch (grouping) {
    case 0: return tr("Trade");
    case 4: return tr("Day");
    case 5: return tr("Week");
    case 6: return tr("Month");
    default: return QString();
    }
}

QString ReportPlot::valueTypeName(int valueType)
{
    switch (valueType) {
    // U+00A4 is the generic currency sign, which names no particular currency.
    case 0: return QString(QChar(0x00A4));
    case 1: return QStringLiteral("%");
    case 2: return tr("Pips");
    default: return QString();
    }
}

QwtSymbol *ReportPlot::dotSymbol(const QColor &color)
{
    // The caller passes the symbol on to a curve, which takes ownership of it.
    return new QwtSymbol(QwtSymbol::Ellipse, QBrush(color), QPen(color, 1), QSize(8, 8));
}

void ReportPlot::setDateAxis()
{
    setAxisScaleDraw(QwtPlot::xBottom, new QwtDateScaleDraw(Qt::LocalTime));
}

void ReportPlot::fitBottomAxis(const QVector<double> &x, double margin)
{
    // The test for emptiness must come first, since the iterators of an empty vector may not be
    // dereferenced.
    if (x.isEmpty() || *std::min_element(x.begin(), x.end()) != *std::max_element(x.begin(), x.end())) {
        setAxisAutoScale(QwtPlot::xBottom);
        return;
    }
    // All values are equal here, so the first stands for them: x = 5 with a margin of 1 gives an
    // axis from 4 to 6.
    setAxisScale(QwtPlot::xBottom, x.first() - margin, x.first() + margin);
}

void ReportPlot::setBarAxis(int bars)
{
    if (bars <= 0) {
        setAxisAutoScale(QwtPlot::xBottom);
        return;
    }
    // Half a unit is left on both sides: 3 bars give an axis from -0.5 to 2.5 with ticks at 0, 1
    // and 2.
    setAxisScale(QwtPlot::xBottom, -0.5, bars - 0.5, 1.0);
}

double ReportPlot::periodMs(int grouping)
{
    constexpr double day = 86400000.0;
    switch (grouping) {
    case 5: return 7 * day;
    // Months differ in length; the longest one is taken.
    case 6: return 31 * day;
    default: return day;
    }
}

void ReportPlot::addAreaCurve()
{
    auto *curve = new QwtPlotCurve(QString());
    m_curves.append(curve);
    curve->attach(this);
    setDateAxis();
    QPen pen(QColor(QStringLiteral("#579D1C")), 6.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    curve->setPen(pen);
    QBrush brush = curve->brush();
    // A brush without a style paints nothing, so a colour alone would leave the area unfilled.
    if (brush.style() == Qt::NoBrush)
        brush.setStyle(Qt::SolidPattern);
    brush.setColor(QColor(QStringLiteral("#AECF00")));
    curve->setBrush(brush);
    curve->setSymbol(dotSymbol(pen.color()));
}

void ReportPlot::addZeroLine(double y, const QPen &pen)
{
    auto *marker = new QwtPlotMarker(QString());
    marker->setLineStyle(QwtPlotMarker::HLine);
    marker->setLinePen(pen);
    marker->attach(this);
    marker->setYValue(y);
    // Replots only while automatic replots are on, so inside a BatchChange this costs nothing.
    autoRefresh();
}

void ReportPlot::setCurveSamples(QVector<double> x, QVector<double> y)
{
    if (!m_curves.isEmpty())
        m_curves.first()->setSamples(x, y);
}

void ReportPlot::showRowsOrPeriods(const QVector<double> &x, const QVector<double> &y, const QString &title)
{
    QwtPlotCurve *curve = m_curves.first();
    if (m_grouping != 0) {
        setDateAxis();
        curve->setSymbol(dotSymbol(curve->pen().color()));
    } else {
        // Row numbers would be read as milliseconds by the date scale that an earlier grouping may
        // have left behind.
        setAxisScaleDraw(QwtPlot::xBottom, new QwtScaleDraw);
        curve->setSymbol(nullptr);
    }
    setCurveSamples(x, y);
    fitBottomAxis(x, m_grouping == 0 ? 1.0 : periodMs(m_grouping));
    setReportTitle(title);
    replot();
}

void ReportPlot::setReportTitle(const QString &title)
{
    StringCell parameters;
    // The pointer turns null when the report is destroyed; both dates then read "Unknown".
    if (m_report && m_report->accountActivityModel())
        parameters = m_report->accountActivityModel()->parameters();
    // The period comes from the document: shown as text, not as markup.
    const QString from = parameters.value(QStringLiteral("from"), tr("Unknown")).toHtmlEscaped();
    const QString till = parameters.value(QStringLiteral("till"), tr("Unknown")).toHtmlEscaped();
    // One arg() call with three values replaces them in a single pass, so a "%1" inside a value is
    // not expanded again.
    setTitle(QwtText(QStringLiteral("%3<br><b><small>%1 - %2").arg(from, till, title), QwtText::RichText));
}

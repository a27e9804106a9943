/*
 * Builds movable, selectable line markers for a plot and labels them with a filled box in the
 * pen's colour. Both functions configure a new marker, choose its label text, attach it and ask
 * the plot to refresh. With a null plot the marker is still returned, unattached, and an empty
 * text stays empty.
 */
#include "chart/LineMarkers.h"

#include "chart/ColorScheme.h"
#include "chart/PlotMarker.h"
#include "chart/RichTextRewrite.h"
#include "chart/TimeScaleDraw.h"

#include <qwt_plot.h>
#include <qwt_scale_draw.h>
#include <qwt_text.h>

namespace {

QwtText lineLabel(const QString &text, const QPen &pen)
{
    QwtText t = RichTextRewrite::qwtText(text);
    QFont font;
    font.setPointSize(8);
    t.setFont(font);
    QColor c = pen.color();
    // A translucent line still gets an opaque box, so the label stays readable over the curves.
    c.setAlpha(255);
    t.setBackgroundBrush(QBrush(c, Qt::SolidPattern));
    // The border has the fill's colour, so it acts as padding around the text.
    t.setBorderPen(QPen(QBrush(c, Qt::SolidPattern), 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    t.setColor(contrastColor(pen.color()));
    return t;
}

} // namespace

PlotMarker *createHLineMarker(QwtPlot *plot, double price, const QPen &pen, const QString &text)
{
    auto *marker = new PlotMarker;
    marker->setDrawingType(PlotMarker::HorizontalLine);
    marker->setAttribute(PlotMarker::Movable, true);
    marker->setAttribute(PlotMarker::Selectable, true);
    marker->setLineStyle(QwtPlotMarker::HLine);
    marker->setLabelAlignment(Qt::AlignLeft | Qt::AlignBottom);
    marker->setLinePen(pen);
    marker->attach(plot);
    marker->setYAxis(QwtPlot::yRight);
    QString label = text;
    if (label.isEmpty() && plot && plot->axisScaleDraw(QwtPlot::yRight))
        label = plot->axisScaleDraw(QwtPlot::yRight)->label(price).text();
    marker->setLabel(lineLabel(label, pen));
    marker->setYValue(price);
    if (plot)
        plot->autoRefresh();
    return marker;
}

PlotMarker *createVLineMarker(QwtPlot *plot, double x, double barTime, const QPen &pen, const QString &text)
{
    // The cast gives null when the bottom axis has some other scale draw, and the marker is then
    // built with that null. Qwt returns the scale draw as const, hence the const_cast.
    TimeScaleDraw *tsd = plot ? dynamic_cast<TimeScaleDraw *>(const_cast<QwtScaleDraw *>(plot->axisScaleDraw(QwtPlot::xBottom))) : nullptr;
    auto *marker = new PlotMarker(tsd);
    marker->setDrawingType(PlotMarker::VerticalLine);
    marker->setAttribute(PlotMarker::Movable, true);
    marker->setAttribute(PlotMarker::Selectable, true);
    marker->setLineStyle(QwtPlotMarker::VLine);
    marker->setLabelAlignment(Qt::AlignLeft | Qt::AlignBottom);
    marker->setLinePen(pen);
    // A bar time of 0 means that no time is given and x places the line; otherwise x is ignored.
    if (barTime != 0)
        marker->setTime(barTime);
    else
        marker->setXValue(x);
    QString label = text;
    // The position has to be set before this point: with a bar time, the label is made from the x
    // value the marker holds after setTime().
    if (label.isEmpty() && plot && plot->axisScaleDraw(QwtPlot::xBottom))
        label = plot->axisScaleDraw(QwtPlot::xBottom)->label(barTime != 0 ? marker->xValue() : x).text();
    marker->setLabel(lineLabel(label, pen));
    marker->attach(plot);
    if (plot)
        plot->autoRefresh();
    return marker;
}

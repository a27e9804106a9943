/*
 * Ties a Qwt marker to a bar time and lets it be selected. Moving the marker by x or position
 * looks up the time on the time axis, setting the time looks up the x, and reindex() repeats the
 * latter after the bars have changed. Selection changes go through setSelected(), which keeps the
 * flag and the owning pane in step; draw() adds a frame and handles while the flag is set.
 */
#include "chart/PlotMarker.h"

#include "chart/BarTime.h"

#include "chart/QTAChartPlot.h"
#include "chart/RichTextRewrite.h"
#include "chart/TimeScaleDraw.h"

#include <QPainter>
#include <qwt_plot.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>

PlotMarker::PlotMarker()
    : d(new PrivateData)
{
}

PlotMarker::PlotMarker(TimeScaleDraw *timeAxis)
    : d(new PrivateData), m_timeAxis(timeAxis)
{
}

PlotMarker::~PlotMarker()
{
    // Leave no dangling entry in the pane's selection.
    if (d->selected) {
        // The base destructor has not detached the marker yet, so plot() still gives its pane; d
        // is deleted after the call, so isSelected() works during it.
        if (auto *pane = dynamic_cast<QTAChartPlot *>(plot()))
            pane->itemSelectionChanged(this, false);
    }
    delete d;
}

int PlotMarker::rtti() const
{
    return Rtti;
}

int PlotMarker::drawingType() const
{
    return d->drawingType;
}

void PlotMarker::setDrawingType(int type)
{
    d->drawingType = type;
}

int PlotMarker::attributes() const
{
    return d->attributes;
}

void PlotMarker::setAttribute(int flag, bool on)
{
    if (on)
        d->attributes |= flag;
    else
        d->attributes &= ~flag;
}

bool PlotMarker::isSelected() const
{
    return d->selected;
}

void PlotMarker::setSelected(bool on)
{
    // A refused request counts as false, so setSelected(true) on a marker that has lost Selectable
    // deselects it.
    if (!(d->attributes & Selectable) || !isVisible())
        on = false;
    if (on == d->selected)
        return;
    d->selected = on;
    if (auto *pane = dynamic_cast<QTAChartPlot *>(plot()))
        pane->itemSelectionChanged(this, on);
    itemChanged();
}

void PlotMarker::setVisible(bool on)
{
    if (!on && d->selected)
        setSelected(false);
    QwtPlotMarker::setVisible(on);
}

void PlotMarker::setTime(double ms)
{
    m_time = ms;
    // The base setter is named on purpose: PlotMarker::setXValue() would overwrite the given time
    // with the one looked up for the bar.
    if (m_timeAxis)
        QwtPlotMarker::setXValue(m_timeAxis->indexOf(ms, true));
}

void PlotMarker::setPosition(const QPointF &p)
{
    setValue(p.x(), p.y());
    if (m_timeAxis)
        m_time = m_timeAxis->timeAt(truncateClamped(p.x()));
}

// Hides the base's non-virtual setter; a call through a QwtPlotMarker pointer moves the marker but
// leaves m_time as it was.
void PlotMarker::setXValue(double x)
{
    QwtPlotMarker::setXValue(x);
    if (m_timeAxis)
        m_time = m_timeAxis->timeAt(truncateClamped(x));
}

void PlotMarker::reindex()
{
    // A time of 0 stands for none set, and the marker keeps its x. m_time itself is not changed,
    // so repeated reloads start from the same time.
    if (m_timeAxis && m_time != 0)
        QwtPlotMarker::setXValue(m_timeAxis->indexOf(m_time, true));
}

QVariantMap PlotMarker::toVariantMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("chartSymbol"), m_chartSymbol);
    return map;
}

void PlotMarker::fromVariantMap(const QVariantMap &map)
{
    // A map without the key clears the symbol.
    m_chartSymbol = map.value(QStringLiteral("chartSymbol")).toString();
}

void PlotMarker::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect) const
{
    QwtPlotMarker::draw(painter, xMap, yMap, canvasRect);
    if (!d->selected)
        return;
    const QSizeF size = symbol() ? QSizeF(symbol()->size()) : QSizeF(8, 8);
    const QPointF p(xMap.transform(xValue()), yMap.transform(yValue()));
    // The margin keeps the frame for a marker just outside: with a symbol 10 wide, a point 6
    // pixels left of the canvas still passes.
    if (!canvasRect.adjusted(-size.width(), -size.height(), size.width(), size.height()).contains(p))
        return;
    const QPalette palette = plot() ? plot()->palette() : QPalette();
    const QColor frame = palette.color(QPalette::Highlight);
    const QColor fill = palette.color(QPalette::HighlightedText);
    QRectF box;
    if (symbol()) {
        box = symbol()->boundingRect();
        box.moveCenter(p);
    } else {
        const QSizeF textSize = label().textSize(painter->font());
        // Without a symbol the frame takes the label's size, with its top left corner on the
        // marker's point.
        box = QRectF(p, textSize);
    }
    painter->save();
    painter->setPen(QPen(frame));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(box);
    auto handle = [&](const QPointF &c, const QColor &outline, const QColor &inside) {
        if (!canvasRect.contains(c))
            return;
        painter->setPen(QPen(outline));
        painter->setBrush(inside);
        painter->drawRect(QRectF(c.x() - 4, c.y() - 4, 8, 8));
    };
    // An empty box gets the centre handle alone, drawn with the two colours swapped.
    if (!box.isEmpty()) {
        handle(box.topLeft(), frame, fill);
        handle(box.topRight(), frame, fill);
        handle(box.bottomLeft(), frame, fill);
        handle(box.bottomRight(), frame, fill);
    }
    handle(box.center(), fill, frame);
    painter->restore();
}

void PlotMarker::setLabelText(const QString &text)
{
    QwtText shown = label();
    RichTextRewrite::setText(shown, text);
    m_labelText = text;
    // Read back after the rewrite, so that labelText() can tell whether the label has been given
    // another text since.
    m_labelShown = shown.text();
    setLabel(shown);
}

QString PlotMarker::labelText() const
{
    const QString shown = label().text();
    return shown == m_labelShown ? m_labelText : shown;
}

/*
 * Draws a value axis whose labels share one number format with the coloured boxes laid over it.
 * Painting runs the base class first, then the curve boxes, then the cursor box, so the cursor box
 * covers what it meets. Both kinds go through drawValueBox, which takes its colours from the
 * painter as the caller left it. The same box geometry is also given out as numbers, so labels can
 * be spaced without painting.
 */
#include "chart/ScaleDraw.h"

#include "chart/ColorScheme.h"
#include "chart/PlotCurve.h"

#include <QLocale>
#include <QPainter>
#include <qwt_plot.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>

ScaleDraw::ScaleDraw(QwtPlot *plot)
    : m_plot(plot)
{
}

ScaleDraw::~ScaleDraw() = default;

// qFuzzyCompare is relative and useless against 0, hence the shift by 1: residue below about 1e-12
// becomes a plain 0.
double ScaleDraw::snapToZero(double value)
{
    if (qFuzzyCompare(value + 1.0, 1.0))
        return 0;
    return value;
}

QwtText ScaleDraw::label(double value) const
{
    value = snapToZero(value);
    const QLocale locale;
    // A negative digit count selects the compact form: 12345.6 gives 12.346 K, 2500000 gives 2.500
    // M.
    if (m_digits >= 0)
        return QwtText(locale.toString(value, 'f', m_digits));
    const double a = std::abs(value);
    const QChar thinSpace(0x2009);
    if (a < 10000)
        return QwtText(locale.toString(value, 'f', 3));
    if (a < 1000000)
        return QwtText(locale.toString(value / 1000, 'f', 3) + thinSpace + QLatin1Char('K'));
    return QwtText(locale.toString(value / 1000000, 'f', 3) + thinSpace + QLatin1Char('M'));
}

void ScaleDraw::setBoxBrush(const QBrush &brush)
{
    m_boxBrush = brush;
    m_boxPen = QPen(contrastColor(brush.color()));
}

void ScaleDraw::setDisplayDigits(int digits)
{
    if (digits == m_digits)
        return;
    m_digits = digits;
    // Qwt caches label texts by value; without this the old format would stay.
    invalidateCache();
}

void ScaleDraw::drawValueBox(QPainter *painter, const QwtText &text, double value, bool below, int gap) const
{
    QPointF pos = labelPosition(value);
    const QSizeF size = text.textSize(painter->font());
    const QwtScaleMap &map = scaleMap();
    // Pixel y grows downwards, so the lower bound has the larger y. With a text 20 high and an
    // axis from y 300 up to 0, the position is held between 290 and 10.
    const double bottom = map.transform(scaleDiv().lowerBound()) - size.height() / 2;
    const double top = map.transform(scaleDiv().upperBound()) + size.height() / 2;
    if (pos.y() > bottom)
        pos.setY(bottom);
    else if (pos.y() < top)
        pos.setY(top);

    const QRect box = valueBoxRect(size, painter->font(), below, gap);

    painter->save();
    painter->setWorldTransform(labelTransformation(pos, size), true);
    // The caller's pen is the text colour; it is set aside while the box is filled, so no outline
    // appears.
    const QPen textPen = painter->pen();
    painter->setPen(Qt::transparent);
    painter->drawRect(box);
    painter->setPen(textPen);
    QwtText t(text);
    t.setColor(textPen.color());
    t.draw(painter, box);
    painter->restore();
}

QRect ScaleDraw::valueBoxRect(const QSizeF &size, const QFont &font, bool below, int gap) const
{
    QRect box(-int(tickLength(QwtScaleDiv::MajorTick) + spacing()), int(-size.height() / 2), int(extent(font)),
              size.toSize().height() + 10);
    if (below)
        box.moveTop(box.bottom() + gap);
    return box;
}

ValueScaleEngine::Box ScaleDraw::valueBox(const QwtText &text, const QFont &font, double value, bool below, int gap) const
{
    const QSizeF size = text.textSize(font);
    // The box in the label's frame, moved to where the label's middle is 0; upwards positive.
    const QRectF box = labelTransformation(QPointF(0, 0), size).mapRect(QRectF(valueBoxRect(size, font, below, gap)));
    // With vertically centred labels, a text 20 high has its box at -10 to 20 in the label's
    // frame, so at -20 to 10 around the value: 10 below it, 20 above.
    return ValueScaleEngine::Box{value, size.height() / 2, -box.bottom(), -box.top()};
}

QVector<ValueScaleEngine::Box> ScaleDraw::valueBoxes(const QFont &font) const
{
    QVector<ValueScaleEngine::Box> boxes;
    // Label, side and gap must match drawCurveBoxes, or the reported boxes differ from the painted
    // ones.
    for (const auto &[curve, y] : boxedCurves()) {
        Q_UNUSED(curve)
        boxes.append(valueBox(label(y), font, y, false, 0));
    }
    return boxes;
}

QVector<QPair<const QwtPlotCurve *, double>> ScaleDraw::boxedCurves() const
{
    QVector<QPair<const QwtPlotCurve *, double>> curves;
    if (!m_plot)
        return curves;
    const QwtPlotItemList items = m_plot->itemList(PlotCurve::Rtti);
    for (QwtPlotItem *item : items) {
        const auto *curve = static_cast<const QwtPlotCurve *>(item);
        if (!curve->testItemAttribute(QwtPlotItem::Legend) || curve->dataSize() == 0)
            continue;
        const double y = curve->sample(curve->dataSize() - 1).y();
        // A last value of 0 counts as no value, like NaN.
        if (y == 0 || std::isnan(y))
            continue;
        curves.append({curve, y});
    }
    return curves;
}

void ScaleDraw::drawCurveBoxes(QPainter *painter) const
{
    for (const auto &[curve, y] : boxedCurves()) {
        const QColor c = curve->pen().color();
        painter->save();
        painter->setPen(QPen(contrastColor(c)));
        painter->setBrush(QBrush(c, Qt::SolidPattern));
        drawValueBox(painter, label(y), y, false, 0);
        painter->restore();
    }
}

void ScaleDraw::drawCursorBox(QPainter *painter) const
{
    // 0 means there is no cursor value to show.
    if (m_cursorValue == 0)
        return;
    painter->save();
    painter->setPen(m_boxPen);
    painter->setBrush(m_boxBrush);
    drawValueBox(painter, label(m_cursorValue), m_cursorValue, false, 0);
    painter->restore();
}

void ScaleDraw::draw(QPainter *painter, const QPalette &palette) const
{
    QwtAbstractScaleDraw::draw(painter, palette);
    drawCurveBoxes(painter);
    drawCursorBox(painter);
}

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
    invalidateCache();
}

void ScaleDraw::drawValueBox(QPainter *painter, const QwtText &text, double value, bool below, int gap) const
{
    QPointF pos = labelPosition(value);
    const QSizeF size = text.textSize(painter->font());
    const QwtScaleMap &map = scaleMap();
    const double bottom = map.transform(scaleDiv().lowerBound()) - size.height() / 2;
    const double top = map.transform(scaleDiv().upperBound()) + size.height() / 2;
    if (pos.y() > bottom)
        pos.setY(bottom);
    else if (pos.y() < top)
        pos.setY(top);

    QRect box(-int(tickLength(QwtScaleDiv::MajorTick) + spacing()), int(-size.height() / 2), int(extent(painter->font())),
              size.toSize().height() + 10);
    if (below)
        box.moveTop(box.bottom() + gap);

    painter->save();
    painter->setWorldTransform(labelTransformation(pos, size), true);
    const QPen textPen = painter->pen();
    painter->setPen(Qt::transparent);
    painter->drawRect(box);
    painter->setPen(textPen);
    QwtText t(text);
    t.setColor(textPen.color());
    t.draw(painter, box);
    painter->restore();
}

void ScaleDraw::drawCurveBoxes(QPainter *painter) const
{
    if (!m_plot)
        return;
    const QwtPlotItemList items = m_plot->itemList(PlotCurve::Rtti);
    for (QwtPlotItem *item : items) {
        auto *curve = static_cast<QwtPlotCurve *>(item);
        if (!curve->testItemAttribute(QwtPlotItem::Legend) || curve->dataSize() == 0)
            continue;
        const double y = curve->sample(curve->dataSize() - 1).y();
        if (y == 0)
            continue;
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

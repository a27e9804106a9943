/*
 * Turns a text of numbers into horizontal lines across the full width of the canvas. setLevels()
 * and setPen() change the private data and call itemChanged() to have the plot updated; draw()
 * then maps each level through the y axis.
 */
#include "chart/PlotLevelsItem.h"

#include <cmath>

#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <qwt_painter.h>
#include <qwt_scale_map.h>

PlotLevelsItem::PlotLevelsItem()
    : QwtPlotItem(QwtText(QStringLiteral("Levels"))), d(new PrivateData)
{
    QColor c(Qt::darkGray);
    c.setAlpha(100);
    d->pen = QPen(c, 1, Qt::SolidLine);
    setItemAttribute(QwtPlotItem::Legend, false);
    // The levels do not stretch the axis to fit them; one outside its range lies off the canvas.
    setItemAttribute(QwtPlotItem::AutoScale, false);
    setZ(5);
}

PlotLevelsItem::~PlotLevelsItem()
{
    delete d;
}

int PlotLevelsItem::rtti() const
{
    return Rtti;
}

void PlotLevelsItem::setLevels(const QString &text)
{
    // The comma is a separator, so "30,5" gives the levels 30 and 5. Order and duplicates are
    // kept, and a text without numbers clears the list.
    static const QRegularExpression separators(QStringLiteral("[,|\\t:; \\n]"));
    QList<double> levels;
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        bool ok = false;
        const double v = part.toDouble(&ok);
        // toDouble takes "inf" and "nan", which have no place on the price axis.
        if (ok && std::isfinite(v))
            levels.append(v);
    }
    d->levels = levels;
    itemChanged();
}

// Writes six significant digits: 12345.678 comes out as 12345.7, while levelValues() returns the
// stored number.
QString PlotLevelsItem::levels() const
{
    QStringList parts;
    for (double v : d->levels)
        parts.append(QString::number(v, 'g', 6));
    return parts.join(QLatin1Char(','));
}

void PlotLevelsItem::setPen(const QColor &color, double width, Qt::PenStyle style)
{
    const QPen pen(QBrush(color), width, style, Qt::SquareCap, Qt::BevelJoin);
    if (pen == d->pen)
        return;
    d->pen = pen;
    itemChanged();
}

void PlotLevelsItem::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect) const
{
    Q_UNUSED(xMap);
    if (d->pen.style() == Qt::NoPen)
        return;
    const bool doAlign = QwtPainter::roundingAlignment(painter);
    QPen pen = d->pen;
    // Square caps would lengthen each dash by half the pen width at both ends.
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);
    for (double level : d->levels) {
        // Far off the canvas is as good as just off it, and keeps the rounding defined.
        double y = qBound(canvasRect.top() - 1e6, yMap.transform(level), canvasRect.bottom() + 1e6);
        if (doAlign)
            y = qRound(y);
        QwtPainter::drawLine(painter, canvasRect.left(), y, canvasRect.right(), y);
    }
}

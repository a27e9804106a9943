/*
 * Draws a line while the user drags and writes the measure beside it. For each pointer position
 * trackerTextF fetches the line's start, measureText builds the text from the two points, and the
 * base class's trackerText turns it into the label.
 */
#include "chart/interaction/MeasurePlotPicker.h"

#include "chart/PlotCurve.h"
#include "chart/interaction/PickerLineMachine.h"

#include <QLocale>
#include <QWidget>

#include <cmath>

MeasurePlotPicker::MeasurePlotPicker(int xAxis, int yAxis, QWidget *canvas)
    : PlotPicker(xAxis, yAxis, PolygonRubberBand, ActiveOnly, canvas)
{
    // The picker takes ownership of the machine and deletes it.
    setStateMachine(new PickerLineMachine);
}

MeasurePlotPicker::~MeasurePlotPicker() = default;

QString MeasurePlotPicker::measureText(const QPointF &f, const QPointF &pos) const
{
    const QLocale locale = parentWidget() ? parentWidget()->locale() : QLocale();
    const QString separator = QString(listSeparator(locale));
    const double size = pointSize();
    const bool hasSize = size > 0 && std::isfinite(size);
    // The bar and price distances are absolute, while the percent keeps its sign. From (10, 200)
    // to (14, 210) with a point size of 0.5 the numbers read 4.0, 20.0 and 5.00%.
    QString text = QStringLiteral("(") + locale.toString(std::abs(pos.x() - f.x()), 'f', 1);
    // Without a point size there are no price points (nor a slope) to tell.
    if (hasSize)
        text += separator + QLatin1Char(' ') + locale.toString(std::abs(pos.y() - f.y()) / size, 'f', 1);
    text += QLatin1Char(')');
    // A change from a price of 0 has no percent.
    const double percent = f.y() != 0 ? (pos.y() - f.y()) / f.y() * 100 : std::nan("");
    const bool hasPercent = std::isfinite(percent);
    if (hasPercent)
        text += QLatin1Char(' ') + locale.toString(percent, 'f', 2) + locale.percent();
    const double m = slope(pos, f);
    if (std::isfinite(m)) {
        // The separator stands between percent and slope, so it is left out when there is no
        // percent before it.
        if (hasPercent)
            text += separator;
        text += QStringLiteral(" <big><i>m</i></big> = ") + locale.toString(m, 'f', 4);
    }
    return text;
}

QwtText MeasurePlotPicker::trackerTextF(const QPointF &pos) const
{
    QPointF first;
    if (!firstSelectedPoint(&first))
        return QwtText();
    return trackerText(measureText(first, pos));
}

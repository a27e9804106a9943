#include "chart/PlotTextLabel.h"

PlotTextLabel::PlotTextLabel() = default;
PlotTextLabel::~PlotTextLabel() = default;

int PlotTextLabel::rtti() const
{
    return Rtti;
}

void PlotTextLabel::setPosition(const QPointF &position)
{
    if (position == m_position)
        return;
    m_position = position;
    itemChanged();
}

QRectF PlotTextLabel::textRect(const QRectF &rect, const QSizeF &textSize) const
{
    QRectF r = QwtPlotTextLabel::textRect(rect, textSize);
    if (!m_position.isNull())
        r.moveTopLeft(m_position);
    return r;
}

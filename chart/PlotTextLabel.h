#pragma once

#include <QPointF>
#include <qwt_plot_textlabel.h>

// A text at a canvas pixel position; (0, 0) lets the alignment place it.
class PlotTextLabel : public QwtPlotTextLabel
{
public:
    enum { Rtti = 1105 };
    PlotTextLabel();
    ~PlotTextLabel() override;

    int rtti() const override;
    QPointF position() const { return m_position; }
    void setPosition(const QPointF &position);
    void setPosition(double x, double y) { setPosition(QPointF(x, y)); }

protected:
    QRectF textRect(const QRectF &rect, const QSizeF &textSize) const override;

private:
    QPointF m_position;
};

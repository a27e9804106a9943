#pragma once

#include <QRectF>
#include <qwt_plot_item.h>

class QPainter;
class QwtScaleDiv;
class QwtScaleMap;

// Counts the replots of the pane it is attached to: each lays out the axes once.
class ReplotCounter : public QwtPlotItem
{
public:
    ReplotCounter() { setItemInterest(QwtPlotItem::ScaleInterest, true); }
    int rtti() const override { return 0x7ffe; }
    void updateScaleDiv(const QwtScaleDiv &, const QwtScaleDiv &) override { ++replots; }
    void draw(QPainter *, const QwtScaleMap &, const QwtScaleMap &, const QRectF &) const override {}
    QRectF boundingRect() const override { return QRectF(1.0, 1.0, -2.0, -2.0); }
    int replots = 0;
};

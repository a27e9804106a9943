/*
 * Declares a plot item whose levels and pen live in a private struct that draw() and the accessors
 * read.
 */
#pragma once

#include <QList>
#include <QPen>
#include <QString>
#include <qwt_plot_item.h>

// Horizontal reference lines of an indicator pane, from a text of numbers ("30,70").
class PlotLevelsItem : public QwtPlotItem
{
public:
    // Equals PlotItemRtti::Levels; the two must stay the same for code that tells items apart by
    // rtti().
    enum { Rtti = 1000 };
    PlotLevelsItem();
    ~PlotLevelsItem() override;

    int rtti() const override;
    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect) const override;

    void setLevels(const QString &text);
    QString levels() const;
    QList<double> levelValues() const { return d->levels; }
    void setPen(const QColor &color, double width, Qt::PenStyle style);
    QPen pen() const { return d->pen; }

private:
    struct PrivateData
    {
        Qt::Orientation orientation = Qt::Horizontal;
        QPen pen;
        QList<double> levels;
    };
    // Owned: allocated in the constructor, deleted in the destructor.
    PrivateData *d;
};

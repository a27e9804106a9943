#pragma once

#include <QVector>
#include <qwt_plot_item.h>

#include <memory>

class QwtSymbol;

// The bars where a candlestick pattern fired, as triangles on the price pane: a bullish mark
// under the bar's low, a bearish one over its high. One item for all marks, drawing only the
// bars in view, so a pattern that fires thousands of times costs no more than one that does not.
class PatternMarksItem : public QwtPlotItem
{
public:
    enum { Rtti = 1120 };

    struct Mark
    {
        int bar;
        double price;
        bool bullish;
    };

    PatternMarksItem();
    ~PatternMarksItem() override;

    int rtti() const override;
    // Marks in ascending bar order.
    void setMarks(const QVector<Mark> &marks);
    // Replaces the marks from `bar` on (a recomputed tail).
    void replaceFrom(int bar, const QVector<Mark> &marks);
    const QVector<Mark> &marks() const { return m_marks; }
    const QwtSymbol *symbol(bool bullish) const;

    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

private:
    QVector<Mark> m_marks;
    std::unique_ptr<QwtSymbol> m_bullish;
    std::unique_ptr<QwtSymbol> m_bearish;
};

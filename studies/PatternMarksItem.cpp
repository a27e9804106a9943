/*
 * Draws pattern marks on a Qwt plot against the right-hand price axis, up triangles for bullish
 * and down triangles for bearish marks. setMarks and replaceFrom change the list and call
 * itemChanged so that the plot learns of it; draw then searches the list for the visible bars.
 * Both replaceFrom and draw use binary search, so the list must stay in ascending bar order.
 */
#include "studies/PatternMarksItem.h"

#include <QPainter>
#include <qwt_plot.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>

#include <algorithm>
#include <cmath>

namespace {

QwtSymbol *makeSymbol(QwtSymbol::Style style, const char *color)
{
    return new QwtSymbol(style, QBrush(QColor(color), Qt::SolidPattern), QPen(Qt::black), QSize(10, 10));
}

bool beforeBar(const PatternMarksItem::Mark &mark, int bar)
{
    return mark.bar < bar;
}

} // namespace

PatternMarksItem::PatternMarksItem()
    : m_bullish(makeSymbol(QwtSymbol::Triangle, "lime")), m_bearish(makeSymbol(QwtSymbol::DTriangle, "tomato"))
{
    setZ(30);
    setYAxis(QwtPlot::yRight);
    setRenderHint(QwtPlotItem::RenderAntialiased, true);
}

PatternMarksItem::~PatternMarksItem() = default;

int PatternMarksItem::rtti() const
{
    return Rtti;
}

void PatternMarksItem::setMarks(const QVector<Mark> &marks)
{
    m_marks = marks;
    itemChanged();
}

void PatternMarksItem::replaceFrom(int bar, const QVector<Mark> &marks)
{
    // With marks at bars 3, 7 and 9, a call for bar 7 keeps only 3. The new marks must start at or
    // after `bar`, or the order breaks.
    m_marks.erase(std::lower_bound(m_marks.begin(), m_marks.end(), bar, beforeBar), m_marks.end());
    m_marks += marks;
    itemChanged();
}

const QwtSymbol *PatternMarksItem::symbol(bool bullish) const
{
    return bullish ? m_bullish.get() : m_bearish.get();
}

void PatternMarksItem::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                            const QRectF &canvasRect) const
{
    if (m_marks.isEmpty())
        return;
    // A map can run backwards, so the edges are put in order before they serve as bounds.
    double left = xMap.invTransform(canvasRect.left());
    double right = xMap.invTransform(canvasRect.right());
    if (left > right)
        std::swap(left, right);
    // One bar beyond each edge, so a triangle cut by the edge is still drawn.
    const int first = int(std::floor(left)) - 1;
    // A view from 10.4 to 20.2 takes bars 9 to 22.
    const int last = int(std::ceil(right)) + 1;
    auto it = std::lower_bound(m_marks.cbegin(), m_marks.cend(), first, beforeBar);
    QVector<QPointF> up, down;
    for (; it != m_marks.cend() && it->bar <= last; ++it) {
        const QPointF p(xMap.transform(it->bar), yMap.transform(it->price));
        (it->bullish ? up : down).append(p);
    }
    if (!up.isEmpty())
        m_bullish->drawSymbols(painter, up.constData(), up.size());
    if (!down.isEmpty())
        m_bearish->drawSymbols(painter, down.constData(), down.size());
}

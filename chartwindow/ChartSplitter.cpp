#include "chartwindow/ChartSplitter.h"

#include <QResizeEvent>

#include <algorithm>
#include <numeric>

ChartSplitter::ChartSplitter(QWidget *parent)
    : QSplitter(Qt::Vertical, parent)
{
}

QList<int> ChartSplitter::fittedSizes(const QList<int> &own, int total)
{
    if (own.size() < 2 || own.first() <= 0 || total <= 0)
        return {};
    qint64 studies = 0;
    for (int i = 1; i < own.size(); ++i) {
        if (own.at(i) < 0)
            return {};
        studies += own.at(i);
    }
    // The price pane takes the change alone while it keeps twice the studies' height (or its
    // own, when that is less).
    const qint64 floor = std::min<qint64>(own.first(), 2 * studies);
    QList<int> fitted = own;
    if (total - studies >= floor) {
        fitted[0] = int(total - studies);
        return fitted;
    }
    // Below that the price pane keeps the larger part: up to two thirds of the chart, never
    // more than its own height and never less than its share; the studies share the rest in
    // the proportion of their own heights.
    const qint64 share = floor * total / (floor + studies);
    const qint64 price = std::max(share, std::min(floor, 2 * qint64(total) / 3));
    int shared = 0;
    for (int i = 1; i < fitted.size(); ++i) {
        fitted[i] = studies > 0 ? int(qint64(own.at(i)) * (total - price) / studies) : 0;
        shared += fitted.at(i);
    }
    // The rounding goes to the price pane.
    fitted[0] = total - shared;
    return fitted;
}

void ChartSplitter::resizeEvent(QResizeEvent *event)
{
    const QList<int> before = sizes();
    // Heights found that were not fitted here are the panes' own; those of a first layout or
    // of one made while hidden were never seen and set nothing.
    if (before != m_fitted)
        m_own = isVisible() && event->oldSize().isValid() ? before : QList<int>();
    // Laid out as a plain splitter first: the price pane takes the change, and the heights
    // add up to what the panes share at the new size.
    QSplitter::resizeEvent(event);
    bool hiddenPane = false;
    for (int i = 0; i < count(); ++i)
        hiddenPane = hiddenPane || widget(i)->isHidden();
    const QList<int> laidOut = sizes();
    const QList<int> fitted =
        hiddenPane ? QList<int>() : fittedSizes(m_own, std::accumulate(laidOut.begin(), laidOut.end(), 0));
    if (fitted.isEmpty()) {
        m_fitted.clear();
        return;
    }
    if (fitted != laidOut)
        setSizes(fitted);
    m_fitted = sizes();
}

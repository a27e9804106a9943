#include "chartwindow/ChartSplitter.h"

#include <QByteArray>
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

QList<int> ChartSplitter::ownSizesWithPane(const QList<int> &own, int index, int height)
{
    if (own.isEmpty() || own.first() <= 0 || height < 0)
        return {};
    QList<int> sized = own;
    sized.insert(std::max(1, std::min(index, int(sized.size()))), height);
    // The new pane's height comes from the price pane, which keeps the larger part.
    qint64 studies = 0;
    for (int i = 1; i < sized.size(); ++i)
        studies += sized.at(i);
    sized[0] = int(std::max<qint64>(qint64(own.first()) - height, studies));
    return sized;
}

QList<int> ChartSplitter::saneOwnSizes(const QList<int> &sizes)
{
    if (sizes.size() < 2)
        return sizes;
    qint64 studies = 0;
    for (int i = 1; i < sizes.size(); ++i)
        studies += std::max(0, sizes.at(i));
    QList<int> sane = sizes;
    if (2 * qint64(sizes.first()) < studies)
        sane[0] = int(studies);
    return sane;
}

bool ChartSplitter::hasHiddenPane() const
{
    for (int i = 0; i < count(); ++i)
        if (widget(i)->isHidden())
            return true;
    return false;
}

int ChartSplitter::laidOutTotal() const
{
    const QList<int> laidOut = sizes();
    return std::accumulate(laidOut.begin(), laidOut.end(), 0);
}

void ChartSplitter::fitTo(const QList<int> &own)
{
    const QList<int> fitted = fittedSizes(own, laidOutTotal());
    if (fitted.isEmpty())
        return;
    m_own = own;
    if (fitted != sizes())
        setSizes(fitted);
    m_fitted = sizes();
}

void ChartSplitter::fitUnknown()
{
    if (!m_own.isEmpty() || !isVisible() || count() < 2 || hasHiddenPane())
        return;
    const QList<int> found = sizes();
    const QList<int> sane = saneOwnSizes(found);
    if (sane != found)
        fitTo(sane);
}

void ChartSplitter::insertPane(int index, QWidget *pane)
{
    // What the panes own before: the heights last fitted stand for the own ones.
    const bool known = isVisible() && count() > 0 && !hasHiddenPane();
    const QList<int> before = sizes();
    const QList<int> own = before == m_fitted && m_own.size() == before.size() ? m_own : before;
    insertWidget(index, pane);
    const int at = indexOf(pane);
    if (!known || at < 1 || pane->isHidden() || hasHiddenPane()) {
        // Laid out when shown.
        m_own.clear();
        m_fitted.clear();
        return;
    }
    const QSize hint = pane->sizeHint();
    const int height = hint.isValid() ? std::max(hint.height(), pane->minimumSizeHint().height()) : sizes().value(at);
    fitTo(ownSizesWithPane(own, at, height));
}

bool ChartSplitter::restorePanes(const QByteArray &state)
{
    if (!restoreState(state))
        return false;
    // The state may be one that a short chart's layout squeezed the price pane into.
    m_own.clear();
    m_fitted.clear();
    fitUnknown();
    return true;
}

void ChartSplitter::showEvent(QShowEvent *event)
{
    QSplitter::showEvent(event);
    // A first layout shares the height as a plain splitter would.
    fitUnknown();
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
    const QList<int> laidOut = sizes();
    const QList<int> fitted = hasHiddenPane() ? QList<int>() : fittedSizes(m_own, laidOutTotal());
    if (fitted.isEmpty()) {
        m_fitted.clear();
        fitUnknown();
        return;
    }
    if (fitted != laidOut)
        setSizes(fitted);
    m_fitted = sizes();
}

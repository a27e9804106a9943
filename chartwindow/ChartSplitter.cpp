#include "chartwindow/ChartSplitter.h"

#include "chart/QTAChartPlot.h"

#include <QByteArray>
#include <QChildEvent>
#include <QDataStream>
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

QList<int> ChartSplitter::keptLeast(const QList<int> &sizes, const QList<int> &least)
{
    if (sizes.size() < 2 || least.size() != sizes.size())
        return sizes;
    qint64 total = 0;
    qint64 needed = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        if (sizes.at(i) < 0 || least.at(i) < 0)
            return sizes;
        total += sizes.at(i);
        needed += least.at(i);
    }
    // Too short for every pane: each its part of what there is.
    QList<int> floor = least;
    if (needed > total) {
        qint64 studies = 0;
        for (int i = 1; i < floor.size(); ++i) {
            floor[i] = int(qint64(least.at(i)) * total / needed);
            studies += floor.at(i);
        }
        floor[0] = int(total - studies);
    }
    QList<int> kept = sizes;
    qint64 missing = 0;
    for (int i = 0; i < kept.size(); ++i) {
        if (kept.at(i) < floor.at(i)) {
            missing += floor.at(i) - kept.at(i);
            kept[i] = floor.at(i);
        }
    }
    // Taken from the price pane first, then from the study panes with the most to spare.
    const qint64 fromPrice = std::min<qint64>(missing, std::max(0, kept.first() - floor.first()));
    kept[0] -= int(fromPrice);
    missing -= fromPrice;
    while (missing > 0) {
        int most = -1;
        for (int i = 1; i < kept.size(); ++i)
            if (kept.at(i) > floor.at(i) && (most < 0 || kept.at(i) - floor.at(i) > kept.at(most) - floor.at(most)))
                most = i;
        if (most < 0)
            break;
        --kept[most];
        --missing;
    }
    return kept;
}

QList<int> ChartSplitter::sharedSizes(const QList<int> &sizes, int total)
{
    qint64 sum = 0;
    for (int size : sizes) {
        if (size < 0)
            return {};
        sum += size;
    }
    if (sizes.isEmpty() || sum <= 0 || total <= 0)
        return {};
    QList<int> shared = sizes;
    qint64 studies = 0;
    for (int i = 1; i < shared.size(); ++i) {
        shared[i] = int(qint64(sizes.at(i)) * total / sum);
        studies += shared.at(i);
    }
    shared[0] = int(total - studies);
    return shared;
}

namespace {

// The head of a QSplitter state: its marker, its version and the heights.
constexpr qint32 kStateMarker = 0xff;

} // namespace

QList<int> ChartSplitter::stateSizes(const QByteArray &state)
{
    QDataStream stream(state);
    qint32 marker = 0;
    qint32 version = 0;
    QList<int> sizes;
    stream >> marker >> version >> sizes;
    if (stream.status() != QDataStream::Ok || marker != kStateMarker)
        return {};
    return sizes;
}

QByteArray ChartSplitter::stateWithSizes(const QByteArray &state, const QList<int> &sizes)
{
    QDataStream in(state);
    qint32 marker = 0;
    qint32 version = 0;
    QList<int> old;
    in >> marker >> version >> old;
    if (in.status() != QDataStream::Ok || marker != kStateMarker)
        return {};
    // The rest (handle width, orientation and the switches) is kept as it is.
    const QByteArray rest = state.mid(int(in.device()->pos()));
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << marker << version << sizes;
    out.append(rest);
    return out;
}

bool ChartSplitter::hasHiddenPane() const
{
    for (int i = 0; i < count(); ++i)
        if (widget(i)->isHidden())
            return true;
    return false;
}

QList<int> ChartSplitter::leastHeights() const
{
    QList<int> least;
    for (int i = 0; i < count(); ++i) {
        const QWidget *pane = widget(i);
        const int minimum = pane->minimumHeight() > 0 ? pane->minimumHeight() : pane->minimumSizeHint().height();
        const auto *plot = qobject_cast<const QTAChartPlot *>(pane);
        least.append(std::max(minimum, plot ? plot->labelledHeight() : 0));
    }
    return least;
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
    // A pane added sets heights: the restored shares are followed no more.
    m_restored.clear();
    recordShownLater();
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
    m_own.clear();
    m_fitted.clear();
    m_shown.clear();
    // The state may be one that a short chart's layout squeezed the price pane into, to its
    // least: that one is made sane instead. A price pane the user made small keeps its share.
    const QList<int> saved = stateSizes(state);
    const bool squeezed = !saved.isEmpty() && count() > 0 && saved.first() <= leastHeights().first()
                          && saneOwnSizes(saved) != saved;
    m_restored = saved.size() == count() && !squeezed ? saved : QList<int>();
    if (!fitRestored())
        fitUnknown();
    recordShownLater();
    return true;
}

bool ChartSplitter::fitRestored()
{
    if (m_restored.isEmpty())
        return false;
    if (m_restored.size() != count()) {
        m_restored.clear();
        return false;
    }
    if (!isVisible() || hasHiddenPane())
        return false;
    // Each study pane keeps a scale label where the height allows.
    const QList<int> shared = keptLeast(sharedSizes(m_restored, laidOutTotal()), leastHeights());
    if (shared.isEmpty())
        return false;
    m_own = shared;
    if (shared != sizes())
        setSizes(shared);
    m_fitted = sizes();
    return true;
}

QByteArray ChartSplitter::paneState() const
{
    const QByteArray state = saveState();
    QList<int> heights;
    // The panes laid out in restored shares (which a short chart may have bent to keep the
    // study panes labelled) give back those shares.
    if (m_restored.size() == count() && !m_fitted.isEmpty() && sizes() == m_fitted)
        heights = m_restored;
    else if (m_shown.size() == count())
        heights = m_shown;
    else if (m_restored.size() == count())
        heights = m_restored;
    const QByteArray shown = heights.isEmpty() ? QByteArray() : stateWithSizes(state, heights);
    return shown.isEmpty() ? state : shown;
}

void ChartSplitter::recordShownLater()
{
    if (m_recordQueued)
        return;
    m_recordQueued = true;
    QMetaObject::invokeMethod(this, &ChartSplitter::recordShown, Qt::QueuedConnection);
}

void ChartSplitter::recordShown()
{
    m_recordQueued = false;
    if (isVisible() && count() > 0 && !hasHiddenPane() && laidOutTotal() > 0)
        m_shown = sizes();
}

void ChartSplitter::childEvent(QChildEvent *event)
{
    QSplitter::childEvent(event);
    // Every new height of a pane (a drag, heights set by code, a resize) is looked at.
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
}

bool ChartSplitter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched->parent() == this)
        recordShownLater();
    return QSplitter::eventFilter(watched, event);
}

bool ChartSplitter::event(QEvent *event)
{
    const bool restored = event->type() == QEvent::LayoutRequest && !m_restored.isEmpty() && !m_fitted.isEmpty()
                          && sizes() == m_fitted;
    const bool result = QSplitter::event(event);
    // A pane's new least height moves the others: the restored shares are laid out afresh.
    if (restored && sizes() != m_fitted)
        fitRestored();
    return result;
}

void ChartSplitter::showEvent(QShowEvent *event)
{
    QSplitter::showEvent(event);
    // A first layout shares the height as a plain splitter would.
    if (!fitRestored())
        fitUnknown();
    recordShownLater();
}

void ChartSplitter::resizeEvent(QResizeEvent *event)
{
    const QList<int> before = sizes();
    // Heights found that were not fitted here are the panes' own; those of a first layout or
    // of one made while hidden were never seen and set nothing. Heights set since a restored
    // state was laid out end its shares.
    if (before != m_fitted) {
        if (!m_fitted.isEmpty())
            m_restored.clear();
        m_own = isVisible() && event->oldSize().isValid() ? before : QList<int>();
    }
    recordShownLater();
    // Laid out as a plain splitter first: the price pane takes the change, and the heights
    // add up to what the panes share at the new size.
    QSplitter::resizeEvent(event);
    if (fitRestored())
        return;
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

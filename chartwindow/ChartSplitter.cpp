#include "chartwindow/ChartSplitter.h"

#include "chart/QTAChartPlot.h"
#include "shell/StoredStateCheck.h"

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
    const QList<int> shared = proportionalSizes(own.mid(1), int(total - price));
    int studyHeight = 0;
    for (int i = 1; i < fitted.size(); ++i) {
        fitted[i] = shared.at(i - 1);
        studyHeight += fitted.at(i);
    }
    fitted[0] = total - studyHeight;
    return fitted;
}

QList<int> ChartSplitter::proportionalSizes(const QList<int> &weights, int total)
{
    QList<int> sizes;
    qint64 sum = 0;
    for (int weight : weights) {
        sizes.append(0);
        sum += std::max(0, weight);
    }
    if (sum <= 0 || total <= 0)
        return sizes;
    // A pixel at a time to the pane furthest below its share (the largest weight / (height +
    // 1/2)): a chart a pixel shorter takes a pixel from one pane and never gives one to
    // another, as rounding each share down and the rest elsewhere would.
    if (total > 100000) {
        for (int i = 0; i < weights.size(); ++i)
            sizes[i] = int(std::max(0, weights.at(i)) * qint64(total) / sum);
        return sizes;
    }
    for (int pixel = 0; pixel < total; ++pixel) {
        int next = -1;
        for (int i = 0; i < weights.size(); ++i) {
            const qint64 weight = std::max(0, weights.at(i));
            if (weight == 0)
                continue;
            if (next < 0
                || weight * (2 * qint64(sizes.at(next)) + 1) > qint64(std::max(0, weights.at(next))) * (2 * qint64(sizes.at(i)) + 1))
                next = i;
        }
        ++sizes[next];
    }
    return sizes;
}

QList<int> ChartSplitter::ownSizesWithPane(const QList<int> &own, int index, int height, int leastPrice, bool chosen)
{
    if (own.isEmpty() || own.first() <= 0 || height < 0)
        return {};
    QList<int> sized = own;
    sized.insert(std::max(1, std::min(index, int(sized.size()))), height);
    qint64 before = 0;
    for (int i = 1; i < own.size(); ++i)
        before += std::max(0, own.at(i));
    const qint64 studies = before + height;
    const qint64 price = qint64(own.first()) - height;
    if (!chosen && own.first() >= before) {
        // Heights the layout made: a price pane with the larger part gives the new pane its
        // height and keeps the larger part.
        sized[0] = int(std::max(price, studies));
    } else {
        // Heights the user chose stay: only the price pane gives, down to its least; what it
        // cannot give comes from the study panes by their shares when the heights are fitted,
        // so that the user's proportions stay.
        sized[0] = int(std::max(price, std::min<qint64>(own.first(), std::max(0, leastPrice))));
    }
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
    if (!StoredStateCheck::problem(StoredStateCheck::Splitter, state).isEmpty())
        return {};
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
    if (!StoredStateCheck::problem(StoredStateCheck::Splitter, state).isEmpty())
        return {};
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

int ChartSplitter::paneRoom() const
{
    // What the panes share at the splitter's present size, before they are laid out in it.
    int room = contentsRect().height();
    for (int i = 0; i < count(); ++i) {
        const QSplitterHandle *h = handle(i);
        if (h && !h->isHidden() && !widget(i)->isHidden())
            room -= h->sizeHint().height();
    }
    return room;
}

void ChartSplitter::fitTo(const QList<int> &own)
{
    const QList<int> fitted = fittedSizes(own, paneRoom());
    if (fitted.isEmpty())
        return;
    m_own = own;
    const QList<int> kept = keptLeast(fitted, leastHeights());
    // A splitter that laid a pane out itself (the room of one removed) saves the height it
    // had before: the heights are set also where they are already shown.
    if (kept != sizes() || stateSizes(saveState()) != kept)
        setSizes(kept);
    m_fitted = sizes();
}

void ChartSplitter::keepLeast()
{
    if (!isVisible() || count() < 2 || hasHiddenPane() || laidOutTotal() <= 0)
        return;
    const QList<int> before = sizes();
    const QList<int> kept = keptLeast(before, leastHeights());
    if (kept == before)
        return;
    // Heights fitted here stay the fitted ones: the own heights they came from still hold.
    const bool fitted = before == m_fitted;
    setSizes(kept);
    if (fitted)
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
        m_chosen = false;
        return;
    }
    const QSize hint = pane->sizeHint();
    const int height = hint.isValid() ? std::max(hint.height(), pane->minimumSizeHint().height()) : sizes().value(at);
    // Heights set since the last fit (a drag, code, a restored state) are the user's.
    const bool chosen = m_chosen || (!m_fitted.isEmpty() && before != m_fitted);
    QList<int> sized = ownSizesWithPane(own, at, height, leastHeights().value(0), chosen);
    m_chosen = chosen;
    // The new pane's handle comes out of the price pane as well, where it has that to give.
    const int over = std::accumulate(sized.begin(), sized.end(), 0) - paneRoom();
    if (!sized.isEmpty() && over > 0 && over <= handleWidth() && own.value(0) - height - over >= 0)
        sized[0] -= over;
    fitTo(sized);
}

bool ChartSplitter::restorePanes(const QByteArray &state)
{
    // Qt reads a count from the bytes and allocates it before anything else.
    if (!StoredStateCheck::problem(StoredStateCheck::Splitter, state).isEmpty() || !restoreState(state))
        return false;
    m_own.clear();
    m_fitted.clear();
    m_shown.clear();
    // The heights of a state saved are ones the user kept.
    m_chosen = true;
    // The state may be one that a short chart's layout squeezed the price pane into, to its
    // least: that one is made sane instead. A price pane the user made small keeps its share.
    const QList<int> saved = stateSizes(state);
    const bool squeezed = !saved.isEmpty() && count() > 0 && saved.first() <= leastHeights().first()
                          && saneOwnSizes(saved) != saved;
    m_restored = saved.size() == count() && !squeezed ? saved : QList<int>();
    if (!fitRestored())
        fitUnknown();
    keepLeast();
    recordShownLater();
    return true;
}

QList<int> ChartSplitter::restoredHeights(int total) const
{
    if (m_restored.size() != count() || !isVisible() || hasHiddenPane())
        return {};
    // Each study pane keeps a scale label where the height allows.
    return keptLeast(sharedSizes(m_restored, total), leastHeights());
}

bool ChartSplitter::fitRestored()
{
    if (m_restored.isEmpty())
        return false;
    if (m_restored.size() != count()) {
        m_restored.clear();
        return false;
    }
    const QList<int> shared = restoredHeights(paneRoom());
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

void ChartSplitter::takePane(QWidget *pane)
{
    if (!pane || indexOf(pane) < 0)
        return;
    // A widget given another parent is hidden first, and a hidden pane has no height.
    m_taken = pane;
    m_takenFrom = sizes();
    pane->setParent(nullptr);
    m_taken = nullptr;
    m_takenFrom.clear();
}

void ChartSplitter::childEvent(QChildEvent *event)
{
    // The heights as they were, with the pane that leaves.
    int removed = -1;
    QList<int> before;
    if (event->removed()) {
        for (int i = 0; i < count() && removed < 0; ++i)
            if (widget(i) == event->child())
                removed = i;
        before = event->child() == m_taken && m_takenFrom.size() == count() ? m_takenFrom : sizes();
    }
    QSplitter::childEvent(event);
    // Every new height of a pane (a drag, heights set by code, a resize) is looked at.
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
    if (removed >= 0)
        paneRemoved(removed, before);
}

void ChartSplitter::paneRemoved(int index, const QList<int> &before)
{
    recordShownLater();
    // The heights the panes followed (restored shares as laid out, or own ones), or else
    // those shown, less the pane that left.
    QList<int> own = before == m_fitted && m_own.size() == before.size() ? m_own : before;
    // Laid out in restored shares, the panes own the heights the state was saved with: the
    // shares of a chart shorter for now would become the heights they keep once it is tall.
    if (m_restored.size() == before.size() && !m_fitted.isEmpty() && before == m_fitted)
        own = m_restored;
    m_restored.clear();
    if (index < 1 || own.size() != count() + 1 || !isVisible() || hasHiddenPane()) {
        m_own.clear();
        m_fitted.clear();
        keepLeast();
        return;
    }
    // The price pane takes its room, its handle included, as a splitter gives it; the others
    // keep their heights, each at least its least.
    const qint64 room = qint64(std::max(0, own.at(index))) + handleWidth();
    own.removeAt(index);
    own[0] = int(std::min<qint64>(own.first() + room, QWIDGETSIZE_MAX));
    if (own.size() == 1) {
        // The price pane alone: all of it, as shown and as saved.
        setSizes(own);
        m_own.clear();
        m_fitted.clear();
        return;
    }
    fitTo(own);
}

bool ChartSplitter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched->parent() == this)
        recordShownLater();
    return QSplitter::eventFilter(watched, event);
}

bool ChartSplitter::event(QEvent *event)
{
    const bool layout = event->type() == QEvent::LayoutRequest;
    const bool restored = layout && !m_restored.isEmpty() && !m_fitted.isEmpty() && sizes() == m_fitted;
    const bool followsOwn = layout && m_restored.isEmpty() && !m_own.isEmpty() && m_own.size() == count()
                            && !m_fitted.isEmpty() && sizes() == m_fitted;
    const bool result = QSplitter::event(event);
    // A pane's new least height moves the others: the restored shares are laid out afresh;
    // any other layout keeps every pane at its least (a pane that takes the time axis over
    // from a removed one needs more).
    if (restored && (sizes() != m_fitted || restoredHeights(paneRoom()) != m_fitted)) {
        fitRestored();
    } else if (followsOwn && !hasHiddenPane()) {
        // Laid out from the own heights: again, with the least heights as they are now (a pane
        // that gave the time axis up needs less, the one that took it more).
        const QList<int> fitted = fittedSizes(m_own, paneRoom());
        const QList<int> kept = fitted.isEmpty() ? fitted : keptLeast(fitted, leastHeights());
        if (!kept.isEmpty() && kept != sizes())
            setSizes(kept);
        m_fitted = sizes();
    }
    if (layout)
        keepLeast();
    return result;
}

void ChartSplitter::showEvent(QShowEvent *event)
{
    QSplitter::showEvent(event);
    // A first layout shares the height as a plain splitter would.
    if (!fitRestored())
        fitUnknown();
    keepLeast();
    recordShownLater();
}

void ChartSplitter::resizeEvent(QResizeEvent *event)
{
    const QList<int> before = sizes();
    // Heights found that were not fitted here are the panes' own; those of a first layout or
    // of one made while hidden were never seen and set nothing. Heights set since a restored
    // state was laid out end its shares.
    if (before != m_fitted) {
        if (!m_fitted.isEmpty()) {
            m_restored.clear();
            // Set by someone since the last fit: the user's.
            m_chosen = m_chosen || isVisible();
        }
        m_own = isVisible() && event->oldSize().isValid() ? before : QList<int>();
    }
    recordShownLater();
    // The heights for the new size, from the restored shares or the own heights, each pane
    // at least its least: laid out once, not first as a plain splitter would and then again.
    const int room = paneRoom();
    QList<int> heights;
    if (!m_restored.isEmpty() && m_restored.size() == count()) {
        heights = restoredHeights(room);
        if (!heights.isEmpty())
            m_own = heights;
    } else if (!m_restored.isEmpty()) {
        m_restored.clear();
    }
    if (heights.isEmpty() && !hasHiddenPane()) {
        const QList<int> fitted = fittedSizes(m_own, room);
        if (!fitted.isEmpty())
            heights = keptLeast(fitted, leastHeights());
    }
    if (heights.isEmpty()) {
        QSplitter::resizeEvent(event);
        m_fitted.clear();
        fitUnknown();
        keepLeast();
        return;
    }
    QFrame::resizeEvent(event);
    setSizes(heights);
    m_fitted = sizes();
}

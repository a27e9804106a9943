#pragma once

#include <QList>
#include <QSplitter>

class QByteArray;

// The chart's vertical splitter: the price pane on top, the study panes (or their tabs) below.
// The study panes keep their own heights while the price pane, taking every change, stays at
// least twice as tall as they are together (or as tall as it was, when less); a chart shorter
// than that shrinks every pane, the price pane keeping the larger part (up to two thirds, never
// more than its own height nor less than its share) instead of being squeezed flat. Heights
// set by the user, by code or by a restored state are the new own heights. A pane added to
// heights the user set takes its height from the price pane alone, down to its least, the study
// panes keeping theirs; only what it cannot give comes from the study panes by their shares.
// Added to heights the layout made, it takes its height from the price pane's, which keeps at
// least the height of the studies together; every pane keeps its least height after a pane is added or removed and at
// every resize, which lays the panes out once;
// heights that the layout alone made (a first layout, a restored state) leaving the price pane
// less than a third get the same. A restored state keeps the shares it was saved with, at
// whatever height the chart is laid out, until heights are set again, every study pane keeping
// the height of a scale label where the chart has room; the state saved is that of the heights
// last shown.
class ChartSplitter : public QSplitter
{
    Q_OBJECT

public:
    explicit ChartSplitter(QWidget *parent = nullptr);

    // Adds a study pane (or the tabs holding them) at `index` (-1: at the bottom) and fits the
    // heights; a plain QSplitter would leave a short chart's price pane at its minimum.
    void insertPane(int index, QWidget *pane);
    void addPane(QWidget *pane) { insertPane(-1, pane); }
    // Takes a study pane out at once, its owner deleting it later: the heights of the panes
    // left are laid out, and saved, from here on, not once the pane is deleted.
    void takePane(QWidget *pane);
    // QSplitter::restoreState, then the heights made sane; the panes keep the shares of the
    // state's heights when the chart is laid out at another height.
    bool restorePanes(const QByteArray &state);
    // QSplitter::saveState with the heights the panes were last shown with: a layout made and
    // undone before the event loop could draw it (a maximized chart restored for a moment while
    // its workspace is saved) is not one the user saw. A state restored and not shown since, or
    // whose shares the panes still follow, is given back as it was.
    QByteArray paneState() const;

    // The heights for `total` pixels of panes from the own heights (first entry the price
    // pane); empty when they give no rule (fewer than two panes, no price pane height).
    static QList<int> fittedSizes(const QList<int> &own, int total);
    // The own heights once a pane of `height` pixels joins those of `own` at `index` (1 or
    // more; beyond the end: at the bottom).
    // Heights the user `chosen` stay: only the price pane gives, down to `leastPrice`, and the
    // study panes give only what it cannot. Heights the layout made: a price pane with at least
    // the studies' height keeps the larger part; one smaller gives down to `leastPrice`.
    static QList<int> ownSizesWithPane(const QList<int> &own, int index, int height, int leastPrice = 0,
                                       bool chosen = false);
    // Own heights that nobody chose: a price pane with less than a third of them gets as much as
    // the studies together.
    static QList<int> saneOwnSizes(const QList<int> &sizes);
    // `total` pixels shared in the proportion of `weights`, the same share of one pixel more
    // never smaller.
    static QList<int> proportionalSizes(const QList<int> &weights, int total);
    // `sizes` scaled to `total` pixels, the rounding going to the price pane; empty when they
    // have no height.
    static QList<int> sharedSizes(const QList<int> &sizes, int total);
    // `sizes` with every pane at least as high as `least` has it (first entry the price pane),
    // the height taken from the price pane first, then from the study panes with the most to
    // spare; each gets its part of `least` when the heights do not add up to all of it.
    static QList<int> keptLeast(const QList<int> &sizes, const QList<int> &least);
    // The heights a QSplitter state holds, and that state with other heights; empty when the
    // state is not one.
    static QList<int> stateSizes(const QByteArray &state);
    static QByteArray stateWithSizes(const QByteArray &state, const QList<int> &sizes);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void childEvent(QChildEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool hasHiddenPane() const;
    int laidOutTotal() const;
    // The height the panes share at the splitter's size, handles left out.
    int paneRoom() const;
    // The least height of each pane: one that shows a label of its scale, and no less than the
    // splitter would let it have.
    QList<int> leastHeights() const;
    // Sets the heights fitted from `own`, which become the own heights.
    void fitTo(const QList<int> &own);
    // Makes sane heights found where no own heights are known.
    void fitUnknown();
    // Lays the panes out in the restored shares; false when there are none to follow.
    bool fitRestored();
    // The restored shares of `total` pixels, each pane at its least; empty when none apply.
    QList<int> restoredHeights(int total) const;
    // Raises every pane below its least height to it, the price pane giving first.
    void keepLeast();
    // The pane at `index` of the heights `before` has left the splitter.
    void paneRemoved(int index, const QList<int> &before);
    // Takes the heights as shown once the event loop is back.
    void recordShownLater();
    void recordShown();

    QList<int> m_own;
    // Whether the own heights are ones the user set (or kept, in a restored state).
    bool m_chosen = false;
    // The heights last fitted; anything else found later was set by someone else.
    QList<int> m_fitted;
    // The heights of a restored state, followed as shares until heights are set.
    QList<int> m_restored;
    // The heights last shown, and whether a look at them is queued.
    QList<int> m_shown;
    bool m_recordQueued = false;
    // The pane being taken out and the heights before: it is hidden as it leaves.
    QWidget *m_taken = nullptr;
    QList<int> m_takenFrom;
};

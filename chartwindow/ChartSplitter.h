#pragma once

#include <QList>
#include <QSplitter>

class QByteArray;

// The chart's vertical splitter: the price pane on top, the study panes (or their tabs) below.
// The study panes keep their own heights while the price pane, taking every change, stays at
// least twice as tall as they are together (or as tall as it was, when less); a chart shorter
// than that shrinks every pane, the price pane keeping the larger part (up to two thirds, never
// more than its own height nor less than its share) instead of being squeezed flat. Heights
// set by the user, by code or by a restored state are the new own heights. A pane added takes
// its height from the price pane's, which keeps at least the height of the studies together;
// heights that the layout alone made (a first layout, a restored state) leaving the price pane
// less than a third get the same.
class ChartSplitter : public QSplitter
{
    Q_OBJECT

public:
    explicit ChartSplitter(QWidget *parent = nullptr);

    // Adds a study pane (or the tabs holding them) at `index` (-1: at the bottom) and fits the
    // heights; a plain QSplitter would leave a short chart's price pane at its minimum.
    void insertPane(int index, QWidget *pane);
    void addPane(QWidget *pane) { insertPane(-1, pane); }
    // QSplitter::restoreState, then the heights made sane.
    bool restorePanes(const QByteArray &state);

    // The heights for `total` pixels of panes from the own heights (first entry the price
    // pane); empty when they give no rule (fewer than two panes, no price pane height).
    static QList<int> fittedSizes(const QList<int> &own, int total);
    // The own heights once a pane of `height` pixels joins those of `own` at `index` (1 or
    // more; beyond the end: at the bottom).
    static QList<int> ownSizesWithPane(const QList<int> &own, int index, int height);
    // Own heights that nobody chose: a price pane with less than a third of them gets as much as
    // the studies together.
    static QList<int> saneOwnSizes(const QList<int> &sizes);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool hasHiddenPane() const;
    int laidOutTotal() const;
    // Sets the heights fitted from `own`, which become the own heights.
    void fitTo(const QList<int> &own);
    // Makes sane heights found where no own heights are known.
    void fitUnknown();

    QList<int> m_own;
    // The heights last fitted; anything else found later was set by someone else.
    QList<int> m_fitted;
};

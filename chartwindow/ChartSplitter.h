#pragma once

#include <QList>
#include <QSplitter>

// The chart's vertical splitter: the price pane on top, the study panes (or their tabs) below.
// The study panes keep their own heights while the price pane, taking every change, stays at
// least twice as tall as they are together (or as tall as it was, when less); a chart shorter
// than that shrinks every pane, the price pane keeping the larger part (up to two thirds, never
// more than its own height nor less than its share) instead of being squeezed flat. Heights
// set by the user, by code or by a restored state are the new own heights.
class ChartSplitter : public QSplitter
{
    Q_OBJECT

public:
    explicit ChartSplitter(QWidget *parent = nullptr);

    // The heights for `total` pixels of panes from the own heights (first entry the price
    // pane); empty when they give no rule (fewer than two panes, no price pane height).
    static QList<int> fittedSizes(const QList<int> &own, int total);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<int> m_own;
    // The heights last fitted; anything else found later was set by someone else.
    QList<int> m_fitted;
};

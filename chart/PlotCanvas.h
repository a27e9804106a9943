#pragma once

#include <QRect>
#include <QVector>
#include <qwt_plot_canvas.h>

class QwtPlotItem;

// The canvas of a chart pane. It keeps its backing store across replots and draws into it
// again rather than allocating a new one for every replot. A replot that was told to expect a
// live price (setTailReplotAllowed) compares the pane with its state at the previous replot
// and redraws only the strip from the first changed sample to the right edge, when it can
// show that nothing else changed: same size, scales, background and items, no item moved,
// relabelled, shown or hidden, and no series changed left of the strip. Otherwise, and for
// every other replot, the whole canvas is drawn. A canvas keeps track of what it shows from
// the first replot that was offered a strip on (so only live charts pay for it).
class PlotCanvas : public QwtPlotCanvas
{
    Q_OBJECT

public:
    explicit PlotCanvas(QwtPlot *plot = nullptr);
    ~PlotCanvas() override;

    // Whether the next replots may redraw only the changed right-hand strip.
    void setTailReplotAllowed(bool allowed) { m_tailAllowed = allowed; }
    // The area the last replot asked to redraw (canvas coordinates).
    QRect lastDamage() const { return m_lastDamage; }

public slots:
    // Takes the place of QwtPlotCanvas::replot (the plot calls it by name).
    void replot();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // What one item showed at a replot.
    struct ItemPrint
    {
        const QwtPlotItem *item = nullptr;
        int rtti = 0;
        double z = 0;
        bool visible = false;
        QRectF bounds;
        QString text;
        // Series: sample count, the first sample kept, numbers per sample and the kept
        // samples' numbers (x first); unknown when the samples could not be compared.
        bool series = false;
        bool unknown = false;
        int size = 0;
        int first = 0;
        int stride = 0;
        QVector<double> values;
    };
    struct State
    {
        bool valid = false;
        QSize size;
        QRect contents;
        QBrush background;
        double maps[4][4] = {};
        QVector<ItemPrint> items;
    };

    State capture() const;
    // The strip to redraw from `before` to `after`; the whole canvas when more changed.
    QRect tailDamage(const State &before, const State &after) const;
    // The backing store can be drawn into again (plain opaque background, no rounded border).
    bool canReuseStore() const;

    State m_state;
    QRect m_dirty;
    QRect m_lastDamage;
    bool m_tailAllowed = false;
    bool m_tracking = false;
};

#pragma once

#include "chart/ChartEnums.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>

class QBrush;
class QPainter;
class QPen;
class QRegion;
class QwtPlot;
class QwtPlotItem;
class QwtScaleMap;
class PlotItemEditorOverlay;

// The chart pane's editor of the user's items (drawings, markers, text labels, shape items):
// selects, moves, reshapes and erases them with the mouse by the active tool, keeps the pane's
// selection set, and raises, lowers, recolours or erases on request. A dragged item is painted
// on an overlay, so the pane is not replotted while the mouse moves.
class PlotItemEditor : public QObject
{
    Q_OBJECT
public:
    explicit PlotItemEditor(QwtPlot *plot);
    ~PlotItemEditor() override;

    QwtPlot *plot() const;
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);
    Vantorel::ChartAction mode() const { return m_mode; }

    // The topmost visible item the hit test accepts at a canvas position, or null.
    QwtPlotItem *itemAt(const QPoint &pos) const;
    bool eraseItem(QwtPlotItem *item);
    void eraseSelectedItems();
    void setSelectedItemsPen(const QPen &pen);
    void setSelectedItemsBrush(const QBrush &brush);
    // In the order they were selected; the last is the most recent.
    QList<QwtPlotItem *> selectedItems() const { return m_selection; }
    bool hasSelection() const { return !m_selection.isEmpty(); }
    void requestEditAttributes(QwtPlotItem *item);
    // A drawing or marker reports its new selected state here.
    void itemSelectionChanged(QwtPlotItem *item, bool selected);

    QwtPlotItem *movedItem() const { return m_movedItem; }
    // Takes over the painting of an item another editor drags (the drawing editor's handles);
    // the release ends it as a move. False when a move is already under way.
    bool grabItem(QwtPlotItem *item, const QPoint &pos);
    void updateOverlay();
    void drawOverlay(QPainter *painter) const;
    // Where the overlay paints the dragged item, so only that much of the canvas is redrawn.
    QRegion overlayRegion() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void setMode(Vantorel::ChartAction mode);
    void clearSelection();
    void eraseItem();
    void bringForward();
    void sendBackward();
    void onItemAttached(QwtPlotItem *plotItem, bool on);
    void select(const QPoint &pos, Qt::KeyboardModifiers modifiers);
    void select(const QPoint &pos);
    void selectPlotItem(QwtPlotItem *item, Qt::KeyboardModifiers modifiers);
    void selectPlotItem(QwtPlotItem *item);
    bool deselectPlotItem(QwtPlotItem *item);

signals:
    void selectionChanged();
    void plotItemMoved(QwtPlotItem *item);
    void editAttributes(QwtPlotItem *item);

private:
    bool hitTest(QwtPlotItem *item, const QPoint &pos) const;
    QwtPlotItem *movableItemAt(const QPoint &pos) const;
    QwtPlotItem *itemOfActionPoint() const;
    bool beginMove(const QPoint &pos);
    // The plot-coordinate step from the last mouse position to `pos`.
    QPointF plotDelta(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QPoint &pos) const;
    bool moveItem(const QPoint &pos);
    bool reshapeItem(const QPoint &pos);
    void endMove();
    void startOverlay(QwtPlotItem *item, const QPoint &pos);
    void deleteOverlay();
    void changeZ(QwtPlotItem *item, double delta);
    bool setItemSelected(QwtPlotItem *item, bool on);
    void noteSelection();
    void endSelectionChange();

    int m_suspend = 0;
    QList<QwtPlotItem *> m_selection;
    QList<QwtPlotItem *> m_noted;
    QwtPlotItem *m_movedItem = nullptr;
    bool m_enabled = false;
    QPointF m_lastPosition;
    QPointF m_currentPosition;
    Vantorel::ChartAction m_mode = Vantorel::MoveTool;
    QPointer<PlotItemEditorOverlay> m_overlay;
    // The marker's value when its move began: a click that moves nothing reports no change.
    QPointF m_startValue;
};

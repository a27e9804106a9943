#pragma once

#include <QObject>
#include <QPointer>

class QwtPlot;
class QwtPlotItem;
class PlotItemEditor;

namespace drawingobjects {
class AbstractDrawing;
}

// Reshapes a drawing by dragging one of its handles with the pen tool; points snap by the
// magnet. The dragged drawing is painted on the item editor's overlay, not by replots.
class DrawingEditor : public QObject
{
    Q_OBJECT
public:
    explicit DrawingEditor(QwtPlot *plot);
    ~DrawingEditor() override;

    QwtPlot *plot() const;
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);
    // The item editor whose overlay paints the dragged drawing.
    void setItemEditor(PlotItemEditor *editor);

    drawingobjects::AbstractDrawing *editedDrawing() const { return m_drawing; }
    int handleIndex() const { return m_handle; }
    bool isDragging() const { return m_dragging; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onItemAttached(QwtPlotItem *plotItem, bool on);

private:
    void pickHandle(const QPoint &pos);
    void dragHandle(const QPoint &pos);
    void forget();

    bool m_enabled = false;
    drawingobjects::AbstractDrawing *m_drawing = nullptr;
    int m_handle = -1;
    bool m_dragging = false;
    QPointer<PlotItemEditor> m_itemEditor;
};

#pragma once

#include <QPointer>
#include <qwt_widget_overlay.h>

class PlotItemEditor;

// Paints the item the editor drags over the canvas, so the canvas keeps its cached image; only
// the item's own area of the canvas is redrawn on each move.
class PlotItemEditorOverlay : public QwtWidgetOverlay
{
public:
    PlotItemEditorOverlay(QWidget *canvas, PlotItemEditor *editor);
    ~PlotItemEditorOverlay() override;

protected:
    void drawOverlay(QPainter *painter) const override;
    QRegion maskHint() const override;

private:
    QPointer<PlotItemEditor> m_editor;
};

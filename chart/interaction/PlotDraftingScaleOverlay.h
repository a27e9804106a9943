/*
 * Declares the canvas overlay that draws the drafting line, holding its scale weakly so that
 * either may be destroyed first.
 */
#pragma once

#include <QPointer>
#include <qwt_widget_overlay.h>

class PlotDraftingScale;

// Paints the drafting line over the canvas.
class PlotDraftingScaleOverlay : public QwtWidgetOverlay
{
public:
    PlotDraftingScaleOverlay(QWidget *canvas, PlotDraftingScale *scale);
    ~PlotDraftingScaleOverlay() override;

protected:
    void drawOverlay(QPainter *painter) const override;

private:
    QPointer<PlotDraftingScale> m_scale;
};

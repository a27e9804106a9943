/*
 * Passes each paint of the overlay to the drafting scale, which holds the marker and decides
 * whether a line is drawn; without a scale nothing is painted.
 */
#include "chart/interaction/PlotDraftingScaleOverlay.h"

#include "chart/interaction/PlotDraftingScale.h"

PlotDraftingScaleOverlay::PlotDraftingScaleOverlay(QWidget *canvas, PlotDraftingScale *scale)
    : QwtWidgetOverlay(canvas), m_scale(scale)
{
    setMaskMode(QwtWidgetOverlay::NoMask);
    setRenderMode(QwtWidgetOverlay::AutoRenderMode);
}

PlotDraftingScaleOverlay::~PlotDraftingScaleOverlay() = default;

void PlotDraftingScaleOverlay::drawOverlay(QPainter *painter) const
{
    if (m_scale)
        m_scale->drawLine(painter);
}

/*
 * Hands what to paint and which area to cover over to the editor. If the editor is destroyed
 * first, the guarded pointer turns null, so nothing is painted and the region is empty.
 */
#include "chart/interaction/PlotItemEditorOverlay.h"

#include "chart/interaction/PlotItemEditor.h"

PlotItemEditorOverlay::PlotItemEditorOverlay(QWidget *canvas, PlotItemEditor *editor)
    : QwtWidgetOverlay(canvas), m_editor(editor)
{
    setMaskMode(QwtWidgetOverlay::MaskHint);
    setRenderMode(QwtWidgetOverlay::AutoRenderMode);
}

PlotItemEditorOverlay::~PlotItemEditorOverlay() = default;

void PlotItemEditorOverlay::drawOverlay(QPainter *painter) const
{
    if (m_editor)
        m_editor->drawOverlay(painter);
}

QRegion PlotItemEditorOverlay::maskHint() const
{
    return m_editor ? m_editor->overlayRegion() : QRegion();
}

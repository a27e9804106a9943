#include "chart/interaction/PlotItemEditorOverlay.h"

#include "chart/interaction/PlotItemEditor.h"

PlotItemEditorOverlay::PlotItemEditorOverlay(QWidget *canvas, PlotItemEditor *editor)
    : QwtWidgetOverlay(canvas), m_editor(editor)
{
    setMaskMode(QwtWidgetOverlay::NoMask);
    setRenderMode(QwtWidgetOverlay::AutoRenderMode);
}

PlotItemEditorOverlay::~PlotItemEditorOverlay() = default;

void PlotItemEditorOverlay::drawOverlay(QPainter *painter) const
{
    if (m_editor)
        m_editor->drawOverlay(painter);
}

/*
 * Builds a pane caption as a QwtText and shows or hides it by attaching it to the plot or
 * detaching it. Text and brush can be set in either order, because both setters end up in
 * refreshText(), which puts the stored box and text colours on the current text.
 */
#include "chart/PlotDisplayName.h"

#include "chart/ColorScheme.h"
#include "chart/RichTextRewrite.h"

#include <QFont>
#include <QPen>
#include <qwt_plot.h>
#include <qwt_text.h>

PlotDisplayName::PlotDisplayName(QwtPlot *plot)
    : m_plot(plot)
{
    setRenderHint(QwtPlotItem::RenderAntialiased, true);
    setZ(91);
}

PlotDisplayName::~PlotDisplayName() = default;

void PlotDisplayName::setDisplayName(const QString &text, bool upperCase)
{
    QwtText t = RichTextRewrite::qwtText(text);
    t.setRenderFlags(Qt::AlignLeft | Qt::AlignTop);
    QFont font;
    font.setPointSize(12);
    if (upperCase)
        font.setCapitalization(QFont::AllUppercase);
    t.setFont(font);
    setText(t);
    refreshText();
}

void PlotDisplayName::setBrush(const QBrush &brush)
{
    if (brush == m_brush)
        return;
    m_brush = brush;
    m_textColor = contrastColor(brush.color());
    refreshText();
    itemChanged();
}

void PlotDisplayName::setVisible(bool on)
{
    QwtPlotTextLabel::setVisible(on);
    if (on)
        attach(m_plot);
    else
        detach();
}

void PlotDisplayName::refreshText()
{
    QwtText t = text();
    t.setBackgroundBrush(m_brush);
    // The border has the fill's colour, so its width of 10 enlarges the box around the text; the
    // miter join keeps the corners square.
    QPen border(QBrush(m_brush.color()), 10);
    border.setJoinStyle(Qt::MiterJoin);
    t.setBorderPen(border);
    t.setColor(m_textColor);
    setText(t);
}

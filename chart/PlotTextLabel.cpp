#include "chart/PlotTextLabel.h"

#include "chart/RichTextRewrite.h"

#include <QPainter>

PlotTextLabel::PlotTextLabel() = default;
PlotTextLabel::~PlotTextLabel() = default;

int PlotTextLabel::rtti() const
{
    return Rtti;
}

void PlotTextLabel::setPosition(const QPointF &position)
{
    if (position == m_position)
        return;
    m_position = position;
    itemChanged();
}

void PlotTextLabel::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                         const QRectF &canvasRect) const
{
    // Qwt paints the label into a cached pixmap of the text's whole size: a text far larger
    // than the canvas (a long line in a table of many rows) would make one of gigabytes.
    // Such a text is drawn straight onto the canvas, clipped to it.
    const int m = margin();
    const QRectF rect = textRect(canvasRect.adjusted(m, m, -m, -m), text().textSize(painter->font()));
    if (rect.width() * rect.height() <= 4 * canvasRect.width() * canvasRect.height()) {
        QwtPlotTextLabel::draw(painter, xMap, yMap, canvasRect);
        return;
    }
    painter->save();
    painter->setClipRect(canvasRect, Qt::IntersectClip);
    text().draw(painter, rect);
    painter->restore();
}

QRectF PlotTextLabel::textRect(const QRectF &rect, const QSizeF &textSize) const
{
    QRectF r = QwtPlotTextLabel::textRect(rect, textSize);
    if (!m_position.isNull())
        r.moveTopLeft(m_position);
    return r;
}

void PlotTextLabel::setSourceText(const QString &text)
{
    QwtText shown = this->text();
    RichTextRewrite::setText(shown, text);
    m_sourceText = text;
    m_shownText = shown.text();
    setText(shown);
}

QString PlotTextLabel::sourceText() const
{
    const QString shown = text().text();
    return shown == m_shownText ? m_sourceText : shown;
}

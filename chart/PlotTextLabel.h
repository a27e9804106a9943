#pragma once

#include <QPointF>
#include <qwt_plot_textlabel.h>

// A text at a canvas pixel position; (0, 0) lets the alignment place it.
class PlotTextLabel : public QwtPlotTextLabel
{
public:
    enum { Rtti = 1105 };
    PlotTextLabel();
    ~PlotTextLabel() override;

    int rtti() const override;
    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;
    QPointF position() const { return m_position; }
    void setPosition(const QPointF &position);
    void setPosition(double x, double y) { setPosition(QPointF(x, y)); }
    // A text typed, read from a file or a script's: shown as the rich-text rewrite writes it,
    // and kept as given, to save.
    void setSourceText(const QString &text);
    // The text as given, or the label's own when it was set otherwise since.
    QString sourceText() const;

protected:
    QRectF textRect(const QRectF &rect, const QSizeF &textSize) const override;

private:
    QPointF m_position;
    QString m_sourceText;
    QString m_shownText;
};

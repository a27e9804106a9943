/*
 * Declares a scale that adds last-price and countdown boxes to those of ScaleDraw. Its state is
 * set from outside through setLastPrice() and setCountdownText(), and the const drawing methods
 * only read it.
 */
#pragma once

#include "chart/ScaleDraw.h"

#include <QPair>

// The price axis of the price pane: also a box at the last price and the countdown below it.
class QuoteScaleDraw : public ScaleDraw
{
public:
    explicit QuoteScaleDraw(QwtPlot *plot);
    ~QuoteScaleDraw() override;

    void draw(QPainter *painter, const QPalette &palette) const override;
    QwtText label(double value) const override;
    void setDisplayDigits(int digits) override;
    QVector<ValueScaleEngine::Box> valueBoxes(const QFont &font) const override;

    void setLastPrice(double price);
    // Returns 0 while there is no last price.
    double lastPrice() const { return m_lastPrice; }
    QString lastPriceText() const { return m_lastLabel.second.text(); }
    void setCountdownText(const QString &text);
    QString countdownText() const { return m_countdown; }
    void setLastPriceBrush(const QBrush &brush) { m_lastBrush = brush; }
    void setLastPriceTextColor(const QColor &color) { m_lastPen = QPen(color); }
    QBrush lastPriceBrush() const { return m_lastBrush; }
    QPen lastPricePen() const { return m_lastPen; }

private:
    double m_lastPrice = 0;
    // The price that the text was made for, then the text. It depends on the display digits too,
    // so setDisplayDigits() has to renew it.
    QPair<double, QwtText> m_lastLabel{0, QwtText()};
    QBrush m_lastBrush;
    QPen m_lastPen;
    QString m_countdown;
    // The countdown string and the label built from it, made again only when the string changes.
    QPair<QString, QwtText> m_countdownLabel;
};

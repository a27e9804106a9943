/*
 * Draws a price axis with a box at the last price and a countdown box attached to it. The setters
 * store the price and the countdown and keep a ready-made label of each, so painting does not
 * format the number again. valueBoxes() reports the boxes and draw() paints them, both from the
 * same cached labels. A last price of 0 means there is none, and then neither box appears, even if
 * a countdown is set.
 */
#include "chart/QuoteScaleDraw.h"

#include "chart/NumberFormat.h"

#include <QLocale>
#include <QPainter>

QuoteScaleDraw::QuoteScaleDraw(QwtPlot *plot)
    : ScaleDraw(plot)
{
}

QuoteScaleDraw::~QuoteScaleDraw() = default;

QwtText QuoteScaleDraw::label(double value) const
{
    // Tick labels and the last-price box both take their text from here, so they show the same
    // number of digits.
    return QwtText(formatNumber(QLocale(), snapToZero(value), displayDigits()));
}

void QuoteScaleDraw::setDisplayDigits(int digits)
{
    if (digits == displayDigits())
        return;
    // The base class must have the new digits before label() runs below, because label() reads
    // them back through displayDigits().
    ScaleDraw::setDisplayDigits(digits);
    // The last-price box follows new digits at once, not only with the next price.
    if (m_lastPrice != 0)
        m_lastLabel = qMakePair(m_lastPrice, label(m_lastPrice));
}

void QuoteScaleDraw::setLastPrice(double price)
{
    m_lastPrice = price;
    // The text is made again only for another price, or while there is no text yet: the cache
    // starts with the key 0 and an empty label.
    if (price != m_lastLabel.first || m_lastLabel.second.isEmpty())
        m_lastLabel = qMakePair(price, label(price));
}

void QuoteScaleDraw::setCountdownText(const QString &text)
{
    m_countdown = text;
    if (text != m_countdownLabel.first)
        m_countdownLabel = qMakePair(text, QwtText(text));
}

QVector<ValueScaleEngine::Box> QuoteScaleDraw::valueBoxes(const QFont &font) const
{
    QVector<ValueScaleEngine::Box> boxes = ScaleDraw::valueBoxes(font);
    if (m_lastPrice != 0) {
        // The last two arguments of both boxes must stay the same as in draw(), or the boxes
        // reported here would differ from those painted.
        boxes.append(valueBox(m_lastLabel.second, font, m_lastPrice, false, 0));
        if (!m_countdown.isEmpty())
            boxes.append(valueBox(m_countdownLabel.second, font, m_lastPrice, true, 3));
    }
    return boxes;
}

void QuoteScaleDraw::draw(QPainter *painter, const QPalette &palette) const
{
    // The scale goes first and the cursor box last, so the cursor box lies over the last-price and
    // countdown boxes where they overlap.
    QwtAbstractScaleDraw::draw(painter, palette);
    drawCurveBoxes(painter);
    if (m_lastPrice != 0) {
        painter->save();
        painter->setPen(m_lastPen);
        painter->setBrush(m_lastBrush);
        drawValueBox(painter, m_lastLabel.second, m_lastPrice, false, 0);
        if (!m_countdown.isEmpty())
            drawValueBox(painter, m_countdownLabel.second, m_lastPrice, true, 3);
        painter->restore();
    }
    drawCursorBox(painter);
}

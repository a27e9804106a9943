/*
 * Paints a button that shows a price and colours it by the last move. setQuote compares the new
 * price with the old one and emits quoteChanged, which leads to updateText; paintEvent later takes
 * its colour from currentColor. A direction of -1 means there is nothing to compare with yet.
 */
#include "trading/QuoteButton.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionButton>

#include <cmath>

namespace {

const QColor kPressed(48, 48, 48);
const QColor kDown(255, 48, 18);
const QColor kUp(76, 142, 251);
const QColor kDisabled(165, 165, 165);
const QColor kUnchanged(141, 141, 141);
const QColor kText(255, 255, 255);

} // namespace

QuoteButton::QuoteButton(QWidget *parent)
    : QPushButton(parent)
{
    QFont font = QApplication::font();
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() * 1.8 : 16;
    font.setPointSizeF(qMin(size, 18.0));
    setFont(font);
    setEnabled(false);
    setMinimumHeight(35);
    connect(this, &QuoteButton::digitsChanged, this, &QuoteButton::updateText);
    connect(this, &QuoteButton::quoteChanged, this, &QuoteButton::updateText);
}

void QuoteButton::setDigits(int digits)
{
    // Prices before and after this call are not compared, so the next quote starts neutral.
    m_direction = -1;
    if (digits != m_digits) {
        m_digits = digits;
        emit digitsChanged(digits);
    }
}

void QuoteButton::clearQuote()
{
    m_hasQuote = false;
    m_quote = 0;
    m_direction = -1;
    setText(QString());
    update();
}

void QuoteButton::setQuote(double quote)
{
    if (m_hasQuote && quote == m_quote && !std::isnan(quote) && !std::isnan(m_quote))
        return;
    m_hasQuote = true;
    const double old = m_quote;
    m_quote = quote;
    // The first quote after a reset is neutral. After that, 1.1000 to 1.1002 gives 1, and back to
    // 1.1000 gives 2.
    if (m_direction == -1)
        m_direction = 0;
    else
        m_direction = quote > old ? 1 : quote < old ? 2 : 0;
    emit quoteChanged(quote);
}

void QuoteButton::updateText()
{
    if (!m_hasQuote)
        return;
    setText(locale().toString(m_quote, 'f', qMax(0, m_digits)));
    // setText repaints only if the text differs. With 4 digits, 1.10021 and 1.10024 both read
    // 1.1002, so a new direction has to ask for its own repaint.
    if (m_direction != m_paintedDirection) {
        update();
        m_paintedDirection = m_direction;
    }
}

QColor QuoteButton::currentColor() const
{
    // Disabled outranks pressed, direction and hover.
    if (!isEnabled())
        return kDisabled;
    QColor color = isDown() ? kPressed : m_direction == 1 ? kUp : m_direction == 2 ? kDown : kUnchanged;
    if (!isDown() && underMouse())
        color = color.lighter(105);
    return color;
}

void QuoteButton::paintEvent(QPaintEvent *)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    QPainter painter(this);
    painter.save();
    const QColor color = currentColor();
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    QLinearGradient gradient(area.bottomLeft(), area.topLeft());
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, color.darker(120));
    painter.fillRect(area, gradient);
    painter.setPen(QPen(color.lighter(150), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
    painter.setPen(QPen(kText, 3));
    painter.drawText(rect(), Qt::AlignCenter, option.text);
    painter.restore();
}

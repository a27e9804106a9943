#pragma once

#include <QPushButton>

// A price button that paints the direction of the last change of its price.
class QuoteButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(double quote READ quote WRITE setQuote NOTIFY quoteChanged)

public:
    explicit QuoteButton(QWidget *parent = nullptr);

    double quote() const { return m_quote; }
    void setQuote(double quote);
    void setDigits(int digits);
    // No price (no session): the button shows nothing until the next quote.
    void clearQuote();
    bool hasQuote() const { return m_hasQuote; }
    int digits() const { return m_digits; }
    // -1 reset, 0 unchanged, 1 up, 2 down.
    int direction() const { return m_direction; }
    // The fill colour for the current state.
    QColor currentColor() const;

signals:
    void digitsChanged(int digits);
    void quoteChanged(double quote);

public slots:
    void updateText();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_digits = 6;
    double m_quote = 0;
    bool m_hasQuote = false;
    int m_direction = 0;
    int m_paintedDirection = 0;
};

/*
 * Keeps a child button inside the edit's right end; no layout manages it, so text changes show or
 * hide it and each resize places it by hand.
 */
#include "shell/LineEdit.h"

#include <QToolButton>

LineEdit::LineEdit(QWidget *parent) : QLineEdit(parent), m_clearButton(new QToolButton(this))
{
    m_clearButton->setCursor(Qt::ArrowCursor);
    m_clearButton->setIcon(QIcon(QStringLiteral(":/icons/toolbar_clear.svg")));
    m_clearButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; margin-right: 11px; }"));
    // The edit starts empty and textChanged comes only with a change, so the first state is set
    // here.
    m_clearButton->hide();
    connect(m_clearButton, &QToolButton::clicked, this, &QLineEdit::clear);
    connect(this, &QLineEdit::textChanged, this, &LineEdit::updateClearButton);
    setMinimumHeight(sizeHint().height());
    // Typed text never runs under the button.
    setStyleSheet(QStringLiteral("QLineEdit { padding-right: %1px; }").arg(m_clearButton->sizeHint().width()));
}

void LineEdit::updateClearButton(const QString &text)
{
    m_clearButton->setVisible(!text.isEmpty());
}

void LineEdit::resizeEvent(QResizeEvent *)
{
    const QSize hint = m_clearButton->sizeHint();
    const QRect r = rect();
    // With height 24 and hint height 16, the centre is 11 and the top 11 - 8 = 3.
    m_clearButton->move(r.right() - hint.width(), int(r.center().y() - hint.height() / 2.0));
}

/*
 * Both buttons and the Enter key end in accept() or reject(), which emit their signals first and
 * hide the widget last. Hiding neither deletes it nor clears the text, so the last entry is still
 * there when it is shown again.
 */
#include "shell/InputEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

InputEdit::InputEdit(QWidget *parent)
    : QWidget(parent), m_label(new QLabel(this)), m_lineEdit(new QLineEdit(this)), m_ok(new QToolButton(this)),
      m_cancel(new QToolButton(this))
{
    m_ok->setToolTip(QStringLiteral("Ok"));
    m_ok->setIcon(QIcon(QStringLiteral(":/icons/toolbar_ok.svg")));
    m_cancel->setToolTip(QStringLiteral("Cancel"));
    m_cancel->setIcon(QIcon(QStringLiteral(":/icons/toolbar_cancel.svg")));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(m_lineEdit);
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    layout->addLayout(row);

    // Slots run in the order they are connected: a click on Ok emits accepted() first and then,
    // through accept(), accepted(text). Enter goes straight to accept().
    connect(m_ok, &QToolButton::clicked, this, QOverload<>::of(&InputEdit::accepted));
    connect(m_ok, &QToolButton::clicked, this, &InputEdit::accept);
    connect(m_cancel, &QToolButton::clicked, this, &InputEdit::rejected);
    connect(m_cancel, &QToolButton::clicked, this, &InputEdit::reject);
    connect(m_lineEdit, &QLineEdit::returnPressed, this, &InputEdit::accept);
}

void InputEdit::setLabelText(const QString &text)
{
    m_label->setText(text);
}

void InputEdit::setText(const QString &text)
{
    m_lineEdit->setText(text);
}

QString InputEdit::text() const
{
    return m_lineEdit->text();
}

void InputEdit::accept()
{
    emit accepted(m_lineEdit->text());
    emit signalClose(true);
    hide();
}

void InputEdit::reject()
{
    // Passes true just as accept() does, so the flag does not tell the two outcomes apart.
    emit signalClose(true);
    hide();
}

/*
 * Asks for a name inline and reports it by signal. OK and Return both lead to accept(), which runs
 * the validator: a message keeps the prompt open, an empty result emits the name and closes.
 * Cancel leads to reject(), which closes without emitting a name.
 */
#include "tables/ListNameEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

ListNameEdit::ListNameEdit(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_lineEdit(new QLineEdit(this))
    , m_error(new QLabel(this))
    , m_ok(new QToolButton(this))
    , m_cancel(new QToolButton(this))
{
    m_ok->setText(tr("OK"));
    m_cancel->setText(tr("Cancel"));
    m_error->setStyleSheet(QStringLiteral("color: red"));
    m_error->setWordWrap(true);
    m_error->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(m_lineEdit);
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    layout->addLayout(row);
    layout->addWidget(m_error);

    connect(m_ok, &QToolButton::clicked, this, &ListNameEdit::accept);
    connect(m_cancel, &QToolButton::clicked, this, &ListNameEdit::reject);
    connect(m_lineEdit, &QLineEdit::returnPressed, this, &ListNameEdit::accept);
    // Hides the message once the user types but does not clear it, so errorText() still returns
    // it.
    connect(m_lineEdit, &QLineEdit::textEdited, m_error, &QLabel::hide);
}

void ListNameEdit::setLabelText(const QString &text)
{
    m_label->setText(text);
}

void ListNameEdit::setText(const QString &text)
{
    m_lineEdit->setText(text);
    // QLineEdit::setText() does not emit textEdited, so an old message has to be removed here.
    m_error->clear();
    m_error->hide();
}

QString ListNameEdit::text() const
{
    return m_lineEdit->text();
}

QString ListNameEdit::errorText() const
{
    return m_error->text();
}

void ListNameEdit::accept()
{
    const QString name = m_lineEdit->text();
    // Without a validator every name passes, the empty one included.
    const QString problem = m_validator ? m_validator(name) : QString();
    if (!problem.isEmpty()) {
        m_error->setText(problem);
        m_error->show();
        return;
    }
    // The name goes out before the close signal, so directly connected receivers have it by the
    // time they are told to close.
    emit accepted(name);
    emit signalClose(true);
    hide();
}

void ListNameEdit::reject()
{
    // Sends the same true as accept() does; only the absence of accepted() marks a cancel.
    emit signalClose(true);
    hide();
}

/*
 * Lays out the editors of one level from left to right. The row keeps no level of its own; its
 * state is whatever the child widgets hold. A click on the remove button is passed on as a signal
 * that carries the row.
 */
#include "studies/StyledLevelEditWidget.h"

#include "studies/StrokeStyleEditWidget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

StyledLevelEditWidget::StyledLevelEditWidget(QWidget *parent)
    : QWidget(parent),
      m_remove(new QToolButton(this)),
      m_enabled(new QCheckBox(this)),
      m_value(new QLineEdit(this)),
      m_stroke(new StrokeStyleEditWidget(this))
{
    m_remove->setText(tr("Remove"));
    m_remove->setToolTip(tr("Remove"));
    m_remove->setIcon(QIcon(QStringLiteral(":/icons/toolbar_clear.svg")));
    m_remove->setAutoRaise(true);
    m_remove->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_enabled->setToolTip(tr("Show/Hide"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_remove);
    layout->addWidget(m_enabled);
    layout->addWidget(m_value);
    layout->addWidget(m_stroke);

    connect(m_remove, &QToolButton::clicked, this, &StyledLevelEditWidget::onRemoveButtonClicked);
}

void StyledLevelEditWidget::onRemoveButtonClicked()
{
    // This still runs inside the button's click, so a receiver has to put off deleting the row.
    emit removeButtonClicked(this);
}

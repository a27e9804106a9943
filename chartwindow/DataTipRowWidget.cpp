/*
 * Lays out one name and value pair side by side with the value in bold; the owner sets the texts,
 * colours and visibility through the two label accessors.
 */
#include "chartwindow/DataTipRowWidget.h"

#include <QHBoxLayout>
#include <QLabel>

DataTipRowWidget::DataTipRowWidget(QWidget *parent)
    : QWidget(parent), m_nameLabel(new QLabel(this)), m_valueLabel(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 1, 3, 1);
    layout->addWidget(m_nameLabel);
    layout->addWidget(m_valueLabel);
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = m_valueLabel->font();
    bold.setBold(true);
    m_valueLabel->setFont(bold);
}

DataTipRowWidget::~DataTipRowWidget() = default;

/*
 * Sets a caption, a colour button and a pattern combo in a row and joins both choices into one
 * QBrush. Either control's signal leads to brushAccepted(), which reads both back.
 */
#include "studies/BrushToolSet.h"

#include "studies/BrushStyleComboBox.h"
#include "studies/ColorDialogWidgetAction.h"
#include "studies/ColorToolButton.h"

#include <QHBoxLayout>
#include <QLabel>

BrushToolSet::BrushToolSet(QWidget *parent)
    : QWidget(parent),
      m_label(new QLabel(this)),
      m_color(new ColorDialogWidgetAction(this)),
      m_fill(new BrushStyleComboBox(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_label->setText(QStringLiteral("<small>%1</small>").arg(tr("Fill")));
    layout->addWidget(m_label);
    layout->addWidget(m_color->toolButton());
    layout->addWidget(m_fill);
    connectSignals();
}

void BrushToolSet::connectSignals()
{
    connect(m_color, &ColorDialogWidgetAction::colorSelected, this, &BrushToolSet::brushAccepted);
    // activated comes from the user's choice only, not from setting the index in code.
    connect(m_fill, QOverload<int>::of(&QComboBox::activated), this, &BrushToolSet::brushAccepted);
}

QBrush BrushToolSet::brush() const
{
    return QBrush(m_color->color(), m_fill->currentBrushStyle());
}

void BrushToolSet::setBrush(QBrush brush)
{
    // Without this, the colour's signal would announce the new colour with the old pattern.
    ++m_updating;
    m_color->setColor(brush.color());
    m_fill->setCurrentBrushStyle(brush.style());
    --m_updating;
}

void BrushToolSet::setColor(QColor color)
{
    // Not counted in m_updating, so a changed colour is announced.
    m_color->setColor(color);
}

void BrushToolSet::brushAccepted()
{
    if (m_updating == 0)
        emit brushSelected(brush());
}

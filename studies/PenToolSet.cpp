/*
 * Joins a colour action, a width combo and a style combo into one row that edits a QPen. A user's
 * choice in one of them reaches penAccepted, which reads all three and emits the whole pen. setPen
 * loads the same controls with m_updating raised, which keeps penAccepted silent.
 */
#include "studies/PenToolSet.h"

#include "studies/ColorDialogWidgetAction.h"
#include "studies/ColorToolButton.h"
#include "studies/PenStyleComboBox.h"
#include "studies/PenWidthComboBox.h"

#include <QHBoxLayout>
#include <QLabel>

PenToolSet::PenToolSet(QWidget *parent)
    : QWidget(parent),
      m_label(new QLabel(this)),
      m_color(new ColorDialogWidgetAction(this)),
      m_width(new PenWidthComboBox(this)),
      m_style(new PenStyleComboBox(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_width->setCurrentPenWidth(3);
    m_label->setText(QStringLiteral("<small>%1</small>").arg(tr("Stroke")));
    layout->addWidget(m_label);
    layout->addWidget(m_color->toolButton());
    layout->addWidget(m_width);
    layout->addWidget(m_style);
    connectSignals();
}

void PenToolSet::connectSignals()
{
    connect(m_color, &ColorDialogWidgetAction::colorSelected, this, &PenToolSet::penAccepted);
    // QComboBox emits activated for user choices only, so setting a value from code does not come
    // through here.
    connect(m_width, QOverload<int>::of(&QComboBox::activated), this, &PenToolSet::penAccepted);
    connect(m_style, QOverload<int>::of(&QComboBox::activated), this, &PenToolSet::penAccepted);
}

QPen PenToolSet::pen() const
{
    QPen pen(m_color->color());
    pen.setWidth(m_width->currentPenWidth());
    pen.setStyle(m_style->currentPenStyle());
    return pen;
}

void PenToolSet::setPen(QPen pen)
{
    // A counter rather than a flag, so nested loads stay silent until the outermost one ends.
    ++m_updating;
    m_color->setColor(pen.color());
    m_width->setCurrentPenWidth(pen.width());
    m_style->setCurrentPenStyle(pen.style());
    --m_updating;
}

void PenToolSet::setColor(QColor color)
{
    m_color->setColor(color);
}

void PenToolSet::penAccepted()
{
    if (m_updating == 0)
        emit penSelected(pen());
}

/*
 * Lays out a colour button, a width combo and a style combo in a row and passes each value
 * straight to or from its control. The controls hold the only copy of the values, so a getter
 * returns what is on show.
 */
#include "studies/StrokeStyleEditWidget.h"

#include "studies/ColorToolButton.h"
#include "studies/PenStyleComboBox.h"
#include "studies/PenWidthComboBox.h"

#include <QHBoxLayout>

StrokeStyleEditWidget::StrokeStyleEditWidget(QWidget *parent)
    : QWidget(parent),
      m_color(new ColorToolButton(this)),
      m_width(new PenWidthComboBox(this)),
      m_style(new PenStyleComboBox(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_color);
    layout->addWidget(m_width);
    layout->addWidget(m_style);
}

QColor StrokeStyleEditWidget::color() const
{
    return m_color->color();
}

void StrokeStyleEditWidget::setColor(const QColor &color)
{
    m_color->setColor(color);
}

double StrokeStyleEditWidget::width() const
{
    return m_width->currentPenWidth();
}

void StrokeStyleEditWidget::setWidth(double width)
{
    // The combo holds whole widths, so 2.9 is looked up as 2.
    m_width->setCurrentPenWidth(int(width));
}

int StrokeStyleEditWidget::penStyle() const
{
    return m_style->currentPenStyle();
}

void StrokeStyleEditWidget::setPenStyle(Qt::PenStyle style)
{
    m_style->setCurrentPenStyle(style);
}

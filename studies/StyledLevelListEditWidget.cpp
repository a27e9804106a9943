/*
 * Keeps the level rows in two orders: m_rows has the order of creation, which levels() follows,
 * and the layout has the order on screen. Rows come from createLevelWidget, which adds them to
 * m_rows and leaves placing them in the layout to the caller. The values live in the row editors,
 * so cleaning up reads them all out, sorts them and builds new rows.
 */
#include "studies/StyledLevelListEditWidget.h"

#include "studies/StrokeStyleEditWidget.h"
#include "studies/StyledLevelEditWidget.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

StyledLevelListEditWidget::StyledLevelListEditWidget(QWidget *parent)
    : QWidget(parent),
      m_rowsLayout(new QVBoxLayout),
      m_add(new QPushButton(tr("Add"), this)),
      m_more(new QPushButton(tr("More"), this)),
      m_validator(new QDoubleValidator(this))
{
    for (QPushButton *button : {m_add, m_more})
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    auto *menu = new QMenu(m_more);
    menu->addAction(tr("Clean Up"), this, &StyledLevelListEditWidget::sortLevels);
    menu->addAction(tr("Remove All"), this, &StyledLevelListEditWidget::removeAllLevels);
    m_more->setMenu(menu);
    connect(m_add, &QPushButton::clicked, this, &StyledLevelListEditWidget::addLevel);

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_add);
    bar->addWidget(m_more);
    bar->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(m_rowsLayout, 1);
    // This stretch outweighs the rows' 1, so spare height goes almost wholly below them and the
    // rows stay at the top.
    layout->addStretch(100);
}

QVector<StyledLevel> StyledLevelListEditWidget::levels() const
{
    QVector<StyledLevel> result;
    result.reserve(m_rows.size());
    for (StyledLevelEditWidget *row : m_rows) {
        StyledLevel level;
        bool ok = false;
        // Read in the same locale that createLevelWidget writes in. Text that is no number, empty
        // text included, counts as 0.
        level.value = locale().toDouble(row->valueEdit()->text(), &ok);
        if (!ok)
            level.value = 0;
        level.color = row->strokeEditor()->color();
        level.width = row->strokeEditor()->width();
        level.style = row->strokeEditor()->penStyle();
        level.enabled = row->enabledBox()->isChecked();
        result.append(level);
    }
    return result;
}

void StyledLevelListEditWidget::setLevels(const QVector<StyledLevel> &levels)
{
    for (StyledLevelEditWidget *row : qAsConst(m_rows)) {
        m_rowsLayout->removeWidget(row);
        // Deletes at once, so this must not be called from a signal of one of the rows. Clean Up
        // and Remove All come from the menu, where no row is in the middle of a click.
        delete row;
    }
    m_rows.clear();
    for (const StyledLevel &level : levels)
        m_rowsLayout->addWidget(createLevelWidget(level));
}

QVector<StyledLevel> StyledLevelListEditWidget::cleanedUp(QVector<StyledLevel> levels)
{
    // For example, 1 (off), 0.5 (on), 1 (on) sorts to 0.5 (on), 1 (on), 1 (off), and the step
    // after it drops the last. Equal entries keep their order, so the earlier row wins.
    std::stable_sort(levels.begin(), levels.end(), [](const StyledLevel &a, const StyledLevel &b) {
        if (a.value != b.value)
            return a.value < b.value;
        return a.enabled && !b.enabled;
    });
    // std::unique compares neighbours only, so it relies on the sort having put equal values side
    // by side.
    auto last = std::unique(levels.begin(), levels.end(),
                            [](const StyledLevel &a, const StyledLevel &b) { return a.value == b.value; });
    levels.erase(last, levels.end());
    return levels;
}

void StyledLevelListEditWidget::addLevel()
{
    m_rowsLayout->insertWidget(0, createLevelWidget(StyledLevel{}));
}

void StyledLevelListEditWidget::sortLevels()
{
    setLevels(cleanedUp(levels()));
}

void StyledLevelListEditWidget::removeAllLevels()
{
    setLevels({});
}

void StyledLevelListEditWidget::enableStrokeStyleEditWidget(bool enable)
{
    // Remembered so that rows created later start in the same state.
    m_strokeEditorsEnabled = enable;
    for (StyledLevelEditWidget *row : qAsConst(m_rows))
        row->strokeEditor()->setEnabled(enable);
}

StyledLevelEditWidget *StyledLevelListEditWidget::createLevelWidget(const StyledLevel &level)
{
    auto *row = new StyledLevelEditWidget(this);
    row->enabledBox()->setChecked(level.enabled);
    QLocale numbers = locale();
    // Without this, an English locale would write 1234.5 as "1,234.5".
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    // Six significant digits: 0.6180339 is written as 0.618034, and levels() reads that back.
    row->valueEdit()->setText(numbers.toString(level.value, 'g', 6));
    // One validator serves all rows. The list owns it, so deleting a row leaves it in place for
    // the others.
    row->valueEdit()->setValidator(m_validator);
    row->strokeEditor()->setColor(level.color);
    row->strokeEditor()->setWidth(level.width);
    row->strokeEditor()->setPenStyle(Qt::PenStyle(level.style));
    row->strokeEditor()->setEnabled(m_strokeEditorsEnabled);
    // The row goes on the next pass of the event loop (its own click is still running), but it
    // leaves the list at once so an Ok in between does not bring it back.
    connect(row, &StyledLevelEditWidget::removeButtonClicked, this, &StyledLevelListEditWidget::removeRow);
    m_rows.append(row);
    return row;
}

void StyledLevelListEditWidget::removeRow(StyledLevelEditWidget *row)
{
    // A row that has already been taken out is ignored.
    if (!m_rows.removeOne(row))
        return;
    m_rowsLayout->removeWidget(row);
    // Until the deferred delete runs, the row is still a child of this widget and would stay
    // visible outside the layout.
    row->hide();
    row->deleteLater();
}

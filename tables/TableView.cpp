/*
 * Draws a model as a table and can also paint a captioned copy of that table onto a painter. The
 * label and the default delegate are children of the view and live as long as it does. The two
 * short renderPrint forms fill in defaults and end in the three-argument one, which builds a
 * temporary caption and a temporary table, draws both and lets them go.
 */
#include "tables/TableView.h"

#include "tables/EmptyModelViewLabel.h"
#include "tables/StyledItemDelegate.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>

TableView::TableView(QWidget *parent)
    : QTableView(parent)
    , m_label(new EmptyModelViewLabel(this))
    , m_delegate(new StyledItemDelegate(this))
{
    setItemDelegate(m_delegate);
    setDragEnabled(true);
    m_label->setWidget(this);
    m_label->updateVisibility();
}

void TableView::setModel(QAbstractItemModel *model)
{
    // The label and the view must hold the same model, or the placeholder would follow a table
    // that is no longer shown.
    m_label->setModel(model);
    QTableView::setModel(model);
}

QString TableView::placeholderText() const
{
    return m_label->text();
}

void TableView::setPlaceholderText(const QString &text)
{
    m_label->setText(text);
}

void TableView::renderPrint(QPainter *painter)
{
    renderPrint(painter, QSize(), QPoint(0, 0));
}

void TableView::renderPrint(QPainter *painter, QSize size)
{
    renderPrint(painter, size, QPoint(0, 0));
}

void TableView::renderPrint(QPainter *painter, QSize size, QPoint pos)
{
    auto *caption = new QLabel;
    caption->setText(parentWidget() ? parentWidget()->windowTitle() : tr("Table"));
    caption->setContentsMargins(8, 1, 1, 1);
    caption->setMinimumWidth(size.width());
    QFont font = caption->font();
    font.setItalic(true);
    caption->setFont(font);
    caption->adjustSize();
    caption->render(painter, pos, QRegion(), QWidget::RenderFlags());

    // The table starts below the caption and loses its height: with pos (0, 0), height 600 and a
    // caption of 20 it is drawn at y 20, 580 high.
    pos.ry() += caption->height();
    size.rheight() -= caption->height();

    auto *copy = new TableView;
    copy->setModel(model());
    copy->resize(size);
    copy->setFrameStyle(0);
    copy->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    copy->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    copy->verticalHeader()->setVisible(verticalHeader()->isVisible());
    copy->horizontalHeader()->setVisible(horizontalHeader()->isVisible());
    if (horizontalHeader()->hiddenSectionCount() > 0 && model()) {
        for (int c = 0; c < model()->columnCount(); ++c)
            copy->setColumnHidden(c, isColumnHidden(c));
    }
    // The page shows the numbers as the screen does: the same digits, money and thousands.
    copy->defaultDelegate()->setAbbreviatedColumns(m_delegate->abbreviatedColumns());
    copy->defaultDelegate()->setMoneyColumns(m_delegate->moneyColumns());
    // Column delegates, like the model, are only borrowed by the copy, so deleting the copy leaves
    // them alive.
    for (int c = 0; model() && c < model()->columnCount(); ++c)
        if (QAbstractItemDelegate *delegate = itemDelegateForColumn(c))
            copy->setItemDelegateForColumn(c, delegate);
    copy->render(painter, pos, QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);

    caption->deleteLater();
    copy->deleteLater();
}

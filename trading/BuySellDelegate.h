/*
 * Declares an empty delegate base over QStyledItemDelegate and a delegate on top of it that
 * supplies its own editor and carries the value both ways between that editor and the model.
 */
#pragma once

#include <QStyledItemDelegate>

class AbstractComboItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
};

// Edits a side cell with a combo box of "B" and "S".
class BuySellDelegate : public AbstractComboItemDelegate
{
    Q_OBJECT
public:
    using AbstractComboItemDelegate::AbstractComboItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

/*
 * Edits a side cell with a two-entry combo box. The cell's text selects the entry when editing
 * starts, and the chosen text goes back to the model afterwards; an editor that is not a combo box
 * is left to the base class.
 */
#include "trading/BuySellDelegate.h"

#include <QComboBox>

QWidget *BuySellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    combo->addItems({QStringLiteral("B"), QStringLiteral("S")});
    combo->setFocusPolicy(Qt::WheelFocus);
    return combo;
}

void BuySellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // The match is exact, so "b" finds nothing and the combo stays on "B", its first entry.
        const int at = combo->findText(index.data(Qt::EditRole).toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at >= 0)
            combo->setCurrentIndex(at);
        return;
    }
    AbstractComboItemDelegate::setEditorData(editor, index);
}

void BuySellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    AbstractComboItemDelegate::setModelData(editor, model, index);
}

#pragma once

#include <QStyledItemDelegate>

// Draws the cell as a push button with the cell text; the view's owner handles the click.
class ButtonItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ButtonItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

#pragma once

#include "studies/StyleSampleComboBox.h"

#include <QStyledItemDelegate>

// Paints the popup items of a StyleSampleComboBox: a line of the item's width or style, or a
// fill of its pattern, framed, the selected item in the highlight colour.
class StyleSampleItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    StyleSampleItemDelegate(StyleSampleComboBox::Kind kind, QObject *parent);
    StyleSampleComboBox::Kind kind() const { return m_kind; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(90, 35); }

private:
    StyleSampleComboBox::Kind m_kind;
};

#pragma once

#include <QColor>
#include <QMap>
#include <QPair>
#include <QStyledItemDelegate>

// Colours a cell by its exact text, such as "B" white on blue and "S" white on red.
class ColorForTextItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ColorForTextItemDelegate(QObject *parent = nullptr);

    void setTextColors(const QString &text, const QColor &textColor, const QColor &backgroundColor);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The option paint() draws with: text colour and background set for a known text.
    QStyleOptionViewItem cellOption(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    QMap<QString, QPair<QColor, QColor>> m_colors;
};

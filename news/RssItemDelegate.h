#pragma once

#include <QFont>
#include <QItemSelection>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

// Draws a news item as rich text: title and date, and for the item selected last also its
// description. Titles and dates are shown as text; descriptions pass the HTML sanitizer. The
// expanded item follows the list's selection (followSelection), never the painting.
class RssItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit RssItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QModelIndex activeIndex() const { return m_activeIndex; }
    // The rich text drawn for an item, expanded or plain.
    QString itemHtml(const QModelIndex &index, bool expanded) const;

public slots:
    void setActiveIndex(const QModelIndex &index);
    // Connected to the list's selection model: the newly selected item becomes the active one.
    void followSelection(const QItemSelection &selected);

private:
    bool showsExpanded(const QModelIndex &index) const;

    QFont m_font;
    QPersistentModelIndex m_activeIndex;
};

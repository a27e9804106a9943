#pragma once

#include "app/ILogViewWidget.h"

#include <QModelIndex>
#include <QPointer>

class QTableView;

namespace yarlow {

// The "Logs" pane: a read-only table of the program log that follows new records, copies
// records, clears the log (for every window, as they share the model) and opens a
// "Log Entry" dialog per record.
class LogViewWidget : public ILogViewWidget
{
    Q_OBJECT
public:
    explicit LogViewWidget(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    QAbstractItemModel *model() const override;

    QTableView *view() const { return m_view; }
    bool autoScroll() const { return m_autoScroll; }

public slots:
    void copySelectedItems();
    void setAutoScroll(bool b);

private slots:
    void showItemViewContextMenu(const QPoint &pos);
    void maybeScroll();
    void clearLog();
    void showProperties(const QModelIndex &index);
    void showPropertiesForSelectedItems();

private:
    QModelIndexList selectedRows() const;

    QPointer<QAbstractItemModel> m_model;
    QTableView *m_view;
    bool m_autoScroll = true;
};

} // namespace yarlow

#pragma once

#include "chartwindow/OverlayServices.h"

#include <QModelIndex>
#include <QWidget>

class PriceAlertDialog;
class PriceAlertProxyModel;
class QMenu;
class TableView;

// The "Alarms" pane: every price alert in a table with a Delete button per row, a context
// menu to add, remove and edit alerts, and a double click to edit.
class PriceAlertTableWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PriceAlertTableWidget(const OverlayServices &services, QWidget *parent = nullptr);

    TableView *tableView() const { return m_view; }
    PriceAlertProxyModel *proxyModel() const { return m_proxy; }
    // The context menu for a position in the view's viewport, as it would be shown.
    QMenu *createContextMenu(const QPoint &viewportPos);

private slots:
    void tableClicked(QModelIndex index);
    void tableDoubleClicked(QModelIndex index);
    void removeAlarm();
    void onAddAlarm();
    void onEditAlarm();
    void showEditDialog(QModelIndex index);
    void showEditDialog();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    PriceAlertDialog *openDialog(const QModelIndex &sourceIndex);
    QModelIndex actionIndex() const;

    OverlayServices m_services;
    PriceAlertProxyModel *m_proxy = nullptr;
    TableView *m_view = nullptr;
};

/*
 * Builds the alert table and turns clicks, double clicks and menu choices into calls on the alert
 * model or the edit dialog. The view shows the proxy, so an index that comes from the view is
 * translated to the source model before it goes any further. The menu's actions carry a source
 * index already, which their slots read back through actionIndex().
 */
#include "chartwindow/PriceAlertTableWidget.h"

#include "chartwindow/PriceAlertDialog.h"
#include "chartwindow/PriceAlertModel.h"
#include "chartwindow/PriceAlertProxyModel.h"
#include "shell/AutoAltKeyAccelerator.h"
#include "tables/ButtonItemDelegate.h"
#include "tables/DecimalPrecisionItemDelegate.h"
#include "tables/TableView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>

PriceAlertTableWidget::PriceAlertTableWidget(const OverlayServices &services, QWidget *parent)
    : QWidget(parent), m_services(services)
{
    m_proxy = new PriceAlertProxyModel(this);
    m_proxy->setSourceModel(services.alerts);

    m_view = new TableView(this);
    m_view->setPlaceholderText(tr("<big>No price alerts</big>"));
    m_view->verticalHeader()->hide();
    m_view->setAlternatingRowColors(true);
    m_view->setModel(m_proxy);
    // Nothing is edited in place; the check box of column 0 still toggles the alert.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not take ownership of its delegates, so each one gets the view as its parent and
    // is deleted with it.
    m_view->setItemDelegateForColumn(PriceAlertProxyModel::DeleteColumn, new ButtonItemDelegate(m_view));
    // Prices with every digit of their instrument (1.24970, not 1.2497).
    auto *prices = new DecimalPrecisionItemDelegate(m_view);
    // The precision is a role and not a fixed number because each row can hold an instrument with
    // other decimals.
    prices->setPrecisionRole(PriceAlertModel::DigitsRole);
    for (int column : {PriceAlertModel::LastColumn, PriceAlertModel::Y2Column, PriceAlertModel::Y3Column})
        m_view->setItemDelegateForColumn(column, prices);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);

    connect(m_view, &QAbstractItemView::clicked, this, &PriceAlertTableWidget::tableClicked);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &PriceAlertTableWidget::tableDoubleClicked);
}

void PriceAlertTableWidget::tableClicked(QModelIndex index)
{
    if (index.column() != PriceAlertProxyModel::DeleteColumn || !m_services.alerts)
        return;
    m_services.alerts->removeAlarm(m_proxy->sourceRow(index));
}

void PriceAlertTableWidget::tableDoubleClicked(QModelIndex index)
{
    // The Delete cell removed the alert on its first click already.
    if (index.column() == PriceAlertProxyModel::DeleteColumn)
        return;
    const QModelIndex source = m_proxy->mapToSource(index);
    if (source.isValid())
        openDialog(source);
}

QMenu *PriceAlertTableWidget::createContextMenu(const QPoint &viewportPos)
{
    // sourceRow() makes a right click on the Delete cell count for its row too. Below the last row
    // the index is invalid, and the menu offers only Add Alarm.
    const QModelIndex source = m_proxy->sourceRow(m_view->indexAt(viewportPos));
    auto *menu = new QMenu(this);
    menu->addAction(tr("Add Alarm"), this, &PriceAlertTableWidget::onAddAlarm);
    if (source.isValid()) {
        // The list can change while the menu is open. A persistent index follows its row: if row 1
        // goes while the menu stands on row 3, it names row 2. If its own row goes, it turns
        // invalid and the slots do nothing.
        const QVariant row = QVariant::fromValue(QPersistentModelIndex(source));
        menu->addAction(tr("Remove Alarm"), this, &PriceAlertTableWidget::removeAlarm)->setData(row);
        menu->addAction(tr("Edit Alarm"), this, &PriceAlertTableWidget::onEditAlarm)->setData(row);
    }
    AutoAltKeyAccelerator::assignAccelerators(menu);
    return menu;
}

void PriceAlertTableWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // indexAt() counts from the viewport, which starts below the header, so the pane's own
    // coordinates would hit the wrong row.
    QMenu *menu = createContextMenu(m_view->viewport()->mapFromGlobal(event->globalPos()));
    menu->exec(event->globalPos());
    delete menu;
}

// Gives an invalid index when no action started the slot, so the callers must check it.
QModelIndex PriceAlertTableWidget::actionIndex() const
{
    const auto *action = qobject_cast<const QAction *>(sender());
    if (!action)
        return QModelIndex();
    return action->data().value<QPersistentModelIndex>();
}

void PriceAlertTableWidget::removeAlarm()
{
    const QModelIndex index = actionIndex();
    if (index.isValid() && m_services.alerts)
        m_services.alerts->removeAlarm(index);
}

void PriceAlertTableWidget::onEditAlarm()
{
    const QModelIndex index = actionIndex();
    if (index.isValid())
        openDialog(index);
}

void PriceAlertTableWidget::onAddAlarm()
{
    openDialog(QModelIndex());
}

void PriceAlertTableWidget::showEditDialog()
{
    openDialog(QModelIndex());
}

void PriceAlertTableWidget::showEditDialog(QModelIndex index)
{
    openDialog(index);
}

// Returns without waiting for the dialog, and each call creates another one. The index is set
// before show(), so the dialog has its alert when it appears; an invalid index means there is no
// row to edit.
PriceAlertDialog *PriceAlertTableWidget::openDialog(const QModelIndex &sourceIndex)
{
    auto *dialog = new PriceAlertDialog(m_services, this);
    dialog->setCurrentIndex(sourceIndex);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

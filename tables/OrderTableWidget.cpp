/*
 * Sets up the orders table and turns its context menu into edit dialogs and trade commands. The
 * constructor joins the session's order model to a filter proxy and installs the column delegates
 * before finishing the setup. The menu copies the ids of the clicked order into its actions, so a
 * later choice does not depend on the row still being in place. Edits go from the action through a
 * showModify signal to a slot that opens the dialog, while cancelling goes to the command objects.
 */
#include "tables/OrderTableWidget.h"
#include "tables/DecimalPrecisionItemDelegate.h"

#include "tables/ColorForTextItemDelegate.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/OrderTableFilterProxyModel.h"
#include "tables/OrderTableProxyModel.h"
#include "tables/StyledItemDelegate.h"
#include "tables/TableSession.h"
#include "tables/TableView.h"
#include "tables/TradeCommands.h"
#include "tables/TradingCommandActions.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>

OrderTableWidget::OrderTableWidget(TableSession *session, QWidget *parent)
    : TablePane(session, parent)
    , m_commands(new TradingCommandActions(session, this))
{
    // The session may be null, and the table is then set up without a source model.
    setUpTable(new OrderTableFilterProxyModel(this), session ? session->orderTableModel() : nullptr);
    TableView *view = tableView();
    view->setPlaceholderText(tr("<big>No entry orders</big>"));
    view->defaultDelegate()->setAbbreviatedColumns({16});
    auto *side = new ColorForTextItemDelegate(view);
    side->setTextColors(QStringLiteral("B"), Qt::white, Qt::blue);
    side->setTextColors(QStringLiteral("S"), Qt::white, Qt::red);
    // The view does not take ownership of a column delegate; the delegate lives as long as the
    // view because it was created with the view as parent.
    view->setItemDelegateForColumn(11, side);
    // Rates with the instrument's digits, read from the offers.
    auto *rates = DecimalPrecisionItemDelegate::forOfferRates(session, 9, view);
    // Columns 3, 4 and 5 are in hiddenColumns(), but still get the delegate in case they are
    // shown.
    for (int column : {2, 3, 4, 5, 35, 36})
        view->setItemDelegateForColumn(column, rates);
    // Virtual calls made from here already reach this class's overrides, which they would not from
    // the TablePane constructor.
    finishSetUp();
    connect(this, &OrderTableWidget::showModifyOrder, this, &OrderTableWidget::slotShowModifyOrder);
    connect(this, &OrderTableWidget::showModifyLimit, this, &OrderTableWidget::slotShowModifyLimit);
    connect(this, &OrderTableWidget::showModifyStop, this, &OrderTableWidget::slotShowModifyStop);
}

QList<int> OrderTableWidget::hiddenColumns() const
{
    // These are model column numbers, not screen positions. With the loop and the line after it,
    // 29 of the 40 are hidden, leaving 0, 2, 7, 11, 13, 14, 16, 32, 35, 36 and 39.
    QList<int> hidden{1, 3, 4, 5, 6, 8, 9, 10, 12, 15};
    for (int c = 17; c <= 31; ++c)
        hidden << c;
    hidden << 33 << 34 << 37 << 38;
    return hidden;
}

void OrderTableWidget::prepareColumns()
{
    TableView *view = tableView();
    QHeaderView *header = view->horizontalHeader();
    view->setSortingEnabled(true);
    view->sortByColumn(0, header->sortIndicatorOrder());
    for (int column : {11, 13, 14})
        view->resizeColumnToContents(column);
    for (int column : {2, 35, 36})
        view->setColumnWidth(column, rateWidth());
    view->setColumnWidth(32, dateWidth());
    // moveSection takes visual positions, hence the lookups. From the natural order, column 2 goes
    // to position 12, just after the hidden column 12, and column 39 then goes to position 8,
    // where column 9 stood. The visible order becomes 0, 7, 39, 11, 2, 13, 14, 16, 32, 35, 36.
    header->moveSection(header->visualIndex(2), header->visualIndex(11) + 1);
    header->moveSection(header->visualIndex(39), header->visualIndex(9));
}

QString OrderTableWidget::windowTitleText() const
{
    return tr("Orders (%1)").arg(proxy()->rowCount());
}

QMenu *OrderTableWidget::createContextMenuFor(const QModelIndex &source)
{
    if (!source.isValid())
        return nullptr;
    auto *menu = new QMenu(this);
    // The role picks the field whatever column was clicked: 257 reads column 0 and 264 reads
    // column 7 of the same row.
    const QString orderId = source.data(Qt::UserRole + 1).toString();
    const QString accountId = source.data(Qt::UserRole + 1 + 7).toString();

    const auto addEdit = [&](const QString &text, void (OrderTableWidget::*slot)()) {
        QAction *action = menu->addAction(text);
        action->setData(orderId);
        action->setProperty("accountId", accountId);
        connect(action, &QAction::triggered, this, slot);
    };
    addEdit(tr("Edit Entry Order..."), &OrderTableWidget::onModifyOrderTriggered);
    addEdit(tr("Edit Stop Order..."), &OrderTableWidget::onModifyStopTriggered);
    addEdit(tr("Edit Limit Order..."), &OrderTableWidget::onModifyLimitTriggered);
    menu->addSeparator();

    QAction *cancel = menu->addAction(tr("Cancel Order"));
    cancel->setProperty("orderId", source.sibling(source.row(), 0).data().toString().toUtf8());
    cancel->setProperty("accountId", source.sibling(source.row(), 7).data().toString().toUtf8());
    connect(cancel, &QAction::triggered, m_commands, &TradingCommandActions::deleteOrder);

    QAction *cancelAll = menu->addAction(tr("Cancel All Orders"));
    // The session and its commands are looked up when the action is triggered, so either may be
    // missing by then.
    connect(cancelAll, &QAction::triggered, this, [this] {
        if (TradeCommands *commands = session() ? session()->tradeCommands() : nullptr)
            commands->deleteAllOrders();
    });

    // Column 9 is hidden in the view, but the model still answers for it. The instrument name
    // serves only the label; the action carries the offer id.
    const QString offerId = source.sibling(source.row(), 9).data().toString();
    const QString instrument = session() && session()->offerTableModel()
        ? session()->offerTableModel()->instrumentByOfferId(offerId) : QString();
    QAction *cancelOffer = menu->addAction(tr("Cancel All %1 Orders").arg(instrument));
    cancelOffer->setData(offerId);
    connect(cancelOffer, &QAction::triggered, m_commands, &TradingCommandActions::deleteAllOrdersOfferId);

    menu->addAction(m_commands->flattenEverythingAction(menu));
    return menu;
}

void OrderTableWidget::onModifyOrderTriggered()
{
    // sender() is null when the slot is called directly rather than by a signal, and nothing
    // happens then.
    if (auto *action = qobject_cast<QAction *>(sender()))
        emit showModifyOrder(action->data().toString(), action->property("accountId").toString());
}

void OrderTableWidget::onModifyLimitTriggered()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        emit showModifyLimit(action->data().toString(), action->property("accountId").toString());
}

void OrderTableWidget::onModifyStopTriggered()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        emit showModifyStop(action->data().toString(), action->property("accountId").toString());
}

void OrderTableWidget::slotShowModifyOrder(QString orderId, QString accountId)
{
    openEditDialog(EditDialog::EntryOrder, orderId, accountId);
}

void OrderTableWidget::slotShowModifyLimit(QString orderId, QString accountId)
{
    openEditDialog(EditDialog::OrderLimit, orderId, accountId);
}

void OrderTableWidget::slotShowModifyStop(QString orderId, QString accountId)
{
    openEditDialog(EditDialog::OrderStop, orderId, accountId);
}

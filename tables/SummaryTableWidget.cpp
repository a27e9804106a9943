/*
 * Shows the summary model in a sortable table and turns clicks and menu choices into commands that
 * close positions. The constructor installs the lasting delegates, then finishSetUp lets TablePane
 * call back into hiddenColumns and prepareColumns, the latter again on each load. Column numbers
 * are those of the array in SummaryTableProxyModel.cpp.
 */
#include "tables/SummaryTableWidget.h"

#include "tables/ButtonItemDelegate.h"
#include "tables/DecimalPrecisionItemDelegate.h"
#include "tables/ProfitNumberItemDelegate.h"
#include "tables/StyledItemDelegate.h"
#include "tables/SummaryTableProxyModel.h"
#include "tables/TableSession.h"
#include "tables/TableView.h"
#include "tables/TradeCommands.h"
#include "tables/TradingCommandActions.h"

#include <QHeaderView>
#include <QMenu>
#include <QSortFilterProxyModel>

SummaryTableWidget::SummaryTableWidget(TableSession *session, QWidget *parent)
    : TablePane(session, parent)
    , m_commands(new TradingCommandActions(session, this))
{
    // Without a session the source is null and the table is simply empty.
    setUpTable(new QSortFilterProxyModel(this), session ? session->summaryTableModel() : nullptr);
    TableView *view = tableView();
    view->defaultDelegate()->setAbbreviatedColumns({4, 9, 11});
    for (int column : {3, 10, 12, 13}) {
        auto *profit = new ProfitNumberItemDelegate(view);
        profit->setPrecision(2);
        view->setItemDelegateForColumn(column, profit);
    }
    // Average open rates with the instrument's digits, read from the offers.
    m_rates = DecimalPrecisionItemDelegate::forOfferRates(session, 0, view);
    for (int column : {5, 8})
        view->setItemDelegateForColumn(column, m_rates);
    // Has to follow the creation of m_rates: if the tables are already loaded, this runs
    // prepareColumns at once, which passes m_rates to the button delegates.
    finishSetUp();
    connect(view, &QAbstractItemView::clicked, this, &SummaryTableWidget::tableClicked);
}

void SummaryTableWidget::setPlaceholderText(const QString &text)
{
    tableView()->setPlaceholderText(text);
}

QList<int> SummaryTableWidget::hiddenColumns() const
{
    // The offer id and sort order are hidden from the user only; createContextMenuFor still reads
    // column 0 from the model.
    return {0, 1};
}

void SummaryTableWidget::prepareColumns()
{
    TableView *view = tableView();
    view->setSortingEnabled(true);
    view->sortByColumn(2, Qt::AscendingOrder);
    view->setColumnWidth(6, rateWidth());
    view->setColumnWidth(7, rateWidth());
    for (int column : {7, 6}) {
        // This runs on every load and a view does not own its delegates, so the previous buttons
        // would otherwise pile up as children of the view. On columns 6 and 7 the delegate found
        // is never m_rates, which serves 5 and 8.
        if (QAbstractItemDelegate *previous = view->itemDelegateForColumn(column))
            previous->deleteLater();
        auto *close = new ButtonItemDelegate(view);
        close->setRateDelegate(m_rates);
        view->setItemDelegateForColumn(column, close);
    }
}

QString SummaryTableWidget::windowTitleText() const
{
    return tr("Summary");
}

void SummaryTableWidget::tableClicked(const QModelIndex &index)
{
    // The index belongs to the proxy, which passes the role on to the source row, so sorting does
    // not mix up offers.
    const QByteArray offerId = index.data(Qt::UserRole + 1).toByteArray();
    TradeCommands *commands = session() ? session()->tradeCommands() : nullptr;
    if (offerId.isEmpty() || !commands)
        return;
    // Selling closes longs, so sellClose (7) sends 1; buyClose (6) sends 2 for shorts. The context
    // menu uses the same side codes.
    if (index.column() == 7)
        commands->closeAllTradesByTypeOfferId(offerId, 1);
    else if (index.column() == 6)
        commands->closeAllTradesByTypeOfferId(offerId, 2);
}

QMenu *SummaryTableWidget::createContextMenuFor(const QModelIndex &source)
{
    if (!source.isValid())
        return nullptr;
    auto *menu = new QMenu(this);
    const QString instrument = source.sibling(source.row(), 2).data().toString();
    const QString offerId = source.sibling(source.row(), 0).data().toString();
    // The closing actions may be null and are then left out of the menu.
    if (QAction *action = m_commands->closeAllTradesAction(instrument, offerId, menu))
        menu->addAction(action);
    if (QAction *action = m_commands->closeAllTradesBySideAction(instrument, offerId, 2, menu))
        menu->addAction(action);
    if (QAction *action = m_commands->closeAllTradesBySideAction(instrument, offerId, 1, menu))
        menu->addAction(action);
    menu->addAction(m_commands->flattenEverythingAction(menu));
    return menu;
}

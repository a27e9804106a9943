#include "tables/AccountTableWidget.h"

#include "tables/AccountTableProxyModel.h"
#include "tables/StyledItemDelegate.h"
#include "tables/TableSession.h"
#include "tables/TableView.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>

AccountTableWidget::AccountTableWidget(TableSession *session, QWidget *parent)
    : TablePane(session, parent)
{
    setUpTable(new QSortFilterProxyModel(this), session ? session->accountTableModel() : nullptr);
    // Money and amount columns read in thousands; text and flag columns are left alone.
    tableView()->defaultDelegate()->setAbbreviatedColumns({3, 4, 5, 6, 7, 11, 16, 17, 18, 19});
    // Balance, equities, margins and P/L in the account currency's cents.
    tableView()->defaultDelegate()->setMoneyColumns({3, 4, 5, 6, 7, 16, 17, 18, 19});
    finishSetUp();
}

void AccountTableWidget::setPlaceholderText(const QString &text)
{
    tableView()->setPlaceholderText(text);
}

QList<int> AccountTableWidget::hiddenColumns() const
{
    return {1, 2, 4, 5, 7, 9, 11, 12, 13, 14, 15};
}

void AccountTableWidget::prepareColumns()
{
    tableView()->setSortingEnabled(true);
    tableView()->sortByColumn(1, Qt::AscendingOrder);
    tableView()->resizeColumnToContents(8);
    tableView()->resizeColumnToContents(10);
}

QString AccountTableWidget::windowTitleText() const
{
    return tr("Accounts");
}

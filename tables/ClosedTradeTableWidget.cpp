/*
 * Builds a table pane over the session's closed-trade model. The constructor puts a sort/filter
 * proxy between model and view, attaches delegates to single columns and ends with finishSetUp().
 * The overrides supply hidden columns, widths and order, and a title with a row count. Column
 * numbers are logical ones, so hiding or moving a section does not detach a delegate from its
 * data.
 */
#include "tables/ClosedTradeTableWidget.h"

#include "tables/ClosedTradeTableProxyModel.h"
#include "tables/ColorForTextItemDelegate.h"
#include "tables/DecimalPrecisionItemDelegate.h"
#include "tables/ProfitNumberItemDelegate.h"
#include "tables/StyledItemDelegate.h"
#include "tables/TableSession.h"
#include "tables/TableView.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>

ClosedTradeTableWidget::ClosedTradeTableWidget(TableSession *session, QWidget *parent)
    : TablePane(session, parent)
{
    setUpTable(new QSortFilterProxyModel(this), session ? session->closedTradeTableModel() : nullptr);
    TableView *view = tableView();
    view->defaultDelegate()->setAbbreviatedColumns({5, 8, 9});
    for (int column : {7, 27}) {
        auto *profit = new ProfitNumberItemDelegate(view);
        profit->setPrecision(2);
        view->setItemDelegateForColumn(column, profit);
    }
    auto *side = new ColorForTextItemDelegate(view);
    side->setTextColors(QStringLiteral("B"), Qt::white, Qt::blue);
    side->setTextColors(QStringLiteral("S"), Qt::white, Qt::red);
    view->setItemDelegateForColumn(6, side);
    // Open and close rates with the instrument's digits, read from the offers.
    auto *rates = DecimalPrecisionItemDelegate::forOfferRates(session, 4, view);
    // The lookup finds the offer through column 4 of the same row. That column is hidden from view
    // but still in the model, so the lookup can read it.
    for (int column : {10, 17})
        view->setItemDelegateForColumn(column, rates);
    finishSetUp();
}

void ClosedTradeTableWidget::setPlaceholderText(const QString &text)
{
    tableView()->setPlaceholderText(text);
}

QList<int> ClosedTradeTableWidget::hiddenColumns() const
{
    return {2, 3, 4, 11, 13, 14, 15, 16, 18, 20, 21, 22, 23, 24, 25, 26};
}

void ClosedTradeTableWidget::prepareColumns()
{
    TableView *view = tableView();
    QHeaderView *header = view->horizontalHeader();
    view->setSortingEnabled(true);
    // Sorts by column 0 but keeps the direction the header already has.
    view->sortByColumn(0, header->sortIndicatorOrder());
    view->resizeColumnToContents(6);
    view->setColumnWidth(10, rateWidth());
    view->setColumnWidth(17, rateWidth());
    view->setColumnWidth(12, dateWidth());
    view->setColumnWidth(19, dateWidth());
    // moveSection() takes visual positions, hence the visualIndex() calls. From the default order,
    // column 28 lands at position 4, and with 2, 3 and 4 hidden the visible order starts 0, 1, 28,
    // 5.
    header->moveSection(header->visualIndex(28), header->visualIndex(4));
}

QString ClosedTradeTableWidget::windowTitleText() const
{
    // Counts the proxy's rows, so a row that is filtered out is not in the number.
    return tr("Closed Trades (%1)").arg(proxy()->rowCount());
}

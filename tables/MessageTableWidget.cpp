/*
 * Builds a table pane over the session's message model, with a sort/filter proxy in between and a
 * placeholder text for the empty table.
 */
#include "tables/MessageTableWidget.h"

#include "tables/MessageTableProxyModel.h"
#include "tables/TableSession.h"
#include "tables/TableView.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>

MessageTableWidget::MessageTableWidget(TableSession *session, QWidget *parent)
    : TablePane(session, parent)
{
    setUpTable(new QSortFilterProxyModel(this), session ? session->messageTableModel() : nullptr);
    tableView()->setPlaceholderText(tr("<big>No messages</big>"));
    finishSetUp();
}

QList<int> MessageTableWidget::hiddenColumns() const
{
    // Leaves columns 1, 2 and 5 of the eight: time, from and text.
    return {0, 3, 4, 6, 7};
}

void MessageTableWidget::prepareColumns()
{
    QHeaderView *header = tableView()->horizontalHeader();
    // The text column takes the width the other two leave over, so it gets no width of its own
    // below.
    header->setSectionResizeMode(5, QHeaderView::Stretch);
    tableView()->setColumnWidth(1, dateWidth());
    tableView()->setColumnWidth(2, dateWidth());
}

QString MessageTableWidget::windowTitleText() const
{
    return tr("Messages");
}

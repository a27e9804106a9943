/*
 * Carries the shared life of a table pane. A subclass constructor calls setUpTable, installs its
 * delegates and then calls finishSetUp; from there each tablesLoaded signal reattaches the model,
 * hides columns and runs the subclass's prepareColumns. Right clicks are mapped from the view
 * through the proxy to a source index, from which the subclass builds its menu.
 */
#include "tables/TablePane.h"

#include "shell/AutoAltKeyAccelerator.h"
#include "tables/TableSession.h"
#include "tables/TableView.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QSortFilterProxyModel>

// The view and proxy stay null until setUpTable runs. It cannot be called from here with
// finishSetUp, as the pure virtual functions have no override yet at this stage.
TablePane::TablePane(TableSession *session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
}

void TablePane::setUpTable(QSortFilterProxyModel *proxy, QAbstractItemModel *source)
{
    m_source = source;
    m_proxy = proxy;
    m_proxy->setSourceModel(source);
    m_view = new TableView(this);
    m_view->setModel(m_proxy);
    m_view->verticalHeader()->hide();
    m_view->setAlternatingRowColors(true);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
}

void TablePane::finishSetUp()
{
    // Internal columns stay hidden before the first login too.
    hideColumns();
    // A session that is already loaded has sent its signal, so the preparation is run by hand.
    if (m_session && m_session->areTablesLoaded())
        tablesLoaded();
    if (m_session) {
        // Connected before the title update because Qt calls slots in connection order: a counted
        // title is then taken after the model is reattached.
        connect(m_session, &TableSession::tablesLoaded, this, &TablePane::tablesLoaded);
        if (countedTitle())
            connect(m_session, &TableSession::tablesLoaded, this, &TablePane::updateWindowTitle);
    }
    if (countedTitle()) {
        connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &TablePane::updateWindowTitle);
        connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &TablePane::updateWindowTitle);
        connect(m_proxy, &QAbstractItemModel::modelReset, this, &TablePane::updateWindowTitle);
    }
    // Covers resets between logins, when prepareColumns does not run.
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &TablePane::hideColumns);
    updateWindowTitle();
}

void TablePane::updateWindowTitle()
{
    setWindowTitle(windowTitleText());
}

void TablePane::hideColumns()
{
    for (int column : hiddenColumns())
        m_view->setColumnHidden(column, true);
}

void TablePane::tablesLoaded()
{
    // Reattaching comes first, since hiding, sorting and sizing act on the header as the attached
    // model leaves it.
    if (reattachModel()) {
        m_proxy->setSourceModel(m_source);
        m_view->setModel(m_proxy);
    }
    hideColumns();
    prepareColumns();
}

int TablePane::dateWidth() const
{
    // Measured with the wide letter m in place of digits, so the width follows the view's font and
    // leaves some room.
    return m_view->fontMetrics().horizontalAdvance(QStringLiteral("mm/mm/mm mm:mm mm"));
}

int TablePane::rateWidth() const
{
    return m_view->fontMetrics().horizontalAdvance(QStringLiteral("mmm.mmmm"));
}

QModelIndex TablePane::sourceIndexAt(const QPoint &viewportPos) const
{
    // Over empty space indexAt gives an invalid index, which mapToSource passes on as invalid.
    return m_proxy->mapToSource(m_view->indexAt(viewportPos));
}

QMenu *TablePane::createContextMenu(const QPoint &viewportPos)
{
    const QModelIndex source = sourceIndexAt(viewportPos);
    return source.isValid() ? createContextMenuFor(source) : nullptr;
}

QMenu *TablePane::createContextMenuFor(const QModelIndex &)
{
    return nullptr;
}

void TablePane::contextMenuEvent(QContextMenuEvent *event)
{
    // The event's own position is relative to this pane, while indexAt expects viewport
    // coordinates, which start below the column header.
    const QPoint viewportPos = m_view->viewport()->mapFromGlobal(event->globalPos());
    // Deletes the menu on every way out, including the early return; exec blocks, so the menu
    // outlives the user's choice.
    QScopedPointer<QMenu> menu(createContextMenu(viewportPos));
    if (!menu || menu->actions().isEmpty())
        return;
    AutoAltKeyAccelerator::assignAccelerators(menu.data());
    menu->exec(event->globalPos());
}

void TablePane::openEditDialog(EditDialog kind, const QString &id, const QString &accountId)
{
    if (m_editDialogOpener)
        m_editDialogOpener(kind, id, accountId, this);
}

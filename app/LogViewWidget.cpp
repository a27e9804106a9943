/*
 * Shows a log model in a table without headers and offers copy, clear, details and auto scroll
 * from a context menu. The menu and the copy command both work from selectedRows(), one index per
 * selected row. New rows reach maybeScroll() through the model's rowsInserted signal, and the auto
 * scroll flag decides there whether the view moves.
 */
#include "app/LogViewWidget.h"

#include "app/LogItemDialog.h"
#include "log/ILogItemModel.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

namespace yarlow {

namespace {
constexpr int lineRole = Qt::UserRole + 1; // time, blank, source and message as one line
}

LogViewWidget::LogViewWidget(QWidget *parent) : ILogViewWidget(parent), m_view(new QTableView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    m_view->horizontalHeader()->hide();
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);

    connect(m_view, &QWidget::customContextMenuRequested, this, &LogViewWidget::showItemViewContextMenu);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &LogViewWidget::showProperties);
}

void LogViewWidget::setModel(QAbstractItemModel *model)
{
    // Drops the replaced model's connection; otherwise rows added to it would still scroll this
    // view.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    m_view->setModel(model);
    // The width is fitted once, to the rows present now; rows inserted later do not widen the
    // column.
    m_view->resizeColumnToContents(0);
    if (model)
        connect(model, &QAbstractItemModel::rowsInserted, this, &LogViewWidget::maybeScroll);
}

QAbstractItemModel *LogViewWidget::model() const
{
    return m_model;
}

void LogViewWidget::setAutoScroll(bool b)
{
    m_autoScroll = b;
}

void LogViewWidget::maybeScroll()
{
    if (m_autoScroll)
        m_view->scrollToBottom();
}

QModelIndexList LogViewWidget::selectedRows() const
{
    // The view has no selection model until setModel() has been called on it.
    if (!m_view->selectionModel())
        return {};
    return m_view->selectionModel()->selectedRows(0);
}

void LogViewWidget::showItemViewContextMenu(const QPoint &)
{
    const bool hasSelection = !selectedRows().isEmpty();
    QMenu menu;
    QAction *properties = menu.addAction(tr("Properties"), this, &LogViewWidget::showPropertiesForSelectedItems);
    properties->setEnabled(hasSelection);
    QAction *copy = menu.addAction(QIcon::fromTheme(QStringLiteral("edit-copy")), tr("&Copy"), this,
                                   &LogViewWidget::copySelectedItems);
    copy->setEnabled(hasSelection);
    menu.addAction(tr("Select All"), m_view, &QAbstractItemView::selectAll);
    menu.addAction(tr("Clear Log"), this, &LogViewWidget::clearLog);
    menu.addSeparator();
    QAction *autoScroll = menu.addAction(tr("Auto Scroll"));
    autoScroll->setCheckable(true);
    // Set before toggled is connected, so showing the current state does not call setAutoScroll().
    autoScroll->setChecked(m_autoScroll);
    connect(autoScroll, &QAction::toggled, this, &LogViewWidget::setAutoScroll);
    menu.exec(QCursor::pos());
}

void LogViewWidget::copySelectedItems()
{
    const QModelIndexList rows = selectedRows();
    if (rows.isEmpty() || !m_model)
        return;
    // Two selected records become "first\nsecond": the separator stands only between lines, with
    // none after the last.
    QStringList lines;
    lines.reserve(rows.size());
    for (const QModelIndex &index : rows)
        lines.append(m_model->data(index, lineRole).toString());
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void LogViewWidget::clearLog()
{
    // A model that does not implement ILogItemModel gives null here and is left as it is.
    if (auto *logModel = qobject_cast<ILogItemModel *>(m_model.data()))
        logModel->clearLog();
}

void LogViewWidget::showProperties(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Each call makes its own non-modal dialog, so several records can be open side by side;
    // closing one deletes it.
    auto *dialog = new LogItemDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::NonModal);
    dialog->setModel(m_model);
    dialog->setCurrentModelIndex(index);
    dialog->show();
}

void LogViewWidget::showPropertiesForSelectedItems()
{
    const QModelIndexList rows = selectedRows();
    // Three selected rows open three dialogs.
    for (const QModelIndex &index : rows)
        showProperties(index);
}

} // namespace yarlow

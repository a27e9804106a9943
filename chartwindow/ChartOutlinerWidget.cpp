/*
 * Shows a chart as a tree, with a proxy between model and view that filters by the chart's symbol.
 * The view deals in proxy indexes, so the slots map them to the source model before they ask for a
 * node or a live item. Selection runs both ways: the model's selectionChanged reaches select(),
 * and a new current row reaches selectPlotItem(). Edits and deletions are handed on to
 * ChartPaneEditor for drawings and to the chart for studies.
 */
#include "chartwindow/ChartOutlinerWidget.h"

#include "chart/IndicatorPlot.h"
#include "chartwindow/ChartDrawingKinds.h"
#include "chartwindow/ChartPaneEditor.h"
#include "chartwindow/QTAChartChart.h"
#include "chartwindow/QtaChartItemModel.h"
#include "chartwindow/QtaChartItemProxyModel.h"
#include "chartwindow/QtaChartTreePlotNode.h"
#include "shell/AutoAltKeyAccelerator.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The cast is guarded by the type: pane and overlay nodes pass, while null and other nodes give
// null.
QtaChartTreePlotNode *plotNodeOf(QtaChartTreeNode *node)
{
    if (node && (node->type() == QtaChartTreeNode::PlotNode || node->type() == QtaChartTreeNode::PlotOverlayNode))
        return static_cast<QtaChartTreePlotNode *>(node);
    return nullptr;
}

} // namespace

ChartOutlinerWidget::ChartOutlinerWidget(QWidget *parent)
    : QWidget(parent, Qt::Tool),
      m_model(new QtaChartItemModel(this)),
      m_proxy(new QtaChartItemProxyModel(this)),
      m_view(new QTreeView(this)),
      m_editAction(new QAction(tr("Edit Attributes..."), this)),
      m_deleteAction(new QAction(QIcon::fromTheme(QStringLiteral("edit-delete"), QIcon()), tr("Delete"), this))
{
    resize(240, 330);
    setWindowTitle(tr("Outliner"));
    m_deleteAction->setShortcut(QKeySequence::Delete);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(m_view);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_proxy->setSourceModel(m_model);
    // Must come before the connection to selectionModel() below, because setModel() gives the view
    // a new selection model.
    m_view->setModel(m_proxy);
    // Puts the Delete shortcut to work from the view; the context menu exists only while it is
    // open.
    m_view->addAction(m_deleteAction);

    connect(m_model, &QtaChartItemModel::chartChanged, m_view, &QTreeView::expandAll);
    connect(m_model, &QtaChartItemModel::selectionChanged, this, &ChartOutlinerWidget::select);
    connect(m_view, &QWidget::customContextMenuRequested, this, &ChartOutlinerWidget::onCustomContextMenuRequested);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ChartOutlinerWidget::selectPlotItem);
    connect(m_view, &QAbstractItemView::activated, this, &ChartOutlinerWidget::editAttributes);
    connect(m_editAction, &QAction::triggered, this, &ChartOutlinerWidget::slotEditAttributes);
    connect(m_deleteAction, &QAction::triggered, this, &ChartOutlinerWidget::slotEraseItem);
}

ChartOutlinerWidget::~ChartOutlinerWidget() = default;

// With a null chart the model is emptied of its chart and the old symbol connection is gone, but
// the last filter text stays.
void ChartOutlinerWidget::setChart(QTAChartChart *chart)
{
    // Without this, symbol changes of the former chart would still set the filter.
    if (m_filterConnection)
        disconnect(m_filterConnection);
    m_model->setChart(chart);
    if (chart) {
        m_filterConnection = connect(chart, &QTAChartChart::symbolChanged, m_proxy,
                                     &QSortFilterProxyModel::setFilterFixedString);
        // The signal reports only later changes, so the present symbol is set by hand.
        m_proxy->setFilterFixedString(chart->symbol());
    }
}

void ChartOutlinerWidget::setVisible(bool visible)
{
    // Qt::Tool includes the bits of Qt::Dialog, so the test holds for the window type set in the
    // constructor. The position is set anew on each show: a main window at x 100 with its frame
    // bottom at 900 puts a 330 high outliner at 270, 450.
    if (visible && (windowFlags() & Qt::Dialog) == Qt::Dialog && parentWidget()) {
        const QWidget *window = parentWidget()->window();
        move(window->x() + 170, window->frameGeometry().bottom() - height() - 120);
    }
    QWidget::setVisible(visible);
}

// A row the proxy filters out maps to an invalid index, which clears the view's selection. Calling
// select() leaves the current row alone, so selectPlotItem() is not set off and does not clear the
// chart's selection in return.
void ChartOutlinerWidget::select(QModelIndex index)
{
    const QModelIndex proxyIndex = m_proxy->mapFromSource(index);
    if (proxyIndex.isValid())
        m_view->selectionModel()->select(proxyIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        m_view->selectionModel()->clearSelection();
}

void ChartOutlinerWidget::selectPlotItem(QModelIndex index)
{
    // Cleared first so that at most the new item is selected; a row without a live plot item, such
    // as a study, leaves nothing selected.
    m_model->clearSelection();
    const QModelIndex source = m_proxy->mapToSource(index);
    if (QwtPlotItem *item = m_model->liveItem(source))
        ChartDrawingKinds::setSelected(item, true);
}

void ChartOutlinerWidget::editAttributes(QModelIndex index)
{
    const QModelIndex source = m_proxy->mapToSource(index);
    QtaChartTreeNode *node = source.isValid() ? m_model->nodeOf(source) : nullptr;
    if (!node)
        return;
    if (node->type() == QtaChartTreeNode::PlotItemNode) {
        QwtPlotItem *item = m_model->liveItem(source);
        // Either a missing item or a plot that is no chart pane gives null here, and the request
        // is dropped.
        if (auto *pane = item ? dynamic_cast<QTAChartPlot *>(item->plot()) : nullptr)
            ChartPaneEditor::requestEditAttributes(pane, item);
        return;
    }
    QtaChartTreePlotNode *plotNode = plotNodeOf(node);
    // A pane that is not an IndicatorPlot gives null, so activating its row edits nothing.
    auto *study = plotNode ? qobject_cast<IndicatorPlot *>(plotNode->plot()) : nullptr;
    if (study && m_model->chart())
        m_model->chart()->editStudy(study);
}

void ChartOutlinerWidget::erasePlotItem(QModelIndex index)
{
    const QModelIndex source = m_proxy->mapToSource(index);
    QtaChartTreeNode *node = source.isValid() ? m_model->nodeOf(source) : nullptr;
    QTAChartChart *chart = m_model->chart();
    if (!node || !chart)
        return;
    if (node->type() == QtaChartTreeNode::PlotItemNode) {
        QwtPlotItem *item = m_model->liveItem(source);
        // The pane comes from the parent node, and the item is erased only if that node still has
        // a plot.
        QtaChartTreePlotNode *owner = plotNodeOf(node->parent());
        if (item && owner && owner->plot())
            ChartPaneEditor::eraseItem(owner->plot(), item);
        return;
    }
    QtaChartTreePlotNode *plotNode = plotNodeOf(node);
    auto *study = plotNode ? qobject_cast<IndicatorPlot *>(plotNode->plot()) : nullptr;
    if (!study)
        return;
    // Overlays and study panes are removed by different calls, and only the node type tells them
    // apart here, as both hold an IndicatorPlot.
    if (node->type() == QtaChartTreeNode::PlotOverlayNode)
        chart->removeOverlayIndicator(study);
    else
        chart->removeIndicator(study);
}

// The action carries no index, so the view's current row is used; with none, editAttributes()
// returns early.
void ChartOutlinerWidget::slotEditAttributes()
{
    editAttributes(m_view->currentIndex());
}

void ChartOutlinerWidget::slotEraseItem()
{
    erasePlotItem(m_view->currentIndex());
}

void ChartOutlinerWidget::onCustomContextMenuRequested(QPoint pos)
{
    // No menu opens over the empty part of the view, where the actions would have no row under the
    // pointer.
    if (!m_view->indexAt(pos).isValid())
        return;
    QMenu menu(this);
    // The actions belong to the widget, so they outlive this menu, which ends with the function.
    menu.addAction(m_editAction);
    menu.addSeparator();
    menu.addAction(m_deleteAction);
    AutoAltKeyAccelerator::assignAccelerators(&menu);
    // The position is in viewport coordinates, as indexAt() above also expects, so the viewport
    // must do the mapping.
    menu.exec(m_view->viewport()->mapToGlobal(pos));
}

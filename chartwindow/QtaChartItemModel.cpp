/*
 * Presents a chart's panes, drawings and overlays as a one-column Qt tree. The nodes hang below
 * m_root, each index carries its node as internal pointer, and m_nodeOfPlot leads from a pane to
 * its node. setChart() builds the tree and connects to the chart, and addPlotNode() connects to
 * each pane; from then on their signals insert and remove rows. Nodes keep raw pointers to plot
 * items, which may be deleted first, so liveItem() checks an item against its plot before it is
 * used.
 */
#include "chartwindow/QtaChartItemModel.h"

#include "chart/IndicatorPlot.h"
#include "chartwindow/ChartDrawingKinds.h"
#include "chartwindow/ChartPaneEditor.h"
#include "chartwindow/QTAChartChart.h"
#include "chartwindow/QtaChartTreePlotItemNode.h"
#include "chartwindow/QtaChartTreePlotNode.h"
#include "chartwindow/QtaChartTreePlotOverlayNode.h"
#include "chartwindow/QtaChartTreeRootNode.h"

QtaChartItemModel::QtaChartItemModel(QObject *parent) : QAbstractItemModel(parent), m_root(new QtaChartTreeRootNode) {}

QtaChartItemModel::~QtaChartItemModel()
{
    for (auto it = m_plotConnections.cbegin(); it != m_plotConnections.cend(); ++it)
        for (const QMetaObject::Connection &c : it.value())
            disconnect(c);
    delete m_root;
}

QTAChartChart *QtaChartItemModel::chart() const
{
    return m_chart.data();
}

void QtaChartItemModel::setChart(QTAChartChart *chart)
{
    // A null chart still goes on when connections are left over, because m_chart turns null by
    // itself once its chart is destroyed.
    if (chart == m_chart.data() && (chart || m_chartConnections.isEmpty()))
        return;
    // The old panes leave one by one while m_chart can still list them, so views see ordinary row
    // removals.
    if (QTAChartChart *old = m_chart.data()) {
        removePlotNode(old->pricePane());
        const QVector<IndicatorPlot *> panes = old->indicatorPanes();
        for (IndicatorPlot *pane : panes)
            removePlotNode(pane);
    }
    for (const QMetaObject::Connection &c : qAsConst(m_chartConnections))
        disconnect(c);
    m_chartConnections.clear();
    m_chart = chart;
    if (chart) {
        addPlotNode(chart->pricePane());
        const QVector<IndicatorPlot *> panes = chart->indicatorPanes();
        for (IndicatorPlot *pane : panes)
            addPlotNode(pane);
        // These are kept apart from the pane connections because they last as long as the chart is
        // shown, not as long as one pane.
        m_chartConnections = {
            connect(chart, &QTAChartChart::plotAdded, this, &QtaChartItemModel::addPlotNode),
            connect(chart, &QTAChartChart::plotAboutToBeRemoved, this, &QtaChartItemModel::removePlotNode),
            connect(chart, &QObject::destroyed, this, &QtaChartItemModel::onChartDestroyed),
            connect(chart, &QTAChartChart::overlayIndicatorAdded, this, &QtaChartItemModel::addOverlayIndicator),
            connect(chart, &QTAChartChart::overlayIndicatorAboutToBeRemoved, this,
                    &QtaChartItemModel::removeOverlayIndicator)};
    }
    emit chartChanged(chart);
}

// Adds a pane as the last top-level row. A pane that already has a node is ignored, so its signals
// are not connected twice.
void QtaChartItemModel::addPlotNode(QTAChartPlot *plot)
{
    if (!plot || m_nodeOfPlot.contains(plot))
        return;
    QList<QMetaObject::Connection> connections{
        connect(plot, &QwtPlot::itemAttached, this, &QtaChartItemModel::onPlotItemAttached),
        connect(plot, &QTAChartPlot::plotItemAdded, this, &QtaChartItemModel::addPlotItemNode)};
    connections += ChartPaneEditor::connectEditor(plot, this, [this, plot] {
        const QList<QwtPlotItem *> selected = ChartPaneEditor::selectedItems(plot);
        // Only the first selected item is reported; an empty selection is reported as an invalid
        // index.
        emit selectionChanged(selected.isEmpty() ? QModelIndex() : indexOfPlotItem(selected.first()));
    });
    m_plotConnections.insert(plot, connections);
    const int row = m_root->children().size();
    beginInsertRows(QModelIndex(), row, row);
    // The node's constructor also creates the nodes of the drawings and overlays already there, so
    // this one insertion brings in the whole subtree.
    auto *node = new QtaChartTreePlotNode(m_root, plot);
    m_root->appendChild(node);
    m_nodeOfPlot.insert(plot, node);
    m_plotOfNode.insert(node, plot);
    endInsertRows();
}

// Undoes addPlotNode(). The pane pointer serves only as a hash key here, and an unknown pane
// changes nothing.
void QtaChartItemModel::removePlotNode(QTAChartPlot *plot)
{
    const QList<QMetaObject::Connection> connections = m_plotConnections.take(plot);
    for (const QMetaObject::Connection &c : connections)
        disconnect(c);
    QtaChartTreeNode *node = m_nodeOfPlot.value(plot);
    if (!node)
        return;
    // The row is looked up before the removal starts, as beginRemoveRows() needs the position the
    // node still has.
    const int row = node->row();
    beginRemoveRows(QModelIndex(), row, row);
    // The hash entries go before removeChild() deletes the node, so neither is left pointing at
    // it.
    m_nodeOfPlot.remove(plot);
    m_plotOfNode.remove(node);
    m_root->removeChild(row);
    endRemoveRows();
}

// Empties the tree in one reset, since the chart can no longer be asked for its panes to remove
// them singly. m_chart needs no clearing: a QPointer is already null when destroyed() is emitted.
void QtaChartItemModel::onChartDestroyed()
{
    beginResetModel();
    for (auto it = m_plotConnections.cbegin(); it != m_plotConnections.cend(); ++it)
        for (const QMetaObject::Connection &c : it.value())
            disconnect(c);
    m_plotConnections.clear();
    m_chartConnections.clear();
    m_nodeOfPlot.clear();
    m_plotOfNode.clear();
    m_root->deleteChildren();
    endResetModel();
}

// Works only inside a slot that a pane's signal has called; otherwise the result is null. Null is
// never a key in m_nodeOfPlot, so callers then find no node and stop.
QTAChartPlot *QtaChartItemModel::paneOfSender() const
{
    return qobject_cast<QTAChartPlot *>(sender());
}

void QtaChartItemModel::onPlotItemAttached(QwtPlotItem *item, bool on)
{
    // Only detaching is handled here; new items arrive through plotItemAdded.
    if (!on)
        removePlotItemNode(item);
}

void QtaChartItemModel::addPlotItemNode(QwtPlotItem *item)
{
    if (!item)
        return;
    // An item attached to no plot, or to one without a node of its own, is left out.
    auto *plot = dynamic_cast<QTAChartPlot *>(item->plot());
    QtaChartTreeNode *node = m_nodeOfPlot.value(plot);
    if (!node)
        return;
    // The item may already have a node from when the pane's subtree was built.
    for (QtaChartTreeNode *child : node->children())
        if (child->object() == item)
            return;
    // The new row goes last, so a drawing added after two drawings and one overlay gets row 3,
    // behind the overlay. Do not rely on drawings coming first.
    const int row = node->children().size();
    beginInsertRows(indexOfNode(node), row, row);
    node->appendChild(new QtaChartTreePlotItemNode(node, item));
    endInsertRows();
}

void QtaChartItemModel::removePlotItemNode(QwtPlotItem *item)
{
    // The item may be half gone: its pointer is only compared.
    QTAChartPlot *plot = paneOfSender();
    QtaChartTreeNode *node = m_nodeOfPlot.value(plot);
    if (!node)
        return;
    const QList<QtaChartTreeNode *> &children = node->children();
    for (int row = 0; row < children.size(); ++row) {
        QtaChartTreeNode *child = children.at(row);
        // The type is tested too, because object() is an untyped pointer that holds a plot in the
        // other kinds of child node.
        if (child->type() == QtaChartTreeNode::PlotItemNode && child->object() == item) {
            beginRemoveRows(indexOfNode(node), row, row);
            node->removeChild(row);
            endRemoveRows();
            return;
        }
    }
}

// Puts the overlay under the price pane's node, found through the overlay's parent. An overlay
// whose parent is not a chart with such a node is ignored.
void QtaChartItemModel::addOverlayIndicator(IndicatorPlot *overlay)
{
    auto *chart = overlay ? qobject_cast<QTAChartChart *>(overlay->parent()) : nullptr;
    QtaChartTreeNode *node = chart ? m_nodeOfPlot.value(chart->pricePane()) : nullptr;
    if (!node)
        return;
    const int row = node->children().size();
    beginInsertRows(indexOfNode(node), row, row);
    node->appendChild(new QtaChartTreePlotOverlayNode(node, overlay));
    endInsertRows();
}

void QtaChartItemModel::removeOverlayIndicator(IndicatorPlot *overlay)
{
    auto *chart = overlay ? qobject_cast<QTAChartChart *>(overlay->parent()) : nullptr;
    QtaChartTreeNode *node = chart ? m_nodeOfPlot.value(chart->pricePane()) : nullptr;
    if (!node)
        return;
    const QList<QtaChartTreeNode *> &children = node->children();
    for (int row = 0; row < children.size(); ++row) {
        // Nodes store the address of the QTAChartPlot part as void*. The cast gives the same base
        // address before the comparison, which would not be certain for a plain IndicatorPlot
        // pointer.
        if (children.at(row)->object() == static_cast<QTAChartPlot *>(overlay)) {
            beginRemoveRows(indexOfNode(node), row, row);
            node->removeChild(row);
            endRemoveRows();
            return;
        }
    }
}

void QtaChartItemModel::onEditorSelectionChanged() {}

void QtaChartItemModel::clearSelection()
{
    if (QTAChartChart *c = m_chart.data())
        c->clearSelection();
}

// Follows the raw pointer in the index, so an index must not be used after its row was removed and
// the node deleted.
QtaChartTreeNode *QtaChartItemModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<QtaChartTreeNode *>(index.internalPointer()) : m_root;
}

QModelIndex QtaChartItemModel::indexOfNode(QtaChartTreeNode *node) const
{
    // The root is not a row of its own; Qt's invalid index stands for it.
    if (!node || node == m_root)
        return QModelIndex();
    return createIndex(node->row(), 0, node);
}

QModelIndex QtaChartItemModel::indexOfPlot(QTAChartPlot *plot) const
{
    return indexOfNode(m_nodeOfPlot.value(plot));
}

// Finds items that sit directly on a pane. An item on an overlay gives an invalid index, unless
// that overlay has its own entry in m_nodeOfPlot.
QModelIndex QtaChartItemModel::indexOfPlotItem(QwtPlotItem *item) const
{
    if (!item)
        return QModelIndex();
    QtaChartTreeNode *node = m_nodeOfPlot.value(dynamic_cast<QTAChartPlot *>(item->plot()));
    if (!node)
        return QModelIndex();
    for (QtaChartTreeNode *child : node->children())
        if (child->type() == QtaChartTreeNode::PlotItemNode && child->object() == item)
            return indexOfNode(child);
    return QModelIndex();
}

QwtPlotItem *QtaChartItemModel::liveItem(const QModelIndex &index) const
{
    QtaChartTreeNode *node = index.isValid() ? nodeOf(index) : nullptr;
    if (!node || node->type() != QtaChartTreeNode::PlotItemNode)
        return nullptr;
    QtaChartTreeNode *owner = node->parent();
    // Pane and overlay nodes can both be read as QtaChartTreePlotNode, whose plot() turns null
    // when the plot is deleted.
    auto *plotNode = owner && (owner->type() == QtaChartTreeNode::PlotNode
                               || owner->type() == QtaChartTreeNode::PlotOverlayNode)
                         ? static_cast<QtaChartTreePlotNode *>(owner)
                         : nullptr;
    QTAChartPlot *plot = plotNode ? plotNode->plot() : nullptr;
    if (!plot)
        return nullptr;
    auto *item = static_cast<QwtPlotItem *>(node->object());
    // Nodes below an overlay are not followed: their item may be gone. Compare before use.
    if (!plot->drawings().contains(item) && !plot->itemList().contains(item))
        return nullptr;
    return item;
}

QModelIndex QtaChartItemModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || (parent.isValid() && parent.column() != 0))
        return QModelIndex();
    // An invalid parent yields the root, so the panes are the top-level rows.
    QtaChartTreeNode *p = nodeOf(parent);
    if (row < 0 || row >= p->children().size())
        return QModelIndex();
    return createIndex(row, 0, p->children().at(row));
}

QModelIndex QtaChartItemModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    QtaChartTreeNode *p = nodeOf(child)->parent();
    return indexOfNode(p);
}

int QtaChartItemModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children. The invalid index has column -1 and so passes on to the root.
    if (parent.column() > 0)
        return 0;
    return nodeOf(parent)->children().size();
}

int QtaChartItemModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant QtaChartItemModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount(index.parent()))
        return QVariant();
    QtaChartTreeNode *node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole: return node->text();
    // This pointer is handed out unchecked; for an item node, ask liveItem() before dereferencing
    // it.
    case ObjectRole: return QVariant::fromValue(node->object());
    case NodeRole: return QVariant::fromValue(static_cast<void *>(node));
    case TypeRole: return node->type();
    case ChartSymbolRole: {
        if (node->type() != QtaChartTreeNode::PlotItemNode)
            return QVariant();
        // Reading the symbol touches the item itself, so it goes through liveItem(); a vanished
        // item gives an empty QVariant.
        QwtPlotItem *item = liveItem(index);
        if (!item || !ChartDrawingKinds::hasChartSymbol(item))
            return QVariant();
        return ChartDrawingKinds::chartSymbol(item);
    }
    default: return QVariant();
    }
}

QVariant QtaChartItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return tr("Node");
    return QAbstractItemModel::headerData(section, orientation, role);
}

#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>

class IndicatorPlot;
class QTAChartChart;
class QTAChartPlot;
class QtaChartTreeNode;
class QtaChartTreeRootNode;
class QwtPlotItem;

// The chart outliner's tree over one chart: a node per pane, under each its drawings and its
// overlays, under each overlay that overlay's own. Follows panes, overlays and the panes'
// drawings as they come and go, and the panes' item selection.
class QtaChartItemModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role { ObjectRole = 256, NodeRole = 257, TypeRole = 258, ChartSymbolRole = 259 };

    explicit QtaChartItemModel(QObject *parent = nullptr);
    ~QtaChartItemModel() override;

    void setChart(QTAChartChart *chart);
    QTAChartChart *chart() const;
    QModelIndex indexOfPlot(QTAChartPlot *plot) const;
    QModelIndex indexOfPlotItem(QwtPlotItem *item) const;

    // The node of an index (the root for an invalid one).
    QtaChartTreeNode *nodeOf(const QModelIndex &index) const;
    // The item of an item node while it is still on its pane or overlay; null otherwise, also
    // when the item was deleted meanwhile (its pointer is then only compared, never used).
    QwtPlotItem *liveItem(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

public slots:
    void clearSelection();

signals:
    void chartChanged(QTAChartChart *chart);
    void selectionChanged(QModelIndex index);

private slots:
    void addPlotNode(QTAChartPlot *plot);
    void removePlotNode(QTAChartPlot *plot);
    void onChartDestroyed();
    void onPlotItemAttached(QwtPlotItem *item, bool on);
    void addPlotItemNode(QwtPlotItem *item);
    void removePlotItemNode(QwtPlotItem *item);
    void addOverlayIndicator(IndicatorPlot *overlay);
    void removeOverlayIndicator(IndicatorPlot *overlay);
    void onEditorSelectionChanged();

private:
    QModelIndex indexOfNode(QtaChartTreeNode *node) const;
    QTAChartPlot *paneOfSender() const;

    QtaChartTreeRootNode *m_root;
    QPointer<QTAChartChart> m_chart;
    QHash<QTAChartPlot *, QtaChartTreeNode *> m_nodeOfPlot;
    QHash<QtaChartTreeNode *, QTAChartPlot *> m_plotOfNode;
    QList<QMetaObject::Connection> m_chartConnections;
    QHash<QTAChartPlot *, QList<QMetaObject::Connection>> m_plotConnections;
};

#pragma once

#include <QModelIndex>
#include <QWidget>

class QAction;
class QTAChartChart;
class QTreeView;
class QtaChartItemModel;
class QtaChartItemProxyModel;

// The outliner tool window: the active chart as a tree of panes, overlays and drawings, in step
// with the chart's selection; items and studies can be selected, edited and deleted from it.
class ChartOutlinerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ChartOutlinerWidget(QWidget *parent = nullptr);
    ~ChartOutlinerWidget() override;

    void setChart(QTAChartChart *chart);

    QtaChartItemModel *model() const { return m_model; }
    QtaChartItemProxyModel *proxy() const { return m_proxy; }
    QTreeView *view() const { return m_view; }
    QAction *editAction() const { return m_editAction; }
    QAction *deleteAction() const { return m_deleteAction; }

public slots:
    void setVisible(bool visible) override;

private slots:
    void editAttributes(QModelIndex index);
    void slotEditAttributes();
    void slotEraseItem();
    void selectPlotItem(QModelIndex index);
    void erasePlotItem(QModelIndex index);
    void select(QModelIndex index);
    void onCustomContextMenuRequested(QPoint pos);

private:
    QtaChartItemModel *m_model;
    QtaChartItemProxyModel *m_proxy;
    QTreeView *m_view;
    QAction *m_editAction;
    QAction *m_deleteAction;
    QMetaObject::Connection m_filterConnection;
};

#pragma once

#include <QSortFilterProxyModel>

// The outliner's filter: item rows of another symbol than the chart's are hidden; panes and
// overlays always show.
class QtaChartItemProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit QtaChartItemProxyModel(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};

#pragma once

#include <QSortFilterProxyModel>

// Shows the entry orders of the orders model: hides the stop, limit and trailing-stop
// orders of open positions and the contingent orders (type 3) that are not working.
class OrderTableFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit OrderTableFilterProxyModel(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};

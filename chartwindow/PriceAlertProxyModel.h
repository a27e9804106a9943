#pragma once

#include <QIdentityProxyModel>

// The alert list for its table: the ten columns as they are and an eleventh, "Delete", that
// the table draws as a button.
class PriceAlertProxyModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    enum { DeleteColumn = 10 };

    explicit PriceAlertProxyModel(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *model) override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &idx) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The source row of any cell, the Delete cell included (column 0 of that row).
    QModelIndex sourceRow(const QModelIndex &proxyIndex) const;

private slots:
    void onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
};

/*
 * Declares an editable Qt table model that keeps its rows in memory: rows come in through addRow,
 * go together through removeAll, and views reach single cells through data and setData.
 */
#pragma once

#include <QAbstractTableModel>
#include <QMap>
#include <QVector>

// The rows of a currency basket: symbol, side, amount (K), stop and limit pips.
class BasketModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit BasketModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void addRow(const QByteArray &symbol, const QByteArray &side, int amount);
    void removeAll();

private:
    // One map per row, in row order. A key that was not set simply isn't in the map.
    QVector<QMap<int, QVariant>> m_rows;
};

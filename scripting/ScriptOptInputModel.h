/*
 * Declares a flat table model that is filled one row at a time, edited through a Qt view and read
 * back by row number.
 */
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariantList>

// The parameters of a script study as a table of names and values; values are editable.
class ScriptOptInputModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ScriptOptInputModel(QObject *parent = nullptr);

    void appendParameter(const QString &name, const QString &value);
    QVariant optInputValueAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    // Entry i of both lists makes up row i, so the lists must keep the same length;
    // appendParameter adds to both.
    QStringList m_names;
    QVariantList m_values;
};

#pragma once

#include "studies/TAOptInputParamInfo.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVariantList>

// The optional inputs of a TA-Lib function as an editable table: name, value.
class TAOptInputModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TAOptInputModel(QObject *parent = nullptr);

    // Appends the options, each valued at its TA-Lib default.
    void addOptInputs(const QList<TAOptInputParamInfo> &options);
    QVariant value(int row) const { return m_values.value(row); }
    TAOptInputParamInfo option(int row) const { return m_options.value(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The parent of every row.
    virtual QModelIndex rootIndex() const;

private:
    QString valueSetToolTip(const TAOptInputParamInfo &option) const;

    QList<TAOptInputParamInfo> m_options;
    QVariantList m_values;
};

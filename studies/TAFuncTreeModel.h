#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>

class TALib;
class TAFuncGroup;
class TAFuncInfo;

// TA-Lib's functions as a two-level tree: groups in the order their first function arrives,
// then the group's functions. Columns: name, description (the function's hint).
class TAFuncTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TAFuncTreeModel(QObject *parent = nullptr);
    ~TAFuncTreeModel() override;

    // Fills the model from one walk over the catalogue. A model is bound once.
    void setTALib(TALib *taLib);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The function of a function row; null for a group row or an invalid index.
    virtual TAFuncInfo *funcInfo(const QModelIndex &index) const;

public slots:
    void onFuncEnumerated(TAFuncInfo *funcInfo);

private:
    TALib *m_taLib = nullptr;
    QList<TAFuncGroup *> m_groups;
    QHash<QString, TAFuncGroup *> m_groupByName;
};

/*
 * Builds a two-level item model from functions announced by a library object and serves it to Qt
 * views. setTALib() connects to the library and starts the enumeration; each announced function
 * passes through onFuncEnumerated(), which files it under its group. Every index carries a
 * TACustomInfo pointer, from which parent(), data() and funcInfo() find their node again.
 */
#include "studies/TAFuncTreeModel.h"

#include "studies/TAFuncGroup.h"
#include "studies/TAFuncInfo.h"
#include "studies/TALib.h"

TAFuncTreeModel::TAFuncTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

TAFuncTreeModel::~TAFuncTreeModel()
{
    qDeleteAll(m_groups);
}

void TAFuncTreeModel::setTALib(TALib *taLib)
{
    // The first binding stays, so a repeated call cannot file the functions twice.
    if (!taLib || m_taLib)
        return;
    beginResetModel();
    m_taLib = taLib;
    // The connection must precede enumFunctions(), or the announcements would not reach the slot.
    // The slot emits no row signals itself; the surrounding reset tells the views.
    connect(taLib, &TALib::funcEnumerated, this, &TAFuncTreeModel::onFuncEnumerated);
    taLib->enumFunctions();
    endResetModel();
}

void TAFuncTreeModel::onFuncEnumerated(TAFuncInfo *funcInfo)
{
    if (!funcInfo)
        return;
    const QString groupName = funcInfo->groupName();
    // value() gives null for an unknown name, which makes this function the first of a new group.
    TAFuncGroup *group = m_groupByName.value(groupName);
    if (!group) {
        group = new TAFuncGroup(groupName);
        m_groups.append(group);
        m_groupByName.insert(groupName, group);
    }
    group->appendChild(funcInfo);
}

QModelIndex TAFuncTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= columnCount(parent))
        return QModelIndex();
    if (parent.isValid()) {
        auto *node = static_cast<TACustomInfo *>(parent.internalPointer());
        TACustomInfo *child = node ? node->child(row) : nullptr;
        return child ? createIndex(row, column, child) : QModelIndex();
    }
    // The cast to the base comes before the pointer turns into void *, because the readers cast it
    // back to TACustomInfo *.
    return row < m_groups.size() ? createIndex(row, column, static_cast<TACustomInfo *>(m_groups.at(row)))
                                 : QModelIndex();
}

QModelIndex TAFuncTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    auto *node = static_cast<TACustomInfo *>(child.internalPointer());
    TACustomInfo *group = node ? node->parent() : nullptr;
    if (!group)
        return QModelIndex();
    // A parent that is not among the groups gives -1 and thus an invalid index.
    const int row = m_groups.indexOf(static_cast<TAFuncGroup *>(group));
    return row < 0 ? QModelIndex() : createIndex(row, 0, group);
}

int TAFuncTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_groups.size();
    // Only column 0 has children, as Qt's tree models conventionally do.
    if (parent.column() > 0)
        return 0;
    auto *node = static_cast<TACustomInfo *>(parent.internalPointer());
    return node ? node->childCount() : 0;
}

int TAFuncTreeModel::columnCount(const QModelIndex &) const
{
    return 2;
}

QVariant TAFuncTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    auto *node = static_cast<TACustomInfo *>(index.internalPointer());
    switch (index.column()) {
    case 0: return node->name();
    case 1: return node->description();
    default: return QVariant();
    }
}

QVariant TAFuncTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0: return tr("Name");
    case 1: return tr("Description");
    default: return QVariant();
    }
}

TAFuncInfo *TAFuncTreeModel::funcInfo(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    auto *node = static_cast<TACustomInfo *>(index.internalPointer());
    // A non-null handle marks a function node, so the downcast is not made for a group.
    return node && node->handle() ? static_cast<TAFuncInfo *>(node) : nullptr;
}

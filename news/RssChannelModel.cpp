#include "news/RssChannelModel.h"

#include "news/RssChannelData.h"

RssChannelModel::RssChannelModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_roleNames = QAbstractTableModel::roleNames();
    m_roleNames.insert(TitleRole, QByteArrayLiteral("title"));
    m_roleNames.insert(UrlRole, QByteArrayLiteral("url"));
}

void RssChannelModel::setChannelData(RssChannelData *data)
{
    if (data == m_data)
        return;
    beginResetModel();
    if (m_data)
        m_data->disconnect(this);
    m_data = data;
    m_rows = data ? data->items() : QList<QVariantHash>();
    if (data) {
        connect(data, &RssChannelData::itemAdded, this, &RssChannelModel::itemAdded);
        connect(data, &RssChannelData::itemInserted, this, &RssChannelModel::itemInserted);
        connect(data, &RssChannelData::itemChanged, this, &RssChannelModel::slotItemChanged);
        connect(data, &RssChannelData::itemRemoved, this, &RssChannelModel::slotItemRemoved);
        connect(data, &RssChannelData::reset, this, &RssChannelModel::reset);
    }
    endResetModel();
}

int RssChannelModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int RssChannelModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant RssChannelModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const QVariantHash &record = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == 0)
            return record.value(QStringLiteral("title"));
        if (index.column() == 1)
            return record.value(QStringLiteral("url"));
        return QVariant();
    case TitleRole:
        return record.value(QStringLiteral("title"));
    case UrlRole:
        return record.value(QStringLiteral("url"));
    default:
        return QVariant();
    }
}

bool RssChannelModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !(flags(index) & Qt::ItemIsEditable) || !m_data || index.row() >= m_data->count())
        return false;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == 0)
            m_data->setTitle(index.row(), value.toString());
        else if (index.column() == 1)
            m_data->setUrl(index.row(), value.toString());
        else
            return false;
        break;
    case TitleRole:
        m_data->setTitle(index.row(), value.toString());
        break;
    case UrlRole:
        m_data->setUrl(index.row(), value.toString());
        break;
    default:
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags RssChannelModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QHash<int, QByteArray> RssChannelModel::roleNames() const
{
    return m_roleNames;
}

void RssChannelModel::itemAdded(QVariantHash item)
{
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
    m_rows.append(item);
    endInsertRows();
}

void RssChannelModel::itemInserted(int row, QVariantHash item)
{
    row = qBound(0, row, m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(row, item);
    endInsertRows();
}

void RssChannelModel::slotItemChanged(int row)
{
    if (!m_data || row < 0 || row >= m_rows.size() || row >= m_data->count())
        return;
    m_rows[row] = m_data->items().at(row);
    const QModelIndex cell = index(row, 0);
    emit dataChanged(cell, cell);
}

void RssChannelModel::slotItemRemoved(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

void RssChannelModel::reset()
{
    beginResetModel();
    m_rows = m_data ? m_data->items() : QList<QVariantHash>();
    endResetModel();
}

RssChannelData *RssChannelModel::channelData() const
{
    return m_data;
}

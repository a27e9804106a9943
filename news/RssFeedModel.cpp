#include "news/RssFeedModel.h"

#include "news/RssFeedData.h"

RssFeedModel::RssFeedModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_roleNames = QAbstractTableModel::roleNames();
    m_roleNames.insert(TitleRole, QByteArrayLiteral("title"));
    m_roleNames.insert(DescriptionRole, QByteArrayLiteral("description"));
    m_roleNames.insert(PubDateRole, QByteArrayLiteral("pubDate"));
    m_roleNames.insert(LinkRole, QByteArrayLiteral("link"));
}

void RssFeedModel::setFeedData(RssFeedData *data)
{
    if (data == m_data)
        return;
    beginResetModel();
    if (m_data)
        m_data->disconnect(this);
    m_data = data;
    m_rows = data ? data->count() : 0;
    if (data) {
        connect(data, &RssFeedData::itemAdded, this, &RssFeedModel::itemAdded);
        connect(data, &RssFeedData::itemInserted, this, &RssFeedModel::itemInserted);
        connect(data, &RssFeedData::itemsRemoved, this, &RssFeedModel::itemsRemoved);
        connect(data, &RssFeedData::feedUrlChanged, this, &RssFeedModel::reset);
        connect(data, &RssFeedData::reset, this, &RssFeedModel::reset);
    }
    endResetModel();
}

int RssFeedModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int RssFeedModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant RssFeedModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this || !m_data || index.row() < 0 || index.row() >= m_rows ||
        index.row() >= m_data->count())
        return QVariant();
    const QVariantHash record = m_data->items().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == 0)
            return record.value(QStringLiteral("title"));
        if (index.column() == 1)
            return record.value(QStringLiteral("pubDate"));
        return QVariant();
    case TitleRole:
        return record.value(QStringLiteral("title"));
    case DescriptionRole:
        return record.value(QStringLiteral("description")).toString().trimmed();
    case PubDateRole:
        return record.value(QStringLiteral("pubDate"));
    case LinkRole:
        return record.value(QStringLiteral("link"));
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> RssFeedModel::roleNames() const
{
    return m_roleNames;
}

void RssFeedModel::itemAdded(QVariantHash)
{
    beginInsertRows(QModelIndex(), m_rows, m_rows);
    ++m_rows;
    endInsertRows();
}

void RssFeedModel::itemInserted(int row, QVariantHash)
{
    beginInsertRows(QModelIndex(), row, row);
    ++m_rows;
    endInsertRows();
}

void RssFeedModel::itemsRemoved(int first, int last)
{
    beginRemoveRows(QModelIndex(), first, last);
    m_rows -= last - first + 1;
    endRemoveRows();
}

void RssFeedModel::reset()
{
    beginResetModel();
    m_rows = m_data ? m_data->count() : 0;
    endResetModel();
}

RssFeedData *RssFeedModel::feedData() const
{
    return m_data;
}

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
    m_rows = data ? data->items() : QList<QVariantHash>();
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
    return parent.isValid() ? 0 : m_rows.size();
}

int RssFeedModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant RssFeedModel::data(const QModelIndex &index, int role) const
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

void RssFeedModel::itemAdded(QVariantHash item)
{
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
    m_rows.append(item);
    endInsertRows();
}

void RssFeedModel::itemInserted(int row, QVariantHash item)
{
    row = qBound(0, row, m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(row, item);
    endInsertRows();
}

void RssFeedModel::itemsRemoved(int first, int last)
{
    first = qMax(0, first);
    last = qMin(last, m_rows.size() - 1);
    if (first > last)
        return;
    beginRemoveRows(QModelIndex(), first, last);
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    endRemoveRows();
}

void RssFeedModel::reset()
{
    beginResetModel();
    m_rows = m_data ? m_data->items() : QList<QVariantHash>();
    endResetModel();
}

RssFeedData *RssFeedModel::feedData() const
{
    return m_data;
}

/*
 * Presents the channel records as an editable table. Edits are passed to the channel data, and the
 * data's signals in turn drive the changes to the rows held here.
 */
#include "news/RssChannelModel.h"

#include "news/RssChannelData.h"

RssChannelModel::RssChannelModel(QObject *parent)
    : RecordTableModel({QStringLiteral("title"), QStringLiteral("url")},
                       {{TitleRole, QStringLiteral("title")}, {UrlRole, QStringLiteral("url")}}, parent)
{
}

void RssChannelModel::setChannelData(RssChannelData *data)
{
    if (switchData(m_data, data)) {
        connect(data, &RssChannelData::itemAdded, this, &RssChannelModel::itemAdded);
        connect(data, &RssChannelData::itemInserted, this, &RssChannelModel::itemInserted);
        connect(data, &RssChannelData::itemChanged, this, &RssChannelModel::slotItemChanged);
        connect(data, &RssChannelData::itemRemoved, this, &RssChannelModel::slotItemRemoved);
        connect(data, &RssChannelData::reset, this, &RssChannelModel::reset);
    }
}
bool RssChannelModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The row is checked against the data's own count as well: with 3 channels, a write to row 3
    // is refused.
    if (!index.isValid() || !(flags(index) & Qt::ItemIsEditable) || !m_data || index.row() >= m_data->count())
        return false;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Columns follow the field order given to the constructor, whereas the two named roles
        // below write their field whatever the column.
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

void RssChannelModel::slotItemChanged(int row)
{
    // The record is copied afresh from the data, so the data must hold the change before it
    // signals it.
    if (m_data && row >= 0 && row < m_data->count())
        replaceRecord(row, m_data->items().at(row));
}

void RssChannelModel::slotItemRemoved(int row)
{
    dropRecords(row, row);
}

void RssChannelModel::reset()
{
    // The QPointer is null once the data is deleted, which empties the table just as having no
    // data does.
    resetRecords(m_data ? m_data->items() : QList<QVariantHash>());
}

RssChannelData *RssChannelModel::channelData() const
{
    return m_data;
}

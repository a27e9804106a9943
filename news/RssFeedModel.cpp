#include "news/RssFeedModel.h"

#include "news/RssFeedData.h"

RssFeedModel::RssFeedModel(QObject *parent)
    : RecordTableModel({{TitleRole, QByteArrayLiteral("title")},
                        {DescriptionRole, QByteArrayLiteral("description")},
                        {PubDateRole, QByteArrayLiteral("pubDate")},
                        {LinkRole, QByteArrayLiteral("link")}},
                       parent)
{
}

void RssFeedModel::setFeedData(RssFeedData *data)
{
    if (data == m_data)
        return;
    if (m_data)
        m_data->disconnect(this);
    m_data = data;
    resetRecords(data ? data->items() : QList<QVariantHash>());
    if (data) {
        connect(data, &RssFeedData::itemAdded, this, &RssFeedModel::itemAdded);
        connect(data, &RssFeedData::itemInserted, this, &RssFeedModel::itemInserted);
        connect(data, &RssFeedData::itemsRemoved, this, &RssFeedModel::itemsRemoved);
        connect(data, &RssFeedData::feedUrlChanged, this, &RssFeedModel::reset);
        connect(data, &RssFeedData::reset, this, &RssFeedModel::reset);
    }
}

RssFeedData *RssFeedModel::feedData() const
{
    return m_data;
}

QVariant RssFeedModel::data(const QModelIndex &index, int role) const
{
    const QVariantHash *record = recordAt(index);
    if (!record)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == 0)
            return record->value(QStringLiteral("title"));
        if (index.column() == 1)
            return record->value(QStringLiteral("pubDate"));
        return QVariant();
    case TitleRole:
        return record->value(QStringLiteral("title"));
    case DescriptionRole:
        return record->value(QStringLiteral("description")).toString().trimmed();
    case PubDateRole:
        return record->value(QStringLiteral("pubDate"));
    case LinkRole:
        return record->value(QStringLiteral("link"));
    default:
        return QVariant();
    }
}

void RssFeedModel::itemsRemoved(int first, int last)
{
    dropRecords(first, last);
}

void RssFeedModel::reset()
{
    resetRecords(m_data ? m_data->items() : QList<QVariantHash>());
}

/*
 * Shows the items of one feed as table rows, following the signals of the feed data. Rows come and
 * go through the base table; only descriptions are treated specially when read.
 */
#include "news/RssFeedModel.h"

#include "news/RssFeedData.h"

RssFeedModel::RssFeedModel(QObject *parent)
    : RecordTableModel({QStringLiteral("title"), QStringLiteral("pubDate")},
                       {{TitleRole, QStringLiteral("title")},
                        {DescriptionRole, QStringLiteral("description")},
                        {PubDateRole, QStringLiteral("pubDate")},
                        {LinkRole, QStringLiteral("link")}},
                       parent)
{
}

void RssFeedModel::setFeedData(RssFeedData *data)
{
    if (switchData(m_data, data)) {
        connect(data, &RssFeedData::itemAdded, this, &RssFeedModel::itemAdded);
        connect(data, &RssFeedData::itemInserted, this, &RssFeedModel::itemInserted);
        connect(data, &RssFeedData::itemsRemoved, this, &RssFeedModel::itemsRemoved);
        connect(data, &RssFeedData::reset, this, &RssFeedModel::reset);
    }
}

RssFeedData *RssFeedModel::feedData() const
{
    return m_data;
}

// An index without a record gives an invalid value, which keeps it distinct from a record that
// merely lacks a description.
QVariant RssFeedModel::data(const QModelIndex &index, int role) const
{
    // A description is shown trimmed, and as an empty text when the item has none.
    if (role == DescriptionRole)
        return recordAt(index) ? RecordTableModel::data(index, role).toString().trimmed() : QVariant();
    return RecordTableModel::data(index, role);
}

void RssFeedModel::itemsRemoved(int first, int last)
{
    // Both ends are included: 500 and 502 drop three rows.
    dropRecords(first, last);
}

void RssFeedModel::reset()
{
    // Also covers feed data that has been deleted, since the QPointer is null by then.
    resetRecords(m_data ? m_data->items() : QList<QVariantHash>());
}

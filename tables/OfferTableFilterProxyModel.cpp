/*
 * Decides on each offer row in two stages: the status in column 16 has to match first, then the
 * text of the key column, tried without its separators and, failing that, as it stands.
 */
#include "tables/OfferTableFilterProxyModel.h"

OfferTableFilterProxyModel::OfferTableFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_separators(QStringLiteral("[/|_]"), Qt::CaseSensitive, QRegExp::RegExp)
{
}

void OfferTableFilterProxyModel::setFilterSubscriptionStatus(QRegExp arg)
{
    if (m_filterSubscriptionStatus == arg)
        return;
    m_filterSubscriptionStatus = arg;
    invalidateFilter();
    emit filterSubscriptionStatusChanged(arg);
}

bool OfferTableFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    QAbstractItemModel *source = sourceModel();
    if (!source)
        return false;
    const QModelIndex key = source->index(sourceRow, filterKeyColumn(), sourceParent);
    // A pattern with a syntax error switches the status test off; an empty one matches every
    // status.
    if (m_filterSubscriptionStatus.isValid()) {
        const QString status = source->index(sourceRow, 16, sourceParent).data(Qt::DisplayRole).toString();
        if (m_filterSubscriptionStatus.indexIn(status) < 0)
            return false;
    }
    QString text = key.data(Qt::DisplayRole).toString();
    text.remove(m_separators);
    if (filterRegExp().indexIn(text) >= 0)
        return true;
    // A pattern that needs a separator, such as EUR/USD, can match only here.
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

/*
 * Offers a searchable instrument list through two stacked proxies: the filter picks rows by
 * instrument name, and the adapter on top cuts the columns to two and formats them. Rows seen by a
 * user of model() are adapter rows, so a lookup must map them down through the stack.
 */
#include "session/SymbolLookup.h"

#include "session/InstrumentCategories.h"

namespace haverlund::brokerconnect {

namespace {

constexpr int kInstrumentColumn = 1;
constexpr int kInstrumentTypeColumn = 17;
constexpr int kRightAndCentred = Qt::AlignRight | Qt::AlignVCenter;

} // namespace

SymbolLookup::AdapterProxyModel::AdapterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

bool SymbolLookup::AdapterProxyModel::filterAcceptsColumn(int sourceColumn, const QModelIndex &) const
{
    // These are column numbers of the source model. In the adapter the two become 0 and 1.
    return sourceColumn == kInstrumentColumn || sourceColumn == kInstrumentTypeColumn;
}

QVariant SymbolLookup::AdapterProxyModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole)
        return InstrumentCategories::displayValue(QSortFilterProxyModel::data(index, role));
    // The index is the adapter's, where the type column has another number, hence the mapping
    // before the comparison.
    if (role == Qt::TextAlignmentRole && mapToSource(index).column() == kInstrumentTypeColumn)
        return kRightAndCentred;
    return QSortFilterProxyModel::data(index, role);
}

SymbolLookup::SymbolLookup(QAbstractItemModel *offers, QSortFilterProxyModel *filter, QObject *parent)
    : QObject(parent)
    , m_filter(filter ? filter : new QSortFilterProxyModel(this))
    , m_adapter(new AdapterProxyModel(this))
{
    // A filter passed in is taken over here and goes when the lookup does.
    m_filter->setParent(this);
    m_filter->setSourceModel(offers);
    m_filter->setFilterKeyColumn(kInstrumentColumn);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_adapter->setSourceModel(m_filter);
}

QString SymbolLookup::symbolAt(int row) const
{
    const QModelIndex index = m_adapter->index(row, 0);
    if (!index.isValid())
        return QString();
    const QModelIndex filterRow = m_adapter->mapToSource(index);
    // Read from the filter, which still has the source's column numbers.
    return m_filter->index(filterRow.row(), kInstrumentColumn).data(Qt::DisplayRole).toString();
}

void SymbolLookup::setFilterString(const QString &pattern)
{
    m_filter->setFilterRegExp(pattern);
}

void SymbolLookup::setFilterSubscriptionStatus(const QRegExp &status)
{
    // Only a filter class that declares this property has it; a plain QSortFilterProxyModel gives
    // an invalid value.
    const QVariant current = m_filter->property("filterSubscriptionStatus");
    if (!current.isValid()) {
        qWarning("SymbolLookup: the offers filter has no subscription-status filter");
        return;
    }
    if (current.toRegExp() == status)
        return;
    // The filter re-runs itself when its pattern changes.
    m_filter->setProperty("filterSubscriptionStatus", status);
}

} // namespace haverlund::brokerconnect

/*
 * Keeps the options and their current values in two lists that share the row number, and serves
 * them as a two-column table. Values start as TA-Lib's double defaults and are replaced as given
 * by setData(); data() converts them to the option's own type on reading. Tool tips on the value
 * column spell out the range or list of allowed values.
 */
#include "studies/TAOptInputModel.h"

#include <QLocale>
#include <QStringList>

namespace {

// Uses the fewest digits that read back as the same double: 0.1 stays 0.1, and a limit such as
// 1234567 is not rounded to the usual six digits.
QString shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

TAOptInputModel::TAOptInputModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void TAOptInputModel::addOptInputs(const QList<TAOptInputParamInfo> &options)
{
    // An empty list would announce a last row before the first, which beginInsertRows() does not
    // accept.
    if (options.isEmpty())
        return;
    const int first = m_options.size();
    // The last row is inclusive: two options added to three rows announce rows 3 to 4.
    beginInsertRows(rootIndex(), first, first + options.size() - 1);
    for (const TAOptInputParamInfo &option : options) {
        m_options.append(option);
        m_values.append(QVariant(option.defaultValue()));
    }
    endInsertRows();
}

int TAOptInputModel::rowCount(const QModelIndex &parent) const
{
    return parent == rootIndex() ? m_options.size() : 0;
}

int TAOptInputModel::columnCount(const QModelIndex &) const
{
    return 2;
}

QVariant TAOptInputModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent() != rootIndex() || index.row() >= m_options.size())
        return QVariant();
    const TAOptInputParamInfo &option = m_options.at(index.row());
    const QVariant &value = m_values.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == 0)
            return option.displayName();
        if (index.column() == 1) {
            // The default is stored as a double even for an integer option, so 14.0 is turned into
            // 14 here.
            if (option.isReal())
                return value.toDouble();
            if (option.isInteger())
                return value.toInt();
            return value;
        }
        return QVariant();
    case Qt::ToolTipRole:
        if (index.column() == 0)
            return option.description();
        if (index.column() == 1)
            return valueSetToolTip(option);
        return QVariant();
    default:
        return QVariant();
    }
}

// Tries the four value sets in turn; the getters return null except for the option's own type, so
// at most one branch applies. A real range from 0.1 to 5 with precision 2 reads "name, 0.1 - 5,
// 2".
QString TAOptInputModel::valueSetToolTip(const TAOptInputParamInfo &option) const
{
    const QString name = option.displayName();
    // The name is filled in last, so that a percent sign and digit in it cannot be taken for a
    // placeholder.
    if (const TA_RealRange *range = option.realRange())
        return QStringLiteral("%4, %1 - %2, %3")
            .arg(shortest(range->min))
            .arg(shortest(range->max))
            .arg(range->precision)
            .arg(name);
    if (const TA_IntegerRange *range = option.integerRange())
        return QStringLiteral("%3, %1 - %2").arg(range->min).arg(range->max).arg(name);
    QStringList parts{name};
    if (const TA_RealList *list = option.realList()) {
        for (unsigned int i = 0; i < list->nbElement; ++i)
            parts << QStringLiteral("%1 %2").arg(shortest(list->data[i].value),
                                                 QString::fromLatin1(list->data[i].string));
        return parts.join(QStringLiteral(", "));
    }
    if (const TA_IntegerList *list = option.integerList()) {
        for (unsigned int i = 0; i < list->nbElement; ++i)
            parts << QStringLiteral("%1 %2").arg(list->data[i].value).arg(QString::fromLatin1(list->data[i].string));
        return parts.join(QStringLiteral(", "));
    }
    return QString();
}

QVariant TAOptInputModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0: return tr("Name");
    case 1: return tr("Value");
    default: return QVariant();
    }
}

Qt::ItemFlags TAOptInputModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() > 0 && index.parent() == rootIndex())
        f |= Qt::ItemIsEditable;
    return f;
}

// Stores the value unconverted: the text "21" for an integer option shows as 21 through data(),
// while value() hands out the text itself. Roles other than edit go to the base class, which
// refuses them.
bool TAOptInputModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.parent() != rootIndex() || index.row() >= m_values.size())
        return QAbstractTableModel::setData(index, value, role);
    m_values[index.row()] = value;
    emit dataChanged(index, index);
    return true;
}

// The invalid index, which is Qt's top level. Insertion, row count and the index checks all
// compare against this one result, so they stay in step.
QModelIndex TAOptInputModel::rootIndex() const
{
    return QModelIndex();
}

/*
 * Filters a two-level tree of groups and functions by a regular expression. filterAcceptsRow takes
 * a row with a valid parent as a function and tests its columns; a top-level row is a group and
 * passes as soon as one child passes the same test. setFilterRegExp replaces the expression, which
 * refilters the rows, and then emits expandAll.
 */
#include "studies/IndicatorBrowserProxyModel.h"

#include <QRegularExpression>

IndicatorBrowserProxyModel::IndicatorBrowserProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

void IndicatorBrowserProxyModel::setFilterRegExp(const QString &pattern)
{
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (filterCaseSensitivity() == Qt::CaseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    setFilterRegularExpression(QRegularExpression(pattern, options));
    // Emitted after the new filter is set, so that a receiver expands the rows that now pass.
    emit expandAll();
}

bool IndicatorBrowserProxyModel::functionAccepted(int sourceRow, const QModelIndex &sourceParent) const
{
    const QRegularExpression re = filterRegularExpression();
    if (!re.isValid())
        return false;
    const QAbstractItemModel *model = sourceModel();
    for (int column = 0; column < model->columnCount(sourceParent); ++column) {
        const QString text = model->index(sourceRow, column, sourceParent).data(Qt::DisplayRole).toString();
        if (re.match(text).hasMatch())
            return true;
    }
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

bool IndicatorBrowserProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!sourceModel())
        return false;
    if (sourceParent.isValid())
        return functionAccepted(sourceRow, sourceParent);
    const QModelIndex group = sourceModel()->index(sourceRow, 0, sourceParent);
    const int functions = sourceModel()->rowCount(group);
    // An empty pattern matches any text and so shows the functions, yet a group without children
    // stays hidden.
    for (int row = 0; row < functions; ++row)
        if (functionAccepted(row, group))
            return true;
    return false;
}

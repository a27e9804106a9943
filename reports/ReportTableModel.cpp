/*
 * Keeps one statement table and serves it to views and to the series calculations. The
 * downloader's signals drive it: a new document empties the model, the parameters are stored as
 * they arrive, and a finished table is taken over if its name is this model's. The typed getters
 * read through data(), so they share its bounds checks and give a default value for a cell that
 * does not exist. Column names and descriptions are parallel lists under the same index.
 */
#include "reports/ReportTableModel.h"

#include "chart/RichTextRewrite.h"
#include "reports/ReportAnalyticDownloader.h"

#include <QThreadPool>

namespace {

// A statement table may hold tens of thousands of rows; freeing them is left to the pool so
// that the GUI thread does not wait for it.
void release(QList<VariantCell> &&rows)
{
    // A small list is left for the caller to free. A list still shared with another holder has
    // nothing to free yet; dropping it only lowers the reference count.
    if (rows.size() < 1000 || !rows.isDetached())
        return;
    // Moving the list into the task makes the worker its last owner; a copy would leave the caller
    // holding the data as well.
    QThreadPool::globalInstance()->start([rows = std::move(rows)]() mutable { rows.clear(); });
}

} // namespace

ReportTableModel::ReportTableModel(ReportAnalyticDownloader *source, QObject *parent)
    : QAbstractTableModel(parent)
    , m_source(source)
{
    if (source) {
        connect(source, &ReportAnalyticDownloader::finishedTable, this, &ReportTableModel::downloadFinished);
        connect(source, &ReportAnalyticDownloader::parameters, this, &ReportTableModel::downloadParametersUsed);
        connect(source, &ReportAnalyticDownloader::documentStarted, this, &ReportTableModel::clear);
    }
}

int ReportTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent must give 0.
    return parent.isValid() ? 0 : m_rows.size();
}

int ReportTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_names.size();
}

QVariant ReportTableModel::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_names.size())
        return QVariant();
    // Cells are found by column name, so the order of the columns comes from m_names alone.
    return m_rows.at(row).value(m_names.at(column));
}

QVariant ReportTableModel::data(const QModelIndex &index, int role) const
{
    // This check also guards the access to m_descriptions below.
    if (!index.isValid() || index.column() >= m_names.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return value(index.row(), index.column());
    case Qt::ToolTipRole: {
        // The statement's own words, shown as a tool tip.
        const QString description = m_descriptions.at(index.column());
        // A column without a description shows its name instead.
        return RichTextRewrite::autoText(description.isEmpty() ? m_names.at(index.column()) : description);
    }
    default:
        return QVariant();
    }
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_names.size())
        return m_names.at(section);
    return QVariant();
}

QString ReportTableModel::stringAt(int row, int column) const
{
    return data(index(row, column)).toString();
}

double ReportTableModel::doubleAt(int row, int column) const
{
    // A cell whose text is not a number also gives 0, so the result does not tell a bad cell from
    // a real zero.
    return data(index(row, column)).toDouble();
}

int ReportTableModel::intAt(int row, int column) const
{
    return data(index(row, column)).toInt();
}

QDateTime ReportTableModel::dateTimeAt(int row, int column) const
{
    return data(index(row, column)).toDateTime();
}

void ReportTableModel::downloadFinished(QString table, QList<VariantCell> data, QList<StringCell> headerData)
{
    // A finished table of another name leaves this model as it is.
    if (table != tableName())
        return;
    beginResetModel();
    m_descriptions.clear();
    m_names.clear();
    // Both lists grow together, even when a description is missing, which keeps their indexes
    // aligned.
    for (const StringCell &column : qAsConst(headerData)) {
        m_descriptions.append(column.value(QStringLiteral("description")));
        m_names.append(column.value(QStringLiteral("name")));
    }
    QList<VariantCell> old = std::move(m_rows);
    m_rows = data;
    endResetModel();
    // Released after the reset has ended, when the views have already been told of the new rows.
    release(std::move(old));
    // Sent last, so that a listener reads the new columns and rows.
    emit tablesLoaded();
}

void ReportTableModel::downloadParametersUsed(QHash<QString, QString> parameters)
{
    m_parameters = parameters;
}

void ReportTableModel::clear()
{
    beginResetModel();
    QList<VariantCell> old = std::move(m_rows);
    // A moved-from list has no guaranteed content, so it is emptied explicitly.
    m_rows.clear();
    m_descriptions.clear();
    m_names.clear();
    m_parameters.clear();
    endResetModel();
    release(std::move(old));
}

/*
 * Holds log records in memory and presents them as a table of two columns, time and message. Rows
 * are added at the end or cleared all together, and both changes are wrapped in the begin and end
 * calls that keep attached views in step. appendRow() goes through appendRow2(), so there is one
 * place that inserts.
 */
#include "log/LogItemModel.h"

#include "log/PrivateItemModelLogHandler.h"

#include <QLocale>

namespace yarlow {

// The handler is given this model's address, and logHandler() shares its ownership, so a caller
// can hold it longer than the model lives.
LogItemModel::LogItemModel(QObject *parent)
    : ILogItemModel(parent)
    , m_handler(std::make_shared<PrivateItemModelLogHandler>(this))
{
}

std::shared_ptr<ILogHandler> LogItemModel::logHandler() const
{
    return m_handler;
}

int LogItemModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a record, and records have no children.
    return parent.isValid() ? 0 : m_items.size();
}

int LogItemModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QString LogItemModel::timeText(const LogItem &item) const
{
    // Shows local time of day only; the date is not part of the text.
    return QLocale().toString(item.time.toLocalTime().time(), QLocale::ShortFormat);
}

QString LogItemModel::messageText(const LogItem &item)
{
    // Source "R1" with message "done" gives "R1 done"; without a source there is no leading space.
    return item.source.isEmpty() ? item.message : item.source + QLatin1Char(' ') + item.message;
}

QVariant LogItemModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size() || index.column() < 0
        || index.column() > 1)
        return {};
    const LogItem &item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return index.column() == 0 ? timeText(item) : messageText(item);
    // The whole record as one line, the same for either column.
    case LineRole:
        return timeText(item) + QLatin1Char(' ') + messageText(item);
    default:
        return {};
    }
}

void LogItemModel::appendRow(LogLevel level, QDateTime dt, QString requestId, QString message)
{
    appendRow2(level, dt, 0, requestId, message);
}

void LogItemModel::appendRow2(LogLevel level, QDateTime dt, RequestStatus status, QString requestId, QString message)
{
    // The size before the append is the new row's index: with three records the next one is row 3.
    const int row = m_items.size();
    beginInsertRows(QModelIndex(), row, row);
    m_items.append(LogItem{dt, requestId, message, level, status});
    endInsertRows();
}

void LogItemModel::clearLog()
{
    // An empty list would give a last row of -1, which is no valid range for beginRemoveRows().
    if (m_items.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_items.size() - 1);
    m_items.clear();
    endRemoveRows();
}

} // namespace yarlow

/*
 * Describes a table of log records that is filled and emptied through slots and supplies a handler
 * for writers.
 */
#pragma once

#include "log/ILogHandler.h"

#include <QAbstractTableModel>
#include <memory>

namespace yarlow {

class ILogItemModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    virtual std::shared_ptr<ILogHandler> logHandler() const = 0;

public slots:
    // moc records parameter types as written, so name-based connections have to use the same
    // qualified spelling.
    virtual void appendRow(yarlow::LogLevel level, QDateTime dt, QString requestId, QString message) = 0;
    virtual void appendRow2(yarlow::LogLevel level, QDateTime dt, yarlow::RequestStatus status, QString requestId,
                            QString message) = 0;
    virtual void clearLog() = 0;
};

} // namespace yarlow

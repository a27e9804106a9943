#pragma once

#include "log/ILogHandler.h"

#include <QPointer>

namespace yarlow {

class ILogItemModel;

// Writes records into a log model it does not own; once the model is gone, records are dropped.
class PrivateItemModelLogHandler : public ILogHandler
{
public:
    explicit PrivateItemModelLogHandler(ILogItemModel *model);

    void log(LogLevel level, const QString &message) override;
    void log(LogLevel level, const QString &source, const QString &message) override;
    void log(LogLevel level, RequestStatus status, const QString &source, const QString &message) override;

private:
    QPointer<ILogItemModel> m_model;
};

} // namespace yarlow

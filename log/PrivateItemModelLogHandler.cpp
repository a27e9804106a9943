/*
 * Stamps each record with the current UTC time and passes it to the model, with or without a
 * request status. A message logged without a source goes through the three-argument overload with
 * an empty one.
 */
#include "log/PrivateItemModelLogHandler.h"

#include "log/ILogItemModel.h"

namespace yarlow {

PrivateItemModelLogHandler::PrivateItemModelLogHandler(ILogItemModel *model)
    : m_model(model)
{
}

void PrivateItemModelLogHandler::log(LogLevel level, const QString &message)
{
    log(level, QString(), message);
}

void PrivateItemModelLogHandler::log(LogLevel level, const QString &source, const QString &message)
{
    // A QPointer turns null by itself when its object is destroyed, so the handler may outlive the
    // model.
    if (m_model)
        m_model->appendRow(level, QDateTime::currentDateTimeUtc(), source, message);
}

void PrivateItemModelLogHandler::log(LogLevel level, RequestStatus status, const QString &source,
                                     const QString &message)
{
    if (m_model)
        m_model->appendRow2(level, QDateTime::currentDateTimeUtc(), status, source, message);
}

} // namespace yarlow

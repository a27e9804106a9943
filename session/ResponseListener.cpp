#include "session/ResponseListener.h"

#include "session/ResponseManager.h"

namespace haverlund::forexconnect {

ResponseListener::ResponseListener(ResponseManager *manager)
    : m_target(manager)
{
}

void ResponseListener::onRequestCompleted(const char *requestId, IO2GResponse *response)
{
    const QByteArray id(requestId);
    O2G2Ptr<IO2GResponse> held = O2G2Ptr<IO2GResponse>::retain(response);
    m_target.post([&](QObject *target) {
        QMetaObject::invokeMethod(target, "onRequestCompleted", Qt::QueuedConnection, Q_ARG(QByteArray, id),
                                  Q_ARG(O2G2Ptr<IO2GResponse>, held));
    });
}

void ResponseListener::onRequestFailed(const char *requestId, const char *error)
{
    const QByteArray id(requestId);
    const QByteArray text(error);
    m_target.post([&](QObject *target) {
        QMetaObject::invokeMethod(target, "onRequestFailed", Qt::QueuedConnection, Q_ARG(QByteArray, id),
                                  Q_ARG(QByteArray, text));
    });
}

void ResponseListener::onTablesUpdates(IO2GResponse *)
{
    // Live prices reach the program through the price-update observable, not here.
}

} // namespace haverlund::forexconnect

#include "session/TablesManagerStatusListener.h"

namespace haverlund::forexconnect {

TablesManagerStatusListener::TablesManagerStatusListener(QObject *target)
    : m_target(target)
{
    qRegisterMetaType<O2GTableManagerStatus>("O2GTableManagerStatus");
    qRegisterMetaType<O2G2Ptr<IO2GTableManager>>("O2G2Ptr<IO2GTableManager>");
}

void TablesManagerStatusListener::onStatusChanged(O2GTableManagerStatus status, IO2GTableManager *tableManager)
{
    m_target.post([&](QObject *target) {
        // The queued event holds its own reference; none is kept here.
        const O2G2Ptr<IO2GTableManager> held = O2G2Ptr<IO2GTableManager>::retain(tableManager);
        QMetaObject::invokeMethod(target, "onTableManagerStatusChanged", Qt::QueuedConnection,
                                  Q_ARG(O2GTableManagerStatus, status), Q_ARG(O2G2Ptr<IO2GTableManager>, held));
    });
}

} // namespace haverlund::forexconnect

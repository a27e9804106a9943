#include "session/TablesManagerStatusListener.h"

#include "session/SessionClient.h"

namespace haverlund::forexconnect {

TablesManagerStatusListener::TablesManagerStatusListener(SessionClient *target)
    : m_target(target)
{
    qRegisterMetaType<O2GTableManagerStatus>("O2GTableManagerStatus");
    qRegisterMetaType<O2G2Ptr<IO2GTableManager>>("O2G2Ptr<IO2GTableManager>");
}

void TablesManagerStatusListener::onStatusChanged(O2GTableManagerStatus status, IO2GTableManager *tableManager)
{
    // The queued call holds its own reference; none is kept here.
    const O2G2Ptr<IO2GTableManager> held = O2G2Ptr<IO2GTableManager>::retain(tableManager);
    m_target.queue([status, held](SessionClient *target) { target->onTableManagerStatusChanged(status, held); });
}

} // namespace haverlund::forexconnect

/*
 * Carries table manager status changes from the SDK's callback to the session client as queued
 * calls.
 */
#include "session/TablesManagerStatusListener.h"

#include "session/SessionClient.h"

namespace haverlund::brokerconnect {

TablesManagerStatusListener::TablesManagerStatusListener(SessionClient *target)
    : m_target(target)
{
    qRegisterMetaType<BCTableManagerStatus>("BCTableManagerStatus");
    qRegisterMetaType<BCPtr<IBCTableManager>>("BCPtr<IBCTableManager>");
}

void TablesManagerStatusListener::onStatusChanged(BCTableManagerStatus status, IBCTableManager *tableManager)
{
    // The queued call holds its own reference; none is kept here.
    const BCPtr<IBCTableManager> held = BCPtr<IBCTableManager>::retain(tableManager);
    // Both values are captured by copy, so the manager is still alive when the call runs after the
    // callback has returned.
    m_target.queue([status, held](SessionClient *target) { target->onTableManagerStatusChanged(status, held); });
}

} // namespace haverlund::brokerconnect

/*
 * Receives the SDK's session callbacks and passes them to the client as queued calls. The choice
 * of trading session is the one thing settled here, inside the callback, from the identifier and
 * PIN that the client stores just before it calls the SDK's login(). The mutex guards that pair.
 */
#include "session/SessionStatusListener.h"

#include "session/SessionClient.h"

#include <QMutexLocker>

namespace haverlund::brokerconnect {

const char *const SessionStatusListener::kSubSessionNotFound = "The specified sub session identifier is not found";

SessionStatusListener::SessionStatusListener(IBCSession *session, SessionClient *target)
    : m_session(BCPtr<IBCSession>::retain(session))
    , m_target(target)
{
    qRegisterMetaType<IBCSessionStatus::BCSessionStatus>("IBCSessionStatus::BCSessionStatus");
}

SessionStatusListener::~SessionStatusListener() = default;

void SessionStatusListener::setSubSession(const QString &id, const QString &pin)
{
    QMutexLocker lock(&m_mutex);
    m_subSessionId = id.toLatin1();
    m_pin = pin.toLatin1();
}

bool SessionStatusListener::selectSubSession()
{
    // Copies taken under the lock keep identifier and PIN matched, and let the SDK calls below run
    // without holding the mutex.
    QByteArray id;
    QByteArray pin;
    {
        QMutexLocker lock(&m_mutex);
        id = m_subSessionId;
        pin = m_pin;
    }
    BCPtr<IBCSessionDescriptorCollection> descriptors = m_session->getTradingSessionDescriptors();
    if (!descriptors || descriptors->size() <= 0)
        return false;
    bool found = false;
    for (int i = 0; i < descriptors->size(); ++i) {
        BCPtr<IBCSessionDescriptor> descriptor = descriptors->get(i);
        if (descriptor && id == QByteArray(descriptor->getID()))
            found = true;
    }
    if (found)
        m_session->setTradingSession(id.constData(), pin.constData());
    return found;
}

void SessionStatusListener::onSessionStatusChanged(BCSessionStatus status)
{
    if (status == TradingSessionRequested && m_session && !selectSubSession()) {
        // Posted before the status itself; the client reports it and logs out, since the
        // SDK would otherwise wait for a choice that never comes.
        const QString text = QString::fromLatin1(kSubSessionNotFound);
        m_target.queue([text](SessionClient *target) { target->onSubSessionFailed(text); });
    }
    // The callback brings only the new status, so the previous one is remembered here; the
    // watchdog uses it to recognise SessionLost followed by Disconnected.
    const BCSessionStatus old = m_lastStatus;
    m_lastStatus = status;
    m_target.queue([status, old](SessionClient *target) { target->onSessionStatusChanged(status, old); });
}

void SessionStatusListener::onLoginFailed(const char *error)
{
    // Copied into a QString now, because the queued call runs later and must not depend on the
    // callback's pointer.
    const QString text = QString::fromLatin1(error);
    // Goes to onLoginRefused(), so lastLoginRefused() becomes true; an unknown sub-session is
    // reported as a failure on this side instead.
    m_target.queue([text](SessionClient *target) { target->onLoginRefused(text); });
}

} // namespace haverlund::brokerconnect

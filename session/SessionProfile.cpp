/*
 * Generates the login profile's setters from one macro, so that all of them follow the same
 * store-and-notify rule.
 */
#include "session/SessionProfile.h"

namespace haverlund::brokerconnect {

SessionProfile::SessionProfile(QObject *parent)
    : QObject(parent)
{
}

// An equal value is dropped without a signal. QString compares null and empty as equal, so setting
// an empty string on a new profile emits nothing. The member is assigned before the signal goes
// out, so a receiver that calls the getter already reads the new value.
#define VANTOREL_PROFILE_SETTER(Setter, member, signal)                                                      \
    void SessionProfile::Setter(QString value)                                                               \
    {                                                                                                        \
        if (member == value)                                                                                 \
            return;                                                                                          \
        member = value;                                                                                      \
        emit signal(member);                                                                                 \
    }

VANTOREL_PROFILE_SETTER(setUsername, m_username, usernameChanged)
VANTOREL_PROFILE_SETTER(setPassword, m_password, passwordChanged)
VANTOREL_PROFILE_SETTER(setConnection, m_connection, connectionChanged)
VANTOREL_PROFILE_SETTER(setHost, m_host, hostChanged)
VANTOREL_PROFILE_SETTER(setSubSessionId, m_subSessionId, subSessionIdChanged)
VANTOREL_PROFILE_SETTER(setPin, m_pin, pinChanged)

#undef VANTOREL_PROFILE_SETTER

} // namespace haverlund::brokerconnect

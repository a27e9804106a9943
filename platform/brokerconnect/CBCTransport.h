#pragma once

// Entry point of the broker SDK: process-wide settings and the creation of sessions.
//
// Behind every session runs the simulated broker (simbroker::SimBroker). By default each
// session gets its own broker built from the configuration file found by
// defaultBrokerConfigPath(); a program or a test may name another file, or hand in a broker
// of its own (for instance one on a VirtualClock), with setBroker.

#include "platform/brokerconnect/IBCSession.h"

#include <memory>
#include <string>

namespace simbroker {
class SimBroker;
}

class CBCTransport
{
public:
    static void setApplicationID(const char *id);
    // Empty or null user / password mean none. Kept for the session; the simulated broker
    // is reached in process, so no traffic goes through it.
    static void setProxy(const char *host, int port, const char *user, const char *password);
    // The proxy set above (an empty host: none); its password is not handed out.
    static void proxy(std::string *host, int *port, std::string *user);

    // A new session with a reference for the caller; nullptr when no broker can be made
    // (lastError() tells why: a missing or broken configuration file, naming the file).
    static IBCSession *createSession();
    // A session on the given broker (shared: the caller may keep driving it).
    static IBCSession *createSession(const std::shared_ptr<simbroker::SimBroker> &broker);

    // The broker the next createSession() uses instead of building one; nullptr restores the
    // default. Meant for tests and demos that drive the broker themselves.
    static void setBroker(const std::shared_ptr<simbroker::SimBroker> &broker);
    static std::shared_ptr<simbroker::SimBroker> broker();

    // The configuration file of the default broker; empty restores the default lookup.
    static void setBrokerConfigPath(const std::string &path);
    // The file in use: the one set above, else "simbroker/simbroker.json" in the user data
    // folder when it exists, else "share/simbroker/simbroker.json" beside the program.
    static std::string brokerConfigPath();
    static std::string lastError();

    // The file in which the default broker keeps its demo accounts between runs; empty (the
    // default) keeps nothing, so every broker starts afresh.
    static void setBrokerAccountsPath(const std::string &path);
    static std::string brokerAccountsPath();
    // What the last default broker had to say about its kept accounts (a file it could not
    // read and set aside); empty when all went well.
    static std::string brokerNotice();
    // The simulated broker behind a session of this transport; nullptr for any other session.
    static std::shared_ptr<simbroker::SimBroker> brokerOf(IBCSession *session);

    static std::string applicationID();
};

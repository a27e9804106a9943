/*
 * Holds the transport's settings for the whole process: application id, broker configuration path,
 * last error and the current broker. The setters and getters are static, so each caller sees the
 * same values, and one mutex lets them be called from different threads.
 */
#include "platform/forexconnect/CO2GTransport.h"

#include "platform/forexconnect/PriceHistoryMgr.h"

#include <mutex>

namespace {
// Guards the four variables below. It is not recursive, so a function that holds it must not call
// another one here that locks it.
std::mutex g_mutex;
std::string g_applicationId;
std::string g_configPath;
std::string g_lastError;
std::shared_ptr<simbroker::SimBroker> g_broker;
} // namespace

void CO2GTransport::setApplicationID(const char *id)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // A std::string cannot be assigned from a null pointer, so null is stored as an empty id.
    g_applicationId = id ? id : "";
}

std::string CO2GTransport::applicationID()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The copy is made before the lock is released, so a later change does not touch the caller's
    // text.
    return g_applicationId;
}

void CO2GTransport::setProxy(const char *, int, const char *, const char *) {}

IO2GSession *CO2GTransport::createSession()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lastError = "The simulated broker is not available yet";
    return nullptr;
}

IO2GSession *CO2GTransport::createSession(const std::shared_ptr<simbroker::SimBroker> &)
{
    return createSession();
}

void CO2GTransport::setBroker(const std::shared_ptr<simbroker::SimBroker> &broker)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_broker = broker;
}

std::shared_ptr<simbroker::SimBroker> CO2GTransport::broker()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The caller gets a share of the ownership: a broker replaced by setBroker() lives on until
    // its last user drops it.
    return g_broker;
}

void CO2GTransport::setBrokerConfigPath(const std::string &path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_configPath = path;
}

std::string CO2GTransport::brokerConfigPath()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_configPath;
}

std::string CO2GTransport::lastError()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_lastError;
}

namespace pricehistorymgr {
IPriceHistoryCommunicator *PriceHistoryCommunicatorFactory::createCommunicator(IO2GSession *, const char *,
                                                                              IError **error)
{
    if (error)
        *error = nullptr;
    return nullptr;
}
} // namespace pricehistorymgr

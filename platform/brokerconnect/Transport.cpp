/*
 * Holds process-wide connection settings and creates sessions over a simulated broker.
 * createSession uses the broker given to setBroker if there is one; otherwise it loads the
 * configuration, builds a broker and, when an accounts path is set, passes that path to it. Paths
 * and broker must therefore be set before the call. A failed load or a missing broker gives null,
 * with the reason in lastError.
 */
#include "platform/brokerconnect/CBCTransport.h"

#include "platform/brokerconnect/Session.h"
#include "platform/simbroker/SimBroker.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include <mutex>

namespace {

// Guards the g_ values below. It is not recursive, so code that holds it must not call the public
// getters, which lock it themselves.
std::mutex g_mutex;
std::string g_applicationId;
std::string g_configPath;
std::string g_lastError;
std::string g_accountsPath;
std::string g_brokerNotice;
std::string g_proxyHost, g_proxyUser, g_proxyPassword;
int g_proxyPort = 0;
std::shared_ptr<simbroker::SimBroker> g_broker;

// The wall clock of every broker the transport builds; it has to outlive them all.
const simbroker::RealClock &realClock()
{
    static const simbroker::RealClock clock;
    return clock;
}

QString userDataDir()
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Haverlund"),
                       QStringLiteral("Vantorel"));
    QString path = settings.fileName();
    // The settings file name without its extension serves as the data directory: dir/app.ini gives
    // dir/app.
    if (path.endsWith(QLatin1String(".ini")))
        path.chop(4);
    return path;
}

QString programDir()
{
    // applicationDirPath needs an application object. Without one, the /proc link to the running
    // executable is resolved instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

std::string defaultConfigPath()
{
    // A configuration in the user's data directory takes precedence over the one installed beside
    // the program.
    const QString userCopy = userDataDir() + QStringLiteral("/simbroker/simbroker.json");
    if (QFileInfo::exists(userCopy))
        return userCopy.toStdString();
    return (programDir() + QStringLiteral("/share/simbroker/simbroker.json")).toStdString();
}

} // namespace

void CBCTransport::setApplicationID(const char *id)
{
    // Null is stored as an empty string, since a std::string must not be built from a null
    // pointer.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_applicationId = id ? id : "";
}

std::string CBCTransport::applicationID()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_applicationId;
}

void CBCTransport::setProxy(const char *host, int port, const char *user, const char *password)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_proxyHost = host ? host : "";
    g_proxyPort = port;
    g_proxyUser = user ? user : "";
    g_proxyPassword = password ? password : "";
}

void CBCTransport::proxy(std::string *host, int *port, std::string *user)
{
    // Null output pointers are skipped, so a caller can ask for just some of the values. The
    // password is not among them.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (host)
        *host = g_proxyHost;
    if (port)
        *port = g_proxyPort;
    if (user)
        *user = g_proxyUser;
}

IBCSession *CBCTransport::createSession()
{
    std::shared_ptr<simbroker::SimBroker> broker = CBCTransport::broker();
    if (broker)
        return createSession(broker);
    const std::string path = brokerConfigPath();
    simbroker::SimConfig config;
    QString error;
    if (!simbroker::SimConfig::load(QString::fromStdString(path), &config, &error)) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_lastError = error.isEmpty() ? "Cannot read the broker configuration " + path : error.toStdString();
        return nullptr;
    }
    // This broker is not stored in g_broker, so each call that gets here builds its own, which the
    // session then shares ownership of. The lock is taken just to store the notice, not while the
    // accounts are set up.
    auto made = std::make_shared<simbroker::SimBroker>(config, &realClock());
    const std::string accounts = brokerAccountsPath();
    const QString notice = accounts.empty() ? QString() : made->keepAccountsIn(QString::fromStdString(accounts));
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_brokerNotice = notice.toStdString();
    }
    return createSession(made);
}

IBCSession *CBCTransport::createSession(const std::shared_ptr<simbroker::SimBroker> &broker)
{
    if (!broker) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_lastError = "No broker was given";
        return nullptr;
    }
    // The session starts with a reference count of 1, which belongs to the caller.
    return new brokerconnect::Session(broker);
}

void CBCTransport::setBroker(const std::shared_ptr<simbroker::SimBroker> &broker)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_broker = broker;
}

std::shared_ptr<simbroker::SimBroker> CBCTransport::broker()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_broker;
}

void CBCTransport::setBrokerConfigPath(const std::string &path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_configPath = path;
}

std::string CBCTransport::brokerConfigPath()
{
    {
        // The inner scope releases the lock before the default path is worked out, which involves
        // file system checks.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_configPath.empty())
            return g_configPath;
    }
    return defaultConfigPath();
}

void CBCTransport::setBrokerAccountsPath(const std::string &path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_accountsPath = path;
}

std::string CBCTransport::brokerAccountsPath()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_accountsPath;
}

std::string CBCTransport::brokerNotice()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_brokerNotice;
}

std::shared_ptr<simbroker::SimBroker> CBCTransport::brokerOf(IBCSession *session)
{
    // The cast yields null for a null session or another IBCSession implementation, and the result
    // is then an empty pointer.
    auto *own = dynamic_cast<brokerconnect::Session *>(session);
    return own ? own->broker() : nullptr;
}

std::string CBCTransport::lastError()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_lastError;
}

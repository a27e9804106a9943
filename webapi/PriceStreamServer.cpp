#include "webapi/PriceStreamServer.h"

#include "platform/qhttpserver/QHttpRequest.h"
#include "platform/qhttpserver/QHttpResponse.h"
#include "platform/qhttpserver/QHttpServer.h"
#include "webapi/RequestHandler.h"
#include "webapi/RequestHandlerFactory.h"
#include "webapi/WebQueryRequestHandler.h"

#include <QDateTime>
#include <QHostAddress>
#include <QUrl>

#include <cctype>

namespace hvapi {
namespace web {

PriceStreamServer::PriceStreamServer(QObject *parent) : QObject(parent)
{
}

PriceStreamServer::~PriceStreamServer()
{
    if (m_server)
        m_server->close();
}

void PriceStreamServer::setRequestHandlerFactory(RequestHandlerFactory *factory)
{
    m_factory = factory;
}

void PriceStreamServer::setLimits(const QHttpServerLimits &limits)
{
    m_limits = limits;
    if (m_server)
        m_server->setLimits(limits);
}

quint16 PriceStreamServer::serverPort() const
{
    return m_server ? m_server->serverPort() : 0;
}

QString PriceStreamServer::errorString() const
{
    return m_server ? m_server->errorString() : QString();
}

bool PriceStreamServer::start()
{
    if (m_listening)
        return true;
    if (!m_server) {
        m_server = new QHttpServer(this);
        m_server->setLimits(m_limits);
        connect(m_server, &QHttpServer::newRequest, this, &PriceStreamServer::handleRequest);
    }

    const QByteArray override = qgetenv("VANTOREL_WEBQUERY_PORT").trimmed();
    if (!override.isEmpty()) {
        bool ok = false;
        const uint port = override.toUInt(&ok);
        if (ok && port >= 1 && port <= 65535)
            m_port = quint16(port);
        else
            qWarning("PriceStreamServer: VANTOREL_WEBQUERY_PORT=%s is not a port number; using port %u",
                     override.constData(), unsigned(m_port));
    }

    qWarning("Running Streaming API on port %u", unsigned(m_port));
    if (m_remoteAccess) {
        m_listening = m_server->listen(QHostAddress::Any, m_port);
    } else {
        m_listening = m_server->listen(QHostAddress::LocalHost, m_port);
        // The IPv6 loopback too where the machine has it, so "localhost" works either way.
        if (m_listening)
            m_server->listen(QHostAddress::LocalHostIPv6, m_server->serverPort());
    }
    if (!m_listening)
        qWarning("-----> Failed: %s", qPrintable(m_server->errorString()));
    return m_listening;
}

void PriceStreamServer::shutdown()
{
    emit shutdownSignal(QDateTime::currentMSecsSinceEpoch());
}

namespace {

bool isUnreserved(ushort c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_' || c == '~';
}

bool isSubDelimiter(ushort c)
{
    return c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '+'
           || c == ',' || c == ';' || c == '=';
}

int hexValue(ushort c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A dotted IPv4 address as the URI rules write it: four decimal octets without leading zeros.
bool parseIPv4(const QString &text, quint8 octets[4])
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        const QString &part = parts.at(i);
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.at(0) == QLatin1Char('0')))
            return false;
        int value = 0;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            value = value * 10 + (c.unicode() - '0');
        }
        if (value > 255)
            return false;
        octets[i] = quint8(value);
    }
    return true;
}

// Splits a Host value into its host and optional port by the URI rules: an IP literal in
// brackets, or a registered name of unreserved characters, percent escapes and
// sub-delimiters (its escapes decoded); then nothing, or ":" and digits. No user part, path,
// fragment, blank or other character. *literal tells an IP literal from a name.
bool splitHost(const QString &value, QString *host, bool *literal)
{
    const int n = value.size();
    int i = 0;
    host->clear();
    *literal = false;
    if (n > 0 && value.at(0) == QLatin1Char('[')) {
        const int close = value.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        *host = value.mid(1, close - 1);
        *literal = true;
        i = close + 1;
    } else {
        QByteArray name;
        for (; i < n; ++i) {
            const ushort c = value.at(i).unicode();
            if (c == ':')
                break;
            if (c == '%') {
                const int high = i + 2 < n ? hexValue(value.at(i + 1).unicode()) : -1;
                const int low = i + 2 < n ? hexValue(value.at(i + 2).unicode()) : -1;
                if (high < 0 || low < 0)
                    return false;
                const int decoded = high * 16 + low;
                // A NUL or other control character would cut or bend the name further on.
                if (decoded < 0x20 || decoded == 0x7f)
                    return false;
                name += char(decoded);
                i += 2;
            } else if (isUnreserved(c) || isSubDelimiter(c)) {
                name += char(c);
            } else {
                return false;
            }
        }
        *host = QString::fromLatin1(name.constData(), name.size());
    }
    if (i == n)
        return true;
    if (value.at(i) != QLatin1Char(':'))
        return false;
    // A port is one TCP can have; an empty one stands for none.
    qint64 port = 0;
    bool digits = false;
    for (++i; i < n; ++i) {
        if (value.at(i) < QLatin1Char('0') || value.at(i) > QLatin1Char('9'))
            return false;
        port = qMin<qint64>(port * 10 + (value.at(i).unicode() - '0'), 65536);
        digits = true;
    }
    return !digits || (port >= 1 && port <= 65535);
}

// A name of DNS labels (letters, digits, hyphens) that is "localhost" or lies under it.
bool isLocalhostName(QString name)
{
    name = name.toLower();
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    for (const QChar c : qAsConst(name)) {
        const ushort u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.'))
            return false;
    }
    if (name == QLatin1String("localhost"))
        return true;
    if (!name.endsWith(QLatin1String(".localhost")))
        return false;
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString &label : labels) {
        if (label.isEmpty())
            return false;
    }
    return true;
}

} // namespace

bool PriceStreamServer::isLoopbackHost(const QString &hostAndPort)
{
    QString host;
    bool literal = false;
    if (!splitHost(hostAndPort.trimmed(), &host, &literal) || host.isEmpty())
        return false;
    if (literal) {
        // IPv6 only: no future address forms and no zone of this machine's interfaces.
        for (const QChar c : qAsConst(host)) {
            if (!(c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))
                  || c == QLatin1Char(':') || c == QLatin1Char('.')))
                return false;
        }
        const QHostAddress address(host);
        return address.protocol() == QAbstractSocket::IPv6Protocol && address.isLoopback();
    }
    quint8 octets[4];
    if (parseIPv4(host, octets))
        return octets[0] == 127;
    return isLocalhostName(host);
}

bool PriceStreamServer::targetAuthority(const QByteArray &target, QString *authority)
{
    authority->clear();
    // A path, "//" at its start included: a page on a rebound name asking for
    // "http://name:port//localhost/..." sends the target "//localhost/...", whose Host is the
    // rebound name.
    if (target.startsWith('/'))
        return false;
    // "scheme://authority/...": the authority runs to the path, query or fragment. Any other
    // form names no host of this machine: an empty authority.
    int start = -1;
    const int colon = target.indexOf("://");
    bool scheme = colon > 0 && std::isalpha(static_cast<unsigned char>(target.at(0)));
    for (int i = 1; scheme && i < colon; ++i) {
        const char c = target.at(i);
        scheme = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    }
    if (scheme)
        start = colon + 3;
    if (start < 0)
        return true;
    int end = start;
    while (end < target.size() && target.at(end) != '/' && target.at(end) != '?' && target.at(end) != '#')
        ++end;
    *authority = QString::fromLatin1(target.constData() + start, end - start);
    return true;
}

bool PriceStreamServer::isLocalRequest(QHttpRequest *request) const
{
    // Programs send the Host they connected to; a browser sends the page's Host and Origin,
    // which on a rebound name is not this machine. A target that names a host (absolute
    // form) decides in place of the Host header; for a path the Host decides. Only HTTP/1.0
    // may leave the Host out (HTTP/1.1 without one is refused before this); one that is there
    // must name this machine, an empty one does not.
    QString authority;
    if (targetAuthority(request->rawTarget(), &authority)) {
        if (!isLoopbackHost(authority))
            return false;
    } else if (request->hasHeader(QStringLiteral("Host"))) {
        if (!isLoopbackHost(request->header(QStringLiteral("Host")).trimmed()))
            return false;
    }
    if (request->hasHeader(QStringLiteral("Origin"))) {
        const QUrl origin(request->header(QStringLiteral("Origin")).trimmed(), QUrl::StrictMode);
        if (!origin.isValid() || !origin.userInfo().isEmpty())
            return false;
        QString originHost = origin.host(QUrl::FullyEncoded);
        if (originHost.contains(QLatin1Char(':')))
            originHost = QLatin1Char('[') + originHost + QLatin1Char(']');
        if (originHost.isEmpty() || !isLoopbackHost(originHost))
            return false;
    }
    return true;
}

void PriceStreamServer::handleRequest(QHttpRequest *request, QHttpResponse *response)
{
    if (!m_remoteAccess && !isLocalRequest(request)) {
        WebQueryRequestHandler::writeError(response, errors::foreignHost);
        return;
    }
    RequestHandler *handler = m_factory ? m_factory->createHandler(request) : nullptr;
    if (!handler) {
        response->writeHead(404);
        response->end();
        return;
    }
    // The handler goes with its response: after done(), or when the client leaves first.
    handler->setParent(response);
    connect(this, &PriceStreamServer::shutdownSignal, handler, &RequestHandler::shutdownSignal);
    handler->handle(request, response);
}

} // namespace web
} // namespace hvapi

// Raw bytes from a client of the local HTTP API, sent on a loopback connection to the server as
// the application builds it (request parsing, routing, every endpoint's reading of its
// arguments), over a stand-in market-data front. Whatever comes, the server answers only with
// well-formed HTTP responses, and once the client has gone its connection goes too.

#include "FuzzSupport.h"

#include "webapi/FakeWebMediator.h"

#include "platform/qhttpserver/QHttpServer.h"
#include "webapi/PriceStreamServer.h"
#include "webapi/WebQueryRequestHandlerFactory.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <http_parser.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Api
{
    Api()
    {
        mediator.infos = {{QStringLiteral("EUR/USD"), QStringLiteral("Euro"), 0.0001, 0.00001},
                          {QStringLiteral("USD/JPY"), QStringLiteral("Yen"), 0.01, 0.001}};
        mediator.quoteList = {{QStringLiteral("EUR/USD"), 1709719200000, 1.1, 1.1002, 1.2, 1.0, 10}};
        factory.setPriceHistoryMediator(&mediator);
        server.setRequestHandlerFactory(&factory);
        QHttpServerLimits limits;
        // Short waits, so that a request left unfinished costs little time.
        limits.requestTimeoutMs = 100;
        limits.headTimeoutMs = 100;
        limits.lingerTimeoutMs = 50;
        limits.writeStallTimeoutMs = 1000;
        server.setLimits(limits);
        server.setPort(0);
        qunsetenv("VANTOREL_WEBQUERY_PORT");
        fuzz::check(server.start(), "the API does not listen");
    }
    FakeWebMediator mediator;
    hvapi::web::WebQueryRequestHandlerFactory factory;
    hvapi::web::PriceStreamServer server;
};

Api &api()
{
    static Api *a = new Api;
    return *a;
}

struct ResponseCheck
{
    http_parser parser;
    http_parser_settings settings;
    int complete = 0;
    bool badStatus = false;
};

int onComplete(http_parser *p)
{
    auto *c = static_cast<ResponseCheck *>(p->data);
    ++c->complete;
    if (p->status_code < 100 || p->status_code > 599)
        c->badStatus = true;
    return 0;
}

// Whether the bytes are HTTP responses (the last may be cut off while it streams); how many
// are whole into *complete.
bool wellFormed(const QByteArray &answer, int *complete)
{
    ResponseCheck c;
    http_parser_settings_init(&c.settings);
    c.settings.on_message_complete = onComplete;
    http_parser_init(&c.parser, HTTP_RESPONSE);
    c.parser.data = &c;
    const size_t parsed = http_parser_execute(&c.parser, &c.settings, answer.constData(), size_t(answer.size()));
    *complete = c.complete;
    return parsed == size_t(answer.size()) && HTTP_PARSER_ERRNO(&c.parser) == HPE_OK && !c.badStatus;
}

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    fuzz::application();
    Api &a = api();
    a.mediator.requests.clear();
    a.mediator.quoteQueries.clear();
    a.mediator.quoteSince.clear();
    a.mediator.infoQueries.clear();
    a.mediator.cancelled.clear();
    // Every second history request is refused by the broker, the others stay unanswered.
    a.mediator.refuseHistory = size % 2 == 1;

    const QByteArray request = fuzz::bytes(data, size);
    const int fd = connectTo(a.server.serverPort());
    fuzz::check(fd >= 0, "no client socket");
    QAbstractEventDispatcher *loop = QAbstractEventDispatcher::instance();
    QByteArray answer;
    int sent = 0;
    bool closed = false;
    int idleRounds = 0;
    QElapsedTimer clock;
    clock.start();
    // Send, and read, until the server has nothing left to do: all is sent, and two passes of
    // the event loop (the server runs on this thread) had nothing to handle while nothing came
    // back. A request left unfinished then waits for bytes that do not come, an answer for a
    // broker that does not answer, a stream for its next tick: the client goes, as one would.
    // Nothing waits for a clock, so an input costs what the server does with it.
    while (!closed && idleRounds < 2 && clock.elapsed() < 1000) {
        bool busy = false;
        if (sent < request.size()) {
            const ssize_t n = ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
            if (n > 0) {
                sent += int(n);
                busy = true;
            }
        }
        if (loop->processEvents(QEventLoop::AllEvents))
            busy = true;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                answer.append(buffer, int(n));
                busy = true;
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                closed = true;
            break;
        }
        idleRounds = busy || sent < request.size() ? 0 : idleRounds + 1;
    }
    ::close(fd);
    int complete = 0;
    fuzz::check(wellFormed(answer, &complete), "the server's answer is no HTTP response",
                [&] { return QString::fromLatin1(answer.left(2000).toPercentEncoding(" :/\r\n")); });
    // The server lets go of the connection of a client that has gone: a few rounds of the event
    // loop; the half minute is a hang guard far above what a busy machine takes.
    QElapsedTimer gone;
    gone.start();
    while (a.server.httpServer()->connectionCount() > 0 && gone.elapsed() < 30000) {
        loop->processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    fuzz::check(a.server.httpServer()->connectionCount() == 0, "a connection outlived its client");
    return 0;
}

// The local HTTP API as the application runs it, for load tools such as wrk: the simulated
// broker of the demo login, the broker session, the data-feed mediator and the API server on
// this (the "GUI") thread. Prints "listening <port>" once logged in and serving.
//
//   webapi_serve [--port N] [--config simbroker.json] [--seconds N]
//
// bench/webapi/wrk-vs-nginx.sh runs it beside nginx serving the same bytes.

#include "log/Log.h"
#include "marketdata/PriceHistoryMediator.h"
#include "platform/brokerconnect/BrokerConnect.h"
#include "platform/simbroker/SimBroker.h"
#include "session/PriceHistoryHandler.h"
#include "session/QBrokerConnect.h"
#include "session/StoredPassword.h"
#include "webapi/PriceStreamServer.h"
#include "webapi/WebQueryRequestHandlerFactory.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

QString argument(const QStringList &args, const QString &name, const QString &fallback)
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const quint16 port = quint16(argument(args, QStringLiteral("--port"), QStringLiteral("0")).toUInt());
    const QString configPath =
        argument(args, QStringLiteral("--config"), QStringLiteral(VANTOREL_SOURCE_DIR "/share/simbroker/simbroker.json"));
    const int seconds = argument(args, QStringLiteral("--seconds"), QStringLiteral("0")).toInt();

    simbroker::SimConfig config;
    QString error;
    if (!simbroker::SimConfig::load(configPath, &config, &error)) {
        std::fprintf(stderr, "webapi_serve: %s\n", qPrintable(error));
        return 2;
    }
    static simbroker::RealClock clock;
    auto broker = std::make_shared<simbroker::SimBroker>(config, &clock);
    CBCTransport::setBroker(broker);
    auto log = std::make_shared<yarlow::Log>();
    QBrokerConnect facade(log);
    CBCTransport::setBroker(nullptr);

    hvdata::marketdata::PriceHistoryMediator mediator;
    haverlund::brokerconnect::PriceHistoryHandler handler;
    handler.setHistoricalOffer(facade.historicalOffer());
    mediator.registerHandler(&handler, fx::brokerDataFeed());
    mediator.setDefaultDataFeed(fx::brokerDataFeed());

    hvapi::web::WebQueryRequestHandlerFactory factory;
    factory.setPriceHistoryMediator(&mediator);
    hvapi::web::PriceStreamServer server;
    server.setRequestHandlerFactory(&factory);
    server.setPort(port);

    const simbroker::SimLogin &login = config.logins.first();
    facade.setUsername(QString::fromLatin1(login.userId));
    facade.setPassword(QString::fromLatin1(haverlund::brokerconnect::encryptStoredPassword(login.password)));
    facade.setConnection(QString::fromLatin1(login.connection));
    facade.setHost(QStringLiteral("sim://local"));
    QObject::connect(&facade, &QBrokerConnect::tablesLoaded, &server, [&] {
        if (server.isListening())
            return;
        if (!server.start()) {
            std::fprintf(stderr, "webapi_serve: cannot listen: %s\n", qPrintable(server.errorString()));
            app.exit(3);
            return;
        }
        std::printf("listening %u\n", unsigned(server.serverPort()));
        std::fflush(stdout);
    });
    facade.login();
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    server.shutdown();
    facade.logout();
    broker->stop();
    return rc;
}

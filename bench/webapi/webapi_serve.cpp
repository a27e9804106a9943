// The local HTTP API as the application runs it, for load tools such as wrk: the simulated
// broker of the demo login, the broker session, the data-feed mediator and the API server on
// this (the "GUI") thread. Prints "listening <port>" once logged in and serving.
//
//   webapi_serve [--port N] [--config simbroker.json] [--seconds N]
//
// bench/webapi/wrk-vs-nginx.sh runs it beside nginx serving the same bytes.

#include "ApiOverSimBroker.h"
#include "platform/simbroker/SimBroker.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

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
    ApiOverSimBroker api(config, port);
    hvapi::web::PriceStreamServer &server = api.server;
    QObject::connect(api.facade.get(), &QBrokerConnect::tablesLoaded, &server, [&] {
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
    api.facade->login();
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}

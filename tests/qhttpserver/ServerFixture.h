#pragma once

#include "platform/qhttpserver/QHttpRequest.h"
#include "platform/qhttpserver/QHttpResponse.h"
#include "platform/qhttpserver/QHttpServer.h"

#include <QObject>

#include <functional>
#include <memory>

// A server on an ephemeral loopback port whose requests go to a replaceable function.
struct ServerFixture
{
    using Handler = std::function<void(QHttpRequest *, QHttpResponse *)>;

    explicit ServerFixture(const QHttpServerLimits &limits = QHttpServerLimits())
    {
        server.setLimits(limits);
        QObject::connect(&server, &QHttpServer::newRequest, &server, [this](QHttpRequest *request, QHttpResponse *response) {
            ++requests;
            handler(request, response);
        });
        listening = server.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return server.serverPort(); }

    // Answers with the path as the body, its length declared.
    static void echoPath(QHttpRequest *request, QHttpResponse *response)
    {
        const QByteArray body = request->path().toUtf8();
        response->setHeader(QStringLiteral("Content-Length"), QString::number(body.size()));
        response->writeHead(200);
        response->end(body);
    }

    QHttpServer server;
    Handler handler = &ServerFixture::echoPath;
    int requests = 0;
    bool listening = false;
};

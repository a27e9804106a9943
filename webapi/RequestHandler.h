#pragma once

#include <QObject>

class QHttpRequest;
class QHttpResponse;

namespace hvapi {
namespace web {

// Answers one request. Lives until its response has finished (or gone with its client).
class RequestHandler : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~RequestHandler() override = default;

    virtual void handle(QHttpRequest *request, QHttpResponse *response) = 0;

signals:
    // The application is shutting down (ms since the epoch, UTC); open streams end.
    void shutdownSignal(qlonglong msecs);
};

} // namespace web
} // namespace hvapi

#pragma once

#include <QObject>

class QHttpRequest;

namespace hvapi {
namespace web {

class RequestHandler;

// Picks the handler of a request; null when none serves it.
class RequestHandlerFactory : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~RequestHandlerFactory() override = default;

    // A new handler without parent, or null.
    virtual RequestHandler *createHandler(QHttpRequest *request) = 0;
};

} // namespace web
} // namespace hvapi

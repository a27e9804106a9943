/*
 * Makes the response the responder's QObject parent, which both ties their lifetimes and lets
 * response() find it.
 */
#include "webapi/BaseResponder.h"

#include "platform/qhttpserver/QHttpResponse.h"

namespace hvapi {
namespace web {

BaseResponder::BaseResponder(QHttpResponse *response) : QObject(response)
{
}

QHttpResponse *BaseResponder::response() const
{
    return qobject_cast<QHttpResponse *>(parent());
}

} // namespace web
} // namespace hvapi

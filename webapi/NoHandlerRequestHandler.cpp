/*
 * Answers any request that reaches it with the noHandler error, without reading it.
 */
#include "webapi/NoHandlerRequestHandler.h"

namespace hvapi {
namespace web {

void NoHandlerRequestHandler::handle(QHttpRequest *, QHttpResponse *response)
{
    writeError(response, errors::noHandler);
}

} // namespace web
} // namespace hvapi

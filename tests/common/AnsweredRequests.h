#pragma once

#include "session/ResponseManager.h"
#include "session/SessionClient.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace vantorel::test {

// Waits until `done()` holds, checking it again after each answer (or failure) of a request
// of the client. The simulated broker records a request before it answers it, so "the broker
// has the request" is settled by the request's own answer, without polling. False at the
// time-out.
template <typename Done>
bool waitOnAnswers(haverlund::brokerconnect::SessionClient *client, Done done, int timeoutMs)
{
    using haverlund::brokerconnect::ResponseManager;
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        ResponseManager *answers = client ? client->responseManager() : nullptr;
        if (!answers || deadline.hasExpired())
            return false;
        QEventLoop loop;
        QObject::connect(answers, &ResponseManager::requestCompleted, &loop, &QEventLoop::quit);
        QObject::connect(answers, &ResponseManager::requestFailed, &loop, &QEventLoop::quit);
        QTimer::singleShot(int(deadline.remainingTime()), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace vantorel::test

/*
 * Hands out a reply object for a request and routes answers back to it by id. sendRequest()
 * records the ids in m_pending, connects the reply and queues the actual send. The listener queues
 * answers to onRequestCompleted() or onRequestFailed(), which pass on only ids still pending, and
 * failPending() ends whatever is left.
 */
#include "session/ResponseManager.h"

#include "session/BatchReply.h"
#include "session/Reply.h"
#include "session/ResponseListener.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace haverlund::brokerconnect {

ResponseManager::ResponseManager(IBCSession *session, QObject *parent)
    : QObject(parent)
    , m_session(BCPtr<IBCSession>::retain(session))
    , m_listener(new ResponseListener(this))
{
    qRegisterMetaType<BCPtr<IBCRequest>>("BCPtr<IBCRequest>");
    qRegisterMetaType<BCPtr<IBCResponse>>("BCPtr<IBCResponse>");
    if (m_session)
        m_session->subscribeResponse(m_listener);
}

ResponseManager::~ResponseManager()
{
    // Detached first, so a callback arriving during the unsubscribe no longer targets this
    // half-destroyed object.
    m_listener->detach();
    if (m_session)
        m_session->unsubscribeResponse(m_listener);
    // Gives up only the manager's own reference; the listener lives on while others hold one.
    m_listener->release();
}

AbstractReply *ResponseManager::sendRequest(BCPtr<IBCRequest> request)
{
    if (!request)
        return nullptr;
    AbstractReply *reply = nullptr;
    const int children = request->getChildrenCount();
    if (children > 0) {
        // The batch's own id is never answered; its children are.
        QList<QByteArray> ids;
        for (int i = 0; i < children; ++i) {
            BCPtr<IBCRequest> child = request->getChildRequest(i);
            if (!child)
                continue;
            const QByteArray id(child->getRequestID());
            ids << id;
            m_pending.insert(id);
        }
        reply = new BatchReply(ids);
    } else {
        const QByteArray id(request->getRequestID());
        m_pending.insert(id);
        reply = new Reply(id);
    }
    // Replies still waiting when the session goes are deleted with it.
    reply->setParent(this);
    connect(this, &ResponseManager::requestCompleted, reply, &AbstractReply::onRequestCompleted);
    connect(this, &ResponseManager::requestFailed, reply, &AbstractReply::onRequestFailed);
    // Sent on the next pass, after the caller has connected to the reply.
    QMetaObject::invokeMethod(this, [this, request] { sendRequestLater(request); }, Qt::QueuedConnection);
    return reply;
}

void ResponseManager::sendRequestLater(BCPtr<IBCRequest> request)
{
    if (m_session && request)
        m_session->sendRequest(request);
}

void ResponseManager::onRequestCompleted(QByteArray requestId, BCPtr<IBCResponse> response)
{
    // remove() is false for an unknown or already answered id, so foreign and repeated answers
    // stop here.
    if (m_pending.remove(requestId))
        emit requestCompleted(requestId, response);
}

void ResponseManager::onRequestFailed(QByteArray requestId, QByteArray error)
{
    if (m_pending.remove(requestId))
        emit requestFailed(requestId, error);
}

QString ResponseManager::errorText(const QByteArray &error)
{
    const QString utf8 = QString::fromUtf8(error);
    // A lone byte 0xE9 is not valid UTF-8 and decodes to the replacement character, so the text is
    // read again as Latin-1, giving "é".
    return utf8.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(error) : utf8;
}

void ResponseManager::failPending(const QByteArray &error)
{
    // Emptied before the first signal: a request sent from a slot enters the new set and is not
    // failed by this loop, and late answers to the old ids are dropped.
    const QSet<QByteArray> pending = std::exchange(m_pending, {});
    QList<QByteArray> ids = pending.values();
    // A QSet has no fixed order; sorting makes the failures come in a repeatable one, by bytes, so
    // "10" precedes "9".
    std::sort(ids.begin(), ids.end());
    for (const QByteArray &id : ids)
        emit requestFailed(id, error);
}

} // namespace haverlund::brokerconnect

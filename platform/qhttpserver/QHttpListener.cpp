/*
 * Wraps each accepted descriptor in a socket and queues it as pending; a descriptor the socket
 * refuses leaves nothing queued.
 */
#include "platform/qhttpserver/QHttpListener.h"

#include <QTcpSocket>

void QHttpListener::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor, QAbstractSocket::ConnectedState,
                                     QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        delete socket;
        return;
    }
    addPendingConnection(socket);
}

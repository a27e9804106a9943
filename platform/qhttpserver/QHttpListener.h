#pragma once

#include <QTcpServer>

// Accepts connections as unbuffered sockets: an answer goes to the kernel in the call that
// writes it, with no write notifier to arm per answer and no second copy in a Qt buffer.
class QHttpListener : public QTcpServer
{
    Q_OBJECT

public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr socketDescriptor) override;
};

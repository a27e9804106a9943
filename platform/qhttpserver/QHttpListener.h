#pragma once

#include <QTcpServer>

// Accepts connections. Qt keeps its own buffers for a socket made from a descriptor, whatever
// the open mode: the connection writes to the descriptor itself (QHttpConnection::writeDirect)
// and bounds what the socket reads ahead.
class QHttpListener : public QTcpServer
{
    Q_OBJECT

public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr socketDescriptor) override;
};

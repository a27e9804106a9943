#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>

#include <functional>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests that must not reach the internet: it stands
// in for feeds, published lists and collectors. Each request gets one answer and the
// connection closes.
namespace vantorel::test {

struct HttpRequest {
    QByteArray method;
    QByteArray path; // with its query
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static HttpResponse ok(const QByteArray &body, const QByteArray &contentType = "text/plain");
    static HttpResponse redirect(int status, const QByteArray &location);
    static HttpResponse error(int status, const QByteArray &body = QByteArray());
};

class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    explicit LocalHttpServer(QObject *parent = nullptr);
    ~LocalHttpServer() override;

    bool isListening() const;
    QUrl url(const QString &path = QStringLiteral("/")) const;

    // The answer for a path (query included, else without it); unknown paths get 404.
    void setResponse(const QByteArray &path, const HttpResponse &response);
    // Requests for a held path wait for release(), which answers them with the response set then.
    void hold(const QByteArray &path);
    void release(const QByteArray &path);
    int heldCount() const { return m_held.size(); }

    QList<HttpRequest> requests() const { return m_requests; }
    QList<HttpRequest> requests(const QByteArray &path) const;
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived(const vantorel::test::HttpRequest &request);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QByteArray &path);
    HttpResponse responseFor(const QByteArray &path) const;

    QTcpServer *m_server;
    QHash<QByteArray, HttpResponse> m_responses;
    QList<QByteArray> m_heldPaths;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> m_held;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<HttpRequest> m_requests;
};

} // namespace vantorel::test

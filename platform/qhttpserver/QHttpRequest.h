#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUrl>

class QHttpConnection;

// One parsed request: announced once its headers are parsed and its body has been read.
// Owned by the server library; it lives until its response has finished or the connection
// goes away.
class QHttpRequest : public QObject
{
    Q_OBJECT

public:
    ~QHttpRequest() override;

    QString method() const { return m_method; }
    // The request target as sent ("/v1/prices?instruments=EUR%2FUSD"), or an absolute URL. A
    // target that starts with "/" is a path and a query, with no host, also when it starts with
    // "//" (the path "//name/a" stays that path).
    QUrl url() const { return m_url; }
    // The target's path without the query.
    QString path() const { return m_url.path(); }
    QByteArray rawTarget() const { return m_rawTarget; }
    // The value of a header, empty when absent; names compare case-insensitively. Repeated
    // headers are joined with ", ".
    QString header(const QString &name) const;
    bool hasHeader(const QString &name) const;
    const QHash<QByteArray, QByteArray> &headers() const { return m_headers; }
    QByteArray body() const { return m_body; }
    QString httpVersion() const { return m_httpVersion; }
    QHostAddress remoteAddress() const { return m_remoteAddress; }
    quint16 remotePort() const { return m_remotePort; }

private:
    friend class QHttpConnection;
    explicit QHttpRequest(QObject *parent);

    QString m_method;
    QByteArray m_rawTarget;
    QUrl m_url;
    QHash<QByteArray, QByteArray> m_headers; // names in lower case
    QByteArray m_body;
    QString m_httpVersion;
    QHostAddress m_remoteAddress;
    quint16 m_remotePort = 0;
};

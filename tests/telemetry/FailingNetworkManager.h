/*
 * Queues errors and spends them in order, one per request: with two queued, the first two requests
 * get replies that fail without touching the network and the third is really sent.
 */
#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>

// A network manager that answers its next requests with the given errors, as an unreachable
// service would, and sends the others on to the local server.
class FailingNetworkManager : public QNetworkAccessManager
{
public:
    explicit FailingNetworkManager(QObject *parent = nullptr) : QNetworkAccessManager(parent)
    {
        setProxy(QNetworkProxy::NoProxy);
    }

    void failNext(QNetworkReply::NetworkError error) { m_failures.append(error); }
    int requestCount() const { return m_requests; }

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override
    {
        // Counts simulated failures and forwarded requests alike.
        ++m_requests;
        if (m_failures.isEmpty())
            return QNetworkAccessManager::createRequest(op, request, outgoingData);
        return new FailedReply(op, request, m_failures.takeFirst(), this);
    }

private:
    class FailedReply : public QNetworkReply
    {
    public:
        FailedReply(Operation op, const QNetworkRequest &request, NetworkError error, QObject *parent)
            : QNetworkReply(parent)
        {
            setRequest(request);
            setUrl(request.url());
            setOperation(op);
            open(QIODevice::ReadOnly);
            setError(error, QStringLiteral("simulated failure"));
            // The signals wait for the event loop, because the caller can connect to the reply
            // only once it has been returned; emitted here, they would be lost. With the reply as
            // context, deleting it first cancels the call.
            QTimer::singleShot(0, this, [this, error] {
                setFinished(true);
                emit errorOccurred(error);
                emit finished();
            });
        }
        void abort() override {}

    protected:
        // A failed reply has no body, so reads end at once.
        qint64 readData(char *, qint64) override { return -1; }
    };

    QList<QNetworkReply::NetworkError> m_failures;
    int m_requests = 0;
};

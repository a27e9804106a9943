#pragma once

#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches one address under the news reader's rules: only the reply to the latest request
// counts, redirections are followed at most FeedRequestRules::maximumRedirects times and only
// as the rules allow (the target then becomes the address), and error answers are failures.
class FeedDownload : public QObject
{
    Q_OBJECT
public:
    explicit FeedDownload(QObject *parent = nullptr);

    void setNetworkAccessManager(QNetworkAccessManager *manager);
    bool hasNetworkAccessManager() const { return !m_manager.isNull(); }
    QUrl url() const { return m_url; }
    // A request still on its way for the old address is dropped.
    void setUrl(const QUrl &url);

    // A GET of the address, starting a new count of redirections.
    void fetch(QNetworkRequest::CacheLoadControl cache = QNetworkRequest::PreferNetwork);
    void abort();

signals:
    // The latest request's answer, to be read now; it is released afterwards.
    void replyReady(QNetworkReply *reply);
    // The latest request failed or was redirected outside the rules.
    void failed();

private:
    void get(QNetworkRequest::CacheLoadControl cache);
    void finished(QNetworkReply *reply);

    QPointer<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    QUrl m_url;
    int m_redirects = 0;
};

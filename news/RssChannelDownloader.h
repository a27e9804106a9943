#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class RssChannelData;

// Fetches the published channel list and merges it into the channel data. Only the latest
// reply counts; error answers and redirections outside the rules are not merged.
class RssChannelDownloader : public QObject
{
    Q_OBJECT
public:
    explicit RssChannelDownloader(RssChannelData *data);

    static QUrl defaultListUrl();

    void setNetworkAccessManager(QNetworkAccessManager *manager);
    void setUrl(const QUrl &url) { m_url = url; }
    QUrl url() const { return m_url; }

public slots:
    void fetch();

private:
    void get();
    void replyFinished(QNetworkReply *reply);

    RssChannelData *m_data;
    QPointer<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    QUrl m_url;
    int m_redirects = 0;
};

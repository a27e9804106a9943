#pragma once

#include <QObject>
#include <QUrl>

class FeedDownload;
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
    void setUrl(const QUrl &url);
    QUrl url() const;

public slots:
    void fetch();

private:
    void replyFinished(QNetworkReply *reply);

    RssChannelData *m_data;
    FeedDownload *m_download;
};

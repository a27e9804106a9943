/*
 * Merges the published channel list into the channel data that is this object's parent. A reply
 * handed over by FeedDownload is read as text and parsed together with the list's address.
 */
#include "news/RssChannelDownloader.h"

#include "news/FeedDownload.h"
#include "news/RssChannelData.h"

#include <QNetworkReply>
#include <QTextStream>

RssChannelDownloader::RssChannelDownloader(RssChannelData *data)
    : QObject(data), m_data(data), m_download(new FeedDownload(this))
{
    m_download->setUrl(defaultListUrl());
    connect(m_download, &FeedDownload::replyReady, this, &RssChannelDownloader::replyFinished);
}

QUrl RssChannelDownloader::defaultListUrl()
{
    return QUrl(QStringLiteral("https://static.haverlund.example/feeds.tab"));
}

void RssChannelDownloader::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_download->setNetworkAccessManager(manager);
}

void RssChannelDownloader::setUrl(const QUrl &url)
{
    m_download->setUrl(url);
}

QUrl RssChannelDownloader::url() const
{
    return m_download->url();
}

void RssChannelDownloader::fetch()
{
    m_download->fetch();
}

void RssChannelDownloader::replyFinished(QNetworkReply *reply)
{
    // A cached copy is merged only into an empty list; with 3 channels present it is dropped here
    // and the rows stay as they are.
    if (reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool() && m_data->count() > 0)
        return;
    QTextStream stream(reply);
    m_data->parse(stream, m_download->url());
}

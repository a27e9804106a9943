#include "news/RssChannelDownloader.h"

#include "news/FeedRequestRules.h"
#include "news/RssChannelData.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextStream>
#include <QTimer>

RssChannelDownloader::RssChannelDownloader(RssChannelData *data)
    : QObject(data), m_data(data), m_url(defaultListUrl())
{
}

QUrl RssChannelDownloader::defaultListUrl()
{
    return QUrl(QStringLiteral("https://static.haverlund.example/feeds.tab"));
}

void RssChannelDownloader::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_manager = manager;
}

void RssChannelDownloader::fetch()
{
    m_redirects = 0;
    get();
}

void RssChannelDownloader::get()
{
    if (!m_manager || !FeedRequestRules::isFetchable(m_url))
        return;
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    QNetworkReply *reply =
        m_manager->get(FeedRequestRules::request(m_url, QNetworkRequest::PreferNetwork));
    m_reply = reply;
    FeedRequestRules::limitSize(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { replyFinished(reply); });
}

void RssChannelDownloader::replyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_reply)
        return;
    m_reply = nullptr;

    const QUrl target = FeedRequestRules::redirectTarget(reply);
    if (target.isValid()) {
        if (target != m_url && m_redirects < FeedRequestRules::maximumRedirects &&
            FeedRequestRules::isAllowedRedirect(m_url, target)) {
            ++m_redirects;
            m_url = target;
            QTimer::singleShot(0, this, &RssChannelDownloader::get);
        } else {
            qWarning("RssChannelDownloader: redirection from %s not followed", qPrintable(m_url.toDisplayString()));
        }
        return;
    }
    if (reply->error() != QNetworkReply::NoError)
        return;
    if (reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool() && m_data->count() > 0)
        return;
    QTextStream stream(reply);
    m_data->parse(stream);
}

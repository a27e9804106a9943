/*
 * Judges addresses by scheme, host and file size, and sets up requests and replies to match. isWeb
 * is the shared test behind fetching, redirections and links, while a local file passes for
 * fetching alone.
 */
#include "news/FeedRequestRules.h"

#include <QFileInfo>
#include <QNetworkReply>

namespace {

bool isWeb(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace

bool FeedRequestRules::isFetchable(const QUrl &url)
{
    if (!url.isValid())
        return false;
    if (isWeb(url))
        return true;
    // A local feed is a plain file of a feed's size, never a device that reads forever.
    const QFileInfo file(url.toLocalFile());
    return url.isLocalFile() && file.isFile() && file.size() <= maximumReplySize;
}

bool FeedRequestRules::isAllowedRedirect(const QUrl &from, const QUrl &to)
{
    if (!to.isValid() || !isWeb(to))
        return false;
    // Between two web addresses just the step from https to http is refused; http to https passes.
    return !(from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
             to.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0);
}

bool FeedRequestRules::isOpenableLink(const QUrl &url)
{
    return url.isValid() && isWeb(url);
}

QNetworkRequest FeedRequestRules::request(const QUrl &url, QNetworkRequest::CacheLoadControl cache)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, cache);
    // Redirections are counted and checked by the reader, not followed by the manager.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QUrl FeedRequestRules::redirectTarget(const QNetworkReply *reply)
{
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    // Resolving an empty target would give the reply's own address, which would look like a
    // redirection to itself.
    if (target.isEmpty())
        return QUrl();
    return reply->url().resolved(target);
}

void FeedRequestRules::limitSize(QNetworkReply *reply)
{
    // A reply of exactly maximumReplySize still passes. The abort finishes the reply with an
    // error, which FeedDownload reports as failed. With the reply as context, the connection ends
    // with it.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maximumReplySize)
            reply->abort();
    });
}

#pragma once

#include <QNetworkRequest>
#include <QUrl>

class QNetworkReply;

// What the news reader fetches, follows and opens: feeds and the channel list over http,
// https or from a local regular file; at most maximumRedirects redirections, to http or https only
// and never from https down to http; item links opened in the browser only when http(s).
class FeedRequestRules
{
public:
    static constexpr int maximumRedirects = 5;
    // A feed or channel list larger than this is not read.
    static constexpr qint64 maximumReplySize = 8 * 1024 * 1024;

    static bool isFetchable(const QUrl &url);
    static bool isAllowedRedirect(const QUrl &from, const QUrl &to);
    static bool isOpenableLink(const QUrl &url);

    // A GET of url that leaves redirections to the caller, with the given cache use.
    static QNetworkRequest request(const QUrl &url, QNetworkRequest::CacheLoadControl cache);
    // The reply's redirection target resolved against the address it answered; invalid when none.
    static QUrl redirectTarget(const QNetworkReply *reply);
    // Aborts the reply once it grows past maximumReplySize.
    static void limitSize(QNetworkReply *reply);
};

/*
 * Runs one GET at a time for the held address and reports the outcome by signal. fetch resets the
 * redirection count and calls get, which replaces a running request; finished then emits
 * replyReady or failed, or takes an allowed redirection target as the address and calls get again.
 * m_reply marks the current request, so an answer from a replaced one is just released.
 */
#include "news/FeedDownload.h"

#include "news/FeedRequestRules.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

FeedDownload::FeedDownload(QObject *parent) : QObject(parent)
{
}

void FeedDownload::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_manager = manager;
}

void FeedDownload::setUrl(const QUrl &url)
{
    if (url == m_url)
        return;
    abort();
    m_url = url;
}

void FeedDownload::fetch(QNetworkRequest::CacheLoadControl cache)
{
    m_redirects = 0;
    get(cache);
}

void FeedDownload::abort()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    // Cleared and disconnected before the abort, because aborting a running reply emits finished
    // at once and would otherwise re-enter finished().
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void FeedDownload::get(QNetworkRequest::CacheLoadControl cache)
{
    // Returns without a signal, and a request already running goes on.
    if (!m_manager || !FeedRequestRules::isFetchable(m_url))
        return;
    abort();
    QNetworkReply *reply = m_manager->get(FeedRequestRules::request(m_url, cache));
    m_reply = reply;
    FeedRequestRules::limitSize(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

void FeedDownload::finished(QNetworkReply *reply)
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
            QTimer::singleShot(0, this, [this] { get(QNetworkRequest::PreferNetwork); });
            return;
        }
        qWarning("FeedDownload: redirection from %s not followed", qPrintable(m_url.toDisplayString()));
        emit failed();
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        emit failed();
        return;
    }
    emit replyReady(reply);
}

#pragma once

#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QVariantHash>

class QNetworkAccessManager;
class QNetworkReply;
class QIODevice;
class QTimer;
class QXmlStreamReader;

// One RSS 2.0 feed: its items (records of the item's child elements, newest first, at most
// maximumItems), its title, and a refresh every minute that puts new items on top. Only the
// reply to the latest request is read; error answers add nothing.
class RssFeedData : public QObject
{
    Q_OBJECT
public:
    static constexpr int maximumItems = 500;
    static constexpr int refreshIntervalMs = 60000;

    explicit RssFeedData(QObject *parent = nullptr);

    void setNetworkAccessManager(QNetworkAccessManager *manager);
    QUrl url() const { return m_url; }
    QList<QVariantHash> items() const { return m_items; }
    int count() const { return m_items.size(); }
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool isRefreshTimerActive() const;

    void get(const QNetworkRequest &request);
    // Reads an RSS 2.0 document: the first load when the list is empty, else a refresh that
    // inserts new items on top. Other documents change nothing.
    void readDocument(QIODevice *device);

public slots:
    void fetch();
    void reload();
    void setUrl(const QUrl &url);
    void setUrl(const QString &url);

signals:
    void dataFetched();
    void feedTitleChanged(QString title);
    void feedUrlChanged(QUrl url);
    void itemAdded(QVariantHash item);
    void itemInserted(int row, QVariantHash item);
    // Rows first..last left the list (the oldest, past maximumItems).
    void itemsRemoved(int first, int last);
    void reset();

private:
    void request(QNetworkRequest::CacheLoadControl cache);
    void followRedirect();
    void replyFinished(QNetworkReply *reply);
    void readFirstLoad(QXmlStreamReader &xml);
    void readRefresh(QXmlStreamReader &xml);
    static QVariantHash readItem(QXmlStreamReader &xml);
    void abortReply();

    QUrl m_url;
    QList<QVariantHash> m_items;
    // How often each record is in the list, by key, so that a refresh finds known items at once.
    QHash<QString, int> m_keys;
    QString m_title;
    QPointer<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_refreshTimer;
    int m_redirects = 0;
};

#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QVariantHash>

class FeedDownload;
class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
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
    QUrl url() const;
    QList<QVariantHash> items() const { return m_items; }
    int count() const { return m_items.size(); }
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool isRefreshTimerActive() const;

    // Reads an RSS 2.0 document: the first load when the list is empty, else a refresh that
    // inserts new items on top. Other documents change nothing.
    void readDocument(QIODevice *device);
    // The same for a document held whole.
    void readDocument(const QByteArray &document);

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
    // The list was emptied (a new address).
    void reset();

private:
    void replyFinished(QNetworkReply *reply);
    void readXml(QXmlStreamReader &xml);
    void readFirstLoad(QXmlStreamReader &xml);
    void readRefresh(QXmlStreamReader &xml);
    static QVariantHash readItem(QXmlStreamReader &xml);

    FeedDownload *m_download;
    QList<QVariantHash> m_items;
    // How often each record is in the list, by key, so that a refresh finds known items at once.
    QHash<QString, int> m_keys;
    QString m_title;
    QTimer *m_refreshTimer;
};

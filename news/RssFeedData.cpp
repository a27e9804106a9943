/*
 * Keeps the items of one RSS feed current. A reply is read as XML: an empty list is filled in
 * document order, while a filled one takes only the items above the first one it already knows. A
 * reply that was read, or a failure, restarts the timer for the next request. m_items and m_keys
 * must change together, because a refresh decides what is new from the keys alone.
 */
#include "news/RssFeedData.h"

#include "news/FeedDownload.h"

#include <QNetworkReply>
#include <QTimer>
#include <QXmlStreamReader>

namespace {

// Records hold text only; this key is equal exactly when the records are.
QString recordKey(const QVariantHash &record)
{
    // A hash has no dependable order, so the fields are sorted to give equal records equal keys.
    // The two separators are control characters that XML 1.0 text cannot contain, so one field
    // cannot run into the next.
    QStringList fields;
    fields.reserve(record.size());
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        fields << it.key() + QChar(0x1f) + it.value().toString();
    fields.sort();
    return fields.join(QChar(0x1e));
}

} // namespace

RssFeedData::RssFeedData(QObject *parent)
    : QObject(parent), m_download(new FeedDownload(this)), m_refreshTimer(new QTimer(this))
{
    // The timer is only set up here; it first runs after a reply has been read or a request has
    // failed.
    m_refreshTimer->setInterval(refreshIntervalMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &RssFeedData::fetch);
    connect(m_download, &FeedDownload::replyReady, this, &RssFeedData::replyFinished);
    // A failed request or a refused redirection: the next attempt comes with the next refresh.
    connect(m_download, &FeedDownload::failed, m_refreshTimer, QOverload<>::of(&QTimer::start));
}

void RssFeedData::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_download->setNetworkAccessManager(manager);
}

QUrl RssFeedData::url() const
{
    return m_download->url();
}

void RssFeedData::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit feedTitleChanged(title);
}

bool RssFeedData::isRefreshTimerActive() const
{
    return m_refreshTimer->isActive();
}

void RssFeedData::fetch()
{
    m_download->fetch(QNetworkRequest::PreferNetwork);
}

void RssFeedData::reload()
{
    m_download->fetch(QNetworkRequest::AlwaysNetwork);
}

void RssFeedData::setUrl(const QUrl &url)
{
    // Choosing the address already set keeps the items, so the next reply is merged as a refresh.
    if (!url.isValid() || url == m_download->url())
        return;
    // A reply still on its way belongs to the old feed.
    m_download->setUrl(url);
    // A key left behind would make a later refresh stop at an item the list does not hold.
    m_items.clear();
    m_keys.clear();
    m_title.clear();
    emit reset();
    emit feedUrlChanged(url);
}

void RssFeedData::setUrl(const QString &url)
{
    setUrl(QUrl(url, QUrl::TolerantMode));
}

void RssFeedData::replyFinished(QNetworkReply *reply)
{
    if (reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool() && !m_items.isEmpty())
        return;
    readDocument(reply);
    m_refreshTimer->start();
}

void RssFeedData::readDocument(QIODevice *device)
{
    QXmlStreamReader xml(device);
    readXml(xml);
}

void RssFeedData::readDocument(const QByteArray &document)
{
    QXmlStreamReader xml(document);
    readXml(xml);
}

void RssFeedData::readXml(QXmlStreamReader &xml)
{
    if (!xml.readNextStartElement())
        return;
    // The search goes on below the root, so an rss element wrapped in another one is found too.
    while (!xml.atEnd() && !(xml.isStartElement() && xml.name() == QLatin1String("rss")))
        xml.readNext();
    if (!xml.isStartElement() || xml.name() != QLatin1String("rss"))
        return;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("channel"))
        return;
    if (m_items.isEmpty())
        readFirstLoad(xml);
    else
        readRefresh(xml);
    // Sent once a channel element was found, even when no item in it was new.
    emit dataFetched();
}

void RssFeedData::readFirstLoad(QXmlStreamReader &xml)
{
    // After a title the reader may stand on an element already: it is looked at as any other.
    bool current = false;
    while (!xml.atEnd()) {
        if (!current)
            xml.readNext();
        current = false;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("item")) {
            // Items beyond the maximum are still read to their end; otherwise their title elements
            // would be taken for the feed's title below.
            const QVariantHash record = readItem(xml);
            // An item cut short by a fault in the document is not a record.
            if (xml.hasError() || m_items.size() >= maximumItems)
                continue;
            m_items.append(record);
            // Two identical items give their key a count of 2, so dropping one of them leaves the
            // other known.
            ++m_keys[recordKey(record)];
            emit itemAdded(record);
        } else if (xml.name() == QLatin1String("title")) {
            xml.readNext();
            if (xml.isCharacters())
                setTitle(xml.text().toString());
            else
                current = true;
        }
    }
}

void RssFeedData::readRefresh(QXmlStreamReader &xml)
{
    // Both the insert position and the number of new items: with C and D listed and a feed of A,
    // B, C, D, A goes to row 0, B to row 1, and reading stops at C.
    int row = 0;
    while (!xml.atEnd() && row < maximumItems) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("item"))
            continue;
        const QVariantHash record = readItem(xml);
        if (xml.hasError())
            break;
        // Known from here on: the rest of the feed is what the list already shows.
        const QString key = recordKey(record);
        if (m_keys.contains(key))
            break;
        m_items.insert(row, record);
        ++m_keys[key];
        emit itemInserted(row, record);
        ++row;
    }
    if (m_items.size() > maximumItems) {
        // With 500 items and 3 new ones the list holds 503, so rows 500 to 502 go, the oldest at
        // the end.
        const int first = maximumItems;
        const int last = m_items.size() - 1;
        for (int i = first; i <= last; ++i) {
            const auto key = m_keys.find(recordKey(m_items.at(i)));
            if (key != m_keys.end() && --key.value() <= 0)
                m_keys.erase(key);
        }
        m_items.erase(m_items.begin() + first, m_items.end());
        emit itemsRemoved(first, last);
    }
}

QVariantHash RssFeedData::readItem(QXmlStreamReader &xml)
{
    QVariantHash record;
    xml.readNext();
    // Also ends on a fault in the document, which is why callers check hasError() before using the
    // record. A child element with no text right after its start adds no field, and a repeated
    // name keeps the last text.
    while (!xml.atEnd() && !(xml.isEndElement() && xml.name() == QLatin1String("item"))) {
        if (xml.isStartElement()) {
            const QString name = xml.name().toString();
            xml.readNext();
            if (xml.isCharacters()) {
                record.insert(name, xml.text().toString());
                xml.readNext();
            }
        } else {
            xml.readNext();
        }
    }
    return record;
}

#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QString>
#include <QStringList>

// Feed documents and a network manager for the news tests.
namespace newstest {

struct Item {
    QString title;
    QString description;
    QString pubDate;
    QString link;
};

inline QString xmlText(const QString &text)
{
    return text.toHtmlEscaped();
}

// An RSS 2.0 document with a channel title and the given items in order.
inline QByteArray rss(const QString &channelTitle, const QList<Item> &items, const QString &afterItems = QString())
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
                                 "<title>%1</title><link>http://example.test/</link>")
                      .arg(xmlText(channelTitle));
    for (const Item &item : items) {
        xml += QStringLiteral("<item><title>%1</title>").arg(xmlText(item.title));
        if (!item.description.isNull())
            xml += QStringLiteral("<description>%1</description>").arg(xmlText(item.description));
        if (!item.pubDate.isNull())
            xml += QStringLiteral("<pubDate>%1</pubDate>").arg(xmlText(item.pubDate));
        if (!item.link.isNull())
            xml += QStringLiteral("<link>%1</link>").arg(xmlText(item.link));
        xml += QStringLiteral("</item>");
    }
    xml += afterItems + QStringLiteral("</channel></rss>");
    return xml.toUtf8();
}

// Items named by their titles only.
inline QList<Item> items(const QStringList &titles)
{
    QList<Item> list;
    for (const QString &title : titles)
        list.append({title, QStringLiteral("About ") + title, QStringLiteral("Mon, 01 Jan 2024 10:00:00 GMT"),
                     QStringLiteral("https://example.test/") + title});
    return list;
}

// No proxy from the environment: the local server is reached directly.
class LocalNetworkManager : public QNetworkAccessManager
{
public:
    explicit LocalNetworkManager(QObject *parent = nullptr) : QNetworkAccessManager(parent)
    {
        setProxy(QNetworkProxy::NoProxy);
    }
};

} // namespace newstest

Q_DECLARE_METATYPE(newstest::Item)

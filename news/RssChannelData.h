#pragma once

#include <QList>
#include <QObject>
#include <QVariantHash>

class QTextStream;
class QUrl;
class RssChannelDownloader;

// The news channels: records {"title", "url"} read from the channel file ("feeds.tab": one
// channel a line, title TAB address, "#" starts a comment; a title that starts with "#" or a
// backslash is written after a backslash), merged with the published list, and written back on
// save(). One per process, shared by every news window.
class RssChannelData : public QObject
{
    Q_OBJECT
public:
    // A published list longer than this is not a channel list.
    static constexpr int maximumChannels = 1000;

    explicit RssChannelData(QObject *parent = nullptr);

    QString fileName() const { return m_fileName; }
    // Stores the file name and reads it (with the published list) on the next event-loop pass.
    void setFileName(const QString &fileName);

    // Appends {"title": url, "url": url}; returns its row. Not saved.
    int addChannel(const QUrl &url);
    void setTitle(int row, const QString &title);
    void setUrl(int row, const QString &url);

    QList<QVariantHash> items() const { return m_items; }
    int count() const { return m_items.size(); }
    // Merges the channels of a stream in the file format, skipping those already listed, up to
    // maximumChannels in all.
    void parse(QTextStream &stream);
    // The same for a list read from listUrl: relative addresses are taken relative to it, and a
    // list from the web names web feeds only.
    void parse(QTextStream &stream, const QUrl &listUrl);

    RssChannelDownloader *downloader() const { return m_downloader; }

    // The whole list in the file format, as save() writes it.
    QByteArray fileBytes() const;

public slots:
    // Writes the whole list; the file is replaced only once the new one is complete.
    bool save();
    // The same, with why it failed in *error.
    bool save(QString *error);
    void removeItem(int row);

signals:
    void itemAdded(QVariantHash item);
    void itemInserted(int row, QVariantHash item);
    void itemChanged(int row);
    void itemRemoved(int row);
    void reset();

private slots:
    void load();

private:
    QList<QVariantHash> m_items;
    QString m_fileName;
    RssChannelDownloader *m_downloader;
};

#include "news/RssChannelData.h"

#include "news/FeedRequestRules.h"
#include "news/RssChannelDownloader.h"
#include "shell/FileWriter.h"

#include <QFile>
#include <QSet>
#include <QBuffer>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

namespace {

const QString titleKey = QStringLiteral("title");
const QString urlKey = QStringLiteral("url");

// A half of a surrogate pair alone cannot be written as text: it is read as U+FFFD, which is
// what the file then holds.
QString withoutLoneSurrogates(QString text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// A tab or line break inside a field (a feed may name itself so) would split the line on
// the next read and make channels of its pieces.
QString fieldText(const QVariant &value)
{
    QString text = withoutLoneSurrogates(value.toString());
    for (QChar &c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    }
    return text;
}

// A title that starts with '#' would make its line a comment, lost on the next read: it is
// written after a backslash, as is one that starts with a backslash, and the reader takes the
// backslash away again.
QString storedTitle(const QVariant &value)
{
    const QString text = fieldText(value);
    if (text.startsWith(QLatin1Char('#')) || text.startsWith(QLatin1Char('\\')))
        return QLatin1Char('\\') + text;
    return text;
}

QString readTitle(const QString &field)
{
    if (field.size() > 1 && field.at(0) == QLatin1Char('\\')
        && (field.at(1) == QLatin1Char('#') || field.at(1) == QLatin1Char('\\')))
        return field.mid(1);
    return field;
}

QString channelKey(const QString &title, const QString &url)
{
    return title + QChar(0x1f) + url;
}

} // namespace

RssChannelData::RssChannelData(QObject *parent) : QObject(parent), m_downloader(new RssChannelDownloader(this))
{
}

void RssChannelData::setFileName(const QString &fileName)
{
    if (fileName == m_fileName)
        return;
    m_fileName = fileName;
    QTimer::singleShot(0, this, &RssChannelData::load);
}

void RssChannelData::load()
{
    m_items.clear();
    emit reset();
    QFile file(m_fileName);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream stream(&file);
        parse(stream);
    }
    m_downloader->fetch();
}

void RssChannelData::parse(QTextStream &stream)
{
    parse(stream, QUrl());
}

void RssChannelData::parse(QTextStream &stream, const QUrl &listUrl)
{
    const bool fromWeb = FeedRequestRules::isOpenableLink(listUrl);
    // Known channels by title and address, so that a long list merges in linear time.
    QSet<QString> known;
    for (const QVariantHash &item : qAsConst(m_items))
        known.insert(channelKey(item.value(titleKey).toString(), item.value(urlKey).toString()));
    // Line by line in place: a list read from the web may be long, and only two fields count.
    const QString text = stream.readAll();
    for (int at = 0; at <= text.size() && m_items.size() < maximumChannels;) {
        int end = text.indexOf(QLatin1Char('\n'), at);
        if (end < 0)
            end = text.size();
        const QStringRef line = text.midRef(at, end - at);
        at = end + 1;
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        int addressEnd = line.indexOf(QLatin1Char('\t'), tab + 1);
        if (addressEnd < 0)
            addressEnd = line.size();
        QString address = line.mid(tab + 1, addressEnd - tab - 1).toString();
        if (listUrl.isValid()) {
            QUrl url(address, QUrl::TolerantMode);
            if (!address.isEmpty() && url.isRelative()) {
                address = listUrl.resolved(url).toString();
                url = QUrl(address, QUrl::TolerantMode);
            }
            // A web page may not point the reader at the user's own files.
            if (fromWeb && !FeedRequestRules::isOpenableLink(url))
                continue;
        }
        address = withoutLoneSurrogates(address);
        const QString title = withoutLoneSurrogates(readTitle(line.left(tab).toString()));
        const QString key = channelKey(title, address);
        if (known.contains(key))
            continue;
        known.insert(key);
        QVariantHash record;
        record.insert(titleKey, title);
        record.insert(urlKey, address);
        m_items.append(record);
        emit itemAdded(record);
    }
}

bool RssChannelData::save()
{
    return save(nullptr);
}

QByteArray RssChannelData::fileBytes() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly | QIODevice::Text);
    QTextStream stream(&buffer);
    // A first title that starts with a byte-order mark keeps it behind one the reader takes away.
    if (!m_items.isEmpty() && storedTitle(m_items.first().value(titleKey)).startsWith(QChar(QChar::ByteOrderMark)))
        stream << QChar(QChar::ByteOrderMark);
    for (int i = 0; i < m_items.size(); ++i) {
        if (i > 0)
            stream << '\n';
        stream << storedTitle(m_items.at(i).value(titleKey)) << '\t' << fieldText(m_items.at(i).value(urlKey));
    }
    stream.flush();
    buffer.close();
    return bytes;
}

bool RssChannelData::save(QString *error)
{
    if (m_fileName.isEmpty()) {
        if (error)
            *error = QStringLiteral("no file was named");
        return false;
    }
    // Made whole first: a text stream does not see a write that falls short on a full disk.
    const FileWriteResult written = FileWriter::write(m_fileName, fileBytes());
    if (!written.ok && error)
        *error = written.reason;
    return written.ok;
}

void RssChannelData::removeItem(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    m_items.removeAt(row);
    emit itemRemoved(row);
}

int RssChannelData::addChannel(const QUrl &url)
{
    QVariantHash record;
    record.insert(titleKey, url);
    record.insert(urlKey, url);
    m_items.append(record);
    emit itemAdded(record);
    return m_items.size() - 1;
}

void RssChannelData::setTitle(int row, const QString &title)
{
    if (row < 0 || row >= m_items.size())
        return;
    m_items[row].insert(titleKey, title);
    emit itemChanged(row);
}

void RssChannelData::setUrl(int row, const QString &url)
{
    if (row < 0 || row >= m_items.size())
        return;
    m_items[row].insert(urlKey, url);
    emit itemChanged(row);
}

/*
 * Takes one document at a time through two stages: a download held in m_reply, then a parse on the
 * thread pool held in m_channel. load() and reload() enter at the first stage, loadFile() goes
 * straight to the second, and both paths meet in parseXml(). Whatever starts a document calls
 * abandon() first, so the two members describe the newest document only.
 */
#include "reports/ReportAnalyticDownloader.h"

#include "reports/ReportParseChannel.h"
#include "reports/ReportParser.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>

ReportAnalyticDownloader::ReportAnalyticDownloader(QObject *parent) : QObject(parent)
{
    registerReportMetaTypes();
    connect(this, &ReportAnalyticDownloader::downloadProgress, this, &ReportAnalyticDownloader::slotDownloadProgress);
}

ReportAnalyticDownloader::~ReportAnalyticDownloader()
{
    abandon();
}

void ReportAnalyticDownloader::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_manager = manager;
}

bool ReportAnalyticDownloader::isBusy() const
{
    return m_reply || m_channel;
}

void ReportAnalyticDownloader::load(QString url)
{
    m_url = url;
    reload();
}

void ReportAnalyticDownloader::reload()
{
    // Checked before abandon(), so a call that cannot start anything leaves the running document
    // alone.
    if (!m_manager || m_url.isEmpty())
        return;
    abandon();
    emit statusUpdate(tr("Starting download"));
    QNetworkRequest request(QUrl(m_url, QUrl::TolerantMode));
    QNetworkReply *reply = m_manager->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, &ReportAnalyticDownloader::downloadProgress);
    connect(reply, &QNetworkReply::finished, this, &ReportAnalyticDownloader::replyFinished);
}

void ReportAnalyticDownloader::loadFile(QString filename)
{
    abandon();
    emit statusUpdate(tr("Loading document"));
    // Opened once, here, so that a file that cannot be read is said at once; the parser reads it.
    auto file = std::make_unique<QFile>(filename);
    if (!file->open(QIODevice::ReadOnly)) {
        fail(tr("Cannot open %1: %2").arg(filename, file->errorString()));
        return;
    }
    parseXml(QByteArray(), std::move(file));
}

void ReportAnalyticDownloader::cancel()
{
    // A dropped reply no longer reaches replyFinished(), so the failure is announced here. A
    // cancelled parse keeps m_channel, and isBusy() stays true until slotTablesLoaded(),
    // slotFailed() or abandon() clears it.
    if (dropReply())
        fail(tr("Download cancelled"));
    if (m_channel)
        m_channel->cancel();
}

bool ReportAnalyticDownloader::dropReply()
{
    if (!m_reply)
        return false;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    // Must precede abort(), which emits finished() and would otherwise lead back into
    // replyFinished().
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    return true;
}

void ReportAnalyticDownloader::abandon()
{
    dropReply();
    if (m_channel) {
        // The parser on the pool thread was handed this channel as well, so dropping our pointer
        // alone would not tell it to stop.
        m_channel->cancel();
        m_channel->detach();
        m_channel.reset();
    }
}

void ReportAnalyticDownloader::fail(const QString &message)
{
    // Status texts are rich text, and file names or server phrases may contain characters such as
    // "<" or "&".
    const QString text = message.toHtmlEscaped();
    emit statusUpdate(text);
    emit failed(text);
}

void ReportAnalyticDownloader::replyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply != m_reply)
        return;
    // Cleared before any signal goes out, so that a slot connected to failed() already finds
    // isBusy() false. The reply itself stays readable below, because deleteLater() waits for the
    // event loop.
    m_reply = nullptr;
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.toInt();
    // Tested before error() so that the message carries the server's own code, such as 404. A
    // redirect status that ends up here, such as 302, also counts as a failure. Without an HTTP
    // status only error() decides.
    if (status.isValid() && (code < 200 || code > 299)) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        fail(tr("Download failed: the server answered %1 %2").arg(code).arg(reason));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(tr("Download failed: %1").arg(reply->errorString()));
        return;
    }
    emit statusUpdate(tr("Download finished"));
    // Read here, on the GUI thread; the parser gets the bytes and nothing of the reply.
    parseXml(reply->readAll(), nullptr);
}

void ReportAnalyticDownloader::parseXml(const QByteArray &document, std::unique_ptr<QIODevice> file)
{
    abandon();
    m_channel = std::make_shared<ReportParseChannel>(this);
    // Sent before the parser starts, so that listeners can discard old tables before new ones can
    // arrive.
    emit documentStarted();
    auto *parser = file ? new ReportParser(m_channel, std::move(file)) : new ReportParser(m_channel, document);
    QThreadPool::globalInstance()->start(parser, 0);
}

void ReportAnalyticDownloader::slotDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    // Qt reports a total of -1 when the size is not known.
    const QString total = bytesTotal < 0 ? tr("Unknown") : QString::number(bytesTotal);
    emit statusUpdate(tr("<b>%1</b> of <b>%2</b> bytes").arg(QString::number(bytesReceived), total));
}

void ReportAnalyticDownloader::slotStatusUpdate(QString message)
{
    emit statusUpdate(message);
}

void ReportAnalyticDownloader::slotTablesLoaded()
{
    // Released before the signal, so that its receivers see isBusy() false and can start the next
    // document.
    m_channel.reset();
    emit tablesLoaded();
}

void ReportAnalyticDownloader::slotFinishedTable(QString name, QList<VariantCell> data, QList<StringCell> headerData)
{
    emit finishedTable(name, data, headerData);
}

void ReportAnalyticDownloader::slotParameters(StringCell parameters0)
{
    emit parameters(parameters0);
}

void ReportAnalyticDownloader::slotFailed(QString message)
{
    m_channel.reset();
    emit statusUpdate(message);
    emit failed(message);
}

#pragma once

#include "reports/ReportCells.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QIODevice;
class ReportParseChannel;

// Fetches an account-statement document, by HTTP GET of the address the broker session gives
// or from a file, and has it read on the global thread pool. Announces every table read, the
// report parameters, status texts (rich text) and the end of the document. One document at a
// time: a new one abandons the download or parse in progress, whose results then no longer
// arrive. A failed download is reported as such and reads nothing.
class ReportAnalyticDownloader : public QObject
{
    Q_OBJECT

public:
    explicit ReportAnalyticDownloader(QObject *parent = nullptr);
    ~ReportAnalyticDownloader() override;

    // Not owned.
    void setNetworkAccessManager(QNetworkAccessManager *manager);
    QNetworkAccessManager *networkAccessManager() const { return m_manager; }
    QString url() const { return m_url; }
    // A download or parse is running.
    bool isBusy() const;

public slots:
    void load(QString url);
    void reload();
    void loadFile(QString filename);
    // Stops the running download, or the parse before its next table is finished.
    void cancel();

signals:
    void finishedTable(QString, QList<QHash<QString, QVariant>> data, QList<QHash<QString, QString>> headerData);
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void statusUpdate(QString);
    void parameters(QHash<QString, QString>);
    void tablesLoaded();
    // A new document is about to be read: what the previous one delivered is out of date.
    void documentStarted();
    // The document could not be had (network error, HTTP error status, unreadable file).
    void failed(QString message);

private slots:
    void replyFinished();
    void slotDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void slotStatusUpdate(QString message);
    void slotTablesLoaded();
    void slotFinishedTable(QString, QList<VariantCell> data, QList<StringCell> headerData);
    void slotParameters(StringCell parameters0);
    void slotFailed(QString message);

private:
    friend class ReportParseChannel;

    // Stops the document in progress, download or parse; nothing of it arrives any more.
    void abandon();
    // Aborts the download in progress, if any; true when there was one.
    bool dropReply();
    void fail(const QString &message);
    // Starts reading a document on the pool: the bytes, or the open file when one is given.
    void parseXml(const QByteArray &document, std::unique_ptr<QIODevice> file);

    QPointer<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    QString m_url;
    std::shared_ptr<ReportParseChannel> m_channel;
};

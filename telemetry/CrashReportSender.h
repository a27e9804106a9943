#pragma once

#include "telemetry/CrashExceptionHandler.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QHttpMultiPart;
class QNetworkReply;
class QSettings;

// Uploads a crash dump to a crash collector as a multipart form: prod, ver, guid, the optional
// ptime, ctime, email and comments_, then the dump as upload_file_minidump. Only a whole
// minidump of the dump folder is ever sent, and only over http or https; it is deleted once
// the collector accepted it (2xx). The collector is the maker's unless set (the program sets
// the one config.ini names). The upload goes through the application's network access (its proxy), which is
// not owned.
class CrashReportSender : public QObject
{
    Q_OBJECT
public:
    // Larger files are not dumps of this program.
    static constexpr qint64 maximumDumpSize = CrashExceptionHandler::maximumDumpSize;

    CrashReportSender(const QString &product, const QString &version, const QString &guid, const QString &dumpPath,
                      QNetworkAccessManager *network, QObject *parent = nullptr);

    // The maker's collector, used unless the settings name another.
    static QUrl defaultEndpoint();
    // The key of config.ini that names the collector, beside the usage telemetry's endpoint.
    static QString endpointKey();
    // The collector that the settings name, when it is an http or https address; otherwise
    // the default, with a warning.
    static QUrl configuredEndpoint(const QSettings &settings);

    void setEndpoint(const QUrl &endpoint) { m_endpoint = endpoint; }
    QUrl endpoint() const { return m_endpoint; }
    // Where dumps may come from; the crash handler's folder unless set.
    void setDumpFolder(const QString &folder) { m_dumpFolder = folder; }
    QString dumpFolder() const { return m_dumpFolder; }
    QString dumpPath() const { return m_dumpPath; }

    void setPtime(const QString &value) { m_ptime = value; }
    void setCtime(const QString &value) { m_ctime = value; }
    void setEmail(const QString &value) { m_email = value; }
    void setComments(const QString &value) { m_comments = value; }

    // The product fields are set, the dump is a whole minidump of the dump folder with the
    // dump suffix and a plausible size, and the collector is an http or https address.
    bool isComplete() const;
    // Why the report cannot be sent, as the user reads it; empty when it can.
    QString problem() const;
    bool isStarted() const { return m_started; }
    bool isFinished() const { return m_finished; }
    bool succeeded() const { return m_succeeded; }
    QString errorString() const { return m_errorString; }

    QNetworkAccessManager *networkAccessManager() const { return m_manager; }

signals:
    // The upload ended, whatever its outcome.
    void finished();
    // The upload failed; errorString() says why. Comes before finished().
    void error();
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);

public slots:
    void upload();

private:
    QHttpMultiPart *buildForm();
    void uploadFinished(QNetworkReply *reply);
    void fail(const QString &message);

    QPointer<QNetworkAccessManager> m_manager;
    bool m_started = false;
    bool m_finished = false;
    bool m_succeeded = false;
    QString m_product;
    QString m_version;
    QString m_guid;
    QString m_ptime;
    QString m_ctime;
    QString m_email;
    QString m_comments;
    QString m_dumpPath;
    QString m_dumpFolder;
    QUrl m_endpoint;
    QString m_errorString;
};

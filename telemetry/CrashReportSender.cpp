/*
 * Sends one crash dump to the collector and deletes it once accepted. upload() runs the checks of
 * problem(), posts the form that buildForm() assembles and leaves the rest to uploadFinished(),
 * which the network reply triggers. Each refusal or failure goes through fail(), which leaves the
 * dump where it is. Whatever the outcome, the state is recorded before finished() is emitted, so a
 * listener can read succeeded() and errorString() at once. A sender makes a single attempt.
 */
#include "telemetry/CrashReportSender.h"

#include "telemetry/CollectorAddress.h"
#include "telemetry/CrashExceptionHandler.h"
#include "telemetry/MinidumpFileCheck.h"
#include "shell/ContainedFileRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

namespace {

// The names are the fixed literals of buildForm(), so they go between the quotes unescaped.
QHttpPart textPart(const QString &name, const QString &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QVariant(QByteArrayLiteral("form-data; name=\"") + name.toLatin1() + '"'));
    part.setBody(value.toLatin1());
    return part;
}

} // namespace

// Folder and endpoint start at their defaults; a caller that wants others sets them before
// problem() or upload() reads them.
CrashReportSender::CrashReportSender(const QString &product, const QString &version, const QString &guid,
                                     const QString &dumpPath, QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_manager(network)
    , m_product(product)
    , m_version(version)
    , m_guid(guid)
    , m_dumpPath(dumpPath)
    , m_dumpFolder(CrashExceptionHandler::defaultDumpFolder())
    , m_endpoint(defaultEndpoint())
{
}

QUrl CrashReportSender::defaultEndpoint()
{
    return QUrl(QStringLiteral("https://crash-reports.haverlund.example/"));
}

QString CrashReportSender::endpointKey()
{
    return QStringLiteral("telemetry/crashReportEndpoint");
}

QUrl CrashReportSender::configuredEndpoint(const QSettings &settings)
{
    // A dump holds memory of the user's session: it goes to no other kind of address.
    return tlm::CollectorAddress::fromSettings(settings, endpointKey(), defaultEndpoint(), "CrashReportSender",
                                               "crash collector's address");
}

// The checks run from cheap to costly and the first that fails gives the message. The result is
// not stored: the file is looked at again on each call.
QString CrashReportSender::problem() const
{
    if (m_product.isEmpty() || m_version.isEmpty() || m_guid.isEmpty())
        return tr("The program's name, version or build is unknown, so the crash report cannot be sent.");
    if (m_dumpPath.isEmpty())
        return tr("There is no crash report to send.");
    const QString shown = QDir::toNativeSeparators(m_dumpPath);
    // The command line names the file: only our own dumps may leave the machine.
    const QFileInfo dump(m_dumpPath);
    // An empty name is caught first because QDir would take it for the current directory.
    // canonicalPath() resolves links and "..", and is empty for a folder that does not exist.
    const QString folder = m_dumpFolder.isEmpty() ? QString() : QDir(m_dumpFolder).canonicalPath();
    // Without the isEmpty() test two missing folders would compare equal. Only the direct parent
    // counts: a dump in a subfolder is refused, and so is "a.dmp.gz", whose suffix is "gz".
    if (folder.isEmpty() || dump.suffix() != QLatin1String("dmp") || QDir(dump.absolutePath()).canonicalPath() != folder)
        return tr("%1 is not a crash report of this program.").arg(shown);
    // Reached only for a file name inside the dump folder, so no other path is handed to the
    // check.
    const MinidumpFileCheck::Verdict verdict = MinidumpFileCheck::check(m_dumpPath, maximumDumpSize);
    if (verdict != MinidumpFileCheck::Valid)
        return tr("The crash report %1 cannot be sent: %2.")
            .arg(shown, MinidumpFileCheck::describe(verdict, maximumDumpSize));
    if (!tlm::CollectorAddress::isAcceptable(m_endpoint))
        return tr("The crash collector's address \"%1\" is not an http or https address.")
            .arg(tlm::CollectorAddress::withoutUserInfo(m_endpoint.toString()));
    return QString();
}

bool CrashReportSender::isComplete() const
{
    return problem().isEmpty();
}

void CrashReportSender::upload()
{
    if (m_started)
        return;
    // Set before the checks, so a refused report also counts as started and is not tried again.
    m_started = true;
    // Asked again even if the caller has just done so: the file may have changed or gone since.
    const QString refused = problem();
    if (!refused.isEmpty()) {
        fail(refused);
        return;
    }
    // The QPointer is also null when the manager was destroyed after construction.
    if (!m_manager) {
        fail(tr("There is no network access to send the crash report with."));
        return;
    }

    QHttpMultiPart *form = buildForm();
    QNetworkRequest request(m_endpoint);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = m_manager->post(request, form);
    // The form and the file inside it must live until the body is sent. As children of the reply
    // they do, they go when it is deleted, and uploadFinished() can find them there.
    form->setParent(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { uploadFinished(reply); });
    connect(reply, &QNetworkReply::uploadProgress, this, &CrashReportSender::uploadProgress);
}

QHttpMultiPart *CrashReportSender::buildForm()
{
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    form->append(textPart(QStringLiteral("prod"), m_product));
    form->append(textPart(QStringLiteral("ver"), m_version));
    form->append(textPart(QStringLiteral("guid"), m_guid));
    if (!m_ptime.isEmpty())
        form->append(textPart(QStringLiteral("ptime"), m_ptime));
    if (!m_ctime.isEmpty())
        form->append(textPart(QStringLiteral("ctime"), m_ctime));
    if (!m_email.isEmpty())
        form->append(textPart(QStringLiteral("email"), m_email));
    if (!m_comments.isEmpty())
        form->append(textPart(QStringLiteral("comments_"), m_comments));

    QHttpPart dump;
    dump.setHeader(QNetworkRequest::ContentTypeHeader, QVariant(QByteArrayLiteral("application/octet-stream")));
    dump.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QVariant(QByteArrayLiteral("form-data; name=\"upload_file_minidump\"; filename=\"minidump.dmp\"")));
    // setBodyDevice() does not take ownership, so the form is the parent; the file stays open
    // because its content is read during the upload.
    auto *file = new QFile(m_dumpPath, form);
    if (file->open(QIODevice::ReadOnly))
        dump.setBodyDevice(file);
    form->append(dump);
    return form;
}

void CrashReportSender::uploadFinished(QNetworkReply *reply)
{
    // Deferred: the reply is emitting its signal right now and is still read below.
    reply->deleteLater();
    // Gives 0 when no HTTP status arrived, which the 2xx test below turns into a failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
        fail(tlm::CollectorAddress::withoutUserInfo(reply->errorString(), reply->url()));
        return;
    }
    // A reply without a network error may still be no acceptance: a 302 that was not followed ends
    // here.
    if (status < 200 || status > 299) {
        fail(tr("The crash collector answered with HTTP status %1.").arg(status));
        return;
    }
    // Sent: the dump has done its work.
    if (auto *form = reply->findChild<QHttpMultiPart *>()) {
        // The reply, and the file with it, is deleted only later; some systems, Windows among
        // them, refuse to remove a file that is still open.
        if (auto *file = form->findChild<QFile *>())
            file->close();
    }
    // Only a dump of the program's own dump folder is ever sent, and so removed.
    QString notRemoved;
    // A failed removal is only logged, since the report has arrived and the upload still counts as
    // succeeded.
    if (!ContainedFileRemoval::removeFile(m_dumpPath, m_dumpFolder, &notRemoved))
        qWarning("CrashReportSender: the sent crash report was not removed: %s", qPrintable(notRemoved));
    m_succeeded = true;
    m_finished = true;
    emit finished();
}

// May run inside upload() itself, before it returns, so listeners must be connected before that
// call.
void CrashReportSender::fail(const QString &message)
{
    m_errorString = message;
    m_finished = true;
    emit error();
    emit finished();
}

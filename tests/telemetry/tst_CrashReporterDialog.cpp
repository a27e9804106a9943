#include "common/LocalHttpServer.h"
#include "common/TestMain.h"

#include "SyntheticMinidump.h"

#include "telemetry/CrashExceptionHandler.h"
#include "telemetry/CrashReportSender.h"
#include "telemetry/CrashReporterDialog.h"
#include "telemetry/GoogleAnalytics.h"
#include "shell/Folders.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using vantorel::test::HttpRequest;
using vantorel::test::HttpResponse;
using vantorel::test::LocalHttpServer;

static void initVantorelResources()
{
    Q_INIT_RESOURCE(vantorel);
}

namespace {

const QByteArray dumpBytes = SyntheticMinidump(3000).bytes;
const QString guid = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

struct FormPart {
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
};

// Splits a multipart/form-data body at its boundary.
QList<FormPart> formParts(const HttpRequest &request)
{
    const QByteArray type = request.headers.value("content-type");
    const int at = type.indexOf("boundary=");
    QByteArray boundary = type.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    QList<FormPart> parts;
    const QByteArray separator = "--" + boundary;
    QList<QByteArray> pieces;
    int from = request.body.indexOf(separator);
    while (from >= 0) {
        const int next = request.body.indexOf(separator, from + separator.size());
        if (next < 0)
            break;
        pieces << request.body.mid(from + separator.size(), next - from - separator.size());
        from = next;
    }
    for (QByteArray piece : pieces) {
        if (piece.startsWith("\r\n"))
            piece = piece.mid(2);
        if (piece.endsWith("\r\n"))
            piece.chop(2);
        const int headerEnd = piece.indexOf("\r\n\r\n");
        FormPart part;
        for (const QByteArray &line : piece.left(headerEnd).split('\n')) {
            const int colon = line.indexOf(':');
            if (colon > 0)
                part.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        part.body = piece.mid(headerEnd + 4);
        parts << part;
    }
    return parts;
}

// A dump in a dump folder, a local collector, and a dialog that records its quit instead of
// ending the test program.
struct Fixture {
    QTemporaryDir folder;
    LocalHttpServer collector;
    // The application's network access, which the report must go through.
    QNetworkAccessManager network;
    QString dumpPath = folder.filePath(QStringLiteral("3f2a.dmp"));
    CrashReporterDialog *dialog = nullptr;
    int quits = 0;

    explicit Fixture(const QByteArray &bytes = dumpBytes)
    {
        QFile dump(dumpPath);
        dump.open(QIODevice::WriteOnly);
        dump.write(bytes);
        dump.close();
        collector.setResponse("/", HttpResponse::ok("CrashID=bp-1234"));
    }

    ~Fixture() { delete dialog; }

    CrashReporterDialog *open(const QString &path = QString())
    {
        dialog = new CrashReporterDialog(QStringLiteral("Vantorel"), QStringLiteral("3.8.12"), guid,
                                         path.isNull() ? dumpPath : path, &network);
        dialog->setQuitFunction([this] { ++quits; });
        CrashReportSender *sender = dialog->reportSender();
        sender->setDumpFolder(folder.path());
        sender->setEndpoint(collector.url(QStringLiteral("/")));
        sender->networkAccessManager()->setProxy(QNetworkProxy::NoProxy);
        return dialog;
    }

    QCheckBox *consent() const { return dialog->findChild<QCheckBox *>(QStringLiteral("reportBug")); }
    QLabel *message() const { return dialog->findChild<QLabel *>(QStringLiteral("message")); }
    QProgressBar *progress() const { return dialog->findChild<QProgressBar *>(QStringLiteral("progressBar")); }

    void clickClose()
    {
        auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QTest::mouseClick(box->button(QDialogButtonBox::Close), Qt::LeftButton);
    }
};

} // namespace

class tst_CrashReporterDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initVantorelResources(); }

    void formAsDesigned()
    {
        Fixture f;
        CrashReporterDialog *dialog = f.open();
        dialog->show();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Crash Reporter"));
        QVERIFY(!dialog->windowIcon().isNull());
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("label"))->text().contains(
            QStringLiteral("Sorry, Vantorel has closed unexpectedly.")));
        QCOMPARE(f.consent()->text(), QStringLiteral("&Send a crash report to help fix this problem"));
        // Consent is asked for, never assumed.
        QVERIFY(!f.consent()->isChecked());
        QVERIFY(f.consent()->isEnabled());
        QVERIFY(f.progress()->isHidden());
        QCOMPARE(f.progress()->value(), 0);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("logo"))->pixmap(Qt::ReturnByValue).width(), 64);
        auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QCOMPARE(box->buttons().size(), 1);
        QVERIFY(box->button(QDialogButtonBox::Close));
    }

    void uploadsExactlyTheFormAndQuits()
    {
        Fixture f;
        f.open()->show();
        QSignalSpy progress(f.dialog->reportSender(), &CrashReportSender::uploadProgress);
        f.consent()->setChecked(true);
        f.clickClose();
        QCOMPARE(f.quits, 0);
        QVERIFY(f.progress()->isVisible());
        QTRY_COMPARE(f.quits, 1);
        QVERIFY(!progress.isEmpty());

        QCOMPARE(f.collector.requests().size(), 1);
        const HttpRequest request = f.collector.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QVERIFY(request.headers.value("content-type").startsWith("multipart/form-data; boundary="));
        const QList<FormPart> parts = formParts(request);
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts.at(0).headers.value("content-disposition"), QByteArray("form-data; name=\"prod\""));
        QCOMPARE(parts.at(0).body, QByteArray("Vantorel"));
        QCOMPARE(parts.at(1).headers.value("content-disposition"), QByteArray("form-data; name=\"ver\""));
        QCOMPARE(parts.at(1).body, QByteArray("3.8.12"));
        QCOMPARE(parts.at(2).headers.value("content-disposition"), QByteArray("form-data; name=\"guid\""));
        QCOMPARE(parts.at(2).body, guid.toLatin1());
        QCOMPARE(parts.at(3).headers.value("content-disposition"),
                 QByteArray("form-data; name=\"upload_file_minidump\"; filename=\"minidump.dmp\""));
        QCOMPARE(parts.at(3).headers.value("content-type"), QByteArray("application/octet-stream"));
        QCOMPARE(parts.at(3).body, dumpBytes);

        // The progress bar ran to the form's whole size, and the sent dump is gone.
        QCOMPARE(qint64(f.progress()->maximum()), request.headers.value("content-length").toLongLong());
        QCOMPARE(f.progress()->value(), f.progress()->maximum());
        QVERIFY(!QFile::exists(f.dumpPath));
    }

    void optionalFieldsInOrder()
    {
        Fixture f;
        CrashReportSender sender(QStringLiteral("Vantorel"), QStringLiteral("3.8.12"), guid, f.dumpPath, &f.network);
        sender.setDumpFolder(f.folder.path());
        sender.setEndpoint(f.collector.url(QStringLiteral("/")));
        sender.networkAccessManager()->setProxy(QNetworkProxy::NoProxy);
        sender.setPtime(QStringLiteral("12"));
        sender.setEmail(QStringLiteral("user@example.test"));
        sender.setComments(QStringLiteral("Chart froze"));
        QSignalSpy finished(&sender, &CrashReportSender::finished);
        sender.upload();
        sender.upload(); // a second upload is ignored
        QVERIFY(finished.count() || finished.wait());
        QVERIFY(sender.succeeded());
        QCOMPARE(f.collector.requests().size(), 1);
        QStringList names;
        for (const FormPart &part : formParts(f.collector.requests().first()))
            names << QString::fromLatin1(part.headers.value("content-disposition").split('"').value(1));
        QCOMPARE(names, (QStringList{"prod", "ver", "guid", "ptime", "email", "comments_", "upload_file_minidump"}));
    }

    void theReportGoesThroughTheGivenNetworkAccess()
    {
        Fixture f;
        // The user's proxy on the application's network access: the collector is reached only
        // through it.
        LocalHttpServer proxy;
        const QByteArray collector = "http://collector.invalid/";
        proxy.setResponse(collector, HttpResponse::ok("CrashID=bp-1"));
        f.network.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), quint16(proxy.url().port())));
        CrashReportSender sender(QStringLiteral("Vantorel"), QStringLiteral("3.8.12"), guid, f.dumpPath, &f.network);
        QCOMPARE(sender.networkAccessManager(), &f.network);
        sender.setDumpFolder(f.folder.path());
        sender.setEndpoint(QUrl(QString::fromLatin1(collector)));
        QSignalSpy finished(&sender, &CrashReportSender::finished);
        sender.upload();
        QVERIFY(finished.count() || finished.wait());
        QVERIFY2(sender.succeeded(), qPrintable(sender.errorString()));
        QCOMPARE(proxy.requests().size(), 1);
        QCOMPARE(proxy.requests().first().method, QByteArray("POST"));
        QCOMPARE(proxy.requests().first().path, collector);
        QVERIFY(f.collector.requests().isEmpty());
    }

    void withoutNetworkAccessTheDumpIsKept()
    {
        Fixture f;
        CrashReportSender sender(QStringLiteral("Vantorel"), QStringLiteral("3.8.12"), guid, f.dumpPath, nullptr);
        sender.setDumpFolder(f.folder.path());
        QSignalSpy failed(&sender, &CrashReportSender::error);
        QSignalSpy finished(&sender, &CrashReportSender::finished);
        sender.upload();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!sender.succeeded());
        QVERIFY(!sender.errorString().isEmpty());
        QVERIFY(QFile::exists(f.dumpPath));
    }

    void collectorErrorIsReportedAndTheDumpKept_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("server error") << 500;
        QTest::newRow("redirect") << 302;
        QTest::newRow("too large") << 413;
    }

    void collectorErrorIsReportedAndTheDumpKept()
    {
        QFETCH(int, status);
        Fixture f;
        f.collector.setResponse("/", status == 302 ? HttpResponse::redirect(302, "http://elsewhere.test/")
                                                   : HttpResponse::error(status, "rejected"));
        f.open()->show();
        f.consent()->setChecked(true);
        QSignalSpy failed(f.dialog->reportSender(), &CrashReportSender::error);
        f.clickClose();
        QVERIFY(failed.count() || failed.wait());
        QCOMPARE(f.quits, 0);
        QVERIFY(f.message()->isVisible());
        QVERIFY(f.message()->text().startsWith(QStringLiteral("The crash report could not be sent")));
        QVERIFY(QFile::exists(f.dumpPath));

        // Close now only ends the program; nothing is sent twice.
        f.clickClose();
        QCOMPARE(f.quits, 1);
        QCoreApplication::processEvents();
        QCOMPARE(f.collector.requests().size(), 1);
    }

    void withoutConsentNothingIsSent()
    {
        Fixture f;
        f.open()->show();
        f.clickClose();
        QCOMPARE(f.quits, 1);
        QCoreApplication::processEvents();
        QVERIFY(!f.dialog->reportSender()->isStarted());
        QVERIFY(QFile::exists(f.dumpPath));
    }

    void escapeQuitsWithoutSending()
    {
        Fixture f;
        f.open()->show();
        QVERIFY(QTest::qWaitForWindowActive(f.dialog));
        f.consent()->setChecked(true);
        QTest::keyClick(f.dialog, Qt::Key_Escape);
        QCOMPARE(f.quits, 1);
        QCoreApplication::processEvents();
        QVERIFY(!f.dialog->reportSender()->isStarted());
    }

    void dumpDeletedBeforeCloseIsNotSent()
    {
        Fixture f;
        f.open()->show();
        f.consent()->setChecked(true);
        QVERIFY(QFile::remove(f.dumpPath));
        f.clickClose();
        QCOMPARE(f.quits, 1);
        QCoreApplication::processEvents();
        QVERIFY(!f.dialog->reportSender()->isStarted());
    }

    void onlyWholeDumpsOfTheDumpFolderCanBeSent_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString foreign = QStringLiteral("is not a crash report of this program.");
        QTest::newRow("other folder") << "other folder" << foreign;
        QTest::newRow("other suffix") << "other suffix" << foreign;
        QTest::newRow("parent escape") << "parent escape" << foreign;
        QTest::newRow("symbolic link") << "symbolic link" << "cannot be sent: it is not a plain file.";
        QTest::newRow("folder") << "folder" << "cannot be sent: it is not a plain file.";
        QTest::newRow("empty file") << "empty file" << "cannot be sent: the file is empty.";
        QTest::newRow("too large") << "too large" << "cannot be sent: the file is larger than";
        QTest::newRow("truncated") << "truncated" << "cannot be sent: the file is cut short.";
        QTest::newRow("not a minidump") << "not a minidump" << "cannot be sent: the file is not a minidump.";
        QTest::newRow("no threads") << "no threads" << "cannot be sent: the minidump holds no threads.";
    }

    void onlyWholeDumpsOfTheDumpFolderCanBeSent()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        Fixture f;
        QTemporaryDir elsewhere;
        QString path;
        auto write = [](const QString &file, const QByteArray &bytes) {
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
        };
        if (kind == QLatin1String("other folder")) {
            path = elsewhere.filePath(QStringLiteral("secret.dmp"));
            write(path, dumpBytes);
        } else if (kind == QLatin1String("other suffix")) {
            path = f.folder.filePath(QStringLiteral("notes.txt"));
            write(path, dumpBytes);
        } else if (kind == QLatin1String("symbolic link")) {
            write(elsewhere.filePath(QStringLiteral("secret")), dumpBytes);
            path = f.folder.filePath(QStringLiteral("link.dmp"));
            QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("secret")), path));
        } else if (kind == QLatin1String("parent escape")) {
            write(elsewhere.filePath(QStringLiteral("secret.dmp")), dumpBytes);
            path = f.folder.path() + QStringLiteral("/../") + QFileInfo(elsewhere.path()).fileName() +
                   QStringLiteral("/secret.dmp");
        } else if (kind == QLatin1String("empty file")) {
            path = f.folder.filePath(QStringLiteral("empty.dmp"));
            write(path, QByteArray());
        } else if (kind == QLatin1String("too large")) {
            // A real header, then more than any dump of this program holds.
            path = f.folder.filePath(QStringLiteral("large.dmp"));
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(dumpBytes);
            QVERIFY(out.resize(CrashReportSender::maximumDumpSize + 1));
        } else if (kind == QLatin1String("truncated")) {
            path = f.folder.filePath(QStringLiteral("cut.dmp"));
            write(path, dumpBytes.left(dumpBytes.size() / 2));
        } else if (kind == QLatin1String("not a minidump")) {
            path = f.folder.filePath(QStringLiteral("text.dmp"));
            write(path, QByteArray("signal 11 SIGSEGV\naddress 0x0\n") + QByteArray(3000, 'x'));
        } else if (kind == QLatin1String("no threads")) {
            SyntheticMinidump dump;
            dump.setWord(SyntheticMinidump::directoryRva, 9);
            path = f.folder.filePath(QStringLiteral("threadless.dmp"));
            write(path, dump.bytes);
        } else {
            path = f.folder.filePath(QStringLiteral("dir.dmp"));
            QVERIFY(QDir().mkpath(path));
        }
        f.open(path)->show();
        CrashReportSender *sender = f.dialog->reportSender();
        QVERIFY(!sender->isComplete());
        QVERIFY(!f.consent()->isEnabled());
        // The user is told why, with the file named.
        QVERIFY(f.message()->isVisible());
        QCOMPARE(f.message()->text(), sender->problem());
        QVERIFY2(f.message()->text().contains(message), qPrintable(f.message()->text()));
        QVERIFY(f.message()->text().contains(QDir::toNativeSeparators(path)));
        f.consent()->setChecked(true);
        f.clickClose();
        QCOMPARE(f.quits, 1);
        QCoreApplication::processEvents();
        QVERIFY(!sender->isStarted());

        // Even asked directly, the sender refuses, with the same reason.
        QSignalSpy failed(sender, &CrashReportSender::error);
        sender->upload();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(sender->errorString(), sender->problem());
        QCoreApplication::processEvents();
        QCOMPARE(f.collector.requests().size(), 0);
    }

    void onlyHttpCollectors_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://crash.collector.test/submit" << true;
        QTest::newRow("http") << "http://127.0.0.1:9/" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://crash.collector.test/" << true;
        QTest::newRow("file") << "file:///tmp/collected" << false;
        QTest::newRow("ftp") << "ftp://crash.collector.test/" << false;
        QTest::newRow("data") << "data:text/plain,x" << false;
        QTest::newRow("no host") << "http:///submit" << false;
        QTest::newRow("relative") << "submit" << false;
        QTest::newRow("empty") << "" << false;
    }

    void onlyHttpCollectors()
    {
        QFETCH(QString, endpoint);
        QFETCH(bool, accepted);
        Fixture f;
        CrashReportSender sender(QStringLiteral("Vantorel"), QStringLiteral("3.8.12"), guid, f.dumpPath, &f.network);
        sender.setDumpFolder(f.folder.path());
        sender.setEndpoint(QUrl(endpoint));
        QCOMPARE(sender.isComplete(), accepted);
        if (accepted)
            return;
        QVERIFY2(sender.problem().contains(QStringLiteral("is not an http or https address")), qPrintable(sender.problem()));
        QSignalSpy failed(&sender, &CrashReportSender::error);
        sender.upload();
        QCOMPARE(failed.count(), 1);
        QVERIFY(QFile::exists(f.dumpPath));
    }

    // The collector is the one config.ini names: the report is posted there, through the dialog.
    void theConfiguredCollectorReceivesTheReport()
    {
        Fixture f;
        f.collector.setResponse("/crash/submit", HttpResponse::ok("CrashID=bp-2"));
        const QUrl configured = f.collector.url(QStringLiteral("/crash/submit"));
        QSettings(configFile(), QSettings::IniFormat).setValue(CrashReportSender::endpointKey(), configured.toString());
        f.dialog = new CrashReporterDialog(QStringLiteral("Vantorel"), QStringLiteral("3.8.12"), guid, f.dumpPath,
                                           &f.network);
        // As the program does in crash-report mode.
        f.dialog->reportSender()->setEndpoint(
            CrashReportSender::configuredEndpoint(QSettings(configFile(), QSettings::IniFormat)));
        QSettings(configFile(), QSettings::IniFormat).remove(CrashReportSender::endpointKey());
        f.dialog->setQuitFunction([&f] { ++f.quits; });
        CrashReportSender *sender = f.dialog->reportSender();
        QCOMPARE(sender->endpoint(), configured);
        sender->setDumpFolder(f.folder.path());
        f.network.setProxy(QNetworkProxy::NoProxy);
        f.dialog->show();
        f.consent()->setChecked(true);
        f.clickClose();
        QTRY_COMPARE(f.quits, 1);
        QVERIFY2(sender->succeeded(), qPrintable(sender->errorString()));
        QCOMPARE(f.collector.requests().size(), 1);
        QCOMPARE(f.collector.requests().first().method, QByteArray("POST"));
        QCOMPARE(f.collector.requests().first().path, QByteArray("/crash/submit"));
    }

    void configuredCollector_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QUrl>("endpoint");
        QTest::addColumn<QString>("warning"); // the address as the warning names it; null: none
        const QUrl fallback = CrashReportSender::defaultEndpoint();
        const QString none;
        QTest::newRow("absent") << false << QString() << fallback << none;
        QTest::newRow("https") << true << "https://crashes.example.test/submit"
                               << QUrl(QStringLiteral("https://crashes.example.test/submit")) << none;
        QTest::newRow("http with a port") << true << "http://127.0.0.1:8080/"
                                          << QUrl(QStringLiteral("http://127.0.0.1:8080/")) << none;
        QTest::newRow("upper-case scheme") << true << "HTTPS://crashes.example.test/"
                                           << QUrl(QStringLiteral("https://crashes.example.test/")) << none;
        QTest::newRow("file") << true << "file:///tmp/collected" << fallback << "file:///tmp/collected";
        QTest::newRow("ftp") << true << "ftp://crashes.example.test/" << fallback << "ftp://crashes.example.test/";
        QTest::newRow("no host") << true << "http:///submit" << fallback << "http:///submit";
        QTest::newRow("no scheme") << true << "crashes.example.test/submit" << fallback
                                   << "crashes.example.test/submit";
        QTest::newRow("blank inside") << true << "http://crashes example.test/" << fallback
                                      << "http://crashes example.test/";
        QTest::newRow("empty") << true << "" << fallback << "";
        // A password in the address stays out of the log.
        QTest::newRow("password") << true << "ftp://user:secret@crashes.example.test/" << fallback
                                  << "ftp://crashes.example.test/";
        QTest::newRow("password without a scheme") << true << "user:secret@crashes.example.test/" << fallback
                                                   << "crashes.example.test/";
        QTest::newRow("password holding a slash") << true << "http://user:se/cret@crashes.example.test/" << fallback
                                                  << "http://crashes.example.test/";
    }

    // Only http and https collectors are taken from the settings; anything else falls back to
    // the maker's collector, with a warning that names the value.
    void configuredCollector()
    {
        QFETCH(bool, present);
        QFETCH(QString, text);
        QFETCH(QUrl, endpoint);
        QFETCH(QString, warning);
        QTemporaryDir folder;
        QSettings settings(folder.filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
        if (present)
            settings.setValue(CrashReportSender::endpointKey(), text);
        if (!warning.isNull())
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^CrashReportSender: [^\"]*\"%1\" in .* is not an "
                                                                   "http or https address; %2 is used$")
                                                        .arg(QRegularExpression::escape(warning),
                                                             QRegularExpression::escape(endpoint.toString()))));
        QCOMPARE(CrashReportSender::configuredEndpoint(settings), endpoint);
        QCOMPARE(CrashReportSender::endpointKey(), QStringLiteral("telemetry/crashReportEndpoint"));
    }

    void collectorPasswordsHoldingAt_data()
    {
        QTest::addColumn<QString>("text"); // HOST stands for the collector's host and port
        QTest::newRow("http") << "http://usr5:Xq7@Zr9@Kv3@HOST/";
        QTest::newRow("https with a path") << "https://usr5:Xq7@Zr9@Kv3@HOST/submit";
        QTest::newRow("no scheme") << "usr5:Xq7@Zr9@Kv3@HOST";
        QTest::newRow("no slashes") << "http:usr5:Xq7@Zr9@Kv3@HOST";
        QTest::newRow("ftp") << "ftp://usr5:Xq7@Zr9@Kv3@HOST/";
        QTest::newRow("no password, a name holding @") << "http://usr5@Xq7@Zr9@Kv3@HOST/";
        QTest::newRow("@ and /") << "http://usr5:Xq7@Zr9/Kv3@HOST/";
        QTest::newRow("@ and #") << "http://usr5:Xq7@Zr9#Kv3@HOST/";
        QTest::newRow("@ and ?") << "http://usr5:Xq7@Zr9?Kv3@HOST/";
        QTest::newRow("@ and a blank") << "http://usr5:Xq7@Zr9 Kv3@HOST/";
        QTest::newRow("@ escaped") << "http://usr5:Xq7%40Zr9%40Kv3@HOST/";
    }

    // A user name or password in the collector's address, however many "@" it holds, shows in
    // no warning and nowhere in the crash dialog: not when the address is refused, not when
    // the report cannot be sent to it.
    void collectorPasswordsHoldingAt()
    {
        QFETCH(QString, text);
        Fixture f;
        f.collector.setResponse("/", HttpResponse::error(500));
        f.collector.setResponse("/submit", HttpResponse::error(500));
        const QUrl collector = f.collector.url(QStringLiteral("/"));
        text.replace(QStringLiteral("HOST"), collector.host() + QLatin1Char(':') + QString::number(collector.port()));
        const QStringList secrets{QStringLiteral("usr5"), QStringLiteral("Xq7"), QStringLiteral("Zr9"),
                                  QStringLiteral("Kv3")};
        const auto shows = [&secrets](const QString &shown) {
            for (const QString &secret : secrets) {
                if (shown.contains(secret))
                    return true;
            }
            return false;
        };

        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("config.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[telemetry]\ntrackingId=UA-12345-1\nendpoint=" + text.toUtf8() + "\ncrashReportEndpoint="
                   + text.toUtf8() + "\n");
        file.close();
        const QSettings settings(file.fileName(), QSettings::IniFormat);
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { warnings.append(message); });
        const QUrl endpoint = CrashReportSender::configuredEndpoint(settings);
        tlm::GoogleAnalytics::configuredEndpoint(settings);
        qInstallMessageHandler(previous);
        for (const QString &warning : qAsConst(warnings))
            QVERIFY2(!shows(warning), qPrintable(warning));

        // As the program sets it, and as any caller might.
        for (const QUrl &url : {endpoint, QUrl(text), QUrl(text, QUrl::StrictMode)}) {
            f.open();
            CrashReportSender *sender = f.dialog->reportSender();
            sender->setEndpoint(url);
            f.dialog->show();
            QVERIFY2(!shows(f.message()->text()), qPrintable(f.message()->text()));
            QVERIFY2(!shows(sender->problem()), qPrintable(sender->problem()));
            // Sent only to the collector of this test.
            if (sender->isComplete() && url.port() == collector.port()) {
                f.consent()->setChecked(true);
                f.clickClose();
                QTRY_VERIFY(sender->isFinished());
                QVERIFY(!sender->succeeded());
                QVERIFY(f.message()->isVisible());
                QVERIFY2(!shows(f.message()->text()), qPrintable(f.message()->text()));
                QVERIFY2(!shows(sender->errorString()), qPrintable(sender->errorString()));
            }
            delete f.dialog;
            f.dialog = nullptr;
        }
    }

    void incompleteProductFields_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::newRow("no product") << QString() << "3.8.12" << guid;
        QTest::newRow("no version") << "Vantorel" << QString() << guid;
        QTest::newRow("no build id") << "Vantorel" << "3.8.12" << QString();
    }

    void incompleteProductFields()
    {
        QFETCH(QString, product);
        QFETCH(QString, version);
        QFETCH(QString, build);
        Fixture f;
        CrashReportSender sender(product, version, build, f.dumpPath, &f.network);
        sender.setDumpFolder(f.folder.path());
        QVERIFY(!sender.isComplete());
        CrashReportSender complete(QStringLiteral("Vantorel"), QStringLiteral("3.8.12"), guid, f.dumpPath, &f.network);
        complete.setDumpFolder(f.folder.path());
        QVERIFY(complete.isComplete());
    }

    // Where the build has no dump writer nothing is installed and no folder is made; the
    // program then runs as it would without a handler.
    void handlerOnlyWhereTheBuildHasOne()
    {
        QTemporaryDir scratch;
        const QString folder = scratch.filePath(QStringLiteral("dumps"));
        CrashExceptionHandler handler(QStringLiteral("/bin/true"), folder);
        QCOMPARE(handler.isInstalled(), CrashExceptionHandler::isSupported());
        QCOMPARE(QFileInfo(folder).isDir(), CrashExceptionHandler::isSupported());
    }

    void defaultDumpFolderIsTheCache()
    {
        QCOMPARE(CrashExceptionHandler::defaultDumpFolder(),
                 QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
        CrashReportSender sender(QStringLiteral("Vantorel"), QStringLiteral("3.8.12"), guid, QString(), nullptr);
        QCOMPARE(sender.dumpFolder(), CrashExceptionHandler::defaultDumpFolder());
        QCOMPARE(sender.endpoint().scheme(), QStringLiteral("https"));
    }
};

VANTOREL_TEST_CLASS(tst_CrashReporterDialog)
#include "tst_CrashReporterDialog.moc"

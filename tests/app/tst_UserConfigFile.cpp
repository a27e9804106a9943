#include "common/FileBytes.h"
#include "common/TestMain.h"

#include "ProgramRun.h"
#include "shell/IniEdit.h"

#include <QDir>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/types.h>
#endif

namespace {

// A port nobody listens on now.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// The lines of a text, whatever its line ends.
QList<QByteArray> linesOf(QByteArray text)
{
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    return text.split('\n');
}

} // namespace

// config.ini as users and other editors write it, through the program itself: read at start
// as it was meant (the streaming API listens on the port it names), and every line of it, in
// its order, still there after the program's close.
class tst_UserConfigFile : public QObject
{
    Q_OBJECT

private slots:
    void readAndKeptByTheProgram_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("byte-order mark, Zurich") << QByteArray("\xef\xbb\xbf# Z\xc3\xbcrich, by hand") << QByteArray("\n");
        QTest::newRow("CR line ends") << QByteArray("# by hand") << QByteArray("\r");
        QTest::newRow("byte-order mark, Zurich, CRLF")
            << QByteArray("\xef\xbb\xbf; Z\xc3\xbcrich, by hand") << QByteArray("\r\n");
    }

    void readAndKeptByTheProgram()
    {
#if !defined(Q_OS_LINUX) || !defined(VANTOREL_PROGRAM)
        QSKIP("the program itself is run and ended by a signal, on Linux");
#else
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, lineEnd);
        ProgramRun::Home home;
        QVERIFY(home.dir.isValid());
        const ProgramRun::ReportRunsEnder reports{home};
        const quint16 port = freePort();
        QVERIFY(port != 0);
        QList<QByteArray> lines{head,
                                      "[dataFeed]",
                                      "; who logs in",
                                      "username=Z\xc3\xbcrich ; me",
                                      "connection=Demo",
                                      "",
                                      "# the API, for my scripts",
                                      "[StreamingAPI]",
                                      "Server\\Enable=true",
                                      "Server\\Port=" + QByteArray::number(port) + " ; free here",
                                      "",
                                      "[save]",
                                      "; every 25 minutes",
                                      "saveInterval=25",
                                      "autoSave=true",
                                      "",
                                      "[widgets]",
                                      "statusBar=true",
                                      "notifications=true"};
        QByteArray config;
        for (const QByteArray &line : lines)
            config += line + lineEnd;
        QVERIFY(QDir().mkpath(home.profile()));
        writeBytes(home.profile() + QStringLiteral("/config.ini"), config);

        std::unique_ptr<QProcess> run = ProgramRun::startProgram(home);
        QVERIFY2(run->waitForStarted(30000), qPrintable(run->errorString()));
        // Read at start: the API listens on the port the file names.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, port);
                return socket.waitForConnected(1000) || run->state() == QProcess::NotRunning;
            }(),
            120000);
        QVERIFY2(run->state() == QProcess::Running, ProgramRun::outputOf(run.get()).constData());
        QVERIFY(QDir(home.profile()).entryList({QStringLiteral("config.ini.unreadable-*")}).isEmpty());

        // The user edits the file while the program runs: a key the program did not change this
        // run stays as the user has it now.
        lines.replace(lines.indexOf("saveInterval=25"), "saveInterval=30 ; edited meanwhile");
        lines.insert(lines.indexOf("[save]"), "# added meanwhile");
        // A key of the window as well, which the close writes only when the window changed it.
        lines.replace(lines.indexOf("statusBar=true"), "statusBar=false ; edited meanwhile");
        config.clear();
        for (const QByteArray &line : lines)
            config += line + lineEnd;
        writeBytes(home.profile() + QStringLiteral("/config.ini"), config);

        QCOMPARE(::kill(pid_t(run->processId()), SIGTERM), 0);
        QVERIFY(run->waitForFinished(60000));
        QVERIFY2(run->exitStatus() == QProcess::NormalExit && run->exitCode() == 0,
                 ProgramRun::outputOf(run.get()).constData());

        // Kept through the close: every line in its order, the mark and the line ends as they were.
        const QByteArray after = bytesOf(home.profile() + QStringLiteral("/config.ini"));
        QCOMPARE(after.startsWith("\xef\xbb\xbf"), config.startsWith("\xef\xbb\xbf"));
        const QList<QByteArray> out = linesOf(after);
        int at = 0;
        for (const QByteArray &line : lines) {
            while (at < out.size() && out.at(at) != line)
                ++at;
            QVERIFY2(at < out.size(), qPrintable(QStringLiteral("gone: %1\n%2").arg(QString::fromUtf8(line),
                                                                                    QString::fromUtf8(after))));
            ++at;
        }
        if (lineEnd == "\r")
            QVERIFY2(!after.contains('\n'), after.constData());
        else if (lineEnd == "\r\n")
            QCOMPARE(after.count("\r\n"), after.count('\n'));
        // And read as it was meant again.
        IniEdit back(home.profile() + QStringLiteral("/config.ini"));
        QCOMPARE(back.problem(), QString());
        QCOMPARE(back.settings()->value(QStringLiteral("dataFeed/username")).toString(),
                 config.startsWith("\xef\xbb\xbf") ? QString::fromUtf8("Z\xc3\xbcrich") : QString::fromLatin1("Z\xc3\xbcrich"));
        QCOMPARE(back.settings()->value(QStringLiteral("save/saveInterval")).toInt(), 30);
        QCOMPARE(back.settings()->value(QStringLiteral("widgets/statusBar")).toBool(), false);
#endif
    }
};

VANTOREL_TEST_CLASS(tst_UserConfigFile)
#include "tst_UserConfigFile.moc"

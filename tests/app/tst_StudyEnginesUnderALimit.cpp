#include "common/FileBytes.h"
#include "common/TestMain.h"

#include "ProgramRun.h"

#include "app/KeptAsideWarning.h"
#include "app/VantorelApplication.h"
#include "app/VantorelMainWindow.h"
#include "chart/PlotCurve.h"
#include "chartwindow/QTAChartChart.h"
#include "platform/brokerconnect/CBCTransport.h"
#include "scripting/QJSEdit.h"
#include "scripting/RunningScriptRecord.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptEngineConsole.h"
#include "scripting/ScriptIndicatorPlot.h"
#include "session/QBrokerConnect.h"
#include "trading/LoginDialog.h"
#include "shell/Folders.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QTextEdit>

#include <memory>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// The address-space limit the program runs under: some 1.8 GiB more than it takes without
// scripts, less than one engine took before its stacks were sized to the room there is.
constexpr qint64 kLimitKiB = qint64(3) * 1024 * 1024;

// Two studies for each chart: one in a pane, one over the prices, each drawn in a pen of its own.
const QByteArray kClosesStudy("var obj = { name: 'Closes', curves: [{}], exec: function() { return [Plot.close()]; } };\n");
const QByteArray kHighsStudy(
    "var obj = { name: 'Highs', overlay: true, curves: [{}], exec: function() { return [Plot.high()]; } };\n");
const QColor kClosesColor(0xff, 0x00, 0xff);
const QColor kHighsColor(0x00, 0xcc, 0xff);

QByteArray chartFile(const QByteArray &symbol)
{
    return "[chart]\nsymbol=" + symbol + "\ninterval=m5\ndataFeed=Haverlund\n"
           "[indicators]\n000\\name=closes.js\n000\\type=js\n000\\pens\\000\\color=" + kClosesColor.name().toLatin1()
           + "\n000\\pens\\000\\width=3\n"
             "001\\name=highs.js\n001\\type=js\n001\\pens\\000\\color=" + kHighsColor.name().toLatin1()
           + "\n001\\pens\\000\\width=3\n";
}

#ifdef Q_OS_LINUX

// A user of the program of its own, whose Default workspace holds three charts with two script
// studies each, and whose HTTP API is on.
struct LimitedHome : ProgramRun::Home {
    quint16 port = 0;

    bool make()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return false;
        port = probe.serverPort();
        probe.close();
        if (!QDir().mkpath(indicators()) || !QDir().mkpath(workspace()) || !makeRuntime())
            return false;
        writeBytes(indicators() + QStringLiteral("/closes.js"), kClosesStudy);
        writeBytes(indicators() + QStringLiteral("/highs.js"), kHighsStudy);
        writeBytes(workspace() + QStringLiteral("/001eurusd-m5.chart"), chartFile("EUR/USD"));
        writeBytes(workspace() + QStringLiteral("/002usdjpy-m5.chart"), chartFile("USD/JPY"));
        writeBytes(workspace() + QStringLiteral("/003gbpusd-m5.chart"), chartFile("GBP/USD"));
        writeBytes(profile() + QStringLiteral("/config.ini"),
                   "[StreamingAPI]\nServer\\Enable=true\nServer\\Port=" + QByteArray::number(port) + "\n");
        return !QTest::currentTestFailed();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = ProgramRun::Home::environment();
        // The sanitizers reserve terabytes of address space: no limit is theirs to keep.
        env.remove(QStringLiteral("ASAN_OPTIONS"));
        return env;
    }

    // Files the start set aside.
    QStringList setAside() const
    {
        return QDir(indicators()).entryList({QStringLiteral("*.unreadable-*")});
    }
};

// Starts `program` with `arguments` under the address-space limit, its output in `outputFile`
// if one is named.
void startLimited(QProcess *run, const QProcessEnvironment &environment, const QString &program,
                  const QStringList &arguments, const QString &outputFile = QString())
{
    ProgramRun::start(run, environment, QStringLiteral("/bin/sh"),
                      QStringList{QStringLiteral("-c"), QStringLiteral("ulimit -v %1 && exec \"$0\" \"$@\"").arg(kLimitKiB),
                                  program}
                          + arguments,
                      outputFile);
}

// True once the HTTP API on `port` gave an answer, whatever it is.
bool apiAnswers(quint16 port)
{
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(
        network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/v1/instruments").arg(port)))));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() > 0;
}

// A line of /proc/<pid>/status in kB, -1 when not there.
qint64 statusKiB(qint64 pid, const QByteArray &name)
{
    const std::optional<QByteArray> value = ProgramRun::statusField(pid, name);
    return value ? value->split(' ').value(0).toLongLong() : -1;
}

#endif

} // namespace

// The program under an address-space limit far below what its script engines reserved when
// each took the most: a workspace whose three charts carry two script studies each starts,
// its HTTP API answers, every study draws, the console answers, and nothing is set aside.
class tst_StudyEnginesUnderALimit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#if !defined(Q_OS_LINUX) || !defined(VANTOREL_PROGRAM)
        QSKIP("the program is started under a limit with ulimit, on Linux");
#endif
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer reserves terabytes of shadow memory at start, which no address-space
        // limit lets it have.
        QSKIP("an AddressSanitizer build cannot start under an address-space limit");
#endif
    }

#if defined(Q_OS_LINUX) && defined(VANTOREL_PROGRAM)
    void programStartsAndAnswers()
    {
        LimitedHome home;
        QVERIFY(home.dir.isValid());
        QVERIFY(home.make());

        QProcess run;
        startLimited(&run, home.environment(), QStringLiteral(VANTOREL_PROGRAM), {},
                     home.dir.filePath(QStringLiteral("output.txt")));
        QVERIFY2(run.waitForStarted(30000), qPrintable(run.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(run.state() == QProcess::NotRunning || apiAnswers(home.port), 120000);
        QVERIFY2(run.state() == QProcess::Running, qPrintable(QStringLiteral("ended with %1: %2")
                                                                  .arg(run.exitCode())
                                                                  .arg(QString::fromLocal8Bit(ProgramRun::outputOf(&run)))));
        const qint64 pid = run.processId();
        // The studies are made as the workspace opens, before and after the API is up: the
        // program still answers once all six have been read.
        QTRY_VERIFY_WITH_TIMEOUT(run.state() == QProcess::NotRunning
                                     || QDir(home.workspace()).entryList({QStringLiteral("*.chart")}).size() == 3,
                                 60000);
        QVERIFY(apiAnswers(home.port));
        QVERIFY2(run.state() == QProcess::Running, ProgramRun::outputOf(&run).constData());
        const qint64 size = statusKiB(pid, "VmSize");
        QVERIFY2(size > 0 && size <= kLimitKiB, qPrintable(QString::number(size)));
        qInfo("under a limit of %lld MiB: VmSize %lld MiB, VmRSS %lld MiB", kLimitKiB / 1024, size / 1024,
              statusKiB(pid, "VmRSS") / 1024);
        QVERIFY2(home.setAside().isEmpty(), qPrintable(home.setAside().join(QLatin1Char(','))));

        QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
        QVERIFY(run.waitForFinished(60000));
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
                 ProgramRun::outputOf(&run).constData());
        QVERIFY(!QFile::exists(home.record()));
        QVERIFY2(home.setAside().isEmpty(), qPrintable(home.setAside().join(QLatin1Char(','))));
        QCOMPARE(bytesOf(home.indicators() + QStringLiteral("/closes.js")), kClosesStudy);
        QCOMPARE(bytesOf(home.indicators() + QStringLiteral("/highs.js")), kHighsStudy);
    }

    // The same start in a process of its own under the limit, looked at from inside.
    void everyStudyDrawsAndTheConsoleAnswers()
    {
        LimitedHome home;
        QVERIFY(home.dir.isValid());
        QVERIFY(home.make());
        QProcessEnvironment env = ProgramRun::testEnvironment(home.profile(), home.dir.path(), home.environment());
        env.insert(QStringLiteral("VANTOREL_TEST_LIMIT_KIB"), QString::number(kLimitKiB));
        QProcess child;
        startLimited(&child, env, QCoreApplication::applicationFilePath(),
                     {QStringLiteral("tst_StudyEnginesUnderALimitRun")});
        QVERIFY2(child.waitForStarted(30000), qPrintable(child.errorString()));
        const QByteArray output = ProgramRun::endOf(&child, 840000);
        QVERIFY2(ProgramRun::passed(&child, output, "tst_StudyEnginesUnderALimitRun::drawsAndAnswers()"),
                 ProgramRun::failureReport(output, 2000).constData());
        QVERIFY2(home.setAside().isEmpty(), qPrintable(home.setAside().join(QLatin1Char(','))));
    }
#endif
};

// The start under the limit, in a process of its own (skipped in the ordinary test run).
class tst_StudyEnginesUnderALimitRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VANTOREL_TEST_LIMIT_KIB"))
            QSKIP("runs in a process of its own, started by tst_StudyEnginesUnderALimit");
    }

    void drawsAndAnswers()
    {
#ifdef Q_OS_LINUX
        struct rlimit limit {};
        QCOMPARE(::getrlimit(RLIMIT_AS, &limit), 0);
        QCOMPARE(qint64(limit.rlim_cur), qEnvironmentVariable("VANTOREL_TEST_LIMIT_KIB").toLongLong() * 1024);
#endif
        // The simulated broker of the source tree (this test program has no installed copy).
        CBCTransport::setBrokerConfigPath(VANTOREL_SOURCE_DIR "/share/simbroker/simbroker.json");
        auto *app = VantorelApplication::instance();
        app->initialise();
        VantorelMainWindow *window = app->createVantorelMainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 60000);
        QBrokerConnect *session = window->session();
        QVERIFY(session);
        // Logged in as a user does, in the dialog the start shows.
        LoginDialog *login = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((login = window->findChild<LoginDialog *>()) != nullptr, 60000);
        login->findChild<QLineEdit *>(QStringLiteral("loginId"))->setText(QStringLiteral("VDEMO"));
        login->findChild<QLineEdit *>(QStringLiteral("password"))->setText(QStringLiteral("vantorel-demo"));
        login->login();
        QTRY_VERIFY_WITH_TIMEOUT(session->isConnected(), 60000);

        QTRY_COMPARE_WITH_TIMEOUT(window->findChildren<QTAChartChart *>().size(), 3, 60000);
        const QList<QTAChartChart *> charts = window->findChildren<QTAChartChart *>();
        for (QTAChartChart *chart : charts) {
            QCOMPARE(chart->indicatorPanes().size() + chart->overlayIndicators().size(), 2);
            for (IndicatorPlot *plot : chart->indicatorPanes() + chart->overlayIndicators()) {
                auto *study = qobject_cast<ScriptIndicatorPlot *>(plot);
                QVERIFY(study);
                QVERIFY2(study->engine()->canRun(), qPrintable(study->loadMessage()));
                // Its stack is as large as there was room for, and its guards bound calls by it.
                QVERIFY(study->engine()->maxElements() < ScriptEngineMemory::MostElements);
                QVERIFY(study->engine()->markStackSize() < ScriptEngineMemory::MostMarkStack);
                const QList<PlotCurve *> curves = study->curves();
                QCOMPARE(curves.size(), 1);
                // Computed on the chart's bars.
                QTRY_VERIFY_WITH_TIMEOUT(curves.first()->dataSize() > 0, 120000);
                QVERIFY(!study->isStopped());
            }
            // Drawn: each study's pen shows on the chart (in some runs only minutes after the start).
            QTRY_VERIFY_WITH_TIMEOUT(chart->isVisible(), 120000);
            for (const QColor &color : {kClosesColor, kHighsColor})
                QTRY_VERIFY_WITH_TIMEOUT(countPixels(chart->grab().toImage(), color) > 20, 420000);
        }

        ScriptEngineConsole *console = window->scriptConsole();
        QVERIFY(console);
        QVERIFY(console->engine()->canRun());
        QTRY_VERIFY_WITH_TIMEOUT(console->executeAction()->isEnabled(), 60000);
        console->editor()->setPlainText(QStringLiteral("return 1+1"));
        console->executeAction()->trigger();
        QCOMPARE(console->output()->toPlainText(), QStringLiteral("2"));

        // Nothing set aside, nothing warned of.
        QVERIFY(QDir(dataDir(QStringLiteral("indicators"))).entryList({QStringLiteral("*.unreadable-*")}).isEmpty());
        QVERIFY(!window->keptAsideWarning()->box());
        const RunningScriptRecord::LeftOver running = RunningScriptRecord::read(VantorelApplication::runningScriptRecordPath());
        QCOMPARE(running.script, QString());
        window->close();
        app->shutdown();
    }

private:
    static int countPixels(const QImage &image, const QColor &color)
    {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < rgb.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
            for (int x = 0; x < rgb.width(); ++x)
                n += (line[x] & 0xffffff) == (color.rgb() & 0xffffff) ? 1 : 0;
        }
        return n;
    }
};

VANTOREL_TEST_CLASS(tst_StudyEnginesUnderALimit)
VANTOREL_TEST_CLASS(tst_StudyEnginesUnderALimitRun)
#include "tst_StudyEnginesUnderALimit.moc"

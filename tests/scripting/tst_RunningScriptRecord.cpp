#include "common/TestMain.h"
#include "common/ThreadCpu.h"

#include "ChartHost.h"
#include "TestFiles.h"

#include "platform/crashhandler/SignalSafe.h"
#include "scripting/RunningScriptRecord.h"
#include "scripting/ScriptIndicatorDialog.h"
#include "scripting/ScriptIndicatorPlot.h"
#include "scripting/ScriptMenus.h"
#include "scripting/ScriptRunner.h"
#include "scripting/ScriptWatchdog.h"
#include "scripting/SheetCalculator.h"
#include "chart/PlotDisplayName.h"
#include "studies/IndicatorAttributes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJSEngine>
#include <QScopeGuard>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstring>
#include <cstdint>
#include <memory>
#include <thread>

using namespace scriptingtest;

// Qt's hooks for object inspectors: the functions called when any object is made or destroyed.
extern Q_CORE_EXPORT quintptr qtHookData[];

namespace {

// What a run would leave if it ended now: the record's file as it stands, read back.
RunningScriptRecord::LeftOver leftNow(const RunningScriptRecord &record)
{
    return RunningScriptRecord::read(record.fileName());
}

QString absolute(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

// Reads a record's file from another thread while the GUI thread runs scripts, as the next
// start would find it at any moment, and keeps every script it saw named, in order.
class RecordWatcher : public QThread
{
public:
    explicit RecordWatcher(const QString &path) : m_path(path) {}
    ~RecordWatcher() override { stopAndWait(); }

    void stopAndWait()
    {
        m_stop = true;
        wait();
    }
    QStringList seen() const
    {
        QMutexLocker lock(&m_mutex);
        return m_seen;
    }

protected:
    void run() override
    {
        while (!m_stop) {
            const QString script = RunningScriptRecord::read(m_path).script;
            if (!script.isEmpty()) {
                QMutexLocker lock(&m_mutex);
                if (m_seen.isEmpty() || m_seen.last() != script)
                    m_seen.append(script);
            }
            QThread::msleep(1);
        }
    }

private:
    QString m_path;
    std::atomic<bool> m_stop{false};
    mutable QMutex m_mutex;
    QStringList m_seen;
};

// A script that runs until its engine's time limit stops it.
const QByteArray kEndless("var obj = { name: 'Endless', curves: [], exec: function() { return []; } };\n"
                          "for (;;) {}\n");

// The grid of a sheet; reading a cell notes which script the record names at that moment.
class RecordingCells : public SheetCells
{
public:
    explicit RecordingCells(const RunningScriptRecord *record) : m_record(record) {}
    bool cellText(int row, int column, QString *text) const override
    {
        if (row != 0 || column != 1)
            return false;
        namedWhileRead.append(m_record->running());
        namedInFileWhileRead.append(RunningScriptRecord::read(m_record->fileName()).script);
        *text = QStringLiteral("41");
        return true;
    }
    mutable QStringList namedWhileRead;
    mutable QStringList namedInFileWhileRead;

private:
    const RunningScriptRecord *m_record;
};

// Notes which script the record names when the first object made on this thread after
// install() is destroyed: the engine of a run that makes its own. Qt's object hooks (those
// object inspectors use) call it on every object made and destroyed.
class FirstObjectEnd
{
public:
    static void install(const RunningScriptRecord *record)
    {
        s_record = record;
        s_thread = std::this_thread::get_id();
        s_first = nullptr;
        s_ended = false;
        s_named.clear();
        qtHookData[kAddQObject] = reinterpret_cast<quintptr>(&added);
        qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(&removed);
    }
    static void uninstall()
    {
        qtHookData[kAddQObject] = 0;
        qtHookData[kRemoveQObject] = 0;
    }
    static bool ended() { return s_ended; }
    // The script named as it ended.
    static QString named() { return s_named; }

private:
    static constexpr int kAddQObject = 3;
    static constexpr int kRemoveQObject = 4;

    static void added(QObject *object)
    {
        if (!s_first && std::this_thread::get_id() == s_thread)
            s_first = object;
    }
    static void removed(QObject *object)
    {
        if (std::this_thread::get_id() == s_thread && object == s_first && !s_ended) {
            s_ended = true;
            s_named = s_record->running();
        }
    }

    static inline const RunningScriptRecord *s_record = nullptr;
    static inline std::thread::id s_thread;
    static inline QObject *s_first = nullptr;
    static inline bool s_ended = false;
    static inline QString s_named;
};

} // namespace

// The record itself: what a run leaves for the next start, at every moment.
class TestRunningScriptRecord : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("record-XXXXXX")));
        QVERIFY(m_dir->isValid());
    }

    void noFileIsACleanEnd()
    {
        const RunningScriptRecord::LeftOver left = RunningScriptRecord::read(path(QStringLiteral("none")));
        QVERIFY(!left.found);
        QVERIFY(left.script.isEmpty());
        QVERIFY(left.culprit().isEmpty());
    }

    // Which script is named, and whether it is to be set aside, for each way a run ends.
    void whatTheNextStartFinds_data()
    {
        QTest::addColumn<bool>("inScript");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<bool>("crashed");
        QTest::addColumn<bool>("otherThreadCrashed");
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("crash in a script") << true << true << true << false << false << true;
        QTest::newRow("crash of another thread in a script") << true << true << false << true << false << false;
        QTest::newRow("killed in a script, crash handler armed") << true << true << false << false << false << false;
        QTest::newRow("ended in a script, no crash handler") << true << false << false << false << false << true;
        QTest::newRow("crash outside any script") << false << true << false << true << false << false;
        QTest::newRow("killed outside any script") << false << true << false << false << false << false;
        QTest::newRow("ended outside any script, no crash handler") << false << false << false << false << false << false;
        QTest::newRow("killed in a frozen script, crash handler armed") << true << true << false << false << true << true;
        QTest::newRow("crash in a frozen script") << true << true << true << false << true << true;
        QTest::newRow("crash of another thread in a frozen script") << true << true << false << true << true << true;
        QTest::newRow("ended in a frozen script, no crash handler") << true << false << false << false << true << true;
        QTest::newRow("killed in a frozen script without a file") << false << true << false << false << true << false;
    }

    void whatTheNextStartFinds()
    {
        QFETCH(bool, inScript);
        QFETCH(bool, armed);
        QFETCH(bool, crashed);
        QFETCH(bool, otherThreadCrashed);
        QFETCH(bool, frozen);
        QFETCH(bool, setAside);
        const QString script = path(QStringLiteral("indicators/study.js"));
        RunningScriptRecord record(path(QStringLiteral("running")));
        QVERIFY2(record.isOpen(), qPrintable(record.errorString()));
        record.setCrashHandlerArmed(armed);
        const QByteArray name = RunningScriptRecord::nameOf(script);
        std::unique_ptr<RunningScriptRecord::Scope> scope;
        if (inScript)
            scope = std::make_unique<RunningScriptRecord::Scope>(&record, name);
        if (crashed)
            *record.crashMark() = 1;
        if (otherThreadCrashed)
            *record.otherThreadCrashMark() = 1;
        if (frozen)
            *record.overrunMark() = 1;
        const RunningScriptRecord::LeftOver left = leftNow(record);
        QVERIFY(left.found);
        QCOMPARE(left.script, inScript ? script : QString());
        QCOMPARE(left.crashed, crashed);
        QCOMPARE(left.otherThreadCrashed, otherThreadCrashed);
        QCOMPARE(left.frozen, frozen);
        QCOMPARE(left.crashHandlerArmed, armed);
        QCOMPARE(left.culprit(), setAside ? script : QString());
    }

    // Another start ends a run that does not answer at the user's word: the script the record
    // names is marked as the reason and set aside, frozen or not, with a crash handler armed;
    // a mark for a script the record no longer names, or on a file that is no record, is not
    // made.
    void aRunEndedByTheUserSetsItsScriptAside()
    {
        const QString script = path(QStringLiteral("indicators/study.js"));
        const QString other = path(QStringLiteral("indicators/other.js"));
        RunningScriptRecord record(path(QStringLiteral("running")));
        QVERIFY2(record.isOpen(), qPrintable(record.errorString()));
        record.setCrashHandlerArmed(true);
        const RunningScriptRecord::Scope scope(&record, RunningScriptRecord::nameOf(script));
        QVERIFY(leftNow(record).culprit().isEmpty());
        QVERIFY(!RunningScriptRecord::markEndedByUser(record.fileName(), other));
        QVERIFY(!leftNow(record).endedByUser);
        QVERIFY(RunningScriptRecord::markEndedByUser(record.fileName(), script));
        const RunningScriptRecord::LeftOver left = leftNow(record);
        QVERIFY(left.endedByUser);
        QVERIFY(!left.frozen);
        QCOMPARE(left.culprit(), script);
        QCOMPARE(left.culprits(), QStringList(script));
        // Not a record: nothing written.
        const QString plain = path(QStringLiteral("plain"));
        QFile file(plain);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(RunningScriptRecord::fileSize, 'x'));
        file.close();
        QVERIFY(!RunningScriptRecord::markEndedByUser(plain, script));
        QFile back(plain);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), QByteArray(RunningScriptRecord::fileSize, 'x'));
    }

    // The crash handler marks a crash as the script's only on the thread that entered it: the
    // record holds that thread while a script with a file runs, and none otherwise.
    void theScriptsThreadIsHeld()
    {
        RunningScriptRecord record(path(QStringLiteral("running")));
        QVERIFY(record.isOpen());
        const std::uintptr_t here = crashhandler::signalsafe::currentThread();
        if (here == 0)
            QSKIP("threads are numbered for the crash handler on Linux");
        auto held = [&] { return record.scriptThread()->load(); };
        QCOMPARE(held(), std::uintptr_t(0));
        {
            const RunningScriptRecord::Scope outer(&record, RunningScriptRecord::nameOf(path(QStringLiteral("a.js"))));
            QCOMPARE(held(), here);
            {
                // A console line inside it: no file, nothing to blame.
                const RunningScriptRecord::Scope line(&record, QByteArray());
                QCOMPARE(held(), std::uintptr_t(0));
            }
            QCOMPARE(held(), here);
        }
        QCOMPARE(held(), std::uintptr_t(0));
        // Entered on another thread: that one.
        std::uintptr_t there = 0;
        std::uintptr_t heldThere = 0;
        std::thread([&] {
            there = crashhandler::signalsafe::currentThread();
            const RunningScriptRecord::Scope scope(&record, RunningScriptRecord::nameOf(path(QStringLiteral("b.js"))));
            heldThere = held();
        }).join();
        QVERIFY(there != here);
        QCOMPARE(heldThere, there);
        QCOMPARE(held(), std::uintptr_t(0));
        // Without a file the scopes still say which thread runs a script.
        RunningScriptRecord unwritable(path(QStringLiteral("no-such-folder/running")));
        QVERIFY(!unwritable.isOpen());
        QVERIFY(unwritable.otherThreadCrashMark() == nullptr);
        const RunningScriptRecord::Scope scope(&unwritable, RunningScriptRecord::nameOf(path(QStringLiteral("c.js"))));
        QCOMPARE(unwritable.scriptThread()->load(), here);
    }

    // Runs nest (a formula read by the sheet script, a require): the inner one is named while
    // it runs, the outer one again after it, none after both.
    void nestedRunsNameTheInnerOneThenTheOuterOne()
    {
        RunningScriptRecord record(path(QStringLiteral("running")));
        const QString outer = path(QStringLiteral("a.js"));
        const QString inner = path(QStringLiteral("b.js"));
        const QByteArray outerName = RunningScriptRecord::nameOf(outer);
        {
            const RunningScriptRecord::Scope a(&record, outerName);
            QCOMPARE(leftNow(record).script, outer);
            {
                const RunningScriptRecord::Scope b(&record, RunningScriptRecord::nameOf(inner));
                QCOMPARE(leftNow(record).script, inner);
                QCOMPARE(record.running(), inner);
                {
                    // A script without a file (a console line) names none while it runs.
                    const RunningScriptRecord::Scope line(&record, QByteArray());
                    QCOMPARE(leftNow(record).script, QString());
                }
                QCOMPARE(leftNow(record).script, inner);
            }
            QCOMPARE(leftNow(record).script, outer);
            {
                // The same script again (a study's update around its computation).
                const RunningScriptRecord::Scope again(&record, outerName);
                QCOMPARE(leftNow(record).script, outer);
            }
            QCOMPARE(leftNow(record).script, outer);
        }
        QCOMPARE(leftNow(record).script, QString());
        QCOMPARE(record.running(), QString());
    }

    // A longer name followed by a shorter one: nothing of the longer is left in the name.
    void aShorterNameReplacesALongerOneWhole()
    {
        RunningScriptRecord record(path(QStringLiteral("running")));
        const QString longer = path(QStringLiteral("a-rather-long-study-name.js"));
        const QString shorter = path(QStringLiteral("s.js"));
        const RunningScriptRecord::Scope a(&record, RunningScriptRecord::nameOf(longer));
        const RunningScriptRecord::Scope b(&record, RunningScriptRecord::nameOf(shorter));
        QCOMPARE(leftNow(record).script, shorter);
    }

    void namesBeyondAsciiAndRelativePaths()
    {
        RunningScriptRecord record(path(QStringLiteral("running")));
        const QString script = path(QString::fromUtf8("\xc3\xa9tude \xe2\x82\xac.js"));
        {
            const RunningScriptRecord::Scope scope(&record, RunningScriptRecord::nameOf(script));
            QCOMPARE(leftNow(record).script, script);
        }
        // A relative name is the absolute path of the file it names now.
        QCOMPARE(RunningScriptRecord::nameOf(QStringLiteral("x.js")), absolute(QStringLiteral("x.js")).toUtf8());
        QCOMPARE(RunningScriptRecord::nameOf(QString()), QByteArray());
    }

    // A name that does not fit is no name: nothing wrong is set aside, and the outer one comes back.
    void aNameTooLongForTheRecordNamesNone()
    {
        RunningScriptRecord record(path(QStringLiteral("running")));
        const QString fits = QStringLiteral("/") + QString(RunningScriptRecord::nameCapacity - 1, QLatin1Char('f'));
        const QString tooLong = QStringLiteral("/") + QString(RunningScriptRecord::nameCapacity, QLatin1Char('l'));
        QCOMPARE(RunningScriptRecord::nameOf(fits).size(), RunningScriptRecord::nameCapacity);
        QVERIFY(RunningScriptRecord::nameOf(tooLong).isEmpty());
        const QString outer = path(QStringLiteral("a.js"));
        const RunningScriptRecord::Scope a(&record, RunningScriptRecord::nameOf(outer));
        {
            const RunningScriptRecord::Scope b(&record, RunningScriptRecord::nameOf(fits));
            QCOMPARE(leftNow(record).script, fits);
            const RunningScriptRecord::Scope c(&record, RunningScriptRecord::nameOf(tooLong));
            QCOMPARE(leftNow(record).script, QString());
        }
        QCOMPARE(leftNow(record).script, outer);
    }

    // Documents read one after another (the files of a workspace): each is named while it is
    // read, as a document and not as a script, and none once its read is over. A run that ends
    // in the middle of the read of one (its record read while the read goes on, as a crash
    // leaves it) names that one, and only that one, whichever it is.
    void documentsReadOneAfterAnother_data()
    {
        QTest::addColumn<int>("documents");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("three") << 3;
    }

    void documentsReadOneAfterAnother()
    {
        QFETCH(int, documents);
        QStringList files;
        for (int n = 1; n <= documents; ++n)
            files.append(path(QStringLiteral("workspaces/Desk/%1.chart").arg(n, 3, 10, QLatin1Char('0'))));
        for (int crashIn = 0; crashIn < documents; ++crashIn) {
            RunningScriptRecord record(path(QStringLiteral("running")));
            QVERIFY2(record.isOpen(), qPrintable(record.errorString()));
            record.setCrashHandlerArmed(true);
            for (int n = 0; n < crashIn; ++n) {
                {
                    const RunningScriptRecord::Scope reading(&record, RunningScriptRecord::nameOf(files.at(n)),
                                                             RunningScriptRecord::Document);
                    const RunningScriptRecord::LeftOver left = leftNow(record);
                    QCOMPARE(left.document, files.at(n));
                    QCOMPARE(left.script, QString());
                    QCOMPARE(record.reading(), files.at(n));
                    // No script runs: the watchdog takes no document for one.
                    QCOMPARE(record.running(), QString());
                    QCOMPARE(record.runningName(), QByteArray());
                }
                const RunningScriptRecord::LeftOver after = leftNow(record);
                QVERIFY(after.found);
                QCOMPARE(after.document, QString());
                QCOMPARE(after.documentCulprit(), QString());
                QCOMPARE(record.reading(), QString());
            }
            const RunningScriptRecord::Scope reading(&record, RunningScriptRecord::nameOf(files.at(crashIn)),
                                                     RunningScriptRecord::Document);
            *record.crashMark() = 1;
            const RunningScriptRecord::LeftOver left = leftNow(record);
            QCOMPARE(left.document, files.at(crashIn));
            QCOMPARE(left.documentCulprit(), files.at(crashIn));
            // No script is blamed for it.
            QCOMPARE(left.script, QString());
            QCOMPARE(left.culprits(), QStringList());
        }
    }

    // Whether the document being read is to be set aside, for each way a run ends: as for a
    // script, a kill is no crash unless no crash handler could tell.
    void whatTheNextStartFindsOfADocument_data()
    {
        QTest::addColumn<bool>("armed");
        QTest::addColumn<bool>("crashed");
        QTest::addColumn<bool>("otherThreadCrashed");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("crash in the read") << true << true << false << true;
        QTest::newRow("crash of another thread in the read") << true << false << true << false;
        QTest::newRow("killed in the read, crash handler armed") << true << false << false << false;
        QTest::newRow("ended in the read, no crash handler") << false << false << false << true;
    }

    void whatTheNextStartFindsOfADocument()
    {
        QFETCH(bool, armed);
        QFETCH(bool, crashed);
        QFETCH(bool, otherThreadCrashed);
        QFETCH(bool, setAside);
        const QString document = path(QStringLiteral("workspaces/Desk/001eurusd-m5.chart"));
        RunningScriptRecord record(path(QStringLiteral("running")));
        record.setCrashHandlerArmed(armed);
        const RunningScriptRecord::Scope reading(&record, RunningScriptRecord::nameOf(document),
                                                 RunningScriptRecord::Document);
        if (crashed)
            *record.crashMark() = 1;
        if (otherThreadCrashed)
            *record.otherThreadCrashMark() = 1;
        const RunningScriptRecord::LeftOver left = leftNow(record);
        QCOMPARE(left.document, document);
        QCOMPARE(left.documentCulprit(), setAside ? document : QString());
        QCOMPARE(left.culprit(), QString());
    }

    // A chart's study runs inside the chart's read: the study is named while it runs, the
    // chart again after it. A crash in the study blames the study, not the chart.
    void aScriptRunInsideAReadIsNamedInItsPlace()
    {
        RunningScriptRecord record(path(QStringLiteral("running")));
        record.setCrashHandlerArmed(true);
        const QString chart = path(QStringLiteral("workspaces/Desk/001eurusd-m5.chart"));
        const QString study = path(QStringLiteral("indicators/study.js"));
        const RunningScriptRecord::Scope reading(&record, RunningScriptRecord::nameOf(chart),
                                                 RunningScriptRecord::Document);
        {
            const RunningScriptRecord::Scope running(&record, RunningScriptRecord::nameOf(study));
            QCOMPARE(record.running(), study);
            QCOMPARE(record.reading(), QString());
            *record.crashMark() = 1;
            const RunningScriptRecord::LeftOver left = leftNow(record);
            QCOMPARE(left.script, study);
            QCOMPARE(left.document, QString());
            QCOMPARE(left.culprit(), study);
            QCOMPARE(left.documentCulprit(), QString());
            *record.crashMark() = 0;
        }
        const RunningScriptRecord::LeftOver left = leftNow(record);
        QCOMPARE(left.document, chart);
        QCOMPARE(left.script, QString());
        QCOMPARE(record.reading(), chart);
        // A document of the same path as a script's name is a document while it is read as one.
        {
            const RunningScriptRecord::Scope same(&record, RunningScriptRecord::nameOf(chart));
            QCOMPARE(leftNow(record).script, chart);
            QCOMPARE(leftNow(record).document, QString());
        }
        QCOMPARE(leftNow(record).document, chart);
    }

    // Scripts that froze the program earlier in the run stay listed whatever runs after, and
    // however it ends: one, two or three, each once among the culprits, after the one running.
    void scriptsThatOverranStayListed_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("three") << 3;
    }

    void scriptsThatOverranStayListed()
    {
        QFETCH(int, count);
        RunningScriptRecord record(path(QStringLiteral("running")));
        record.setCrashHandlerArmed(true);
        QStringList listed;
        for (int i = 0; i < count; ++i) {
            listed << path(QStringLiteral("indicators/study%1.js").arg(i));
            QVERIFY(record.addOverran(RunningScriptRecord::nameOf(listed.last())));
            QCOMPARE(leftNow(record).overran, listed);
        }
        // Killed while the last one listed and then another run: both to be set aside, once.
        const QString crashing = path(QStringLiteral("indicators/crashing.js"));
        for (const QString &running : {listed.last(), crashing}) {
            const RunningScriptRecord::Scope scope(&record, RunningScriptRecord::nameOf(running));
            *record.crashMark() = running == crashing ? 1 : 0;
            const RunningScriptRecord::LeftOver left = leftNow(record);
            QCOMPARE(left.overran, listed);
            QCOMPARE(left.culprit(), running == crashing ? crashing : QString());
            QCOMPARE(left.culprits(), running == crashing ? QStringList(crashing) + listed : listed);
        }
        // A list whose last name the end of the process cut short lists those before it.
        QByteArray bytes = bytesOf(record.fileName());
        quint32 length = 0;
        std::memcpy(&length, bytes.constData() + RunningScriptRecord::nameAreaSize, sizeof length);
        const auto withLength = [&bytes](quint32 value) {
            return bytes.left(RunningScriptRecord::nameAreaSize)
                   + QByteArray(reinterpret_cast<const char *>(&value), sizeof value)
                   + bytes.mid(RunningScriptRecord::nameAreaSize + int(sizeof value));
        };
        writeFile(path(QStringLiteral("cut")), withLength(length - 1));
        QCOMPARE(RunningScriptRecord::read(path(QStringLiteral("cut"))).overran, listed.mid(0, count - 1));
        // A length past the list's room lists none.
        writeFile(path(QStringLiteral("cut")), withLength(RunningScriptRecord::overranCapacity + 1));
        QCOMPARE(RunningScriptRecord::read(path(QStringLiteral("cut"))).overran, QStringList());
    }

    // The list has room for many long names; one that no longer fits is refused whole.
    void aFullListTakesNoMore()
    {
        RunningScriptRecord record(path(QStringLiteral("running")));
        const QByteArray name = RunningScriptRecord::nameOf(QStringLiteral("/") + QString(999, QLatin1Char('s')));
        int added = 0;
        while (record.addOverran(name + QByteArray::number(added)) && added < 100)
            ++added;
        QCOMPARE(added, RunningScriptRecord::overranCapacity / (name.size() + 2));
        QCOMPARE(leftNow(record).overran.size(), added);
        QVERIFY(!record.addOverran(QByteArray()));
        QVERIFY(!RunningScriptRecord(path(QStringLiteral("none/running"))).addOverran(name));
    }

    // A clean end leaves nothing; a record made over an old one starts empty.
    void cleanEndRemovesTheFileAndANewRecordStartsEmpty()
    {
        const QString file = path(QStringLiteral("running"));
        {
            RunningScriptRecord first(file);
            const RunningScriptRecord::Scope scope(&first, RunningScriptRecord::nameOf(path(QStringLiteral("a.js"))));
            *first.crashMark() = 1;
            *first.overrunMark() = 1;
            first.setCrashHandlerArmed(true);
            QVERIFY(QFile::copy(file, path(QStringLiteral("left"))));
        }
        QVERIFY(!QFile::exists(file));
        // Put back as a run that ended would leave it.
        QVERIFY(QFile::copy(path(QStringLiteral("left")), file));
        QCOMPARE(RunningScriptRecord::read(file).culprit(), path(QStringLiteral("a.js")));
        RunningScriptRecord second(file);
        const RunningScriptRecord::LeftOver left = RunningScriptRecord::read(file);
        QVERIFY(left.found);
        QVERIFY(left.script.isEmpty());
        QVERIFY(!left.crashed);
        QVERIFY(!left.frozen);
        QVERIFY(!left.crashHandlerArmed);
    }

    // A file that is no whole record (cut short by the machine going off, another program's)
    // names no script.
    void aFileThatIsNoRecordNamesNoScript_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray whole = [] {
            QTemporaryDir dir;
            RunningScriptRecord record(dir.filePath(QStringLiteral("r")));
            const RunningScriptRecord::Scope scope(&record, QByteArrayLiteral("/home/u/indicators/a.js"));
            *record.crashMark() = 1;
            return bytesOf(record.fileName());
        }();
        QCOMPARE(whole.size(), RunningScriptRecord::fileSize);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut short") << whole.left(100);
        QTest::newRow("longer") << whole + QByteArray("x");
        QTest::newRow("zeros") << QByteArray(RunningScriptRecord::fileSize, '\0');
        QByteArray otherMark = whole;
        otherMark[0] = 'X';
        QTest::newRow("another mark") << otherMark;
        QByteArray hugeLength = whole;
        hugeLength[12] = '\xff';
        hugeLength[13] = '\xff';
        QTest::newRow("length past the name's room") << hugeLength;
    }

    void aFileThatIsNoRecordNamesNoScript()
    {
        QFETCH(QByteArray, bytes);
        writeFile(path(QStringLiteral("running")), bytes);
        const RunningScriptRecord::LeftOver left = RunningScriptRecord::read(path(QStringLiteral("running")));
        QVERIFY(left.found);
        QVERIFY(left.script.isEmpty());
        QVERIFY(left.culprit().isEmpty());
    }

    // The record's name a link to a file of the user's, or a folder: the file the link leads
    // to is never written or emptied, the link goes as a link, a folder stays.
    void aLinkAtTheRecordsNameIsNotWrittenThrough()
    {
        writeFile(path(QStringLiteral("mine/notes.txt")), "keep me");
        const QString file = path(QStringLiteral("running"));
        QVERIFY(QFile::link(path(QStringLiteral("mine/notes.txt")), file));
        {
            RunningScriptRecord record(file);
            QVERIFY(record.isOpen());
            const RunningScriptRecord::Scope scope(&record, RunningScriptRecord::nameOf(path(QStringLiteral("a.js"))));
            QCOMPARE(bytesOf(path(QStringLiteral("mine/notes.txt"))), QByteArray("keep me"));
            QVERIFY(!QFileInfo(file).isSymLink());
            QCOMPARE(RunningScriptRecord::read(file).script, path(QStringLiteral("a.js")));
        }
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(bytesOf(path(QStringLiteral("mine/notes.txt"))), QByteArray("keep me"));

        writeFile(path(QStringLiteral("folder/inside.txt")), "inside");
        RunningScriptRecord atAFolder(path(QStringLiteral("folder")));
        QVERIFY(!atAFolder.isOpen());
        QCOMPARE(bytesOf(path(QStringLiteral("folder/inside.txt"))), QByteArray("inside"));
    }

    // Where no record can be made the scopes do nothing, and nothing fails.
    void noRecordWhereItCannotBeWritten()
    {
        RunningScriptRecord record(path(QStringLiteral("no-such-folder/running")));
        QVERIFY(!record.isOpen());
        QVERIFY(!record.errorString().isEmpty());
        QVERIFY(record.crashMark() == nullptr);
        QVERIFY(record.overrunMark() == nullptr);
        record.setCrashHandlerArmed(true);
        {
            const RunningScriptRecord::Scope scope(&record, RunningScriptRecord::nameOf(path(QStringLiteral("a.js"))));
            QCOMPARE(record.running(), path(QStringLiteral("a.js")));
        }
        QCOMPARE(record.running(), QString());
        const RunningScriptRecord::Scope none(nullptr, QByteArrayLiteral("/a.js"));
    }
};

// The places that run a user's script file name it in the record while it runs.
class TestRunningScriptPlaces : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RunningScriptRecord> m_record;
    QString path(const QString &name) const { return m_dir->filePath(name); }

private slots:
    void initTestCase() { Q_INIT_RESOURCE(vantorel); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("places-XXXXXX")));
        QVERIFY(m_dir->isValid());
        m_record = std::make_unique<RunningScriptRecord>(path(QStringLiteral("running")));
        QVERIFY(m_record->isOpen());
    }

    void cleanup() { m_record.reset(); }

    // A study is named while it loads, while it computes (each tick) and while its engine ends;
    // between those, none is.
    void studyLoadAndComputation()
    {
        const QString file = path(QStringLiteral("indicators/study.js"));
        writeFile(file, "var obj = { name: 'S', curves: [{}], exec: function() { debug('exec'); return [[1, 2]]; } };\n");
        QStringList named;
        auto *study = new ScriptIndicatorPlot(file, QString(), new hvta::IndicatorAttributes, nullptr, m_record.get());
        connect(study, &ScriptIndicatorPlot::scriptOutput, this, [&](const QString &text) {
            named << text + QLatin1Char(' ') + RunningScriptRecord::read(m_record->fileName()).script;
        });
        QCOMPARE(RunningScriptRecord::read(m_record->fileName()).script, QString());
        study->setSamples(ChartHost::randomWalk(20));
        study->updateAll();
        study->updateAll();
        QCOMPARE(named, QStringList({QStringLiteral("exec ") + file, QStringLiteral("exec ") + file}));
        QCOMPARE(RunningScriptRecord::read(m_record->fileName()).script, QString());
        delete study;
        QCOMPARE(RunningScriptRecord::read(m_record->fileName()).script, QString());
    }

    // A study whose runs held the program past their limits for the grace in all does not run
    // again in this run of the program: a chart that opens it says so, and new settings do not
    // bring it back. Another study runs as ever.
    void aStudyThatFrozeTheProgramRunsNoMore()
    {
        const QString file = path(QStringLiteral("indicators/frozen.js"));
        writeFile(file, "var obj = { name: 'F', curves: [{}], exec: function() { debug('exec'); return [[1]]; } };\n");
        ScriptWatchdog &watchdog = ScriptWatchdog::instance();
        watchdog.setRecord(m_record.get());
        // A short grace: the program's own would spin this thread for ten seconds.
        const auto grace = std::chrono::milliseconds(300);
        watchdog.setGrace(grace);
        const auto restore = qScopeGuard([&watchdog] {
            watchdog.setRecord(nullptr);
            watchdog.setGrace(ScriptWatchdog::overrunGrace);
        });
        const QByteArray name = RunningScriptRecord::nameOf(file);
        {
            // A run of it that this thread keeps going past its limit, as a built-in the
            // interruption cannot stop does, until the overrun comes to the grace.
            QJSEngine engine;
            const quint64 ticket = watchdog.arm(&engine, 0, name);
            QVERIFY(ticket != 0);
            // Within the grace of this thread's time, and a little for the watchdog's looks.
            QVERIFY(vantorel::test::busyUntil([&] { return watchdog.isFrozen(name); }, grace + std::chrono::seconds(2)));
            QVERIFY(watchdog.disarm(ticket));
        }
        QCOMPARE(RunningScriptRecord::read(m_record->fileName()).overran, QStringList(file));

        ScriptIndicatorPlot study(file, QString(), new hvta::IndicatorAttributes, nullptr, m_record.get());
        QStringList said;
        connect(&study, &ScriptIndicatorPlot::scriptOutput, this, [&said](const QString &text) { said << text; });
        QVERIFY(study.isStopped());
        QVERIFY2(study.loadMessage().contains(QStringLiteral("froze the program")), qPrintable(study.loadMessage()));
        QVERIFY2(!study.loadMessage().contains(QStringLiteral("settings")), qPrintable(study.loadMessage()));
        const QString caption = study.displayName()->text().text();
        QVERIFY2(caption.contains(QStringLiteral("froze the program"), Qt::CaseInsensitive), qPrintable(caption));
        study.setSamples(ChartHost::randomWalk(20));
        study.setAttributes(new hvta::IndicatorAttributes);
        study.updateAll();
        QCoreApplication::processEvents();
        QVERIFY(study.isStopped());
        QVERIFY2(!said.contains(QStringLiteral("exec")), qPrintable(said.join(QLatin1Char('|'))));

        const QString calm = path(QStringLiteral("indicators/calm.js"));
        writeFile(calm, "var obj = { name: 'C', curves: [{}], exec: function() { debug('exec'); return [[1]]; } };\n");
        ScriptIndicatorPlot other(calm, QString(), new hvta::IndicatorAttributes, nullptr, m_record.get());
        QStringList otherSaid;
        connect(&other, &ScriptIndicatorPlot::scriptOutput, this, [&otherSaid](const QString &text) { otherSaid << text; });
        other.setSamples(ChartHost::randomWalk(20));
        other.updateAll();
        QVERIFY(!other.isStopped());
        QCOMPARE(otherSaid, QStringList(QStringLiteral("exec")));
    }

    void studyLoadIsNamed()
    {
        const QString file = path(QStringLiteral("indicators/loading.js"));
        writeFile(file, kEndless);
        RecordWatcher watcher(m_record->fileName());
        watcher.start();
        ScriptIndicatorPlot study(file, QString(), new hvta::IndicatorAttributes, nullptr, m_record.get());
        watcher.stopAndWait();
        QVERIFY(study.isStopped());
        QCOMPARE(watcher.seen(), QStringList(file));
        QCOMPARE(RunningScriptRecord::read(m_record->fileName()).script, QString());
    }

    // A study without a file (the study editor's) names none, also inside another's run.
    void studyWithoutAFileNamesNone()
    {
        const QString outer = path(QStringLiteral("outer.js"));
        const RunningScriptRecord::Scope running(m_record.get(), RunningScriptRecord::nameOf(outer));
        QStringList named;
        ScriptIndicatorPlot study(QString(), QStringLiteral("var obj = { curves: [{}], exec: function() { debug('x'); return [[1]]; } };"),
                                  new hvta::IndicatorAttributes, nullptr, m_record.get());
        connect(&study, &ScriptIndicatorPlot::scriptOutput, this,
                [&] { named << RunningScriptRecord::read(m_record->fileName()).script; });
        study.setSamples(ChartHost::randomWalk(5));
        study.updateAll();
        QCOMPARE(named, QStringList(QString()));
        QCOMPARE(RunningScriptRecord::read(m_record->fileName()).script, outer);
    }

    // The custom studies menu reads every file of the indicators folder at start.
    void menuReadingNamesEachFile()
    {
        const QString endless = path(QStringLiteral("indicators/a-endless.js"));
        const QString calm = path(QStringLiteral("indicators/b-calm.js"));
        writeFile(endless, kEndless);
        writeFile(calm, "var obj = { name: 'Calm' };");
        RecordWatcher watcher(m_record->fileName());
        watcher.start();
        const QVector<ScriptMenus::Entry> entries =
            ScriptMenus::studyEntries({path(QStringLiteral("indicators"))}, 1500, m_record.get());
        watcher.stopAndWait();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(1).text, QStringLiteral("Calm"));
        // The quick one is named for too short a time to be seen every time.
        const QStringList seen = watcher.seen();
        QVERIFY2(seen == QStringList(endless) || seen == QStringList({endless, calm}), qPrintable(seen.join(QLatin1Char(','))));
        QCOMPARE(RunningScriptRecord::read(m_record->fileName()).script, QString());
    }

    // The menu's engine ends, with what the files left in it, while the last file it read is
    // named: a crash there sets that file aside instead of naming none at every start.
    void menuEngineEndsWhileTheLastFileIsNamed()
    {
        const QString first = path(QStringLiteral("indicators/a.js"));
        const QString last = path(QStringLiteral("indicators/b.js"));
        writeFile(first, "var obj = { name: 'A' };");
        writeFile(last, "var obj = { name: 'B' }; keep = [obj, {}, []];");
        FirstObjectEnd::install(m_record.get());
        const QVector<ScriptMenus::Entry> entries =
            ScriptMenus::studyEntries({path(QStringLiteral("indicators"))}, 1500, m_record.get());
        FirstObjectEnd::uninstall();
        QCOMPARE(entries.size(), 2);
        QVERIFY(FirstObjectEnd::ended());
        QCOMPARE(FirstObjectEnd::named(), last);
        QCOMPARE(RunningScriptRecord::read(m_record->fileName()).script, QString());
    }

    void scriptsMenuRunIsNamed()
    {
        const QString file = path(QStringLiteral("scripts/endless.js"));
        writeFile(file, "for (;;) {}");
        RecordWatcher watcher(m_record->fileName());
        watcher.start();
        const ScriptRunner::Result result = ScriptRunner::run(file, nullptr, 1500, m_record.get());
        watcher.stopAndWait();
        QVERIFY(result.error);
        QCOMPARE(watcher.seen(), QStringList(file));
        QCOMPARE(RunningScriptRecord::read(m_record->fileName()).script, QString());
    }

    void studySettingsDialogIsNamed()
    {
        const QString file = path(QStringLiteral("indicators/endless.js"));
        RecordWatcher watcher(m_record->fileName());
        watcher.start();
        {
            ScriptIndicatorDialog dialog(QString::fromUtf8(kEndless), file, nullptr, m_record.get());
        }
        watcher.stopAndWait();
        QCOMPARE(watcher.seen(), QStringList(file));
        QCOMPARE(RunningScriptRecord::read(m_record->fileName()).script, QString());
    }

    // A sheet's formulas name its grid file, its script its script file, a file it requires that
    // file; a sheet without files names none.
    void sheetFormulasScriptAndRequire()
    {
        const QString grid = path(QStringLiteral("sheets/s.tab"));
        const QString script = path(QStringLiteral("sheets/s.js"));
        const QString library = path(QStringLiteral("sheets/lib.js"));
        writeFile(library, "var fromLibrary = $('B1');");
        RecordingCells cells(m_record.get());
        SheetCalculator calculator(&cells);
        calculator.setRunningScripts(m_record.get());
        calculator.setSheetFolder(path(QStringLiteral("sheets")));

        // A new sheet: no file.
        QCOMPARE(calculator.valueOfText(QStringLiteral("=$('B1') + 1"), 0, 0).toDouble(), 42.0);
        QCOMPARE(cells.namedInFileWhileRead, QStringList(QString()));

        calculator.setSheetFiles(grid, script);
        calculator.invalidate();
        cells.namedInFileWhileRead.clear();
        QCOMPARE(calculator.valueOfText(QStringLiteral("=$('B1') + 1"), 0, 0).toDouble(), 42.0);
        calculator.runScript(QStringLiteral("$('B1');"));
        // The library reads the cell first; the script's own read finds its value computed.
        calculator.runScript(QStringLiteral("require('lib.js'); $('B1');"));
        const QString required = QFileInfo(library).canonicalFilePath();
        QCOMPARE(cells.namedInFileWhileRead, QStringList({grid, script, required}));
        QCOMPARE(cells.namedWhileRead, QStringList({QString(), grid, script, required}));
        QCOMPARE(RunningScriptRecord::read(m_record->fileName()).script, QString());
    }
};

VANTOREL_TEST_CLASS(TestRunningScriptRecord)
VANTOREL_TEST_CLASS(TestRunningScriptPlaces)
#include "tst_RunningScriptRecord.moc"

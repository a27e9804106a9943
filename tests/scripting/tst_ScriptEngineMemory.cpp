#include "common/TestMain.h"

#include "chart/PlotDisplayName.h"
#include "scripting/QJSEdit.h"
#include "scripting/RunningScriptRecord.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptEngineConsole.h"
#include "scripting/ScriptEngineMemory.h"
#include "scripting/ScriptIndicatorPlot.h"
#include "studies/IndicatorAttributes.h"

#include <QAction>
#include <QScopeGuard>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include <memory>

namespace {

constexpr qint64 MiB = qint64(1) << 20;
constexpr qint64 GiB = qint64(1) << 30;

#ifdef Q_OS_UNIX
// While it lives, the process may map only `room` more bytes of address space than it has now.
class AddressRoom
{
public:
    explicit AddressRoom(qint64 room)
    {
        ::getrlimit(RLIMIT_AS, &m_was);
        struct rlimit limit = m_was;
        limit.rlim_cur = rlim_t(ScriptEngineMemory::thisMachine().addressUsed + room);
        m_set = ::setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressRoom() { ::setrlimit(RLIMIT_AS, &m_was); }
    bool isSet() const { return m_set; }

private:
    struct rlimit m_was {};
    bool m_set = false;
};
#endif

// The caption on a study's pane.
QString caption(const ScriptIndicatorPlot &study)
{
    return study.displayName()->text().text();
}

// A machine in strict overcommit with little left to commit, which notes what the record of
// running scripts named when an engine was sized.
QString g_recordPath;
QStringList g_namedWhileMaking;
ScriptEngineMemory::Machine strictAndFull()
{
    g_namedWhileMaking << RunningScriptRecord::read(g_recordPath).script;
    ScriptEngineMemory::Machine machine;
    machine.memory = qint64(2) << 30;
    machine.overcommit = 2;
    machine.commitRoom = 40 * MiB;
    return machine;
}

// Less room than an engine takes at the least, more than one without room needs.
constexpr qint64 kTooLittle = 40 * MiB;

} // namespace

class TestScriptEngineMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(vantorel); }

    // The stacks fit what the machine and the process give, down to the least; below that
    // the engine gets none.
    void planFitsTheMachine_data()
    {
        QTest::addColumn<qint64>("memory");
        QTest::addColumn<qint64>("addressLimit");
        QTest::addColumn<qint64>("addressUsed");
        QTest::addColumn<int>("overcommit");
        QTest::addColumn<qint64>("commitRoom");
        QTest::addColumn<int>("elements");
        QTest::addColumn<qint64>("markStack");

        const int most = ScriptEngineMemory::MostElements;
        const qint64 mostMark = ScriptEngineMemory::MostMarkStack;
        QTest::newRow("no limit, 24 GiB") << 24 * GiB << qint64(-1) << GiB << 0 << qint64(-1) << most << mostMark;
        QTest::newRow("unknown memory") << qint64(0) << qint64(-1) << GiB << 0 << qint64(-1) << most << mostMark;
        // One mapping larger than memory and swap is refused.
        QTest::newRow("2 GiB, no swap") << 2 * GiB << qint64(-1) << GiB << 0 << qint64(-1) << most << 512 * MiB;
        QTest::newRow("512 MiB") << 512 * MiB << qint64(-1) << GiB << 0 << qint64(-1) << most / 2 << 128 * MiB;
        QTest::newRow("2 GiB, every mapping granted") << 2 * GiB << qint64(-1) << GiB << 1 << qint64(-1) << most << mostMark;
        // Charged against the address space left.
        QTest::newRow("3 GiB limit, 1 GiB used") << 24 * GiB << 3 * GiB << GiB << 0 << qint64(-1) << (1 << 19) << 64 * MiB;
        QTest::newRow("limit far off") << 24 * GiB << 1024 * GiB << GiB << 0 << qint64(-1) << most << mostMark;
        QTest::newRow("100 MiB left: the least") << 24 * GiB << 3 * GiB << 3 * GiB - 100 * MiB << 0 << qint64(-1)
                                                 << ScriptEngineMemory::LeastElements << ScriptEngineMemory::LeastMarkStack;
        QTest::newRow("40 MiB left: none") << 24 * GiB << 3 * GiB << 3 * GiB - 40 * MiB << 0 << qint64(-1) << 0 << qint64(0);
        QTest::newRow("over the limit: none") << 24 * GiB << GiB << 2 * GiB << 0 << qint64(-1) << 0 << qint64(0);
        // Strict overcommit: charged against what can still be committed.
        QTest::newRow("strict, 1 GiB to commit") << 2 * GiB << qint64(-1) << GiB << 2 << GiB << (1 << 18) << 32 * MiB;
        QTest::newRow("strict, nothing to commit") << 2 * GiB << qint64(-1) << GiB << 2 << qint64(0) << 0 << qint64(0);
        QTest::newRow("strict and a limit: the smaller") << 24 * GiB << 3 * GiB << GiB << 2 << 8 * GiB << (1 << 19) << 64 * MiB;
        // Strict mode's room is not read in another mode.
        QTest::newRow("room not strict") << 24 * GiB << qint64(-1) << GiB << 0 << qint64(0) << most << mostMark;
    }

    void planFitsTheMachine()
    {
        QFETCH(qint64, memory);
        QFETCH(qint64, addressLimit);
        QFETCH(qint64, addressUsed);
        QFETCH(int, overcommit);
        QFETCH(qint64, commitRoom);
        QFETCH(int, elements);
        QFETCH(qint64, markStack);
        ScriptEngineMemory::Machine machine;
        machine.memory = memory;
        machine.addressLimit = addressLimit;
        machine.addressUsed = addressUsed;
        machine.overcommit = overcommit;
        machine.commitRoom = commitRoom;
        const ScriptEngineMemory::Sizes sizes = ScriptEngineMemory::plan(machine);
        QCOMPARE(sizes.elements, elements);
        QCOMPARE(sizes.usable(), elements > 0);
        if (sizes.usable()) {
            QCOMPARE(sizes.markStack, markStack);
            QCOMPARE(sizes.jsStack(), qint64(elements) * 40);
        }
    }

    void elementsForAStack_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("elements");
        QTest::newRow("the most") << qint64(160) * MiB << int(ScriptEngineMemory::MostElements);
        QTest::newRow("more than the most") << qint64(2) * GiB << int(ScriptEngineMemory::MostElements);
        QTest::newRow("just under the most") << qint64(160) * MiB - 1 << int(ScriptEngineMemory::MostElements / 2);
        QTest::newRow("the least") << qint64(ScriptEngineMemory::LeastElements) * 40 << int(ScriptEngineMemory::LeastElements);
        QTest::newRow("under the least") << qint64(ScriptEngineMemory::LeastElements) * 40 - 1 << 0;
        QTest::newRow("nothing") << qint64(0) << 0;
    }

    void elementsForAStack()
    {
        QFETCH(qint64, bytes);
        QFETCH(int, elements);
        QCOMPARE(ScriptEngineMemory::elementsFor(bytes), elements);
    }

#ifdef Q_OS_UNIX
    // The machine as this process sees it: its address space, and the limit set on it.
    void thisMachineReadsTheLimit()
    {
        const ScriptEngineMemory::Machine before = ScriptEngineMemory::thisMachine();
#ifdef Q_OS_LINUX
        QVERIFY(before.memory > 0);
        QVERIFY(before.addressUsed > 0);
#endif
        {
            AddressRoom room(8 * GiB);
            QVERIFY(room.isSet());
            const ScriptEngineMemory::Machine limited = ScriptEngineMemory::thisMachine();
            QVERIFY(limited.addressLimit > 0);
            QVERIFY(limited.addressLimit >= limited.addressUsed + 7 * GiB);
            QVERIFY(limited.addressLimit <= limited.addressUsed + 9 * GiB);
        }
        QCOMPARE(ScriptEngineMemory::thisMachine().addressLimit, before.addressLimit);
    }

    // Under a limit, an engine's stacks are sized to what is left, and tried before it is made.
    void engineUnderALimitFitsIt()
    {
        std::unique_ptr<ScriptEngine> engine;
        ScriptEngineMemory::Sizes sizes;
        {
            AddressRoom room(GiB);
            QVERIFY(room.isSet());
            sizes = ScriptEngineMemory::forNextEngine();
            engine = std::make_unique<ScriptEngine>(ScriptEngine::ConsoleLimit);
        }
        QVERIFY(sizes.usable());
        QVERIFY(sizes.jsStack() + sizes.markStack <= GiB / 16);
        QVERIFY(engine->canRun());
        QVERIFY(engine->maxElements() >= ScriptEngineMemory::LeastElements);
        QVERIFY(engine->maxElements() < ScriptEngineMemory::MostElements);
        QVERIFY(engine->markStackSize() < ScriptEngineMemory::MostMarkStack);
        QCOMPARE(engine->run(QStringLiteral("1+1")).toInt(), 2);
    }
#endif

    // The guards bound one call by what the engine's stack holds: at the bound a call runs,
    // past it a RangeError, never a stack run over.
    void guardsFollowTheStack_data()
    {
        QTest::addColumn<int>("elements");
        // The guards' own tests run them at the most, which takes minutes here.
        QTest::newRow("the least") << int(ScriptEngineMemory::LeastElements);
        QTest::newRow("twice the least") << int(ScriptEngineMemory::LeastElements * 2);
        QTest::newRow("a sixteenth of the most") << int(ScriptEngineMemory::MostElements / 16);
    }

    void guardsFollowTheStack()
    {
        QFETCH(int, elements);
        ScriptEngineMemory::Sizes sizes;
        sizes.elements = elements;
        sizes.markStack = ScriptEngineMemory::LeastMarkStack;
        ScriptEngine engine(sizes, ScriptEngine::ConsoleLimit);
        QVERIFY(engine.canRun());
        QCOMPARE(engine.maxElements(), elements);
        QCOMPARE(engine.markStackSize(), ScriptEngineMemory::LeastMarkStack);
        engine.globalObject().setProperty(QStringLiteral("n"), elements);
        QCOMPARE(engine.run(QStringLiteral("'x'.repeat(n).length")).toInt(), elements);
        const QJSValue tooLong = engine.run(QStringLiteral("'x'.repeat(n + 1)"));
        QVERIFY2(tooLong.isError() && tooLong.toString().startsWith(QLatin1String("RangeError")), qPrintable(tooLong.toString()));
        QCOMPARE(engine.run(QStringLiteral("Math.max.apply(null, new Array(n / 2).fill(1))")).toInt(), 1);
        // As many arguments as the largest engine takes.
        const QJSValue many = engine.run(QStringLiteral("Math.max.apply(null, new Array(%1).fill(1))")
                                              .arg(int(ScriptEngineMemory::MostElements)));
        if (elements < ScriptEngineMemory::MostElements)
            QVERIFY2(many.isError() && many.toString().startsWith(QLatin1String("RangeError")), qPrintable(many.toString()));
        const QJSValue spread = engine.run(QStringLiteral("Math.max(...new Array(n * 2).fill(1))"));
        QVERIFY2(spread.isError() && spread.toString().startsWith(QLatin1String("RangeError")), qPrintable(spread.toString()));
        // Bound arguments add up: past the bound, the bind that makes them too many throws.
        const QJSValue bound = engine.run(QStringLiteral(
            "var half = [null].concat(new Array(n / 2).fill(1)); var f = Math.max.bind.apply(Math.max, half);"
            "half.push(1); f.bind.apply(f, half)"));
        QVERIFY2(bound.isError() && bound.toString().startsWith(QLatin1String("RangeError")), qPrintable(bound.toString()));
        // JSON.stringify's text is bound as every other: at the bound it is made, past it a
        // RangeError that names this engine's bound.
        QCOMPARE(engine.run(QStringLiteral("JSON.stringify('x'.repeat(n - 2)).length")).toInt(), elements);
        const QJSValue text = engine.run(QStringLiteral("JSON.stringify('x'.repeat(n - 1))"));
        QVERIFY2(text.isError() && text.toString().startsWith(QLatin1String("RangeError"))
                     && text.toString().contains(QStringLiteral("(%1)").arg(elements)),
                 qPrintable(text.toString().left(200)));
        const QJSValue list = engine.run(QStringLiteral("JSON.stringify(new Array(n).fill(0))"));
        QVERIFY2(list.isError() && list.toString().startsWith(QLatin1String("RangeError")), qPrintable(list.toString().left(200)));
        // A program with more elements than a frame may hold is refused before it runs.
        const QJSValue literal = engine.run(QStringLiteral("[") + QStringLiteral("0,").repeated(elements + 1) + QStringLiteral("]"));
        QVERIFY2(literal.isError() && literal.toString().contains(QString::number(elements)), qPrintable(literal.toString().left(200)));
        QCOMPARE(engine.run(QStringLiteral("1+1")).toInt(), 2);
    }

    // An engine without room runs nothing, and each run says why.
    void engineWithoutRoomRunsNothing()
    {
        ScriptEngine engine(ScriptEngineMemory::Sizes(), ScriptEngine::ConsoleLimit);
        QVERIFY(!engine.canRun());
        QCOMPARE(engine.maxElements(), 0);
        engine.globalObject().setProperty(QStringLiteral("ran"), false);
        const QJSValue run = engine.run(QStringLiteral("ran = true; 1"));
        QVERIFY(run.isError());
        QCOMPARE(run.property(QStringLiteral("message")).toString(), ScriptEngineMemory::shortageText());
        QVERIFY(!engine.wasInterrupted());
        // Every text of a stopped run says why: memory, not a time limit.
        QVERIFY2(ScriptEngineMemory::shortageText().contains(QStringLiteral("ran out of memory")),
                 qPrintable(ScriptEngineMemory::shortageText()));
        for (const QString &text : {engine.interruptedText(), engine.stoppedText(), engine.textOf(run)}) {
            QVERIFY2(text.contains(ScriptEngineMemory::shortageText()), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("interrupted")), qPrintable(text));
        }
        bool read = false;
        QVERIFY(engine.read([&] { read = true; }).isError());
        QVERIFY(!read);
        QVERIFY(engine.call(engine.evaluate(QStringLiteral("(function () { ran = true; })"))).isError());
        QCOMPARE(engine.globalObject().property(QStringLiteral("ran")).toBool(), false);
    }

#ifdef Q_OS_UNIX
    // Where not even the least engine fits, a study says so on its pane and never runs, and
    // its making names it nowhere: nothing would set it aside.
    void studyWithoutRoomSaysSo()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("closes.js"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("var obj = { name: 'Closes', curves: [{}], exec: function() { return [Plot.close()]; } };");
        out.close();
        RunningScriptRecord record(dir.filePath(QStringLiteral("running-script")));
        QVERIFY(record.isOpen());
        std::unique_ptr<ScriptIndicatorPlot> study;
        {
            AddressRoom room(kTooLittle);
            QVERIFY(room.isSet());
            study = std::make_unique<ScriptIndicatorPlot>(file, QString(), new hvta::IndicatorAttributes, nullptr, &record);
        }
        QVERIFY(!study->engine()->canRun());
        QVERIFY(study->isStopped());
        QVERIFY2(caption(*study).contains(QLatin1String("not run: too little memory"), Qt::CaseInsensitive),
                 qPrintable(caption(*study)));
        QVERIFY2(study->loadMessage().contains(file) && study->loadMessage().contains(ScriptEngineMemory::shortageText()),
                 qPrintable(study->loadMessage()));
        QCOMPARE(study->outputSize(), 0);
        study->updateAll();
        QVERIFY(study->isStopped());
        QVERIFY2(caption(*study).contains(QLatin1String("not run: too little memory"), Qt::CaseInsensitive),
                 qPrintable(caption(*study)));
        // New settings do not make it run.
        study->setAttributes(new hvta::IndicatorAttributes);
        QVERIFY(study->isStopped());
        QCOMPARE(RunningScriptRecord::read(record.fileName()).script, QString());
        study.reset();
        QCOMPARE(RunningScriptRecord::read(record.fileName()).script, QString());
    }

    // Making a study's engine is not a run of its script: the record names no script while
    // it is made (a crash there sets nothing aside), and a study whose engine found no room to
    // commit says so.
    void makingAStudysEngineNamesNoScript()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("closes.js"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("var obj = { name: 'Closes', curves: [{}], exec: function() { return [Plot.close()]; } };");
        out.close();
        RunningScriptRecord record(dir.filePath(QStringLiteral("running-script")));
        QVERIFY(record.isOpen());
        g_recordPath = record.fileName();
        g_namedWhileMaking.clear();
        ScriptEngineMemory::setMachineSource(&strictAndFull);
        auto restore = qScopeGuard([] { ScriptEngineMemory::setMachineSource(nullptr); });
        std::unique_ptr<ScriptIndicatorPlot> study =
            std::make_unique<ScriptIndicatorPlot>(file, QString(), new hvta::IndicatorAttributes, nullptr, &record);
        restore.dismiss();
        ScriptEngineMemory::setMachineSource(nullptr);
        QCOMPARE(g_namedWhileMaking, QStringList(QString()));
        QVERIFY(!study->engine()->canRun());
        QVERIFY2(caption(*study).contains(QLatin1String("not run: too little memory"), Qt::CaseInsensitive),
                 qPrintable(caption(*study)));
        QCOMPARE(RunningScriptRecord::read(record.fileName()).script, QString());
    }

    // The console without room says so at once, and again at every Execute.
    void consoleWithoutRoomSaysSo()
    {
        std::unique_ptr<ScriptEngineConsole> console;
        {
            AddressRoom room(kTooLittle);
            QVERIFY(room.isSet());
            console = std::make_unique<ScriptEngineConsole>();
        }
        QVERIFY(!console->engine()->canRun());
        QCOMPARE(console->output()->toPlainText(), ScriptEngineMemory::shortageText());
        console->output()->clear();
        console->executeAction()->setEnabled(true);
        console->editor()->setPlainText(QStringLiteral("return 1+1"));
        console->evaluate();
        QCOMPARE(console->output()->toPlainText(), ScriptEngineMemory::shortageText());
    }
#endif
};

VANTOREL_TEST_CLASS(TestScriptEngineMemory)
#include "tst_ScriptEngineMemory.moc"

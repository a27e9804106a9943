#include "common/TestMain.h"

#include "telemetry/CrashExceptionHandler.h"

#include <QTest>

// The crash handler's filter, which Breakpad calls on a crash before it writes the dump: it
// marks the byte handed over (a record outside the process then tells a crash from a kill)
// and lets the dump be written.
class TestCrashMark : public QObject
{
    Q_OBJECT

private slots:
    void filterSetsTheMarkAndLetsTheDumpBeWritten()
    {
        volatile char mark = 0;
        CrashExceptionHandler::Context context;
        context.crashMark = &mark;
        QVERIFY(crashFilterCallback(&context));
        QCOMPARE(int(mark), 1);
        // Again: the mark stays set.
        QVERIFY(crashFilterCallback(&context));
        QCOMPARE(int(mark), 1);
    }

    void withoutAMarkTheDumpIsStillWritten()
    {
        CrashExceptionHandler::Context context;
        QVERIFY(crashFilterCallback(&context));
        QVERIFY(crashFilterCallback(nullptr));
    }
};

VANTOREL_TEST_CLASS(TestCrashMark)
#include "tst_CrashMark.moc"

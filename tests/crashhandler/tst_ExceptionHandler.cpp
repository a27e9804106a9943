/*
 * Looks at the process's signal dispositions and alternate signal stack before, during and after a
 * handler's life, without any crash. The handlers are installed in the test process itself, so
 * each test makes a SavedActions first; being destroyed last, it puts the five signals back after
 * the handlers have gone.
 */
#include "common/TestMain.h"

#include "platform/crashhandler/ExceptionHandler.h"

#include <QMap>
#include <QTest>

#include <csignal>

namespace {

// Serves only as an address to recognise: a disposition known to have been set by the test.
void placeholder(int)
{
}

// The two kinds of handler pointer may share storage, so sa_handler means something only while
// SA_SIGINFO is not set. That flag is therefore checked first.
bool sameAction(int signal, void (*handler)(int))
{
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return !(current.sa_flags & SA_SIGINFO) && current.sa_handler == handler;
}

// A null new action makes sigaction a mere query.
struct sigaction actionOf(int signal)
{
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return current;
}

// Compares flags and function; the signal mask is left out.
bool sameAction(const struct sigaction &a, const struct sigaction &b)
{
    return a.sa_flags == b.sa_flags && reinterpret_cast<void *>(a.sa_sigaction) == reinterpret_cast<void *>(b.sa_sigaction);
}

// The crash handler's entry: a siginfo handler on the alternate stack, other than before.
bool ours(int signal, const struct sigaction &before)
{
    const struct sigaction current = actionOf(signal);
    return (current.sa_flags & SA_SIGINFO) && (current.sa_flags & SA_ONSTACK) && !sameAction(current, before);
}

// The alternate stack belongs to the calling thread, so this speaks for the test's thread alone.
stack_t alternateStack()
{
    stack_t stack {};
    sigaltstack(nullptr, &stack);
    return stack;
}

// Puts the process's dispositions back whatever a test does.
struct SavedActions {
    struct sigaction saved[5];
    const int numbers[5] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
    SavedActions()
    {
        for (int i = 0; i < 5; ++i)
            sigaction(numbers[i], nullptr, &saved[i]);
    }
    ~SavedActions()
    {
        for (int i = 0; i < 5; ++i)
            sigaction(numbers[i], &saved[i], nullptr);
    }
};

} // namespace

class tst_ExceptionHandler : public QObject
{
    Q_OBJECT

private slots:
    void installsAndRestores()
    {
        SavedActions saved;
        // Gives two signals an action that is not the default, so that a plain reset to the
        // default would be noticed at the end.
        std::signal(SIGSEGV, &placeholder);
        std::signal(SIGABRT, &placeholder);
        const stack_t before = alternateStack();
        QMap<int, struct sigaction> previous;
        for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            previous.insert(signal, actionOf(signal));
        {
            crashhandler::ExceptionHandler handler("/tmp", nullptr, nullptr, nullptr,
                                                   crashhandler::ExceptionHandler::HandlerAll);
            QVERIFY(handler.isInstalled());
            for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
                QVERIFY2(ours(signal, previous.value(signal)), qPrintable(QString::number(signal)));
            const stack_t during = alternateStack();
            QVERIFY(!(during.ss_flags & SS_DISABLE));
            QVERIFY(during.ss_size >= 256 * 1024);

            // Only one handler at a time.
            crashhandler::ExceptionHandler second("/tmp", nullptr, nullptr, nullptr,
                                                  crashhandler::ExceptionHandler::HandlerAll);
            QVERIFY(!second.isInstalled());
        }
        // Both handlers are gone here. The refused second one went first, and the first still had
        // to restore everything.
        for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            QVERIFY2(sameAction(actionOf(signal), previous.value(signal)), qPrintable(QString::number(signal)));
        QVERIFY(sameAction(SIGSEGV, &placeholder));
        const stack_t after = alternateStack();
        QCOMPARE(after.ss_flags & SS_DISABLE, before.ss_flags & SS_DISABLE);
        // Without a stack in place beforehand its address and size mean nothing, so they are
        // compared only when there was one.
        if (!(before.ss_flags & SS_DISABLE)) {
            QCOMPARE(after.ss_sp, before.ss_sp);
            QCOMPARE(after.ss_size, before.ss_size);
        }

        // Once the first is gone another can take its place.
        crashhandler::ExceptionHandler next("/tmp", nullptr, nullptr, nullptr, crashhandler::ExceptionHandler::HandlerAll);
        QVERIFY(next.isInstalled());
    }

    void handlerTypesChooseTheSignals()
    {
        SavedActions saved;
        std::signal(SIGSEGV, &placeholder);
        std::signal(SIGABRT, &placeholder);
        {
            crashhandler::ExceptionHandler abortOnly("/tmp", nullptr, nullptr, nullptr,
                                                     crashhandler::ExceptionHandler::HandlerAbort);
            QVERIFY(!sameAction(SIGABRT, &placeholder));
            QVERIFY(sameAction(SIGSEGV, &placeholder));
        }
        // The block above has ended, so SIGABRT at the placeholder below also shows that abortOnly
        // put it back.
        crashhandler::ExceptionHandler none("/tmp", nullptr, nullptr, nullptr, crashhandler::ExceptionHandler::HandlerNone);
        QVERIFY(!none.isInstalled());
        QVERIFY(sameAction(SIGSEGV, &placeholder));
        QVERIFY(sameAction(SIGABRT, &placeholder));
    }
};

VANTOREL_TEST_CLASS(tst_ExceptionHandler)
#include "tst_ExceptionHandler.moc"

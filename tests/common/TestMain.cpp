#include "common/TestMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace vantorel::test {
namespace {

struct Entry {
    const char *name;
    TestFactory factory;
};

std::vector<Entry> &registry()
{
    static std::vector<Entry> entries;
    return entries;
}

ApplicationFactory &applicationFactory()
{
    static ApplicationFactory factory;
    return factory;
}

QString &scratch()
{
    static QString path;
    return path;
}

} // namespace

bool registerTestClass(const char *name, TestFactory factory)
{
    registry().push_back({name, std::move(factory)});
    return true;
}

bool registerApplicationFactory(ApplicationFactory factory)
{
    applicationFactory() = std::move(factory);
    return true;
}

QString scratchDir()
{
    return scratch();
}

} // namespace vantorel::test

int main(int argc, char **argv)
{
    using namespace vantorel::test;

    // Keep every test away from the real user folders.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vantorel-test-XXXXXX"));
    scratch() = home.path();
    const QByteArray homePath = home.path().toLocal8Bit();
    qputenv("HOME", homePath);
    qputenv("XDG_CONFIG_HOME", homePath + "/config");
    qputenv("XDG_CACHE_HOME", homePath + "/cache");
    qputenv("XDG_DATA_HOME", homePath + "/data");
    qputenv("XDG_RUNTIME_DIR", homePath + "/runtime");
    QDir().mkpath(home.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // "tst_x --check-classes A,B,C" says whether those are exactly the registered classes: CTest
    // runs each class on its own by the names the build read from the sources, and a class the
    // build did not see would never run.
    if (argc > 1 && qstrcmp(argv[1], "--check-classes") == 0) {
        QList<QByteArray> expected = argc > 2 ? QByteArray(argv[2]).split(',') : QList<QByteArray>();
        expected.removeAll(QByteArray());
        QList<QByteArray> missing;
        for (const Entry &entry : registry()) {
            if (!expected.removeOne(QByteArray(entry.name)))
                missing.append(entry.name);
        }
        if (!missing.isEmpty())
            fprintf(stderr, "registered but without a test of its own (a VANTOREL_TEST_CLASS line the build did not read): %s\n",
                    missing.join(' ').constData());
        if (!expected.isEmpty())
            fprintf(stderr, "a test of its own but not registered: %s\n", expected.join(' ').constData());
        return missing.isEmpty() && expected.isEmpty() ? 0 : 1;
    }

    // "tst_x ClassName [QtTest options]" runs one class; "tst_x A,B,C" runs those, in the order
    // they are registered, in one process (as a leak or a state left behind needs them).
    QList<QByteArray> only;
    std::vector<char *> args(argv, argv + argc);
    if (args.size() > 1 && args[1][0] != '-') {
        only = QByteArray(args[1]).split(',');
        args.erase(args.begin() + 1);
    }
    int appArgc = int(args.size());
    args.push_back(nullptr);

    std::unique_ptr<QCoreApplication> app(applicationFactory() ? applicationFactory()(appArgc, args.data())
                                                               : new QApplication(appArgc, args.data()));
    int failures = 0;
    int ran = 0;
    for (const Entry &entry : registry()) {
        if (!only.isEmpty() && !only.contains(QByteArray(entry.name)))
            continue;
        std::unique_ptr<QObject> test(entry.factory());
        failures += QTest::qExec(test.get(), appArgc, args.data());
        ++ran;
    }
    if (!only.isEmpty() && ran < only.size()) {
        fprintf(stderr, "no test class named %s\n", only.join(" or ").constData());
        return 2;
    }
    return failures == 0 ? 0 : 1;
}

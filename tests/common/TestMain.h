#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QCoreApplication;

// One test executable per subsystem folder holds many QtTest classes; each registers itself
// here and the shared main runs them all (or the one named as the first argument).
namespace vantorel::test {

using TestFactory = std::function<QObject *()>;
using ApplicationFactory = std::function<QCoreApplication *(int &argc, char **argv)>;

bool registerTestClass(const char *name, TestFactory factory);
// A folder whose tests need a special application object (tst_app needs VantorelApplication)
// registers its factory; the default is a QApplication.
bool registerApplicationFactory(ApplicationFactory factory);

// A scratch folder unique to this test run; HOME and the XDG folders point into it so that
// no test touches the user's own files.
QString scratchDir();

// The arguments QtTest runs the classes with: its options, then the functions and rows named
// on the command line or dealt to this shard ("function" or "function:tag").
QStringList testArguments();

} // namespace vantorel::test

#define VANTOREL_TEST_CLASS(Class)                                                                   \
    static const bool Class##_registered = vantorel::test::registerTestClass(#Class, [] { return new Class; });

#pragma once

#include <QLatin1Char>
#include <QProcessEnvironment>
#include <QString>

namespace vantorel::test {

// In a sanitizer build, the sanitizers' own fault handlers would take a crash from the crash
// handler under test: a run that is to crash leaves faults to the program.
inline void leaveFaultsToTheProgram(QProcessEnvironment *environment)
{
    QString options = environment->value(QStringLiteral("ASAN_OPTIONS"));
    if (!options.isEmpty())
        options += QLatin1Char(':');
    environment->insert(QStringLiteral("ASAN_OPTIONS"),
                        options + QStringLiteral("handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:"
                                                 "handle_abort=0:use_sigaltstack=0"));
}

} // namespace vantorel::test

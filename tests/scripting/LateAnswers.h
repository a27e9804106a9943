#pragma once

#include <QString>

// Script code that runs far past any time limit a test sets and then answers. Where the program
// lets its time limit cover the code, the limit stops it and the answer never comes; where no
// limit covers it, the answer shows, some time later, in place of the stop.
namespace scriptingtest {

// How long the code spins before it answers, in milliseconds.
constexpr int kLateSpin = 30000;

// A statement that spins for kLateSpin.
inline QString lateSpin()
{
    return QStringLiteral("for (var spinStart = Date.now(); Date.now() - spinStart < %1;) {}").arg(kLateSpin);
}

// A function expression that spins, then returns `answer` (script text).
inline QString lateFunction(const QString &answer)
{
    return QStringLiteral("function () { %1 return %2; }").arg(lateSpin(), answer);
}

} // namespace scriptingtest

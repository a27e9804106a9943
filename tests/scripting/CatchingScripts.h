#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QTest>
#include <QVector>

// Scripts that catch the time limit's interruption at every level of a recursion and call on.
namespace scriptingtest {

// What a run stopped by its time limit may use of its thread's own time beyond the limit: the
// stop itself and what the test makes around it. The limit is a wall clock's, which a thread
// never outruns, so a run used at most its limit before the stop however busy the machine; one
// not stopped, or stopped late, goes on for many times this.
constexpr int kStopCostMs = 1000;

// Retries in its handler a recursion that has no check on the way down: every call that an
// interruption unwinds enters the handler, which starts the whole call tree below it again.
// Uninterrupted it takes many seconds.
inline const char kRetryInCatch[] =
    "function g(d){ if (d>22) throw 1; try { return g(d+1); } catch(e) { return g(d+1); } }";

// Expressions that run the recursion, written in the script and made from text at run time in
// each way the language has, by row name.
inline QVector<QPair<QByteArray, QString>> retryExpressions()
{
    const QString retry = QString::fromLatin1(kRetryInCatch);
    return {
        {"written", QStringLiteral("(%1)(0)").arg(retry)},
        {"eval", QStringLiteral("eval('%1 g(0)')").arg(retry)},
        {"eval in a function", QStringLiteral("(function(x){ return eval('%1 g(x)'); })(0)").arg(retry)},
        {"parenthesised eval", QStringLiteral("(eval)('%1 g(0)')").arg(retry)},
        {"new Function", QStringLiteral("new Function('%1 return g(0)')()").arg(retry)},
        {"Function with a parameter", QStringLiteral("Function('x', '%1 return g(x)')(0)").arg(retry)},
        {"constructor of a function", QStringLiteral("(function(){}).constructor('%1 return g(0)')()").arg(retry)},
        {"constructor of a generator function",
         QStringLiteral("(function*(){}).constructor('%1 yield g(0)')().next().value").arg(retry)},
        {"eval in new Function", QStringLiteral("new Function(\"return eval('%1 g(0)')\")()").arg(retry)},
        {"new Function in eval", QStringLiteral("eval(\"new Function('%1 return g(0)')()\")").arg(retry)},
    };
}

// Adds the column "expression" with a row for each of them.
inline void addRetryExpressions()
{
    QTest::addColumn<QString>("expression");
    for (const auto &row : retryExpressions())
        QTest::newRow(row.first.constData()) << row.second;
}

} // namespace scriptingtest

#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// The language's conformance tests (a test262 subset) run on a plain QJSEngine and on the
// terminal's ScriptEngine, each in an engine of its own. A test is its file with the harness
// files it includes before it, run once as it is and once strict unless its flags say one
// way only ("raw" ones as they are, without harness).
class Test262Suite
{
public:
    struct Case
    {
        QString name; // the path below the suite's folder
        QString source;
        QStringList includes;
        QString negative; // the error a test that is meant to fail throws ("SyntaxError")
        bool async = false;
        bool raw = false;
        bool module = false;
        bool onlyStrict = false;
        bool noStrict = false;
    };

    // One way of running a case: its name with " (strict)" when strict.
    struct Run
    {
        int index;
        bool strict;
    };

    // A part of the suite: the tests in a folder below "test", with its subfolders or not, or
    // one of `slices` runs of its files in their order.
    struct Part
    {
        QString path;
        bool subfolders = true;
        int slice = 0;
        int slices = 1;
    };

    // The tests in the folder part of the suite (below "test"), with its subfolders or not;
    // only the slice-th of `slices` runs of them in their order.
    explicit Test262Suite(const QString &root, const QString &part = QString(), bool subfolders = true, int slice = 0,
                          int slices = 1);
    // The parts of the suite, each with at most that many tests: a folder with more is split
    // into its subfolders, its own files being a part without subfolders, sliced when they are
    // more.
    static QVector<Part> parts(const QString &root, int most);

    bool isValid() const { return !m_cases.isEmpty(); }
    const QVector<Case> &cases() const { return m_cases; }
    QVector<Run> runs() const;
    QString runName(const Run &run) const;

    // A case that ends a plain engine's process: outcome() does not run it there.
    bool crashesPlainEngine(const Run &run) const;
    // Runs one way of a case in a new engine (guarded: the ScriptEngine); empty when it passes,
    // else what went wrong. Safe to call from several threads at once.
    QString outcome(const Run &run, bool guarded) const;

private:
    QString program(const Case &test, bool strict) const;

    QString m_root;
    QVector<Case> m_cases;
    QHash<QString, QString> m_harness;
};

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>

// Which script file runs now, or which document file is read, kept where the end of the process
// cannot take it: a small file of the user data folder mapped shared into memory, whose pages the
// system keeps when the process dies. The next start reads what it holds (read()) before it makes
// its own record: a script or document named there ended the program, and is set aside so that
// it cannot do so at every start. A script run inside a document's read (a chart's study) is
// named in its place while it runs. Entering and leaving a script or a read (Scope) copies its
// prepared name into the mapping, with
// no system call and no allocation, cheap enough for every tick a study computes. A clean end
// removes the file. GUI thread only; the marks are the bytes another context may set: a crash
// handler sets one for a crash of the thread that entered the script, the other for a crash of
// any other thread, which is not the script's doing; the script watchdog sets the overrun mark
// while a script it could not interrupt runs on well past its limit (frozen), and adds to the
// record each script that ran past its limits long enough in all to be set aside (setAside()),
// which stays there whatever runs after.
class RunningScriptRecord
{
public:
    // What a run left in its record.
    struct LeftOver {
        // There was a record: that run did not end cleanly.
        bool found = false;
        // The script file that ran when it ended; empty when none did (or one without a file).
        QString script;
        // The document file being read when it ended (no script of it running); empty when none.
        QString document;
        // Its crash handler ran for a crash of the thread that ran the script.
        bool crashed = false;
        // Its crash handler ran for a crash of another thread (or while no script ran).
        bool otherThreadCrashed = false;
        // It had a crash handler, which would have set `crashed` on a crash.
        bool crashHandlerArmed = false;
        // It ended while a script ran on well past its limit, not stopped by its interruption.
        bool frozen = false;
        // The user ended it (End Process) while the script named ran and did not return.
        bool endedByUser = false;
        // The scripts that had run past their limits long enough in all to be set aside during
        // the run, whether or not one ran as it ended.
        QStringList overran;

        // The script to set aside: one whose thread crashed while it ran, that froze the
        // program until it was ended (by the freeze mark, or by the user's word), or that ran
        // when the program ended without quitting and no crash handler could tell a crash from
        // a kill. Empty otherwise.
        QString culprit() const;
        // The culprit, if any, and the scripts that overran, each once.
        QStringList culprits() const;
        // The document to set aside: one whose read the crash of its thread ended, or that was
        // read when the program ended without quitting and no crash handler could tell a crash
        // from a kill. Empty otherwise.
        QString documentCulprit() const;
    };
    // What the record at `path` holds; not found when there is none. A record that is not
    // whole (cut short, another file) names no script.
    static LeftOver read(const QString &path);

    // Starts this run's record at `path`, over any there. When it cannot be made (isOpen()
    // false) the scopes record nothing.
    explicit RunningScriptRecord(const QString &path);
    // A clean end: the file goes.
    ~RunningScriptRecord();

    RunningScriptRecord(const RunningScriptRecord &) = delete;
    RunningScriptRecord &operator=(const RunningScriptRecord &) = delete;

    bool isOpen() const { return m_map != nullptr; }
    QString fileName() const { return m_file.fileName(); }
    QString errorString() const { return m_error; }

    // The byte a crash handler sets to 1 from its callback for a crash of scriptThread()'s
    // thread, and the one for any other crash; null when the record is not open. Valid while
    // the record lives.
    volatile char *crashMark();
    volatile char *otherThreadCrashMark();
    // The byte the script watchdog keeps at 1 while a script runs on frozen past its limit
    // (ScriptWatchdog::setOverrunMark); null when the record is not open.
    volatile char *overrunMark();
    // The thread that entered the script running now, as crashhandler::signalsafe numbers
    // threads; 0 while none runs. Valid while the record lives.
    const std::atomic<std::uintptr_t> *scriptThread() const { return &m_thread; }
    // Tells the next start that a crash would have set the mark: set once a crash handler
    // holds it.
    void setCrashHandlerArmed(bool armed);

    // Marks the record at `path`, of a run that another start ended at the user's word while
    // it did not return, as ended by the user: its running script is the reason, and the next
    // start sets it aside. Only while the record names the script `script` (as nameOf() makes
    // it) and is whole; false otherwise. Written once that run is gone: no two processes write
    // it at once.
    static bool markEndedByUser(const QString &path, const QString &script);

    // A script or document file's name as a scope writes it, made once per file (the absolute path in
    // UTF-8). Empty for no file, and for a path too long for the record.
    static QByteArray nameOf(const QString &filePath);
    // The script file running now; empty when none (also while a document is read).
    QString running() const { return m_kind == Script ? QString::fromUtf8(m_current) : QString(); }
    // Its name as a scope wrote it.
    QByteArray runningName() const { return m_kind == Script ? m_current : QByteArray(); }
    // The document file being read now, no script of it running; empty when none.
    QString reading() const { return m_kind == Document ? QString::fromUtf8(m_current) : QString(); }

    // Tells the next start to set the script `name` aside: it ran past its limits too long in
    // all. Any thread may add, one at a time (the script watchdog does, under its lock); no
    // allocation. False when the record is not open or has no room left for it.
    bool addOverran(const QByteArray &name);

    // What a name stands for.
    enum Kind : char { Script = 0, Document = 1 };

    // While it lives, the script `name` runs (or the document `name` is read); the one it
    // interrupted (a nested run, the read whose study runs) is named again after it. An empty
    // name is a script without a file (a console line, a new sheet): nothing to set aside.
    // Does nothing without a record.
    class Scope
    {
    public:
        Scope(RunningScriptRecord *record, const QByteArray &name, Kind kind = Script);
        ~Scope();

        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        RunningScriptRecord *m_record;
        // Shared, not copied: taking and dropping it allocates nothing.
        QByteArray m_outer;
        Kind m_outerKind = Script;
    };

    // The read of the document at `path` named until the result is dropped: the guard a reader
    // below this library takes, as it cannot name the record itself. Null without a record.
    // For tests of the start after a crash, the read of the file VANTOREL_TEST_ABORT_READING
    // names aborts once it is named.
    static std::shared_ptr<void> reading(RunningScriptRecord *record, const QString &path);

    // The record file: a mark of its own, the crash byte, whether a crash handler was armed,
    // the other thread's crash byte, the overrun byte, the name's length, its kind and the
    // name; then the length of the list of scripts that overran and their names, each ended
    // by a zero; last the byte another start sets when the user ended the run.
    static constexpr int nameAreaSize = 4096;
    static constexpr int headerSize = 20;
    static constexpr int nameCapacity = nameAreaSize - headerSize;
    static constexpr int overranCapacity = 3 * 4096 - 5;
    static constexpr int fileSize = nameAreaSize + 4 + overranCapacity + 1;

private:
    // Closes and removes the file this record made.
    void removeOwnFile();
    void write(const QByteArray &name, Kind kind);
    void writeName(const QByteArray &name, Kind kind);

    QFile m_file;
    uchar *m_map = nullptr;
    QByteArray m_current;
    Kind m_kind = Script;
    std::atomic<std::uintptr_t> m_thread{0};
    quint32 m_overranLength = 0;
    QString m_error;
};

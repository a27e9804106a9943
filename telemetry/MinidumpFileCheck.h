#pragma once

#include <QString>
#include <QtGlobal>

class QIODevice;

// Tells whether a file is a whole minidump before it may leave the machine: the header's
// signature and version, a stream directory inside the file, every stream inside the file,
// and a thread list whose stacks and thread contexts are inside it too. A file cut short by
// a full disk or a killed writer fails the last checks.
class MinidumpFileCheck
{
public:
    enum Verdict {
        Valid,
        Missing,      // no such file
        NotAFile,     // a folder, a device or a symbolic link
        Unreadable,   // it cannot be opened
        Empty,
        TooLarge,     // over the given limit
        NotAMinidump, // no minidump header
        Truncated,    // the header points past the end of the file
        NoThreads,    // no thread list: nothing to tell the crash by
    };

    // The file at path, at most maximumSize bytes.
    static Verdict check(const QString &path, qint64 maximumSize);
    // The same for the bytes of an open device that can seek (the file once opened, a buffer).
    static Verdict check(QIODevice *device, qint64 maximumSize);
    // The verdict as the user reads it: "the file is empty" and the like.
    static QString describe(Verdict verdict, qint64 maximumSize);
};

#pragma once

#include <QString>

// A test's way to cut a save short, as a crash or a power cut would. It counts the file
// operations of the one writer, of the contained removals and of the saves built on them (a
// file made for writing, an fsync, a rename, a removal, a folder made) and ends the process by
// SIGKILL right after the one a test names. It can also make every fsync fail. Off unless a test
// turns it on: by the setters, or for a run of the program through the environment, read once:
//
//   VANTOREL_TEST_KILL_AFTER=<k>         after the k-th operation of the run
//   VANTOREL_TEST_KILL_AFTER=rename:<k>  after its k-th rename
//   VANTOREL_TEST_KILL_AFTER=close-rename:<k>, close:<k>
//                                        counted from the start of the close of the last window
//   VANTOREL_TEST_FSYNC_FAILS=1          every fsync fails with EIO
class FileOperationHook
{
public:
    enum Kind { Open = 1, Fsync = 2, Rename = 4, Remove = 8, MakeFolder = 16, AnyKind = 31 };

    // Told after each operation that took place.
    static void done(Kind kind);
    // ::fsync, or -1 with errno EIO while a test makes it fail.
    static int fsync(int fd);

    // Ends the process after the `operations`-th operation of the kinds from now on; 0 never.
    static void killAfter(int operations, int kinds = AnyKind);
    // The operations of the kinds asked for counted since killAfter (or the start).
    static int count();
    static void setFsyncFails(bool fails);
    static bool fsyncFails();
    // The close of the program begins: a count asked for from the close starts here.
    static void closeBegins();

    // Makes a folder (and the folders on the way), counted.
    static bool makeFolder(const QString &path);
    // Removes an empty folder, counted.
    static bool removeEmptyFolder(const QString &path);
    // Syncs a folder's entries to the disk (a rename in it made lasting); false when it cannot.
    static bool syncFolder(const QString &path);
};

#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

// The one way a user's file or folder is removed at the user's word without a question: it
// goes to the desktop's trash, or, where there is none or the trash cannot take it, into the
// "deleted" folder of the profile, where it is kept for 30 days; where neither can, it stays in
// its place and the reason is given. Either way it can come back, by Undo (undo()) or by hand.
// Every move is a CheckedMove: a rename, or across file systems a copy that is whole before the
// original goes. The path must lie inside the folder given, by ContainedFileRemoval's rule.
class RecoverableRemoval
{
    Q_DECLARE_TR_FUNCTIONS(RecoverableRemoval)

public:
    static constexpr int keptDays = 30;

    struct Removed
    {
        QString original;  // the path it had
        QString keptAt;    // where it is now
        QString trashInfo; // the trash's note of where it came from; empty outside the trash
        bool inTrash = false;
        QString notTrashed; // why the trash did not take it, when it was tried
        QString leftBehind; // what of the original could not be removed from its place
        bool isValid() const { return !keptAt.isEmpty(); }
    };

    // Moves path away; an invalid result, the reason in error and nothing changed when it could
    // not be.
    static Removed remove(const QString &path, const QString &folder, QString *error = nullptr);
    // Puts it back under its own name, whole, and only then clears it from where it was kept.
    // Fails, leaving it where it is kept, when that name is taken again, it is gone, or it
    // cannot be put back whole.
    static bool undo(const Removed &removed, QString *error = nullptr);
    // Where it went, in words for the status bar.
    static QString describe(const Removed &removed);

    // The profile's folder for what is removed where there is no trash.
    static QString deletedFolder();
    // Removes from the deleted folder what it has kept for longer than keptDays.
    static void pruneDeleted(const QDateTime &now = QDateTime::currentDateTime());
    // Whether the trash is tried at all (a desktop that has one); off, every removal goes to the
    // deleted folder.
    static void setTrashEnabled(bool enabled);
    static bool trashEnabled();
};

#pragma once

#include "workspace/UnsavedCloseRecord.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// A recovery folder (recovery/<workspace>-<date>-<time>): what a close that nobody could answer
// kept of a workspace it could not save. A note (".keeping", naming the workspace) is written
// into it before the documents, and goes only once the close has recorded the folder in the
// unsaved-close record: a folder that still holds the note and is not in the record was cut
// short by a kill, is not whole, and is never offered.
class RecoveryFolder
{
public:
    static QString noteName();

    // Saves what a workspace shows into a folder (the workspace save, into that folder).
    using Save = std::function<bool(const QString &folder, QString *error)>;
    // Keeps what the workspace `workspace` shows, which could not be saved for `reason`, in a new
    // folder of `root` named after it and the time, and records it in the unsaved-close record at
    // `recordPath`: the folder, or empty when it could not be kept (the record then says that the
    // changes were lost, and no half folder stays).
    static QString keep(const QString &root, const QString &workspace, const QString &reason, const Save &save,
                        const QString &recordPath);

    // Makes the folder with its note; false with the reason when it cannot.
    static bool begin(const QString &folder, const QString &workspace, QString *error = nullptr);
    // The folder is whole and recorded: its note goes.
    static bool finish(const QString &folder);
    // Whether the folder is whole: it is there and holds no note.
    static bool isWhole(const QString &folder);

    // At start, before anything is offered: the folders of `root` whose note shows that a kill
    // cut them short are told, once (their note is renamed to ".not-whole", the folder and what
    // it holds stay); the scratch files the writer left in every folder of `root` go; the note of
    // a recorded one (whole, the kill came after its record) goes. The words to tell, one a
    // folder.
    static QStringList checkAtStart(const QString &root, const QVector<UnsavedCloseRecord::Entry> &recorded);
};

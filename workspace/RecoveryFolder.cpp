/*
 * Keeps a copy of a workspace that could not be saved, and tells at the next start which copies
 * were cut short. keep makes the folder with its note, saves into it, records it and only then
 * removes the note. A run that ends in between leaves a state checkAtStart can tell apart: an
 * empty folder is removed, a recorded one loses its note, and an unrecorded one with a note is
 * reported and its note renamed.
 */
#include "workspace/RecoveryFolder.h"

#include "shell/ContainedFileRemoval.h"
#include "shell/FileOperationHook.h"
#include "shell/FileWriter.h"
#include "workspace/WorkspaceFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kNote = QStringLiteral(".keeping");
const QString kNotWhole = QStringLiteral(".not-whole");

QString tr(const char *text)
{
    return QCoreApplication::translate("RecoveryFolder", text);
}

QString noteOf(const QString &folder)
{
    return folder + QLatin1Char('/') + kNote;
}

// Compares absolute paths, so a relative and an absolute spelling of one folder match; links are
// not followed.
bool sameFolder(const QString &a, const QString &b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

QString RecoveryFolder::noteName()
{
    return kNote;
}

QString RecoveryFolder::keep(const QString &root, const QString &workspace, const QString &reason, const Save &save,
                            const QString &recordPath)
{
    const UnsavedCloseRecord record(recordPath);
    // Without a workspace name no folder is made and nothing is recorded.
    if (workspace.isEmpty())
        return QString();
    const QString stem = root + QLatin1Char('/') + workspace + QLatin1Char('-')
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString folder = stem;
    // A second folder for the same workspace and second ends in -2, the next in -3. exists follows
    // links, so a link that leads nowhere has to be asked for separately.
    for (int n = 2; QFileInfo::exists(folder) || QFileInfo(folder).isSymLink(); ++n)
        folder = stem + QLatin1Char('-') + QString::number(n);
    QString error;
    // Its note says it is not whole until the record names it: a kill before leaves a folder the
    // next start does not offer, and tells of.
    const bool kept = begin(folder, workspace, &error) && save(folder, &error);
    QString notRecorded;
    if (kept) {
        qWarning().noquote() << "Workspace" << workspace << "kept for recovery in" << folder;
        // The order matters: when the run ends after add but before finish, the folder is recorded
        // and checkAtStart only removes its note. When add fails the note stays, and the next
        // start tells of the folder.
        if (record.add({workspace, folder, reason}, &notRecorded))
            finish(folder);
        else
            qWarning().noquote() << "The recovery of" << workspace << "is not recorded:" << notRecorded;
        return folder;
    }
    // Nothing half-written stays to be taken for a recovery.
    if (QFileInfo(folder).isDir())
        ContainedFileRemoval::removeFolder(folder, root);
    // Both texts are filled in together, so a "%2" inside the reason stays as it is.
    const QString both = tr("%1; keeping them for recovery failed too: %2").arg(reason, error);
    qWarning().noquote() << "Workspace" << workspace << "not saved and not kept:" << both;
    if (!record.add({workspace, QString(), both}, &notRecorded))
        qWarning().noquote() << "The loss of" << workspace << "is not recorded:" << notRecorded;
    return QString();
}

bool RecoveryFolder::begin(const QString &folder, const QString &workspace, QString *error)
{
    if (!FileOperationHook::makeFolder(folder)) {
        if (error)
            *error = tr("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    // When the note cannot be written the new folder stays behind, and keep removes it.
    const FileWriteResult written = FileWriter::write(noteOf(folder), workspace.toUtf8() + '\n');
    if (!written) {
        if (error)
            *error = written.reason;
        return false;
    }
    return true;
}

bool RecoveryFolder::finish(const QString &folder)
{
    return ContainedFileRemoval::removeFile(noteOf(folder), folder);
}

bool RecoveryFolder::isWhole(const QString &folder)
{
    const QFileInfo info(folder);
    // A renamed note counts like the note itself: a copy that was told as cut short does not
    // become whole by that.
    return info.isDir() && !QFileInfo::exists(noteOf(folder)) && !QFileInfo::exists(folder + QLatin1Char('/') + kNotWhole);
}

QStringList RecoveryFolder::checkAtStart(const QString &root, const QVector<UnsavedCloseRecord::Entry> &recorded)
{
    QStringList told;
    const QDir dir(root);
    if (!QFileInfo(root).isDir())
        return told;
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // A link may lead out of the root, and the steps below remove files.
        if (entry.isSymLink())
            continue;
        const QString folder = entry.absoluteFilePath();
        // Goes before the check for an empty folder: a run that ended while writing the note may
        // have left only a scratch file.
        WorkspaceFolder::removeScratchFiles(folder);
        // Killed before its note was whole: nothing of it was written.
        if (QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            FileOperationHook::removeEmptyFolder(folder);
            continue;
        }
        if (!QFileInfo::exists(noteOf(folder)))
            continue;
        bool isRecorded = false;
        for (const UnsavedCloseRecord::Entry &kept : recorded)
            isRecorded = isRecorded || (!kept.folder.isEmpty() && sameFolder(kept.folder, folder));
        // The record is written after the save, so this copy is whole and only the removal of its
        // note was missed.
        if (isRecorded) {
            finish(folder);
            continue;
        }
        QFile note(noteOf(folder));
        QString workspace;
        // Only the first line counts. A note that cannot be read or is empty leaves the name
        // empty, and the folder's own name is told instead.
        if (note.open(QIODevice::ReadOnly))
            workspace = QString::fromUtf8(note.read(4096)).section(QLatin1Char('\n'), 0, 0).trimmed();
        // Closed before the rename below, which Windows refuses for an open file.
        note.close();
        told.append(tr("The last run was ended while it kept what the workspace \"%1\" showed in %2, before that "
                       "copy was whole: it is not offered to open, and the folder stays as it was left. The "
                       "workspace is as it was saved before.")
                        .arg(workspace.isEmpty() ? entry.fileName() : workspace, QDir::toNativeSeparators(folder)));
        // Told once.
        ContainedFileRemoval::rename(noteOf(folder), folder + QLatin1Char('/') + kNotWhole, folder);
    }
    return told;
}

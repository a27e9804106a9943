#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// One workspace on disk: a folder of pane files (one INI file per document), "screenshot.png",
// and "backup" with the save before the last. A save writes everything into ".tmp" first and
// checks it there; only a complete, readable new state replaces the old one, which moves to
// "backup". A failed save leaves the folder as it was and says why. Before the first move a
// journal (".saving") names the files of both states, and it goes only after the last: a save
// that a kill cut short between is finished, or undone, by the next open or save.
namespace WorkspaceFolder {

// The pane kinds in the order they are read back.
enum Kind { Chart, WatchList, Ticket, NewsFeed, KindCount };

// A pane file of more lines than this is not read: its settings (a chart of some 30,000
// drawings of three points) are all the start can read, check and build in its few seconds.
constexpr int maximumDocumentLines = 300000;

// "*.chart", "*.watchlist", "*.ticket", "*.feed".
QString suffix(Kind kind);
QStringList paneNameFilters();
// The pane's number, padded to three digits ("001"); four and more digits are kept whole.
QString ordinalText(int ordinal);

// Writes one pane file into the folder under the ordinal; false (with the reason) on failure.
using PaneWriter = std::function<bool(const QString &folder, const QString &ordinal, QString *error)>;

struct Pane
{
    Kind kind;
    PaneWriter write;
};

// Saves the panes (in creation order; they take the ordinals 1, 2, ...) and the screenshot
// into the workspace folder. False, with the reason, when anything could not be written or
// read back; the folder's previous state is then untouched.
bool save(const QString &folder, const QImage &screenshot, const QVector<Pane> &panes, QString *error = nullptr);

struct PaneFile
{
    Kind kind;
    QString path;
};
// The pane files of a folder, charts first, then watch lists, tickets and news feeds, each
// kind in ascending name order ignoring case.
QVector<PaneFile> paneFiles(const QString &folder);

// Why a pane file cannot be read, empty when it can: it is empty (no settings at all), holds
// binary data, is not in the INI form, holds a value that cannot be built, or ends in the
// middle of a value (cut short). What Qt reads whole, such as a file of an older save or one
// edited by hand, can be read.
QString unreadable(const QString &path);
// The same check of a pane file's bytes (`path`, where given, only names it and places the
// check's scratch copy): the one the file's read runs once it has the bytes.
QString unreadableText(const QByteArray &data, const QString &path = QString());
// A pane file that cannot be read is moved aside, beside it under a name that no save or read
// takes up, so that no save writes over it; a byte-order mark is dropped first. The text to
// tell the user, empty when the file can be read.
QString keepAsideIfUnreadable(const QString &path);

// Before a save of a workspace whose read kept files aside: "backup" (the save before, which may
// hold those documents whole) is renamed beside it to "backup-kept-<date>-<time>", so that the
// save, which empties "backup", cannot take it. Nothing happens when "backup" is empty or missing.
// False, with the reason, when it had to be kept and could not be.
bool keepBackupAside(const QString &folder, QString *error = nullptr);

// What became of a save that a kill cut short.
enum class CutShortSave {
    None,     // there was none
    Finished, // its new files were all there and were moved in
    Undone,   // its new files were not all there: the files of the save before were moved back
    Stuck     // neither could be done; nothing was removed
};
// Finishes or undoes a save of the folder that a kill cut short (its journal is there), and
// removes the scratch files the one writer left in the folder, "backup" and ".tmp". The words
// that tell the user what happened go to *told (empty when nothing had to be said).
CutShortSave completeCutShortSave(const QString &folder, QString *told = nullptr);
// Removes the scratch files the one writer left in the folder, "backup" and ".tmp".
void removeScratchFiles(const QString &folder);
// The name of the journal of a save in progress.
QString journalName();

// The screenshot scaled into 600 x 450, keeping its aspect ratio.
QImage screenshotImage(const QImage &area);

} // namespace WorkspaceFolder

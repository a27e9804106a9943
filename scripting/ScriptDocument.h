#pragma once

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QPlainTextEdit;
class QWidget;

// The file behind a script editor: open and save with their dialogs (a new name without a
// suffix gets ".js", and the question about replacing a file is about the name written),
// UTF-8 with one final line end, and a watch that brings a change on disk back into the editor.
class ScriptDocument : public QObject
{
    Q_OBJECT

public:
    ScriptDocument(QPlainTextEdit *editor, QWidget *dialogParent);

    // The folder the dialogs start in.
    void setFolder(const QString &folder) { m_folder = folder; }
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &filePath);

    enum Result { Done, Cancelled, Failed };
    // An empty name asks for one. On failure the reason is in error and nothing changes.
    Result open(QString fileName, QString *error);
    Result saveAs(QString fileName, QString *error);

signals:
    // The file changed on disk and its new text is in the editor, as one step that undo takes back.
    void reloaded();

private:
    void onFileChanged();

    QPlainTextEdit *m_editor;
    QWidget *m_dialogParent;
    QString m_folder;
    QString m_filePath;
    QFileSystemWatcher *m_watcher;
};

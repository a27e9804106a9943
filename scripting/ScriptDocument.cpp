#include "scripting/ScriptDocument.h"

#include "scripting/ScriptFiles.h"
#include "shell/SaveFileName.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPlainTextEdit>
#include <QTextCursor>

ScriptDocument::ScriptDocument(QPlainTextEdit *editor, QWidget *dialogParent)
    : QObject(dialogParent), m_editor(editor), m_dialogParent(dialogParent), m_watcher(new QFileSystemWatcher(this))
{
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &ScriptDocument::onFileChanged);
}

void ScriptDocument::setFilePath(const QString &filePath)
{
    if (!m_filePath.isEmpty())
        m_watcher->removePath(m_filePath);
    if (!filePath.isEmpty())
        m_watcher->addPath(filePath);
    m_filePath = filePath;
}

ScriptDocument::Result ScriptDocument::open(QString fileName, QString *error)
{
    if (fileName.isEmpty()) {
        fileName = QFileDialog::getOpenFileName(m_dialogParent, tr("Open JavaScript Document"), m_folder,
                                                ScriptFiles::scriptFilter());
        if (fileName.isEmpty())
            return Cancelled;
    }
    bool ok = false;
    const QString text = ScriptFiles::read(fileName, &ok);
    if (!ok) {
        if (error)
            *error = tr("Could not open %1.").arg(QDir::toNativeSeparators(fileName));
        return Failed;
    }
    m_editor->setPlainText(text);
    setFilePath(fileName);
    return Done;
}

ScriptDocument::Result ScriptDocument::saveAs(QString fileName, QString *error)
{
    if (fileName.isEmpty()) {
        fileName = SaveFileName::ask(m_dialogParent, tr("Save JavaScript Document"), m_folder,
                                     {ScriptFiles::scriptFilter()}, QString(), QStringLiteral("saveScriptDialog"));
        if (fileName.isEmpty())
            return Cancelled;
    } else if (fileName != m_filePath) {
        // A name given in code gets the suffix; the file being edited keeps its own name.
        fileName = ScriptFiles::withScriptSuffix(fileName);
    }
    QString reason;
    if (!ScriptFiles::write(fileName, m_editor->toPlainText(), true, &reason)) {
        if (error)
            *error = tr("Could not save %1: %2").arg(QDir::toNativeSeparators(fileName), reason);
        return Failed;
    }
    setFilePath(fileName);
    return Done;
}

void ScriptDocument::onFileChanged()
{
    if (m_filePath.isEmpty())
        return;
    // A save replaces the file, which ends the watch on the old one: watch the new one.
    if (!m_watcher->files().contains(m_filePath))
        m_watcher->addPath(m_filePath);
    bool ok = false;
    const QString text = ScriptFiles::read(m_filePath, &ok);
    if (!ok)
        return;
    // Our own save comes back here too; keep the editor (and its cursor) when nothing changed.
    const QString current = m_editor->toPlainText();
    if (text == current || text == current + QLatin1Char('\n'))
        return;
    // One edit step, not setPlainText, which forgets the undo history: Ctrl+Z brings back the
    // text the user had not saved.
    QTextCursor cursor(m_editor->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    emit reloaded();
}

#pragma once

#include "shell/RecoverableRemoval.h"

#include <QVector>
#include <QWidget>

class QLabel;
class QToolButton;

// Says on a window's status bar where the user's files removed there went, with Undo. It stays
// until each is undone or the user closes it; a further removal joins it, and Undo brings back
// the latest first.
class RemovalNotice : public QWidget
{
    Q_OBJECT

public:
    explicit RemovalNotice(QWidget *parent = nullptr);

    // The notice of the window of `origin` (made there the first time: on the status bar of a
    // main window, else at the foot of the window's layout), told of `removed`.
    static RemovalNotice *report(QWidget *origin, const RecoverableRemoval::Removed &removed);

    void add(const RecoverableRemoval::Removed &removed);
    QString text() const;
    QToolButton *undoButton() const { return m_undo; }
    int count() const { return int(m_removed.size()); }
    // The latest removal that Undo would bring back; invalid when none.
    RecoverableRemoval::Removed latest() const { return m_removed.isEmpty() ? RecoverableRemoval::Removed() : m_removed.constLast(); }

public slots:
    // Brings back the latest removal; false, and the reason shown, when it could not be.
    bool undoLast();

signals:
    // Something came back to its place: the lists that show the folder may need to know.
    void restored(QString path);

private:
    void showLatest();

    QLabel *m_text;
    QToolButton *m_undo;
    QToolButton *m_close;
    QVector<RecoverableRemoval::Removed> m_removed;
};

#pragma once

#include "shell/RecoverableRemoval.h"

#include <QVector>
#include <QWidget>

class QFontMetrics;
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
    // What the notice says, whole.
    QString text() const;
    // What it shows of that in the width it has: the paths in it shortened in the middle first,
    // so that the reason stays whole, then over more lines.
    QString shownText() const;
    QLabel *label() const { return m_text; }
    // `text` as it is shown in `width` pixels of `metrics`: each of `paths` found in it
    // shortened in the middle, the longest first, as far as that is needed and can go.
    static QString fitted(const QString &text, const QStringList &paths, const QFontMetrics &metrics, int width);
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showLatest();
    void say(const QString &text, const QString &toolTip, const RecoverableRemoval::Removed &about);
    void fit();

    QLabel *m_text;
    QToolButton *m_undo;
    QToolButton *m_close;
    QVector<RecoverableRemoval::Removed> m_removed;
    QString m_said;
    QStringList m_paths; // the paths the words may hold, to be shortened first
};

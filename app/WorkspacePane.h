#pragma once

#include <QMdiSubWindow>

// The sub-window type of the MDI area: wraps one document and honours the area's layout
// lock (mouse input needs Ctrl, keys and the system menu are refused while locked).
class WorkspacePane : public QMdiSubWindow
{
    Q_OBJECT
public:
    explicit WorkspacePane(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

protected:
    bool event(QEvent *event) override;

private:
    bool isLayoutLocked() const;
};

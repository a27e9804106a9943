#pragma once

#include <QToolButton>

// A tool button that also opens its menu on a right click or a shift-click, so a grouped
// tool-bar button can be switched without aiming at the small arrow.
class ToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit ToolButton(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

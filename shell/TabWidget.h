#pragma once

#include <QTabWidget>

// The tab widget of the bottom panes: each tab's text follows its page's window title, a
// double-click on the current tab toggles a star marker, and close buttons sit at the left.
class TabWidget : public QTabWidget
{
    Q_OBJECT
public:
    static constexpr ushort marker = 0x2731; // HEAVY ASTERISK

    explicit TabWidget(QWidget *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void tabInserted(int index) override;
};

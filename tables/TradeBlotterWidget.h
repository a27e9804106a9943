#pragma once

#include "tables/EditDialogOpener.h"

#include <QWidget>

class QTabWidget;
class TableSession;

// A window of its own gathering the six broker table panes as closable, movable tabs.
class TradeBlotterWidget : public QWidget
{
    Q_OBJECT

public:
    // `editDialogs` opens the edit dialogs of the order and trade pages.
    TradeBlotterWidget(TableSession *session, QWidget *parent = nullptr, EditDialogOpener editDialogs = {});

    QSize sizeHint() const override;
    QTabWidget *tabWidget() const { return m_tabs; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void addAccountPage();
    void addOrderPage();
    void addTradePage();
    void addClosedTradePage();
    void addMessagePage();
    void addTablePage();
    void closePage(int index);

private:
    void addPage(QWidget *page);

    TableSession *m_session;
    EditDialogOpener m_editDialogs;
    QTabWidget *m_tabs;
};

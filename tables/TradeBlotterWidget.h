#pragma once

#include <QWidget>

class QTabWidget;
class TableSession;

// A window of its own gathering the six broker table panes as closable, movable tabs.
class TradeBlotterWidget : public QWidget
{
    Q_OBJECT

public:
    TradeBlotterWidget(TableSession *session, QWidget *parent = nullptr);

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
    QTabWidget *m_tabs;
};

/*
 * Declares the three steps of a menu edit: a private slot reads the ids from the triggered action,
 * a showModify signal carries them, and the public slot connected to it opens the dialog. Other
 * code can listen to the signals or call the public slots with ids of its own.
 */
#pragma once

#include "tables/TablePane.h"

class TradingCommandActions;

// The orders pane: the entry orders, with the edit, cancel and flatten menu.
class OrderTableWidget : public TablePane
{
    Q_OBJECT

public:
    OrderTableWidget(TableSession *session, QWidget *parent = nullptr);

    QMenu *createContextMenuFor(const QModelIndex &source) override;
    TradingCommandActions *commandActions() const { return m_commands; }

signals:
    void showModifyOrder(QString orderId, QString accountId);
    void showModifyLimit(QString orderId, QString accountId);
    void showModifyStop(QString orderId, QString accountId);

public slots:
    void slotShowModifyOrder(QString orderId, QString accountId);
    void slotShowModifyLimit(QString orderId, QString accountId);
    void slotShowModifyStop(QString orderId, QString accountId);

private slots:
    void onModifyOrderTriggered();
    void onModifyLimitTriggered();
    void onModifyStopTriggered();

protected:
    QList<int> hiddenColumns() const override;
    void prepareColumns() override;
    QString windowTitleText() const override;
    bool countedTitle() const override { return true; }

private:
    // A child of this widget, created in the constructor and deleted with it.
    TradingCommandActions *m_commands;
};

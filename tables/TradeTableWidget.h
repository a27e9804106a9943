#pragma once

#include "tables/TablePane.h"

class TradingCommandActions;

// The open-positions pane. A click on a Close cell closes that position at market at once;
// the context menu edits, closes and moves stops and limits by pips.
class TradeTableWidget : public TablePane
{
    Q_OBJECT

public:
    TradeTableWidget(TableSession *session, QWidget *parent = nullptr);

    QMenu *createContextMenuFor(const QModelIndex &source) override;
    TradingCommandActions *commandActions() const { return m_commands; }

signals:
    void showModifyStop(QString tradeId, QString accountId);
    void showModifyLimit(QString tradeId, QString accountId);

public slots:
    void slotShowModifyStop(QString tradeId, QString accountId);
    void slotShowModifyLimit(QString tradeId, QString accountId);
    void tableClicked(const QModelIndex &index);

private slots:
    void onModifyStopTriggered();
    void onModifyLimitTriggered();

protected:
    QList<int> hiddenColumns() const override;
    void prepareColumns() override;
    QString windowTitleText() const override;
    bool countedTitle() const override { return true; }

private:
    TradingCommandActions *m_commands;
};

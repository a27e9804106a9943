#pragma once

#include "tables/TablePane.h"

// The accounts pane: balances, margins and profit of the trading accounts. No context menu.
class AccountTableWidget : public TablePane
{
    Q_OBJECT

public:
    AccountTableWidget(TableSession *session, QWidget *parent = nullptr);

    void setPlaceholderText(const QString &text);

protected:
    QList<int> hiddenColumns() const override;
    void prepareColumns() override;
    bool reattachModel() const override { return false; }
    QString windowTitleText() const override;
};

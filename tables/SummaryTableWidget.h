#pragma once

#include "tables/TablePane.h"

class DecimalPrecisionItemDelegate;
class TradingCommandActions;

// The per-instrument summary pane; its SellClose and BuyClose cells close the long,
// respectively short, positions of the instrument at once.
class SummaryTableWidget : public TablePane
{
    Q_OBJECT

public:
    SummaryTableWidget(TableSession *session, QWidget *parent = nullptr);

    void setPlaceholderText(const QString &text);
    QMenu *createContextMenuFor(const QModelIndex &source) override;
    TradingCommandActions *commandActions() const { return m_commands; }

public slots:
    void tableClicked(const QModelIndex &index);

protected:
    QList<int> hiddenColumns() const override;
    void prepareColumns() override;
    QString windowTitleText() const override;

private:
    TradingCommandActions *m_commands;
    DecimalPrecisionItemDelegate *m_rates = nullptr;
};

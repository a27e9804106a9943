#pragma once

#include "trading/EditDialogBase.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSortFilterProxyModel;

// Changes the amount (in units) and the rate of one entry order.
class EditEntryOrderDialog : public EditDialogBase
{
    Q_OBJECT

public:
    explicit EditEntryOrderDialog(QWidget *parent = nullptr);

    void setBrokerConnect(QBrokerConnect *brokerConnect);
    void setOrder(QString orderId, QString accountId = QString());
    void setRate(double rate);

public slots:
    void accept() override;

private slots:
    void slotSetEntryFromCombo();
    void updateWidgetAttributes();
    void updatePipValueLabel();
    void onRowsChanged();

private:
    // The chosen order is gone: keep its id, lock OK and say so.
    void orderGone();

    QSortFilterProxyModel *m_orders;
    QComboBox *m_orderId;
    QDoubleSpinBox *m_amount;
    QDoubleSpinBox *m_rate;
    QLabel *m_pipValue;
    QLabel *m_usedMargin;
    QByteArray m_accountId;
    QString m_selectedId;
    bool m_selected = false;
};

#pragma once

#include "trading/EditDialogBase.h"

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSortFilterProxyModel;

// Attaches, changes or removes the stop or the limit of an entry order or of an open
// position, in rate or in pips. The four dialogs below differ only in their parent table and
// the kind of order they edit.
class EditStopLimitOrderDialog : public EditDialogBase
{
    Q_OBJECT

public:
    enum Parent { EntryOrderParent, PositionParent };
    enum Kind { StopKind, LimitKind };

    void setBrokerConnect(QBrokerConnect *brokerConnect);
    // Selects the parent (trade id of a position, order id of an entry order).
    void setParentId(const QString &id);
    // Checks "Rate" (not the group box) and puts the rate in.
    void setRate(double rate);

    QByteArray attachedOrderId() const { return m_attachedOrderId; }

public slots:
    void accept() override;

protected:
    EditStopLimitOrderDialog(Parent parentKind, Kind kind, QWidget *parent);

private slots:
    void slotSetEntryFromCombo();
    void updateWidgetAttributes();
    void updateStopLimitOrderMappers();
    void onTrailMethodChanged();
    int trailStep();
    void updateRateFromPips();
    void updatePipsFromRate();
    void onRowsChanged();

private:
    bool isStop() const { return m_kind == StopKind; }
    bool isPosition() const { return m_parentKind == PositionParent; }
    // True when the parent record exists in its store.
    bool parentExists() const;
    void parentGone();

    Parent m_parentKind;
    Kind m_kind;
    QSortFilterProxyModel *m_chooser;
    QComboBox *m_orderId;
    QGroupBox *m_group;
    QRadioButton *m_inRate;
    QDoubleSpinBox *m_rate;
    QLabel *m_rateDistance;
    QRadioButton *m_inPips;
    QDoubleSpinBox *m_pips;
    QLabel *m_pipCondition;
    QComboBox *m_trailingType = nullptr;
    QDoubleSpinBox *m_trailingPips = nullptr;

    QString m_selectedId;
    bool m_selected = false;
    QByteArray m_attachedOrderId;
    QByteArray m_side;
    double m_baseRate = 0;
    double m_pointSize = 0;
    int m_minTrailingStep = 0;
    int m_maxTrailingStep = 0;
};

class EditPositionStopOrderDialog : public EditStopLimitOrderDialog
{
    Q_OBJECT
public:
    explicit EditPositionStopOrderDialog(QWidget *parent = nullptr);
    void setTrade(QString tradeId, QString accountId = QString()) { setParentId(tradeId); Q_UNUSED(accountId) }
};

class EditPositionLimitOrderDialog : public EditStopLimitOrderDialog
{
    Q_OBJECT
public:
    explicit EditPositionLimitOrderDialog(QWidget *parent = nullptr);
    void setTrade(QString tradeId, QString accountId = QString()) { setParentId(tradeId); Q_UNUSED(accountId) }
};

class EditStopOrderDialog : public EditStopLimitOrderDialog
{
    Q_OBJECT
public:
    explicit EditStopOrderDialog(QWidget *parent = nullptr);
    void setOrder(QString orderId, QString accountId = QString()) { setParentId(orderId); Q_UNUSED(accountId) }
};

class EditLimitOrderDialog : public EditStopLimitOrderDialog
{
    Q_OBJECT
public:
    explicit EditLimitOrderDialog(QWidget *parent = nullptr);
    void setOrder(QString orderId, QString accountId = QString()) { setParentId(orderId); Q_UNUSED(accountId) }
};

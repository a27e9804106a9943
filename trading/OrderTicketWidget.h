/*
 * Declares a widget in which a user composes and sends an order while a host steers it from
 * outside. The host picks the instrument, rate and order type through the public slots and hears
 * symbolChanged, orderSent and rejected in return. The private slots react to the session, the
 * tables and the fields, and share the bound offer and account rows. The broker, feed and request
 * objects are borrowed, not owned.
 */
#pragma once

#include "marketdata/ChartSymbol.h"
#include "marketdata/SessionState.h"
#include "tables/TradingTypes.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class AccountTableProxyModel;
class OfferTableProxyModel;
class OrderRequestManager;
class QBrokerConnect;
class TicketAmount;

namespace hvdata {
class IPriceHistoryMediator;
}

// The full order ticket: market, limit-entry and stop-entry orders with stop, limit, time in
// force and expiry, and the per-pip value and risk of the stop.
class OrderTicketWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol NOTIFY symbolChanged)

public:
    // A null brokerConnect counts as a disconnected session, so the trade buttons stay disabled.
    OrderTicketWidget(QBrokerConnect *brokerConnect, QWidget *parent = nullptr);
    ~OrderTicketWidget() override;

    // The data-feed mediator whose default feed the symbol search gives its symbols.
    void setDataFeeds(hvdata::IPriceHistoryMediator *feeds);
    // The order-request service; the session facade's unless set.
    void setOrderRequests(OrderRequestManager *requests);

    QString symbol() const { return m_symbol; }
    QByteArray offerId() const { return m_offerId; }

signals:
    void symbolChanged(QString symbol);
    void orderSent();
    void rejected();

public slots:
    void reject();
    void setRate(double rate);
    void setOfferIndex(QModelIndex index);
    void setOfferIndex(int index);
    void setOfferId(QString offerId);
    void setOrderType(hvdata::trading::OrderType orderType);
    void setSymbol(QString symbol);
    void setSymbol(QModelIndex index);
    void setChartSymbol(fx::ChartSymbol symbol);

private slots:
    void sessionStatusChanged(hvdata::session::SessionState status);
    void tablesLoaded();
    void createOrder();
    void offersDataChanged(QModelIndex topLeft, QModelIndex bottomRight);
    void updateRiskLabel();
    void updateTicketType();
    void updateExpiryDate();
    void updateAccountModelIndex();
    void on_symbolBig_clicked();

private:
    void fitNarrowPane();
    void buildForm();
    void bindOffer(const QModelIndex &index, bool fromCombo);
    void unbindOffer();
    void updateTradeButtons();
    void showError(const QString &text);

    OfferTableProxyModel *offerModel() const;
    AccountTableProxyModel *accountModel() const;
    OrderRequestManager *orderRequests() const;

    // These objects can go away before the ticket; a QPointer then reads as null instead of
    // dangling.
    QPointer<QBrokerConnect> m_brokerConnect;
    QPointer<hvdata::IPriceHistoryMediator> m_feeds;
    QPointer<OrderRequestManager> m_orderRequests;
    // The symbol last asked for. It stays set when the offer table does not have it, while
    // m_offerId is then empty.
    QString m_symbol;
    QByteArray m_offerId;
    // Persistent indexes follow their rows when the model moves them, and turn invalid when a row
    // is removed or the model is reset.
    QPersistentModelIndex m_accountRow;
    QPersistentModelIndex m_offerRow;
    int m_digits = 0;
    int m_displayDigits = 0;
    int m_instrumentType = 0;
    // The price distance counted as one pip in the risk text; 0 until an offer is bound.
    double m_pointSize = 0;
    bool m_connected = false;
    QSortFilterProxyModel *m_sortedOffers = nullptr;

    QPushButton *m_symbolBig;
    QLabel *m_rateBig;
    QLabel *m_lastUpdate;
    QComboBox *m_account;
    QComboBox *m_orderType;
    QComboBox *m_symbolCombo;
    QLabel *m_amountLabel;
    QSpinBox *m_amount;
    // Goes with the members, before the QWidget base deletes the child widgets it was given.
    std::unique_ptr<TicketAmount> m_amountField;
    QDoubleSpinBox *m_rate;
    QComboBox *m_expiry;
    QDateTimeEdit *m_expiryDate;
    QCheckBox *m_useStopLoss;
    QDoubleSpinBox *m_stopRate;
    QLabel *m_stopPips;
    QCheckBox *m_useLimit;
    QDoubleSpinBox *m_limitRate;
    QLabel *m_limitPips;
    QLabel *m_riskLabel;
    QLabel *m_errorLabel;
    QPushButton *m_shortBtn;
    QPushButton *m_longBtn;
};

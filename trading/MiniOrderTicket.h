#pragma once

#include "marketdata/ChartSymbol.h"
#include "tables/TradingTypes.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QSettings;
class QSpinBox;
class AccountTableProxyModel;
class LinkSymbol;
class LinkSymbolComboBox;
class OfferTableProxyModel;
class OrderRequestManager;
class QBrokerConnect;

namespace hvdata {
class IPriceHistoryMediator;
}
class QuoteButton;
class TicketAmount;

// The one-click ticket of one instrument: market and range orders from the price buttons,
// pending orders through the owner's order ticket, and the account risk of the stop.
class MiniOrderTicket : public QWidget
{
    Q_OBJECT

public:
    MiniOrderTicket(QBrokerConnect *brokerConnect, QWidget *parent = nullptr);
    ~MiniOrderTicket() override;

    // The data-feed mediator whose default feed the symbol search gives its symbols.
    void setDataFeeds(hvdata::IPriceHistoryMediator *feeds);

    // The ticket's link channel: it follows the symbols activated there.
    LinkSymbol *linkSymbol() const { return m_linkChannel; }
    QString symbol() const { return m_symbol; }
    QByteArray offerId() const { return m_offerId; }

    void readSettings(QSettings *settings);
    void readWindowSettings(QSettings *settings);

signals:
    void newEntryStopLimitOrder(QString symbol, double rate, hvdata::trading::OrderType orderType,
                                hvdata::trading::BuySell buySell);

public slots:
    void setCurrentIndex(QModelIndex index);
    void slotDataChanged(QModelIndex topLeft, QModelIndex bottomRight);
    void setCurrentSymbol(QString symbol);
    void setChartSymbol(fx::ChartSymbol symbol);
    // False, with the reason in *error, when the file could not be written.
    bool writeToWorkspace(QString workspacePath, QString prefix, QString *error = nullptr);
    bool writeToWorkspace(QString workspacePath, QString *error = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    void tablesLoaded();
    void on_instrument_clicked();
    void on_buyAtMarketPushButton_clicked();
    void on_sellAtMarketPushButton_clicked();
    void on_buyPendingPushButton_clicked();
    void on_sellPendingPushButton_clicked();
    void retranslateAccount();
    void updateRiskLabel();

private:
    void buildForm();
    // Without a session the ticket shows no price and offers no order.
    void showNoSession();
    void marketOrder(hvdata::trading::BuySell side);

    OfferTableProxyModel *offerModel() const;
    AccountTableProxyModel *accountModel() const;
    OrderRequestManager *orderRequests() const;

    QPointer<QBrokerConnect> m_brokerConnect;
    QPointer<hvdata::IPriceHistoryMediator> m_feeds;
    QPersistentModelIndex m_offerRow;
    QPersistentModelIndex m_accountRow;
    QByteArray m_offerId;
    QString m_symbol;
    double m_pipCost = 0;
    int m_displayDigits = 0;

    QComboBox *m_accounts;
    QPushButton *m_instrument;
    QLabel *m_high;
    QLabel *m_low;
    QLabel *m_lastUpdateTime;
    QLabel *m_lastUpdateDate;
    QuoteButton *m_sellAtMarket;
    QuoteButton *m_buyAtMarket;
    QPushButton *m_sellPending;
    QPushButton *m_buyPending;
    QSpinBox *m_amount;
    std::unique_ptr<TicketAmount> m_amountField;
    QSpinBox *m_stopLossPips;
    QSpinBox *m_takeProfitPips;
    QSpinBox *m_rangePips;
    LinkSymbolComboBox *m_linkCombo = nullptr;
    LinkSymbol *m_linkChannel = nullptr;
    QLabel *m_riskLabel;
};

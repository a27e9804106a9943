#pragma once

#include "tables/TradingTypes.h"

#include <QModelIndex>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QStackedWidget;
class QAbstractItemModel;
class QBrokerConnect;
class MiniOrderTicket;

namespace hvdata {
class IPriceHistoryMediator;
}
class OfferTableFilterProxyModel;
class OrderTicketWidget;
class TableView;

// The quotes pane beside the MDI area: subscribed prices with an embedded mini ticket, and
// the full order ticket on its second page.
class OfferWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OfferWidget(QWidget *parent = nullptr);

    void setBrokerConnect(QBrokerConnect *brokerConnect);
    void setOfferModel(QAbstractItemModel *model);
    // Handed on to both tickets (after setBrokerConnect).
    void setDataFeeds(hvdata::IPriceHistoryMediator *feeds);

    OrderTicketWidget *orderTicket() const { return m_orderTicket; }
    MiniOrderTicket *miniTicket() const { return m_miniTicket; }
    TableView *tableView() const { return m_tableView; }
    // Wide enough for the instrument column and three whole rates.
    QSize sizeHint() const override;

signals:
    // The user asked for chart or ticket documents of these symbols (the window opens them).
    void newChartRequested(QStringList symbols);
    void newTicketRequested(QStringList symbols);

public slots:
    void setOrderTicketIndex(QModelIndex index);
    void slotNewEntryStopLimitOrder(QString symbol, double rate, hvdata::trading::OrderType orderType,
                                    hvdata::trading::BuySell buySell);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private slots:
    void hideAfterOrderSent();
    void createEntryStopLimitOrder();
    void hideColumns();
    void sizeColumns();
    void tablesLoaded();
    void showSymbolSubscriptionsWindow();
    void slotNewChartSubWindow();
    void slotNewTicketSubWindow();
    void onPricesTableDoubleClicked(QModelIndex index);

private:
    QStringList selectedSymbols() const;
    void requestWindows(void (OfferWidget::*request)(QStringList), const QStringList &symbols);
    int miniTicketChannel() const;

    QPointer<QBrokerConnect> m_brokerConnect;
    OfferTableFilterProxyModel *m_filter = nullptr;
    OrderTicketWidget *m_orderTicket = nullptr;
    MiniOrderTicket *m_miniTicket = nullptr;
    bool m_hideAgain = false;
    QComboBox *m_comboBox;
    QStackedWidget *m_stackedWidget;
    QWidget *m_offersPage;
    QWidget *m_orderTicketPage;
    QLineEdit *m_filterEdit;
    TableView *m_tableView;
};

#pragma once

#include "session/TradingTypes.h"

#include <QModelIndex>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QStackedWidget;
class QAbstractItemModel;
class QForexConnect;
class MiniOrderTicket;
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

    void setForexConnect(QForexConnect *forexConnect);
    void setOfferModel(QAbstractItemModel *model);

    OrderTicketWidget *orderTicket() const { return m_orderTicket; }
    MiniOrderTicket *miniTicket() const { return m_miniTicket; }
    TableView *tableView() const { return m_tableView; }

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
    int miniTicketChannel() const;

    QPointer<QForexConnect> m_forexConnect;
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

#pragma once

#include <QObject>

class QAction;
class TableSession;
class TradeCommands;

// Turns the trading entries of the table panes' context menus into trade-manager commands.
// Every slot reads its parameters from the QAction that triggered it (its data, or the
// properties "tradeId", "percent", "pips", "orderId", "accountId", "buySell") and does
// nothing when called otherwise or when a parameter is missing. Commands go out at once.
class TradingCommandActions : public QObject
{
    Q_OBJECT

public:
    TradingCommandActions(TableSession *session, QObject *parent = nullptr);

    QAction *closeAllTradesAction(const QString &instrument, const QString &offerId, QObject *parent);
    // buySell: 1 the long (buy) trades, any other value the short (sell) trades.
    QAction *closeAllTradesBySideAction(const QString &instrument, const QString &offerId, int buySell,
                                        QObject *parent);
    QAction *flattenEverythingAction(QObject *parent);

    // The price a position is measured against: the one it would close at now, the Bid
    // for a buy and the Ask for a sell. The trades menu labels and the commands both use it,
    // so a label shows the rate that is sent.
    static double marketPrice(bool isBuy, double bid, double ask);
    // Stop and limit rates pips away from a reference rate (the market price or the open
    // rate), pips signed as the menus set them: negative moves a stop towards the loss and a
    // limit towards the profit.
    static double stopRate(bool isBuy, double reference, double pips, double pointSize);
    static double limitRate(bool isBuy, double reference, double pips, double pointSize);

public slots:
    void closeTrade();
    void closeTradePartial();
    void closeAllTradesByOfferId();
    void closeAllTradesByTypeOfferId();
    void breakEvenStop();
    void moveStopFromMarket();
    void moveLimitFromMarket();
    void moveStopFromEntry();
    void moveLimitFromEntry();
    void deleteOrder();
    void deleteAllOrdersOfferId();

private:
    QAction *triggeringAction() const;
    TradeCommands *commands() const;
    void moveFromMarket(const QByteArray &orderType);
    void moveFromEntry(bool (TradeCommands::*move)(const QByteArray &, double));

    TableSession *m_session;
};

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class OfferTableProxyModel;
class OrderRequestManager;

// The global Order of the scripts: hands order requests to the session's order request
// manager. The symbol may be an instrument ("EUR/USD") or an offer id; the side must be "B"
// or "S" exactly, anything else sends nothing and throws, so that a mistyped side never turns
// into a sell. The outcome of a request reaches the user through the session, not the script.
class ScriptOrderObject : public QObject
{
    Q_OBJECT

public:
    ScriptOrderObject(OrderRequestManager *manager, OfferTableProxyModel *offers, QObject *parent = nullptr);

public slots:
    void createTrueMarketOrder(QString symbol, QString accountID, int amount, QString buySell, double stopRate,
                               double limitRate, QString timeInForce);
    void createTrueMarketOrder(QString symbol, QString accountID, int amount, QString buySell, double stopRate,
                               double limitRate);
    void createTrueMarketOrderPegged(QString symbol, QString accountID, int amount, QString buySell, int stopPips,
                                     int limitPips, QString timeInForce);
    void createTrueMarketOrderPegged(QString symbol, QString accountID, int amount, QString buySell, int stopPips,
                                     int limitPips);
    void createMarketCloseOrder(QString symbol, QString accountId, QString tradeId, int amount, double rate,
                                QString buySell);
    void createStopLimitOrder(QString symbol, QString accountId, QString tradeId, int amount, double rate,
                              QString buySell, QString orderType);
    void editOrder(QString orderId, QString accountId, int amount, double rate);
    void createEntryLimitStopOrder(QString symbol, QString accountID, int amount, double rate, QString buySell,
                                   QString orderType, double stopRate, double limitRate, QString timeInForce);
    void createEntryLimitStopOrder(QString symbol, QString accountID, int amount, double rate, QString buySell,
                                   QString orderType, double stopRate, double limitRate);
    void deleteOrder(QString orderID, QString accountID);
    void createRangeOrder(QString symbol, QString accountID, int amount, double rateMin, double rateMax,
                          QString buySell, double stopRate, double limitRate, QString timeInForce);
    void createRangeOrder(QString symbol, QString accountID, int amount, double rateMin, double rateMax,
                          QString buySell, double stopRate, double limitRate);
    void createRangeCloseOrder(QString symbol, QString accountID, QString tradeID, int amount, double rateMin,
                               double rateMax, QString buySell, QString timeInForce);
    void createRangeCloseOrder(QString symbol, QString accountID, QString tradeID, int amount, double rateMin,
                               double rateMax, QString buySell);
    void createTrueMarketCloseOrder(QString symbol, QString accountID, QString tradeID, int amount, QString buySell);

private:
    // The offer id of an instrument, or the text itself when the offers do not know it.
    QByteArray offerId(const QString &symbol) const;
    // 1 for "B", 2 for "S"; 0 after throwing a JavaScript error for anything else.
    int side(const QString &buySell);
    // False (after throwing) when the session is gone.
    bool ready();

    QPointer<OrderRequestManager> m_manager;
    QPointer<OfferTableProxyModel> m_offers;
};

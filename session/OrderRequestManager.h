#pragma once

#include "session/SdkMetaTypes.h"
#include "tables/TradingTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>

namespace yarlow {
class Log;
}

// Turns a trading intention (open, close, attach a stop or limit, change or delete an order)
// into one broker request, sends it and reports the answer. Every slot returns the request id
// at once (empty when nothing was sent); the answer arrives later as a signal.
//
// The parent must be the session facade (QBrokerConnect): requests leave through its session
// client. GUI thread only.
class OrderRequestManager : public QObject
{
    Q_OBJECT

public:
    OrderRequestManager(IBCSession *session, std::shared_ptr<yarlow::Log> log, QObject *parent);
    ~OrderRequestManager() override;

    // Sends a request built elsewhere (the trade manager's bulk close) so that its answers,
    // the children's of a batch one by one, are reported like those of this object's own.
    // Returns the request id, empty (after requestError) when it could not be sent.
    QByteArray sendRequest(IBCRequest *request);
    // A request that could not be built or sent: requestError and an error record in the log.
    void reportRequestError(const QString &error);

public slots:
    QByteArray createTrueMarketOrder(QByteArray offerID, QByteArray accountID, int amount,
                                     hvdata::trading::BuySell buySell, double stopRate = 0, double limitRate = 0,
                                     QByteArray timeInForce = QByteArray(), QDateTime expireDateTime = QDateTime());
    QByteArray createTrueMarketOrder(QByteArray offerID, QByteArray accountID, int amount,
                                     hvdata::trading::BuySell buySell, int stopPips, int limitPips,
                                     QByteArray timeInForce = QByteArray());
    QByteArray createRangeOrder(QByteArray offerID, QByteArray accountID, int amount, double rateMin, double rateMax,
                                hvdata::trading::BuySell buySell, double stopRate = 0, double limitRate = 0,
                                QByteArray timeInForce = QByteArray());
    QByteArray createRangeOrder(QByteArray offerID, QByteArray accountID, int amount, double rateMin, double rateMax,
                                hvdata::trading::BuySell buySell, int stopPips, int limitPips,
                                QByteArray timeInForce = QByteArray());
    QByteArray createRangeCloseOrder(QByteArray offerID, QByteArray accountID, QByteArray tradeID, int amount,
                                     double rateMin, double rateMax, hvdata::trading::BuySell buySell,
                                     QByteArray timeInForce = QByteArray());
    QByteArray createTrueMarketCloseOrder(QByteArray offerID, QByteArray accountID, QByteArray tradeID, int amount,
                                          hvdata::trading::BuySell buySell);
    QByteArray createMarketCloseOrder(QByteArray offerId, QByteArray accountId, QByteArray tradeId, int amount,
                                      double rate, hvdata::trading::BuySell buySell);
    QByteArray createStopLimitOrder(QByteArray offerId, QByteArray accountId, QByteArray tradeId, int amount,
                                    double rate, hvdata::trading::BuySell buySell, QByteArray orderType);
    QByteArray createEntryLimitStopOrder(QByteArray offerID, QByteArray accountID, int amount, double rate,
                                         hvdata::trading::BuySell buySell, QByteArray orderType,
                                         QByteArray timeInForce = QByteArray(), double stopRate = 0,
                                         double limitRate = 0, QDateTime expireDateTime = QDateTime());
    QByteArray createEntryLimitStopOrder(QByteArray offerID, QByteArray accountID, int amount, double rate,
                                         hvdata::trading::BuySell buySell, hvdata::trading::OrderType orderType,
                                         QByteArray timeInForce = QByteArray(), double stopRate = 0,
                                         double limitRate = 0, QDateTime expireDateTime = QDateTime());
    QByteArray editOrder(QByteArray orderId, QByteArray accountId, int amount, double rate);
    QByteArray deleteOrder(QByteArray orderID, QByteArray accountID);

signals:
    // A create-order request was accepted; orderId is the new order's id.
    void requestCompleted(QString requestId, QString orderId);
    // The broker refused a request.
    void requestFailed(QString requestId, QString error);
    // A request could not be built (or sent).
    void requestError(QString error);

private slots:
    void onRequestCompleted(QByteArray requestId, BCPtr<IBCResponse> response = BCPtr<IBCResponse>());
    void onRequestFailed(QByteArray requestId, QByteArray error);

private:
    class Builder;
    // Null (after requestError) when there is no factory.
    BCPtr<IBCRequestFactory> requestFactory();
    // Builds the request from the builder's map and sends it.
    QByteArray build(Builder &builder);
    // False (after requestError) when one of the rates is not a finite number.
    bool checkRates(std::initializer_list<double> rates);

    BCPtr<IBCSession> m_session;
    std::shared_ptr<yarlow::Log> m_log;
};

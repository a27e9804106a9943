#include "session/OrderRequestManager.h"

#include "log/Log.h"
#include "session/AbstractReply.h"
#include "session/QForexConnect.h"
#include "session/ResponseManager.h"
#include "session/SessionClient.h"

#include <cmath>

using namespace hvdata::trading;
using haverlund::forexconnect::AbstractReply;
using haverlund::forexconnect::ResponseManager;

namespace {

constexpr int kErrorLevel = 2;
constexpr int kRequestFailedStatus = 1;

QByteArray expiryText(const QDateTime &expire)
{
    // The broker reads the expiry as UTC, whatever time spec the caller used.
    if (!expire.isValid())
        return QByteArray();
    return expire.toUTC().toString(QStringLiteral("yyyyMMdd-hh:mm:ss")).toLatin1();
}

} // namespace

// One value map under construction; parameters go in in the order they are set.
class OrderRequestManager::Builder
{
public:
    explicit Builder(O2G2Ptr<IO2GRequestFactory> factory)
        : m_factory(std::move(factory))
        , m_map(m_factory ? m_factory->createValueMap() : nullptr)
    {
    }

    Builder &text(int key, const QByteArray &value)
    {
        if (m_map)
            m_map->setString(key, value.constData());
        return *this;
    }
    Builder &integer(int key, int value)
    {
        if (m_map)
            m_map->setInt(key, value);
        return *this;
    }
    Builder &real(int key, double value)
    {
        if (m_map)
            m_map->setDouble(key, value);
        return *this;
    }

    IO2GRequestFactory *factory() const { return m_factory.get(); }
    IO2GValueMap *map() const { return m_map.get(); }

private:
    O2G2Ptr<IO2GRequestFactory> m_factory;
    O2G2Ptr<IO2GValueMap> m_map;
};

OrderRequestManager::OrderRequestManager(IO2GSession *session, std::shared_ptr<yarlow::Log> log, QObject *parent)
    : QObject(parent)
    , m_session(O2G2Ptr<IO2GSession>::retain(session))
    , m_log(std::move(log))
{
    registerTradingMetaTypes();
    qRegisterMetaType<O2G2Ptr<IO2GResponse>>("O2G2Ptr<IO2GResponse>");
}

OrderRequestManager::~OrderRequestManager() = default;

O2G2Ptr<IO2GRequestFactory> OrderRequestManager::requestFactory()
{
    O2G2Ptr<IO2GRequestFactory> factory = m_session ? m_session->getRequestFactory() : nullptr;
    if (!factory)
        reportRequestError(tr("The order cannot be sent: the broker session is not ready."));
    return factory;
}

bool OrderRequestManager::checkRates(std::initializer_list<double> rates)
{
    for (double rate : rates) {
        if (!std::isfinite(rate)) {
            reportRequestError(tr("The order cannot be sent: a rate is not a number."));
            return false;
        }
    }
    return true;
}

void OrderRequestManager::reportRequestError(const QString &error)
{
    emit requestError(error);
    if (m_log)
        m_log->log(kErrorLevel, kRequestFailedStatus, QString(), error);
}

QByteArray OrderRequestManager::build(Builder &builder)
{
    if (!builder.factory())
        return QByteArray();
    if (!builder.map()) {
        reportRequestError(QString::fromLatin1(builder.factory()->getLastError()));
        return QByteArray();
    }
    O2G2Ptr<IO2GRequest> request = builder.factory()->createOrderRequest(builder.map());
    if (!request) {
        reportRequestError(QString::fromLatin1(builder.factory()->getLastError()));
        return QByteArray();
    }
    return sendRequest(request.get());
}

QByteArray OrderRequestManager::sendRequest(IO2GRequest *request)
{
    if (!request)
        return QByteArray();
    auto *facade = qobject_cast<QForexConnect *>(parent());
    AbstractReply *reply =
        facade ? facade->sessionClient()->sendRequest(O2G2Ptr<IO2GRequest>::retain(request)) : nullptr;
    if (!reply) {
        reportRequestError(tr("The order cannot be sent: there is no broker session."));
        return QByteArray();
    }
    connect(reply, &AbstractReply::completed, this, &OrderRequestManager::onRequestCompleted);
    connect(reply, &AbstractReply::failed, this, &OrderRequestManager::onRequestFailed);
    return QByteArray(request->getRequestID());
}

QByteArray OrderRequestManager::createTrueMarketOrder(QByteArray offerID, QByteArray accountID, int amount,
                                                      BuySell buySell, double stopRate, double limitRate,
                                                      QByteArray timeInForce, QDateTime expireDateTime)
{
    if (!checkRates({stopRate, limitRate}))
        return QByteArray();
    Builder b(requestFactory());
    b.text(O2GRequestParams::Command, "CreateOrder")
        .text(O2GRequestParams::OrderType, "OM")
        .text(O2GRequestParams::AccountID, accountID)
        .text(O2GRequestParams::OfferID, offerID)
        .text(O2GRequestParams::BuySell, buySellCode(buySell))
        .integer(O2GRequestParams::Amount, amount);
    if (stopRate != 0)
        b.real(O2GRequestParams::RateStop, stopRate);
    if (limitRate != 0)
        b.real(O2GRequestParams::RateLimit, limitRate);
    if (!timeInForce.isEmpty())
        b.text(O2GRequestParams::TimeInForce, timeInForce);
    if (timeInForce == "GTD")
        b.text(O2GRequestParams::ExpireDateTime, expiryText(expireDateTime));
    return build(b);
}

namespace {

// Pegs of a market order in pips. An offset of 0 is the tickets' "no stop" / "no limit": a
// peg of 0 pips would close the new position at once, so it is left out.
template <class B>
void pipPegs(B &b, int stopPips, int limitPips)
{
    if (stopPips != 0)
        b.text(O2GRequestParams::PegTypeStop, "M").real(O2GRequestParams::PegOffsetStop, double(stopPips));
    if (limitPips != 0)
        b.text(O2GRequestParams::PegTypeLimit, "O").real(O2GRequestParams::PegOffsetLimit, double(limitPips));
}

} // namespace

QByteArray OrderRequestManager::createTrueMarketOrder(QByteArray offerID, QByteArray accountID, int amount,
                                                      BuySell buySell, int stopPips, int limitPips,
                                                      QByteArray timeInForce)
{
    Builder b(requestFactory());
    b.text(O2GRequestParams::Command, "CreateOrder")
        .text(O2GRequestParams::OrderType, "OM")
        .text(O2GRequestParams::AccountID, accountID)
        .text(O2GRequestParams::OfferID, offerID)
        .text(O2GRequestParams::BuySell, buySellCode(buySell))
        .integer(O2GRequestParams::Amount, amount);
    pipPegs(b, stopPips, limitPips);
    if (!timeInForce.isEmpty())
        b.text(O2GRequestParams::TimeInForce, timeInForce);
    return build(b);
}

QByteArray OrderRequestManager::createRangeOrder(QByteArray offerID, QByteArray accountID, int amount, double rateMin,
                                                 double rateMax, BuySell buySell, double stopRate, double limitRate,
                                                 QByteArray timeInForce)
{
    if (!checkRates({rateMin, rateMax, stopRate, limitRate}))
        return QByteArray();
    Builder b(requestFactory());
    b.text(O2GRequestParams::Command, "CreateOrder")
        .text(O2GRequestParams::OrderType, "OR")
        .text(O2GRequestParams::AccountID, accountID)
        .text(O2GRequestParams::OfferID, offerID)
        .text(O2GRequestParams::BuySell, buySellCode(buySell))
        .real(O2GRequestParams::RateMin, rateMin)
        .real(O2GRequestParams::RateMax, rateMax);
    if (stopRate != 0)
        b.real(O2GRequestParams::RateStop, stopRate);
    if (limitRate != 0)
        b.real(O2GRequestParams::RateLimit, limitRate);
    if (!timeInForce.isEmpty())
        b.text(O2GRequestParams::TimeInForce, timeInForce);
    b.integer(O2GRequestParams::Amount, amount);
    return build(b);
}

QByteArray OrderRequestManager::createRangeOrder(QByteArray offerID, QByteArray accountID, int amount, double rateMin,
                                                 double rateMax, BuySell buySell, int stopPips, int limitPips,
                                                 QByteArray timeInForce)
{
    if (!checkRates({rateMin, rateMax}))
        return QByteArray();
    Builder b(requestFactory());
    b.text(O2GRequestParams::Command, "CreateOrder")
        .text(O2GRequestParams::OrderType, "OR")
        .text(O2GRequestParams::AccountID, accountID)
        .text(O2GRequestParams::OfferID, offerID)
        .text(O2GRequestParams::BuySell, buySellCode(buySell))
        .real(O2GRequestParams::RateMin, rateMin)
        .real(O2GRequestParams::RateMax, rateMax);
    pipPegs(b, stopPips, limitPips);
    if (!timeInForce.isEmpty())
        b.text(O2GRequestParams::TimeInForce, timeInForce);
    b.integer(O2GRequestParams::Amount, amount);
    return build(b);
}

QByteArray OrderRequestManager::createRangeCloseOrder(QByteArray offerID, QByteArray accountID, QByteArray tradeID,
                                                      int amount, double rateMin, double rateMax, BuySell buySell,
                                                      QByteArray timeInForce)
{
    if (!checkRates({rateMin, rateMax}))
        return QByteArray();
    Builder b(requestFactory());
    b.text(O2GRequestParams::Command, "CreateOrder")
        .text(O2GRequestParams::OrderType, "CR")
        .text(O2GRequestParams::AccountID, accountID)
        .text(O2GRequestParams::OfferID, offerID)
        .text(O2GRequestParams::TradeID, tradeID)
        .text(O2GRequestParams::BuySell, buySellCode(buySell))
        .integer(O2GRequestParams::Amount, amount)
        .real(O2GRequestParams::RateMin, rateMin)
        .real(O2GRequestParams::RateMax, rateMax);
    if (!timeInForce.isEmpty())
        b.text(O2GRequestParams::TimeInForce, timeInForce);
    return build(b);
}

QByteArray OrderRequestManager::createTrueMarketCloseOrder(QByteArray offerID, QByteArray accountID,
                                                           QByteArray tradeID, int amount, BuySell buySell)
{
    Builder b(requestFactory());
    b.text(O2GRequestParams::Command, "CreateOrder")
        .text(O2GRequestParams::OrderType, "CM")
        .text(O2GRequestParams::AccountID, accountID)
        .text(O2GRequestParams::OfferID, offerID)
        .text(O2GRequestParams::TradeID, tradeID)
        .integer(O2GRequestParams::Amount, amount)
        .text(O2GRequestParams::BuySell, buySellCode(buySell));
    return build(b);
}

QByteArray OrderRequestManager::createMarketCloseOrder(QByteArray offerId, QByteArray accountId, QByteArray tradeId,
                                                       int amount, double rate, BuySell buySell)
{
    if (!checkRates({rate}))
        return QByteArray();
    Builder b(requestFactory());
    b.text(O2GRequestParams::Command, "CreateOrder")
        .text(O2GRequestParams::OrderType, "C")
        .text(O2GRequestParams::AccountID, accountId)
        .text(O2GRequestParams::OfferID, offerId)
        .text(O2GRequestParams::TradeID, tradeId)
        .text(O2GRequestParams::BuySell, buySellCode(buySell))
        .integer(O2GRequestParams::Amount, amount)
        .real(O2GRequestParams::Rate, rate);
    return build(b);
}

QByteArray OrderRequestManager::createStopLimitOrder(QByteArray offerId, QByteArray accountId, QByteArray tradeId,
                                                     int amount, double rate, BuySell buySell, QByteArray orderType)
{
    if (!checkRates({rate}))
        return QByteArray();
    Builder b(requestFactory());
    b.text(O2GRequestParams::Command, "CreateOrder")
        .text(O2GRequestParams::OrderType, orderType)
        .text(O2GRequestParams::AccountID, accountId)
        .text(O2GRequestParams::OfferID, offerId)
        .text(O2GRequestParams::TradeID, tradeId)
        .text(O2GRequestParams::BuySell, buySellCode(buySell))
        .integer(O2GRequestParams::Amount, amount)
        .real(O2GRequestParams::Rate, rate);
    return build(b);
}

QByteArray OrderRequestManager::createEntryLimitStopOrder(QByteArray offerID, QByteArray accountID, int amount,
                                                          double rate, BuySell buySell, QByteArray orderType,
                                                          QByteArray timeInForce, double stopRate, double limitRate,
                                                          QDateTime expireDateTime)
{
    if (!checkRates({rate, stopRate, limitRate}))
        return QByteArray();
    Builder b(requestFactory());
    b.text(O2GRequestParams::Command, "CreateOrder")
        .text(O2GRequestParams::OrderType, orderType)
        .text(O2GRequestParams::AccountID, accountID)
        .text(O2GRequestParams::OfferID, offerID)
        .text(O2GRequestParams::BuySell, buySellCode(buySell))
        .real(O2GRequestParams::Rate, rate)
        .integer(O2GRequestParams::Amount, amount);
    if (!timeInForce.isEmpty())
        b.text(O2GRequestParams::TimeInForce, timeInForce);
    if (timeInForce == "GTD")
        b.text(O2GRequestParams::ExpireDateTime, expiryText(expireDateTime));
    if (stopRate != 0)
        b.real(O2GRequestParams::RateStop, stopRate);
    if (limitRate != 0)
        b.real(O2GRequestParams::RateLimit, limitRate);
    return build(b);
}

QByteArray OrderRequestManager::createEntryLimitStopOrder(QByteArray offerID, QByteArray accountID, int amount,
                                                          double rate, BuySell buySell, OrderType orderType,
                                                          QByteArray timeInForce, double stopRate, double limitRate,
                                                          QDateTime expireDateTime)
{
    return createEntryLimitStopOrder(offerID, accountID, amount, rate, buySell, orderTypeCode(orderType),
                                     timeInForce, stopRate, limitRate, expireDateTime);
}

QByteArray OrderRequestManager::editOrder(QByteArray orderId, QByteArray accountId, int amount, double rate)
{
    if (!checkRates({rate}))
        return QByteArray();
    Builder b(requestFactory());
    b.text(O2GRequestParams::Command, "EditOrder")
        .text(O2GRequestParams::OrderID, orderId)
        .text(O2GRequestParams::AccountID, accountId)
        .real(O2GRequestParams::Rate, rate)
        .integer(O2GRequestParams::Amount, amount);
    return build(b);
}

QByteArray OrderRequestManager::deleteOrder(QByteArray orderID, QByteArray accountID)
{
    Builder b(requestFactory());
    b.text(O2GRequestParams::Command, "DeleteOrder")
        .text(O2GRequestParams::OrderID, orderID)
        .text(O2GRequestParams::AccountID, accountID);
    return build(b);
}

void OrderRequestManager::onRequestCompleted(QByteArray requestId, O2G2Ptr<IO2GResponse> response)
{
    if (!response || response->getType() != CreateOrderResponse)
        return;
    O2G2Ptr<IO2GResponseReaderFactory> readers = m_session ? m_session->getResponseReaderFactory() : nullptr;
    if (!readers)
        return;
    O2G2Ptr<IO2GOrderResponseReader> reader = readers->createOrderResponseReader(response.get());
    if (!reader)
        return;
    emit requestCompleted(QString::fromLatin1(requestId), QString::fromLatin1(reader->getOrderID()));
}

void OrderRequestManager::onRequestFailed(QByteArray requestId, QByteArray error)
{
    const QString id = QString::fromLatin1(requestId);
    const QString text = ResponseManager::errorText(error);
    emit requestFailed(id, text);
    if (m_log)
        m_log->log(kErrorLevel, kRequestFailedStatus, id, text);
}

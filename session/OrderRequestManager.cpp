/*
 * Turns each trading call into a map of broker parameters, makes a request from it and hands that
 * to the session client. The create, edit and delete methods check the rates they take, fill a
 * Builder and pass it to build(), which ends in sendRequest(). The caller gets the request id at
 * once, while the reply object's signals later lead to requestCompleted or requestFailed. Failures
 * before sending give an empty id and are reported through reportRequestError().
 */
#include "session/OrderRequestManager.h"

#include "log/Log.h"
#include "session/AbstractReply.h"
#include "session/QBrokerConnect.h"
#include "session/ResponseManager.h"
#include "session/SessionClient.h"

#include <cmath>

using namespace hvdata::trading;
using haverlund::brokerconnect::AbstractReply;
using haverlund::brokerconnect::ResponseManager;

namespace {

// Both log calls use this level and status, for a request that was never sent as well as for one
// that failed later.
constexpr int kErrorLevel = 2;
constexpr int kRequestFailedStatus = 1;

// Gives the text form of an expiry. 14:30:05 in a zone two hours ahead of UTC ends up as 12:30:05
// after the dash.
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
    // The map is created from m_factory because the parameter has already been moved from. Without
    // a factory both members stay null and the setters do nothing, so callers can chain them
    // unchecked and leave the failure to build().
    explicit Builder(BCPtr<IBCRequestFactory> factory)
        : m_factory(std::move(factory))
        , m_map(m_factory ? m_factory->createValueMap() : nullptr)
    {
    }

    // For a null QByteArray constData() points to an empty string, so an id left unset is sent as
    // empty text and not as a null pointer.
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

    // The builder's members go on holding both objects, so these pointers are for use while the
    // builder lives.
    IBCRequestFactory *factory() const { return m_factory.get(); }
    IBCValueMap *map() const { return m_map.get(); }

private:
    // Must stay declared before m_map: members are initialised in declaration order, and the map's
    // initialiser reads this one.
    BCPtr<IBCRequestFactory> m_factory;
    BCPtr<IBCValueMap> m_map;
};

OrderRequestManager::OrderRequestManager(IBCSession *session, std::shared_ptr<yarlow::Log> log, QObject *parent)
    : QObject(parent)
    , m_session(BCPtr<IBCSession>::retain(session))
    , m_log(std::move(log))
{
    registerTradingMetaTypes();
    // A queued connection can only carry argument types the meta-type system knows, and
    // onRequestCompleted takes this one.
    qRegisterMetaType<BCPtr<IBCResponse>>("BCPtr<IBCResponse>");
}

OrderRequestManager::~OrderRequestManager() = default;

// Asks the session for the factory anew for each order. A null result has been reported by the
// time it is returned, so callers pass it on without a message of their own.
BCPtr<IBCRequestFactory> OrderRequestManager::requestFactory()
{
    BCPtr<IBCRequestFactory> factory = m_session ? m_session->getRequestFactory() : nullptr;
    if (!factory)
        reportRequestError(tr("The order cannot be sent: the broker session is not ready."));
    return factory;
}

// Runs before a Builder exists, so a bad rate stops the order before the session is asked for
// anything. It ends at the first bad rate and so reports at most one error per order. NaN and both
// infinities fail; 0 and negative rates pass.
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

// The signal goes out before the log record. The empty log argument is where onRequestFailed()
// puts the request id; here the caller has not been given one.
void OrderRequestManager::reportRequestError(const QString &error)
{
    emit requestError(error);
    if (m_log)
        m_log->log(kErrorLevel, kRequestFailedStatus, QString(), error);
}

// Last step of the methods that fill a Builder. A missing map or request is reported with the
// factory's own last error text, and each failure returns an empty id.
QByteArray OrderRequestManager::build(Builder &builder)
{
    // requestFactory() has already reported this; reporting again would signal one failure twice.
    if (!builder.factory())
        return QByteArray();
    if (!builder.map()) {
        reportRequestError(QString::fromLatin1(builder.factory()->getLastError()));
        return QByteArray();
    }
    BCPtr<IBCRequest> request = builder.factory()->createOrderRequest(builder.map());
    if (!request) {
        reportRequestError(QString::fromLatin1(builder.factory()->getLastError()));
        return QByteArray();
    }
    // The local pointer holds the request until sendRequest() has read its id.
    return sendRequest(request.get());
}

// Used by build() and by outside callers alike, so both kinds of request get their answers through
// the same two handlers.
QByteArray OrderRequestManager::sendRequest(IBCRequest *request)
{
    if (!request)
        return QByteArray();
    // With no parent, or one of another type, the cast gives null and the call ends in the error
    // about the missing session.
    auto *facade = qobject_cast<QBrokerConnect *>(parent());
    AbstractReply *reply =
        facade ? facade->sessionClient()->sendRequest(BCPtr<IBCRequest>::retain(request)) : nullptr;
    if (!reply) {
        reportRequestError(tr("The order cannot be sent: there is no broker session."));
        return QByteArray();
    }
    // The handlers are connected after the request has been handed over, so they hear only what
    // the reply emits once sendRequest() has returned it.
    connect(reply, &AbstractReply::completed, this, &OrderRequestManager::onRequestCompleted);
    connect(reply, &AbstractReply::failed, this, &OrderRequestManager::onRequestFailed);
    // This constructor copies the characters, so the returned id does not depend on the request
    // staying alive.
    return QByteArray(request->getRequestID());
}

// Stop and limit are rates in this overload and pips in the one taking ints, so the argument types
// decide the meaning: 30, 60 are pips, 30.0, 60.0 are rates. One int with one double is ambiguous
// and does not compile. Leaving both out selects this overload.
QByteArray OrderRequestManager::createTrueMarketOrder(QByteArray offerID, QByteArray accountID, int amount,
                                                      BuySell buySell, double stopRate, double limitRate,
                                                      QByteArray timeInForce, QDateTime expireDateTime)
{
    if (!checkRates({stopRate, limitRate}))
        return QByteArray();
    Builder b(requestFactory());
    b.text(BCRequestParams::Command, "CreateOrder")
        .text(BCRequestParams::OrderType, "OM")
        .text(BCRequestParams::AccountID, accountID)
        .text(BCRequestParams::OfferID, offerID)
        .text(BCRequestParams::BuySell, buySellCode(buySell))
        .integer(BCRequestParams::Amount, amount);
    // A rate of 0 means none and the parameter is left out: with stopRate 1.085 and limitRate 0
    // only RateStop is sent.
    if (stopRate != 0)
        b.real(BCRequestParams::RateStop, stopRate);
    if (limitRate != 0)
        b.real(BCRequestParams::RateLimit, limitRate);
    if (!timeInForce.isEmpty())
        b.text(BCRequestParams::TimeInForce, timeInForce);
    // The expiry goes out only with GTD, compared exactly; with other values expireDateTime is
    // ignored.
    if (timeInForce == "GTD")
        b.text(BCRequestParams::ExpireDateTime, expiryText(expireDateTime));
    return build(b);
}

namespace {

// Pegs of a market order in pips. An offset of 0 is the tickets' "no stop" / "no limit": a
// peg of 0 pips would close the new position at once, so it is left out.
template <class B>
void pipPegs(B &b, int stopPips, int limitPips)
{
    // Peg type and offset go in together or not at all, and the sign is kept as the caller gave
    // it. With stopPips -30 and limitPips 0, the map gets stop type M with offset -30.0 and no
    // limit peg.
    if (stopPips != 0)
        b.text(BCRequestParams::PegTypeStop, "M").real(BCRequestParams::PegOffsetStop, double(stopPips));
    if (limitPips != 0)
        b.text(BCRequestParams::PegTypeLimit, "O").real(BCRequestParams::PegOffsetLimit, double(limitPips));
}

} // namespace

QByteArray OrderRequestManager::createTrueMarketOrder(QByteArray offerID, QByteArray accountID, int amount,
                                                      BuySell buySell, int stopPips, int limitPips,
                                                      QByteArray timeInForce)
{
    // No checkRates() here: the offsets are ints, which cannot be NaN or infinite.
    Builder b(requestFactory());
    b.text(BCRequestParams::Command, "CreateOrder")
        .text(BCRequestParams::OrderType, "OM")
        .text(BCRequestParams::AccountID, accountID)
        .text(BCRequestParams::OfferID, offerID)
        .text(BCRequestParams::BuySell, buySellCode(buySell))
        .integer(BCRequestParams::Amount, amount);
    pipPegs(b, stopPips, limitPips);
    if (!timeInForce.isEmpty())
        b.text(BCRequestParams::TimeInForce, timeInForce);
    return build(b);
}

// Unlike the stop and limit rates, rateMin and rateMax are sent in every case, even when they are
// 0, because they define the order's range.
QByteArray OrderRequestManager::createRangeOrder(QByteArray offerID, QByteArray accountID, int amount, double rateMin,
                                                 double rateMax, BuySell buySell, double stopRate, double limitRate,
                                                 QByteArray timeInForce)
{
    if (!checkRates({rateMin, rateMax, stopRate, limitRate}))
        return QByteArray();
    Builder b(requestFactory());
    b.text(BCRequestParams::Command, "CreateOrder")
        .text(BCRequestParams::OrderType, "OR")
        .text(BCRequestParams::AccountID, accountID)
        .text(BCRequestParams::OfferID, offerID)
        .text(BCRequestParams::BuySell, buySellCode(buySell))
        .real(BCRequestParams::RateMin, rateMin)
        .real(BCRequestParams::RateMax, rateMax);
    if (stopRate != 0)
        b.real(BCRequestParams::RateStop, stopRate);
    if (limitRate != 0)
        b.real(BCRequestParams::RateLimit, limitRate);
    if (!timeInForce.isEmpty())
        b.text(BCRequestParams::TimeInForce, timeInForce);
    b.integer(BCRequestParams::Amount, amount);
    return build(b);
}

QByteArray OrderRequestManager::createRangeOrder(QByteArray offerID, QByteArray accountID, int amount, double rateMin,
                                                 double rateMax, BuySell buySell, int stopPips, int limitPips,
                                                 QByteArray timeInForce)
{
    // Only the range bounds can be non-finite; the pip offsets are ints.
    if (!checkRates({rateMin, rateMax}))
        return QByteArray();
    Builder b(requestFactory());
    b.text(BCRequestParams::Command, "CreateOrder")
        .text(BCRequestParams::OrderType, "OR")
        .text(BCRequestParams::AccountID, accountID)
        .text(BCRequestParams::OfferID, offerID)
        .text(BCRequestParams::BuySell, buySellCode(buySell))
        .real(BCRequestParams::RateMin, rateMin)
        .real(BCRequestParams::RateMax, rateMax);
    pipPegs(b, stopPips, limitPips);
    if (!timeInForce.isEmpty())
        b.text(BCRequestParams::TimeInForce, timeInForce);
    b.integer(BCRequestParams::Amount, amount);
    return build(b);
}

// The trade id ties the order to the position being closed. The side is sent as given and not
// reversed here, so the caller must choose it. The amount is also the caller's; it is not looked
// up from the trade.
QByteArray OrderRequestManager::createRangeCloseOrder(QByteArray offerID, QByteArray accountID, QByteArray tradeID,
                                                      int amount, double rateMin, double rateMax, BuySell buySell,
                                                      QByteArray timeInForce)
{
    if (!checkRates({rateMin, rateMax}))
        return QByteArray();
    Builder b(requestFactory());
    b.text(BCRequestParams::Command, "CreateOrder")
        .text(BCRequestParams::OrderType, "CR")
        .text(BCRequestParams::AccountID, accountID)
        .text(BCRequestParams::OfferID, offerID)
        .text(BCRequestParams::TradeID, tradeID)
        .text(BCRequestParams::BuySell, buySellCode(buySell))
        .integer(BCRequestParams::Amount, amount)
        .real(BCRequestParams::RateMin, rateMin)
        .real(BCRequestParams::RateMax, rateMax);
    if (!timeInForce.isEmpty())
        b.text(BCRequestParams::TimeInForce, timeInForce);
    return build(b);
}

// Sends neither a rate nor a time in force, so there is nothing to check before the Builder is
// filled.
QByteArray OrderRequestManager::createTrueMarketCloseOrder(QByteArray offerID, QByteArray accountID,
                                                           QByteArray tradeID, int amount, BuySell buySell)
{
    Builder b(requestFactory());
    b.text(BCRequestParams::Command, "CreateOrder")
        .text(BCRequestParams::OrderType, "CM")
        .text(BCRequestParams::AccountID, accountID)
        .text(BCRequestParams::OfferID, offerID)
        .text(BCRequestParams::TradeID, tradeID)
        .integer(BCRequestParams::Amount, amount)
        .text(BCRequestParams::BuySell, buySellCode(buySell));
    return build(b);
}

// Differs from the true market close in carrying a rate, which is sent even when it is 0.
QByteArray OrderRequestManager::createMarketCloseOrder(QByteArray offerId, QByteArray accountId, QByteArray tradeId,
                                                       int amount, double rate, BuySell buySell)
{
    if (!checkRates({rate}))
        return QByteArray();
    Builder b(requestFactory());
    b.text(BCRequestParams::Command, "CreateOrder")
        .text(BCRequestParams::OrderType, "C")
        .text(BCRequestParams::AccountID, accountId)
        .text(BCRequestParams::OfferID, offerId)
        .text(BCRequestParams::TradeID, tradeId)
        .text(BCRequestParams::BuySell, buySellCode(buySell))
        .integer(BCRequestParams::Amount, amount)
        .real(BCRequestParams::Rate, rate);
    return build(b);
}

// One method serves both stops and limits: the caller's orderType code tells them apart and is
// passed on unchanged. The trade id names the position the order belongs to.
QByteArray OrderRequestManager::createStopLimitOrder(QByteArray offerId, QByteArray accountId, QByteArray tradeId,
                                                     int amount, double rate, BuySell buySell, QByteArray orderType)
{
    if (!checkRates({rate}))
        return QByteArray();
    Builder b(requestFactory());
    b.text(BCRequestParams::Command, "CreateOrder")
        .text(BCRequestParams::OrderType, orderType)
        .text(BCRequestParams::AccountID, accountId)
        .text(BCRequestParams::OfferID, offerId)
        .text(BCRequestParams::TradeID, tradeId)
        .text(BCRequestParams::BuySell, buySellCode(buySell))
        .integer(BCRequestParams::Amount, amount)
        .real(BCRequestParams::Rate, rate);
    return build(b);
}

// The order's own rate is sent in every case, while a stopRate or limitRate of 0 is left out. The
// orderType code is passed on as the caller gave it.
QByteArray OrderRequestManager::createEntryLimitStopOrder(QByteArray offerID, QByteArray accountID, int amount,
                                                          double rate, BuySell buySell, QByteArray orderType,
                                                          QByteArray timeInForce, double stopRate, double limitRate,
                                                          QDateTime expireDateTime)
{
    if (!checkRates({rate, stopRate, limitRate}))
        return QByteArray();
    Builder b(requestFactory());
    b.text(BCRequestParams::Command, "CreateOrder")
        .text(BCRequestParams::OrderType, orderType)
        .text(BCRequestParams::AccountID, accountID)
        .text(BCRequestParams::OfferID, offerID)
        .text(BCRequestParams::BuySell, buySellCode(buySell))
        .real(BCRequestParams::Rate, rate)
        .integer(BCRequestParams::Amount, amount);
    if (!timeInForce.isEmpty())
        b.text(BCRequestParams::TimeInForce, timeInForce);
    // An empty timeInForce cannot match, so an expiry is never sent without its time in force.
    if (timeInForce == "GTD")
        b.text(BCRequestParams::ExpireDateTime, expiryText(expireDateTime));
    if (stopRate != 0)
        b.real(BCRequestParams::RateStop, stopRate);
    if (limitRate != 0)
        b.real(BCRequestParams::RateLimit, limitRate);
    return build(b);
}

QByteArray OrderRequestManager::createEntryLimitStopOrder(QByteArray offerID, QByteArray accountID, int amount,
                                                          double rate, BuySell buySell, OrderType orderType,
                                                          QByteArray timeInForce, double stopRate, double limitRate,
                                                          QDateTime expireDateTime)
{
    // orderTypeCode() yields the text code, which makes this call resolve to the QByteArray
    // overload and not to this method again.
    return createEntryLimitStopOrder(offerID, accountID, amount, rate, buySell, orderTypeCode(orderType),
                                     timeInForce, stopRate, limitRate, expireDateTime);
}

// Rate and amount are both sent every time, so a caller changing just one of them has to pass the
// present value of the other.
QByteArray OrderRequestManager::editOrder(QByteArray orderId, QByteArray accountId, int amount, double rate)
{
    if (!checkRates({rate}))
        return QByteArray();
    Builder b(requestFactory());
    b.text(BCRequestParams::Command, "EditOrder")
        .text(BCRequestParams::OrderID, orderId)
        .text(BCRequestParams::AccountID, accountId)
        .real(BCRequestParams::Rate, rate)
        .integer(BCRequestParams::Amount, amount);
    return build(b);
}

// The order and account ids are all this request carries, so no rate check is needed.
QByteArray OrderRequestManager::deleteOrder(QByteArray orderID, QByteArray accountID)
{
    Builder b(requestFactory());
    b.text(BCRequestParams::Command, "DeleteOrder")
        .text(BCRequestParams::OrderID, orderID)
        .text(BCRequestParams::AccountID, accountID);
    return build(b);
}

void OrderRequestManager::onRequestCompleted(QByteArray requestId, BCPtr<IBCResponse> response)
{
    // Responses of other types end here without a signal, so a caller cannot count on
    // requestCompleted for each id it was given.
    if (!response || response->getType() != CreateOrderResponse)
        return;
    BCPtr<IBCResponseReaderFactory> readers = m_session ? m_session->getResponseReaderFactory() : nullptr;
    if (!readers)
        return;
    // The new order's id is not in the response's plain interface as used here; it is read through
    // a reader made for this response.
    BCPtr<IBCOrderResponseReader> reader = readers->createOrderResponseReader(response.get());
    if (!reader)
        return;
    emit requestCompleted(QString::fromLatin1(requestId), QString::fromLatin1(reader->getOrderID()));
}

// The signal and the log record share the same converted text and id, so a logged failure can be
// matched to the id the sending method returned.
void OrderRequestManager::onRequestFailed(QByteArray requestId, QByteArray error)
{
    const QString id = QString::fromLatin1(requestId);
    const QString text = ResponseManager::errorText(error);
    emit requestFailed(id, text);
    if (m_log)
        m_log->log(kErrorLevel, kRequestFailedStatus, id, text);
}

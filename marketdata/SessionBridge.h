#pragma once

// How the broker-side market-data services reach the session facade that owns them
// (facade -> session client -> price-history manager / live-price source). Without a facade
// (tools and tests that drive an SDK session directly) every answer is null or false.

#include <QString>

class QObject;
class IO2GRequest;
class PriceHistoryManager;
class PriceUpdateObservable;

namespace marketdatasession {

// The facade when `object` is the facade or its direct child, else null.
QObject *facadeOf(QObject *object);
PriceHistoryManager *priceHistoryManagerOf(QObject *object);
PriceUpdateObservable *priceUpdateObservableOf(QObject *object);
bool usePreviousDailyBar(QObject *object, const QString &instrument);

} // namespace marketdatasession

// Sends the request through the facade's session client (the receiver's parent) and
// connects the reply's completed and failed to the receiver's
// onRequestCompleted(QByteArray,O2G2Ptr<IO2GResponse>) and
// onRequestFailed(QByteArray,QByteArray). False when the receiver has no facade or no
// request could be sent.
bool sendRequestAndConnect(QObject *receiver, IO2GRequest *request);

/*
 * Finds the session facade from an object near it and, through its session client, the
 * price-history manager, the live-price source or a way to send requests. Each lookup passes
 * through facade() and ends in null or false as soon as a link is absent. When
 * VANTOREL_HAVE_SESSION is off, stubs with the same signatures take over, so callers build
 * unchanged.
 */
#include "marketdata/SessionBridge.h"

#include "marketdata/PriceHistoryManager.h"
#include "marketdata/PriceUpdateObservable.h"

#include <QObject>

#if VANTOREL_HAVE_SESSION
#include "session/AbstractReply.h"
#include "session/QForexConnect.h"
#include "session/SessionClient.h"

#include <type_traits>
#include <utility>

namespace {

// Detects at compile time whether T has a priceHistoryManager() method: the specialisation below
// is chosen only if that call is well formed, otherwise this false default stands.
template <class T, class = void>
struct HasPriceHistoryManager : std::false_type {};
template <class T>
struct HasPriceHistoryManager<T, std::void_t<decltype(std::declval<T &>().priceHistoryManager())>> : std::true_type {};

template <class T, class = void>
struct HasPriceUpdateObservable : std::false_type {};
template <class T>
struct HasPriceUpdateObservable<T, std::void_t<decltype(std::declval<T &>().priceUpdateObservable())>>
    : std::true_type {};

// Because this is a template, only the chosen branch is instantiated, so a client without the
// accessor still compiles. Its manager is then searched for among its child objects.
template <class Client>
PriceHistoryManager *managerOf(Client *client)
{
    if constexpr (HasPriceHistoryManager<Client>::value)
        return client->priceHistoryManager();
    else
        return client->template findChild<PriceHistoryManager *>();
}

// Unlike managerOf(), this has no search to fall back on: a client without the accessor gives
// null.
template <class Client>
PriceUpdateObservable *observableOf(Client *client)
{
    if constexpr (HasPriceUpdateObservable<Client>::value)
        return client->priceUpdateObservable();
    else
        return nullptr;
}

// Looks at the object and then at its direct parent, no further, so a grandchild of the facade
// gives null. An object without a parent does too, as qobject_cast passes null through.
QForexConnect *facade(QObject *object)
{
    if (!object)
        return nullptr;
    if (auto *f = qobject_cast<QForexConnect *>(object))
        return f;
    return qobject_cast<QForexConnect *>(object->parent());
}

haverlund::forexconnect::SessionClient *clientOf(QObject *object)
{
    QForexConnect *f = facade(object);
    return f ? f->sessionClient() : nullptr;
}

} // namespace

namespace marketdatasession {

QObject *facadeOf(QObject *object)
{
    return facade(object);
}

PriceHistoryManager *priceHistoryManagerOf(QObject *object)
{
    auto *client = clientOf(object);
    return client ? managerOf(client) : nullptr;
}

PriceUpdateObservable *priceUpdateObservableOf(QObject *object)
{
    auto *client = clientOf(object);
    return client ? observableOf(client) : nullptr;
}

bool usePreviousDailyBar(QObject *object, const QString &instrument)
{
    QForexConnect *f = facade(object);
    return f && f->usePreviousDailyBar(instrument);
}

} // namespace marketdatasession

bool sendRequestAndConnect(QObject *receiver, IO2GRequest *request)
{
    auto *client = clientOf(receiver);
    if (!client || !request)
        return false;
    haverlund::forexconnect::AbstractReply *reply =
        client->sendRequest(O2G2Ptr<IO2GRequest>::retain(request));
    if (!reply)
        return false;
    // These string-based connections are matched by name at run time, so the receiver needs slots
    // with exactly these signatures; the compiler does not check them.
    QObject::connect(reply, SIGNAL(completed(QByteArray,O2G2Ptr<IO2GResponse>)), receiver,
                     SLOT(onRequestCompleted(QByteArray,O2G2Ptr<IO2GResponse>)));
    QObject::connect(reply, SIGNAL(failed(QByteArray,QByteArray)), receiver,
                     SLOT(onRequestFailed(QByteArray,QByteArray)));
    return true;
}

#else

namespace marketdatasession {
// Without a session in the build there is no facade to find, so callers get the same answers as
// for an object outside one.
QObject *facadeOf(QObject *) { return nullptr; }
PriceHistoryManager *priceHistoryManagerOf(QObject *) { return nullptr; }
PriceUpdateObservable *priceUpdateObservableOf(QObject *) { return nullptr; }
bool usePreviousDailyBar(QObject *, const QString &) { return false; }
} // namespace marketdatasession

bool sendRequestAndConnect(QObject *, IO2GRequest *) { return false; }

#endif

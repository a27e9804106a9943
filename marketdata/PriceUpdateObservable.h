#pragma once

#include "marketdata/IPriceUpdateObservable.h"
#include "marketdata/PriceUpdateObserver.h"

#include "platform/brokerconnect/IBCSession.h"
#include "platform/brokerconnect/BCPtr.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <memory>

class PSessionStatusListener;
class PTableUpdatesResponseListener;
class RefreshTableResponseListener;
namespace haverlund::brokerconnect {
template <typename Target>
class ListenerTarget;
}

// The broker session's source of live prices. Listens to the session for offer changes and
// emits a price for every changed offer of a subscribed symbol; on every connect it passes
// the whole offers table through once. Lives on the session's worker thread: its state is
// touched only there, and callers on other threads use the queued operations.
class PriceUpdateObservable : public QObject, public IPriceUpdateObservable
{
    Q_OBJECT

public:
    explicit PriceUpdateObservable(QObject *parent = nullptr);
    ~PriceUpdateObservable() override;

    void setSession(IBCSession *session);
    // From here on no callback of the session posts to this object; safe from any thread.
    // Its owner calls it before the thread the object lives in ends: a post racing the end
    // of that thread may reach its event dispatcher as the dispatcher goes.
    void detachListeners();

    void addSymbol(const QString &symbol) override;
    void removeSymbol(const QString &symbol) override;
    void addObserver(PriceUpdateObserver *observer) override;
    void removeObserver(PriceUpdateObserver *observer) override;
    void update(const hvdata::marketdata::PriceUpdate &priceUpdate) override;

    // For tests: the subscriber count of a symbol (worker thread only).
    int subscriberCount(const QString &symbol) const { return m_symbolCounts.value(symbol); }

    static hvdata::marketdata::PriceUpdate priceUpdateFromOfferRow(IBCOfferRow *row);

signals:
    void priceUpdated(hvdata::marketdata::PriceUpdate priceUpdate);

private:
    // The SDK listeners post to the handlers below, which run on the worker thread.
    friend class PSessionStatusListener;
    friend class PTableUpdatesResponseListener;
    friend class RefreshTableResponseListener;

    void _addSymbol(QString symbol);
    void _removeSymbol(QString symbol);
    void _addObserver(QPointer<PriceUpdateObserver> o);
    void _removeObserver(QPointer<PriceUpdateObserver> o);
    void onTableRefreshResponse(BCPtr<IBCResponseListener> listener, BCPtr<IBCResponse> data);
    void onTableRefreshRequestFailed(BCPtr<IBCResponseListener> listener, QByteArray requestId, QByteArray error);
    void onTablesUpdates(BCPtr<IBCResponse> tablesUpdates);
    void onSessionStatusChanged(IBCSessionStatus::BCSessionStatus status);

    BCPtr<IBCSession> m_session;
    std::shared_ptr<haverlund::brokerconnect::ListenerTarget<PriceUpdateObservable>> m_target;
    PSessionStatusListener *m_statusListener = nullptr;
    PTableUpdatesResponseListener *m_updatesListener = nullptr;
    QList<QPointer<PriceUpdateObserver>> m_observers;
    QMap<QString, int> m_symbolCounts;
};

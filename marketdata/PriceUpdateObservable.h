#pragma once

#include "marketdata/IPriceUpdateObservable.h"
#include "marketdata/PriceUpdateObserver.h"

#include "platform/forexconnect/IO2GSession.h"
#include "platform/forexconnect/O2G2Ptr.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <memory>

class PSessionStatusListener;
namespace haverlund::forexconnect {
class ListenerTarget;
}
class PTableUpdatesResponseListener;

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

    void setSession(IO2GSession *session);

    void addSymbol(const QString &symbol) override;
    void removeSymbol(const QString &symbol) override;
    void addObserver(PriceUpdateObserver *observer) override;
    void removeObserver(PriceUpdateObserver *observer) override;
    void update(const hvdata::marketdata::PriceUpdate &priceUpdate) override;

    // For tests: the subscriber count of a symbol (worker thread only).
    int subscriberCount(const QString &symbol) const { return m_symbolCounts.value(symbol); }

    static hvdata::marketdata::PriceUpdate priceUpdateFromOfferRow(IO2GOfferRow *row);

signals:
    void priceUpdated(hvdata::marketdata::PriceUpdate priceUpdate);

private:
    Q_INVOKABLE void _addSymbol(QString symbol);
    Q_INVOKABLE void _removeSymbol(QString symbol);
    Q_INVOKABLE void _addObserver(QPointer<PriceUpdateObserver> o);
    Q_INVOKABLE void _removeObserver(QPointer<PriceUpdateObserver> o);
    Q_INVOKABLE void onTableRefreshResponse(O2G2Ptr<IO2GResponseListener> listener, O2G2Ptr<IO2GResponse> data);
    Q_INVOKABLE void onTableRefreshRequestFailed(O2G2Ptr<IO2GResponseListener> listener, QByteArray requestId,
                                                 QByteArray error);
    Q_INVOKABLE void onTablesUpdates(O2G2Ptr<IO2GResponse> tablesUpdates);
    Q_INVOKABLE void onSessionStatusChanged(IO2GSessionStatus::O2GSessionStatus status);

    O2G2Ptr<IO2GSession> m_session;
    std::shared_ptr<haverlund::forexconnect::ListenerTarget> m_target;
    PSessionStatusListener *m_statusListener = nullptr;
    PTableUpdatesResponseListener *m_updatesListener = nullptr;
    QList<QPointer<PriceUpdateObserver>> m_observers;
    QMap<QString, int> m_symbolCounts;
};

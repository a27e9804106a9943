#pragma once

#include "platform/brokerconnect/BCPtr.h"
#include "platform/brokerconnect/BCMetaTypes.h"
#include "platform/brokerconnect/PriceHistoryMgr.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>

class IBCSession;
class IBCMarketDataSnapshotResponseReader;


// Wraps the SDK's price-history communicator with its local quote store: creates it for the
// session, sends and cancels requests, reads the newest stored quote date of an instrument,
// and re-emits the communicator's callbacks as signals on its own thread.
class PriceHistoryManager : public QObject
{
    Q_OBJECT

public:
    explicit PriceHistoryManager(QObject *parent = nullptr);
    ~PriceHistoryManager() override;

    // Creates the communicator; an empty path selects the platform cache folder plus
    // "/QuoteStorage".
    void setSession(IBCSession *session, const QString &cachePath);
    // Listens to this communicator instead (setSession creates the session's own).
    void setCommunicator(pricehistorymgr::IPriceHistoryCommunicator *communicator);
    QByteArray cachePath() const;
    bool hasCommunicator() const;

    // The sent request (the caller owns the reference), or null: not ready, no timeframe
    // factory (no error), or a timeframe, creation or sending the SDK refused (error set).
    BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest>
    sendRequest(const QString &symbol, const QString &timeframe, const QDateTime &from, const QDateTime &to,
                int count, BCPtr<pricehistorymgr::IError> &error);
    void cancelRequest(pricehistorymgr::IPriceHistoryCommunicatorRequest *request);
    // OLE date in New York time of the newest stored "m1" or "H1" quote; 0 when none.
    double latestStoredQuoteDate(const QString &symbol, const QString &interval) const;

signals:
    void communicatorStatusChanged(bool ready);
    void requestFinished(BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest> request,
                         BCPtr<IBCMarketDataSnapshotResponseReader> reader);
    void requestFailed(BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest> request,
                       BCPtr<pricehistorymgr::IError> error);
    void requestCanceled(BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest> request);

protected slots:
    virtual void onRequestCompleted(BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest> request,
                                    BCPtr<pricehistorymgr::IPriceHistoryCommunicatorResponse> response);
    virtual void onRequestFailed(BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest> request,
                                 BCPtr<pricehistorymgr::IError> error);
    virtual void onRequestCancelled(BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest> request);
    virtual void onCommunicatorStatusChanged(bool ready);
    virtual void onCommunicatorInitFailed(BCPtr<pricehistorymgr::IError> error);

private:
    class CommunicatorListener;
    class CommunicatorStatusListener;
    struct Private;
    std::unique_ptr<Private> d;
};

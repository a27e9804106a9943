#pragma once

#include "marketdata/DailyOpenSource.h"
#include "marketdata/IMarketDataSession.h"
#include "marketdata/TACandle.h"
#include "marketdata/TACandles.h"

#include "platform/brokerconnect/BCPtr.h"
#include "platform/brokerconnect/BCMetaTypes.h"
#include "platform/brokerconnect/PriceHistoryMgr.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

#include <array>

class IBCSession;
class IBCResponse;
class IBCRequest;
class IBCTimeframe;
class IBCMarketDataSnapshotResponseReader;
class HistoricalOfferRequest;
class PriceHistoryManager;


// The broker-side engine of price history. Plans one history request into broker requests
// (the price-history communicator or market-data snapshots), picks the source timeframe and
// whether the answer must be resampled, prepares every answer off the GUI thread when large,
// and pages through long histories: each page is reported with the id of the next one.
// Also keeps the interval codes charts may use, the broker's timeframe catalogue, and the
// daily open and last two daily bars of instruments.
class HistoricalOffer : public DailyOpenSource
{
    Q_OBJECT

public:
    enum Price { Bid = 0, Ask = 1, Mid = 2 };
    Q_ENUM(Price)

    struct TimeframePlan
    {
        QString source;
        int factor = 0; // source bars per requested bar
    };

    HistoricalOffer(IBCSession *session, QObject *parent = nullptr);
    // With the session that owns it: requests then go on the session's tracked path.
    HistoricalOffer(IBCSession *session, IMarketDataSession *broker, QObject *parent);
    ~HistoricalOffer() override;

    // `edgeRows`: rows at `to` (the newest instant asked for) the caller holds already; the
    // answer leaves them out, however many pages they straddle.
    QString requestHistory(const QString &symbol, const QString &interval, const QDateTime &from,
                           const QDateTime &to, int count, bool includeWeekends, Price side, bool continuation,
                           int edgeRows = 0);
    void cancelRequest(const QString &requestId);

    QStringList supportedTimeframes() const;
    QStringList timeframeIds() const;
    int timeframeMinutes(const QString &code) const;
    BCPtr<IBCTimeframe> timeframe(const QString &code) const;

    TACandle lastCandle(const QString &offerId, int index) const;

    // Diagnostics: the record of a request not yet reported (null when none), and the source
    // timeframe of a communicator request (empty for a snapshot request).
    const HistoricalOfferRequest *requestRecord(const QString &requestId) const;
    QString communicatorTimeframe(const QString &requestId) const;
    QStringList dailyRequestIds() const { return m_dailyRequests.keys(); }

    // The manager behind communicator requests (the session client's).
    void setPriceHistoryManager(PriceHistoryManager *manager);

    static const QStringList &canonicalTimeframes();
    static const QMap<QString, TimeframePlan> &snapshotPlan();
    static const QMap<QString, TimeframePlan> &noWeekendPlan();

signals:
    void requestFinished(QString requestId, QSharedPointer<TACandles> samples, QString nextRequestId,
                         double lastBarTime, double lastBarVolume);
    void requestFailed(QString requestId, QString error);
    void requestError(QString error);

public slots:
    // The session is connected: the catalogue of timeframes charts may use is known.
    void onSessionConnected();
    void onDailyRequestCompleted(QByteArray requestId, IBCResponse *response);
    void requestDailyOpen(QString instrument);

private slots:
    void parseCandles(IBCMarketDataSnapshotResponseReader *reader, HistoricalOffer::Price side, QString reqId,
                      QString timeFrame, bool resample, bool includeWeekends);
    void onRequestCompleted(QByteArray requestId, BCPtr<IBCResponse> response);
    void onRequestFailed(QByteArray requestId, QByteArray error);
    void onRequestFinished(BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest> request,
                           BCPtr<IBCMarketDataSnapshotResponseReader> reader);
    void onRequestFailed(BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest> request,
                         BCPtr<pricehistorymgr::IError> error);
    void onRequestCanceled(BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest> request);
    void parseCandledRequestFinished(QString requestId, QSharedPointer<TACandles> samples, double lastBarTime,
                                     double lastBarVolume);
    void parseCandlesRequestFailed(QString requestId, int errorCode);

private:
    using RequestPtr = QSharedPointer<HistoricalOfferRequest>;

    QString requestSnapshot(const QString &symbol, const QString &interval, const QDateTime &from,
                            const QDateTime &to, int count, bool includeWeekends, Price side, bool continuation,
                            int edgeRows = 0);
    // Takes the rows earlier pages delivered off a page and moves its record on past the rest.
    void advance(HistoricalOfferRequest &record, TACandles *samples);
    QString sendSnapshotRequest(const RequestPtr &record);
    QString requestNextPage(const RequestPtr &record);
    void sendToSession(IBCRequest *request);
    void discard(const RequestPtr &record);

    class DirectResponseListener;

    BCPtr<IBCSession> m_session;
    IMarketDataSession *m_broker = nullptr;
    PriceHistoryManager *m_priceHistoryManager = nullptr;
    DirectResponseListener *m_directListener = nullptr;
    QStringList m_supportedTimeframes;
    QMap<pricehistorymgr::IPriceHistoryCommunicatorRequest *, QString> m_requestIds;
    QMap<QString, BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest>> m_communicatorRequests;
    QMap<QString, RequestPtr> m_pendingRequests;
    QMap<QString, RequestPtr> m_activeRequests;
    QMap<QString, QString> m_dailyRequests;
    std::array<QHash<QString, TACandle>, 2> m_dailyCandles;
};

Q_DECLARE_METATYPE(HistoricalOffer::Price)

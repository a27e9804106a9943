#pragma once

#include "marketdata/IPriceHistoryHandler.h"

#include "marketdata/SessionState.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>

class HistoricalOffer;
class QBrokerConnect;
class PriceUpdateObservable;

namespace haverlund {
namespace brokerconnect {

// The broker's data feed behind the data-feed mediator: history through the historical
// offer, instruments and quotes from the session's offer records, the chart session state
// from the facade's state and tables, and the live prices of the session's price source.
class PriceHistoryHandler : public hvdata::IPriceHistoryHandler
{
    Q_OBJECT

public:
    explicit PriceHistoryHandler(QObject *parent = nullptr);
    ~PriceHistoryHandler() override;

    void setHistoricalOffer(HistoricalOffer *offer);
    // The live-price source; taken from the facade's session client when it offers one.
    void setPriceUpdateObservable(PriceUpdateObservable *observable);

    bool isIntervalTypeSupported(int intervalType) const override;
    bool isTimeframeSupported(int seconds) const override;
    QList<hvdata::marketdata::QuoteSnapshot> quotes(const QStringList &symbols, qint64 since) const override;
    QList<hvdata::marketdata::SymbolInfo> symbolInfos(const QStringList &symbols) const override;
    bool symbolInfo(const QString &symbol, hvdata::marketdata::SymbolPrecision &out) const override;
    bool newBarOpensAtPreviousClose() const override;
    QString requestHistory(const QString &symbol, const QString &interval, const QDateTime &from,
                           const QDateTime &to, int count, bool includeWeekends, QuotationSide side,
                           int deliveredAtTo = 0) override;
    void cancelRequest(const QString &requestId) override;
    hvdata::session::ChartSessionState chartSessionState() const override;
    void subscribeSymbol(const QString &symbol) override;
    void unsubscribeSymbol(const QString &symbol) override;

private slots:
    void onSessionStateChanged(hvdata::session::SessionState state);
    void onTablesLoaded();
    void onPriceUpdateReceived(hvdata::marketdata::PriceUpdate priceUpdate);

private:
    QBrokerConnect *facade() const;
    void updateChartSessionState();
    // An offer time (local) in milliseconds since the epoch, converted once per change: the
    // conversion asks the C library for the zone's rules, and quotes() runs per API request.
    qint64 epochMs(const QByteArray &instrument, const QDateTime &time) const;

    struct EpochTime
    {
        qint64 localDay = 0;
        int localMs = -1;
        qint64 epochMs = 0;
    };
    mutable QHash<QByteArray, EpochTime> m_epochTimes;

    QPointer<HistoricalOffer> m_historicalOffer;
    QPointer<PriceUpdateObservable> m_observable;
    hvdata::session::ChartSessionState m_cachedChartSessionState = hvdata::session::ChartDisconnected;
    int m_sessionState = 0;
    bool m_tablesLoaded = false;
};

} // namespace brokerconnect
} // namespace haverlund

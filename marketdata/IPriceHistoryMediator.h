#pragma once

#include "marketdata/ChartSessionState.h"
#include "marketdata/DataFeed.h"
#include "marketdata/PriceUpdate.h"
#include "marketdata/QuotationSide.h"
#include "marketdata/QuoteSnapshot.h"
#include "marketdata/SymbolInfo.h"
#include "marketdata/SymbolPrecision.h"
#include "marketdata/TACandles.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

namespace hvdata {
namespace marketdata {
class PriceUpdateSubscriber;
}

// The market-data front used by charts, alerts, scripts, reports and the HTTP API.
// History results are broadcast: every consumer receives every requestFinished/requestFailed
// and picks its own by the ids it keeps. A long history comes in pages; each page names the
// id of the next one (empty on the last).
class IPriceHistoryMediator : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~IPriceHistoryMediator() override = default;

    // The failure that ends a range with nothing (more) in it. After pages were delivered it
    // marks the end of the history, not a fault.
    static QString noDataError() { return QStringLiteral("No data found for specified range."); }
    static bool isNoDataError(const QString &error)
    {
        return error.startsWith(QLatin1String("No data found for specified range"));
    }

    virtual fx::DataFeed defaultDataFeed() const = 0;
    virtual QList<marketdata::QuoteSnapshot> quotes(const QStringList &symbols, qint64 since) const = 0;
    virtual QList<marketdata::SymbolInfo> symbolInfos(const QStringList &symbols) const = 0;
    virtual bool symbolInfo(const fx::DataFeed &dataFeed, const QString &symbol,
                            marketdata::SymbolPrecision &out) const = 0;
    virtual bool newBarOpensAtPreviousClose(const fx::DataFeed &dataFeed) const = 0;
    // `deliveredAtTo`: samples at `to` the caller holds from an earlier answer, left out of
    // this one (a history taken up again where it stopped).
    virtual QString requestDefaultFeedHistory(const QString &symbol, const QString &interval,
                                              const QDateTime &from, const QDateTime &to, int count,
                                              bool includeWeekends, QuotationSide side, int deliveredAtTo = 0) = 0;
    virtual QString requestHistory(const fx::DataFeed &dataFeed, const QString &symbol,
                                   const QString &interval, const QDateTime &from, const QDateTime &to,
                                   int count, bool includeWeekends, QuotationSide side, int deliveredAtTo = 0) = 0;
    virtual void cancelRequest(const QString &requestId) = 0;
    virtual hvdata::session::ChartSessionState chartSessionState(const fx::DataFeed &dataFeed) const = 0;
    virtual void subscribeSymbol(const fx::DataFeed &dataFeed, const QString &symbol) = 0;
    virtual void unsubscribeSymbol(const fx::DataFeed &dataFeed, const QString &symbol) = 0;
    // The caller owns the subscriber through the parent.
    virtual marketdata::PriceUpdateSubscriber *createPriceUpdateSubscriber(QObject *parent,
                                                                          const QStringList &symbols) = 0;

signals:
    void chartSessionStateChanged(fx::DataFeed dataFeed, hvdata::session::ChartSessionState state);
    void requestFinished(QString requestId, QSharedPointer<TACandles> samples, QString nextRequestId,
                         double lastBarTime, double lastBarVolume);
    void requestFailed(QString requestId, QString error);
    void priceUpdated(fx::DataFeed dataFeed, hvdata::marketdata::PriceUpdate priceUpdate);
};

} // namespace hvdata

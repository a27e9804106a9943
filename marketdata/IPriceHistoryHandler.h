#pragma once

#include "marketdata/ChartSessionState.h"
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

// A data source behind the data-feed mediator, registered there under a feed name.
class IPriceHistoryHandler : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~IPriceHistoryHandler() override = default;

    virtual bool isIntervalTypeSupported(int intervalType) const = 0;
    virtual bool isTimeframeSupported(int seconds) const = 0;
    virtual QList<marketdata::QuoteSnapshot> quotes(const QStringList &symbols, qint64 since) const = 0;
    virtual QList<marketdata::SymbolInfo> symbolInfos(const QStringList &symbols) const = 0;
    virtual bool symbolInfo(const QString &symbol, marketdata::SymbolPrecision &out) const = 0;
    virtual bool newBarOpensAtPreviousClose() const = 0;
    // Returns the id of the first page; empty when nothing was sent. `deliveredAtTo`: samples
    // at `to` the caller holds from an earlier answer, left out of this one.
    virtual QString requestHistory(const QString &symbol, const QString &interval, const QDateTime &from,
                                   const QDateTime &to, int count, bool includeWeekends, QuotationSide side,
                                   int deliveredAtTo = 0) = 0;
    virtual void cancelRequest(const QString &requestId) = 0;
    virtual hvdata::session::ChartSessionState chartSessionState() const = 0;
    virtual void subscribeSymbol(const QString &symbol) = 0;
    virtual void unsubscribeSymbol(const QString &symbol) = 0;

signals:
    void requestFinished(QString requestId, QSharedPointer<TACandles> samples, QString nextRequestId,
                         double lastBarTime, double lastBarVolume);
    void requestFailed(QString requestId, QString error);
    void chartSessionStateChanged(hvdata::IPriceHistoryHandler *handler,
                                  hvdata::session::ChartSessionState state);
    void priceUpdated(hvdata::IPriceHistoryHandler *handler, hvdata::marketdata::PriceUpdate priceUpdate);
};

} // namespace hvdata

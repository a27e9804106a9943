/*
 * Declares the object through which callers reach several price feeds: a call names a feed, or
 * relies on the default one, and the handler registered for that feed does the work. Three maps
 * hold the routing state: feed to handler for outgoing calls, handler to feed for incoming
 * results, and request id to handler for work still under way. A handler has to be registered
 * before anything can be routed to its feed.
 */
#pragma once

#include "marketdata/IPriceHistoryHandler.h"
#include "marketdata/IPriceHistoryMediator.h"

#include <QMap>

namespace hvdata {
namespace marketdata {

// The one data-feed mediator: routes every call to the handler of the named (or default)
// feed, remembers which handler serves each outstanding request, and re-emits the handlers'
// results tagged with the feed name. Owns no data and no handler.
class PriceHistoryMediator : public IPriceHistoryMediator
{
    Q_OBJECT

public:
    explicit PriceHistoryMediator(QObject *parent = nullptr);
    ~PriceHistoryMediator() override;

    // The caller keeps ownership. The maps hold plain pointers that do not turn null by
    // themselves, so a handler has to stay alive for as long as it is registered.
    void registerHandler(IPriceHistoryHandler *handler, const fx::DataFeed &feed);
    void setDefaultDataFeed(const fx::DataFeed &feed);

    fx::DataFeed defaultDataFeed() const override;
    QList<QuoteSnapshot> quotes(const QStringList &symbols, qint64 since) const override;
    QList<SymbolInfo> symbolInfos(const QStringList &symbols) const override;
    bool symbolInfo(const fx::DataFeed &dataFeed, const QString &symbol, SymbolPrecision &out) const override;
    bool newBarOpensAtPreviousClose(const fx::DataFeed &dataFeed) const override;
    QString requestDefaultFeedHistory(const QString &symbol, const QString &interval, const QDateTime &from,
                                      const QDateTime &to, int count, bool includeWeekends, QuotationSide side,
                                      int deliveredAtTo = 0) override;
    QString requestHistory(const fx::DataFeed &dataFeed, const QString &symbol, const QString &interval,
                           const QDateTime &from, const QDateTime &to, int count, bool includeWeekends,
                           QuotationSide side, int deliveredAtTo = 0) override;
    // Only the id is passed, without a feed, so handlersByRequest is what leads to the handler
    // concerned.
    void cancelRequest(const QString &requestId) override;
    hvdata::session::ChartSessionState chartSessionState(const fx::DataFeed &dataFeed) const override;
    void subscribeSymbol(const fx::DataFeed &dataFeed, const QString &symbol) override;
    void unsubscribeSymbol(const fx::DataFeed &dataFeed, const QString &symbol) override;
    PriceUpdateSubscriber *createPriceUpdateSubscriber(QObject *parent, const QStringList &symbols) override;

private slots:
    void onRequestFinished(QString requestId, QSharedPointer<TACandles> samples, QString nextRequestId,
                           double lastBarTime, double lastBarVolume);
    void onRequestFailed(QString requestId, QString error);
    // A handler identifies itself by pointer and not by feed; feedsByHandler supplies the feed
    // name for what is passed on.
    void onHandlerChartSessionStateChanged(hvdata::IPriceHistoryHandler *handler,
                                           hvdata::session::ChartSessionState state);
    void onHandlerPriceUpdate(hvdata::IPriceHistoryHandler *handler,
                              hvdata::marketdata::PriceUpdate priceUpdate);

private:
    IPriceHistoryHandler *handlerOf(const fx::DataFeed &feed) const;

    QMap<fx::DataFeed, IPriceHistoryHandler *> handlersByFeed;
    // The reverse of handlersByFeed. The two have to change together, or results would carry a
    // feed name that calls are no longer routed by.
    QMap<IPriceHistoryHandler *, fx::DataFeed> feedsByHandler;
    QMap<QString, IPriceHistoryHandler *> handlersByRequest;
    fx::DataFeed m_defaultDataFeed;
};

} // namespace marketdata
} // namespace hvdata

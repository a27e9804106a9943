/*
 * Answers the HTTP API's market-data calls from lists a test fills in, and logs most of what was
 * asked. Quotes and symbol details are returned at once from those lists, while a history request
 * only hands back an id. The test later settles that id with finish() or fail(), which emit the
 * signals a real feed would, so it decides when and in what order pages arrive. Live prices work
 * the same way through price().
 */
#pragma once

#include "marketdata/IPriceHistoryMediator.h"
#include "marketdata/PriceUpdateSubscriber.h"

#include <QMap>

#include <functional>

// The market-data front as the HTTP API sees it, with every call recorded and every answer
// given by hand.
class FakeWebMediator : public hvdata::IPriceHistoryMediator
{
public:
    struct Request
    {
        // Stays empty when the request was refused.
        QString id;
        QString symbol;
        QString interval;
        QDateTime from;
        QDateTime to;
        int count = 0;
        bool includeWeekends = false;
        QuotationSide side = BidSide;
        // How many samples lying exactly at `to` the caller already has; finish() drops up to that
        // many from the answer's end.
        int deliveredAtTo = 0;
    };

    QList<hvdata::marketdata::SymbolInfo> infos;
    QList<hvdata::marketdata::QuoteSnapshot> quoteList;
    QList<Request> requests;
    QStringList cancelled;
    bool refuseHistory = false;
    // Mutable because the const queries log themselves; entry i here belongs with entry i of
    // quoteSince.
    mutable QList<QStringList> quoteQueries;
    mutable QList<qint64> quoteSince;
    mutable QList<QStringList> infoQueries;
    QMap<QString, int> subscriptions;
    // Called with each history request as it is made.
    std::function<void(const Request &)> onRequest;

    fx::DataFeed defaultDataFeed() const override { return fx::brokerDataFeed(); }

    QList<hvdata::marketdata::QuoteSnapshot> quotes(const QStringList &symbols, qint64 since) const override
    {
        quoteQueries.append(symbols);
        quoteSince.append(since);
        QList<hvdata::marketdata::QuoteSnapshot> out;
        for (const auto &q : quoteList) {
            // An empty symbol list selects every quote, and a quote stamped exactly `since` is
            // left out.
            if ((symbols.isEmpty() || symbols.contains(q.symbol)) && q.time > since)
                out.append(q);
        }
        return out;
    }

    QList<hvdata::marketdata::SymbolInfo> symbolInfos(const QStringList &symbols) const override
    {
        infoQueries.append(symbols);
        QList<hvdata::marketdata::SymbolInfo> out;
        for (const auto &info : infos) {
            if (symbols.isEmpty() || symbols.contains(info.symbol))
                out.append(info);
        }
        return out;
    }

    // On an unknown symbol `out` is left as it was, and the lookup is not logged in infoQueries.
    bool symbolInfo(const fx::DataFeed &, const QString &symbol, hvdata::marketdata::SymbolPrecision &out) const override
    {
        for (const auto &info : infos) {
            if (info.symbol == symbol) {
                out.pointSize = info.pointSize;
                out.tickSize = info.tickSize;
                return true;
            }
        }
        return false;
    }

    bool newBarOpensAtPreviousClose(const fx::DataFeed &) const override { return false; }

    QString requestDefaultFeedHistory(const QString &symbol, const QString &interval, const QDateTime &from,
                                      const QDateTime &to, int count, bool includeWeekends, QuotationSide side,
                                      int deliveredAtTo = 0) override
    {
        return requestHistory(defaultDataFeed(), symbol, interval, from, to, count, includeWeekends, side,
                              deliveredAtTo);
    }

    QString requestHistory(const fx::DataFeed &, const QString &symbol, const QString &interval, const QDateTime &from,
                           const QDateTime &to, int count, bool includeWeekends, QuotationSide side,
                           int deliveredAtTo = 0) override
    {
        Request r{QString(), symbol, interval, from, to, count, includeWeekends, side, deliveredAtTo};
        // Refused requests are logged too and use up a number: after one refusal, the next
        // accepted request is R2.
        if (!refuseHistory)
            r.id = QStringLiteral("R%1").arg(requests.size() + 1);
        // Logged before the callback runs, so onRequest already finds this request counted in
        // `requests`.
        requests.append(r);
        if (onRequest)
            onRequest(r);
        return r.id;
    }

    // Only notes the id; a later finish() or fail() for it still emits.
    void cancelRequest(const QString &requestId) override { cancelled.append(requestId); }

    hvdata::session::ChartSessionState chartSessionState(const fx::DataFeed &) const override
    {
        return hvdata::session::ChartConnected;
    }

    void subscribeSymbol(const fx::DataFeed &, const QString &symbol) override { ++subscriptions[symbol]; }

    void unsubscribeSymbol(const fx::DataFeed &, const QString &symbol) override
    {
        // Balanced symbols leave the map, so an empty map means each subscription was given back.
        if (--subscriptions[symbol] == 0)
            subscriptions.remove(symbol);
    }

    hvdata::marketdata::PriceUpdateSubscriber *createPriceUpdateSubscriber(QObject *parent,
                                                                          const QStringList &symbols) override
    {
        auto *subscriber = new hvdata::marketdata::PriceUpdateSubscriber(this, parent);
        subscriber->setDataFeed(defaultDataFeed());
        subscriber->setSymbols(symbols);
        return subscriber;
    }

    // The first answer to a request that holds samples at its end already leaves them out, as
    // the broker's feed does.
    void finish(const QString &id, const QSharedPointer<TACandles> &samples, const QString &next = QString(),
                double lastBarTime = 0, double lastBarVolume = 0)
    {
        QSharedPointer<TACandles> answer = samples;
        // Ids of follow-up pages, such as R1-2, match no logged request, so their samples pass
        // through untouched.
        for (const Request &r : qAsConst(requests)) {
            if (r.id != id || r.deliveredAtTo < 1 || !samples)
                continue;
            // Trims a copy, so the test's own samples keep their rows.
            answer = QSharedPointer<TACandles>::create(*samples);
            const double to = double(r.to.toMSecsSinceEpoch());
            // With deliveredAtTo 3 and five samples at `to`, two of them remain; an earlier
            // timestamp at the end stops the trimming sooner.
            for (int i = 0; i < r.deliveredAtTo && !answer->isEmpty() && answer->timestamp.constLast() == to; ++i)
                answer->removeAt(answer->size() - 1);
        }
        emit requestFinished(id, answer, next, lastBarTime, lastBarVolume);
    }

    void fail(const QString &id, const QString &error) { emit requestFailed(id, error); }

    // Emits the update only; quotes() goes on answering from quoteList.
    void price(const QString &symbol, double bid, double ask, qint64 time)
    {
        hvdata::marketdata::PriceUpdate update;
        update.symbol = symbol;
        update.bid = bid;
        update.ask = ask;
        update.time = time;
        emit priceUpdated(defaultDataFeed(), update);
    }
};

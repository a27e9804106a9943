/*
 * Plays the market data for tests without sending anything by itself. A history request is
 * recorded and gets an id; the test then calls answer() with that id, or emits requestFinished or
 * requestFailed, so it decides when and how each page arrives. Cancelled ids are collected in a
 * list of their own, and a cancelled request can still be answered. The other queries give fixed
 * or empty results, except symbolInfos(), which filters a list the test fills.
 */
#pragma once

// A market-data front that records the history requests and cancellations it gets; the test
// answers them with pages of its own.

#include "marketdata/IPriceHistoryMediator.h"
#include "marketdata/PriceUpdateSubscriber.h"

#include <QStringList>

namespace reporttest {

class FakeMediator : public hvdata::IPriceHistoryMediator
{
    Q_OBJECT

public:
    struct Request
    {
        QString id;
        QString symbol;
        QString interval;
        QDateTime from;
        QDateTime to;
        int count = 0;
        bool includeWeekends = false;
        QuotationSide side = BidSide;
    };

    QList<Request> requests;
    QStringList cancelled;
    // Source of symbolInfos(): an empty symbol list gets all of it, otherwise only the entries
    // whose symbol is asked for.
    QList<hvdata::marketdata::SymbolInfo> infos;
    bool refuse = false;

    fx::DataFeed defaultDataFeed() const override { return fx::DataFeed(QStringLiteral("Haverlund")); }
    QList<hvdata::marketdata::QuoteSnapshot> quotes(const QStringList &, qint64) const override { return {}; }
    QList<hvdata::marketdata::SymbolInfo> symbolInfos(const QStringList &symbols) const override
    {
        QList<hvdata::marketdata::SymbolInfo> out;
        for (const auto &i : infos)
            if (symbols.isEmpty() || symbols.contains(i.symbol))
                out.append(i);
        return out;
    }
    bool symbolInfo(const fx::DataFeed &, const QString &, hvdata::marketdata::SymbolPrecision &) const override
    {
        return false;
    }
    bool newBarOpensAtPreviousClose(const fx::DataFeed &) const override { return false; }
    QString requestDefaultFeedHistory(const QString &symbol, const QString &interval, const QDateTime &from,
                                      const QDateTime &to, int count, bool includeWeekends, QuotationSide side,
                                      int = 0) override
    {
        // An empty id is the refusal. The request is not recorded, so requests stays as it was.
        if (refuse)
            return QString();
        // Numbered before the append: the first request is req-1, and requests.last() is the
        // newest one.
        Request r{QStringLiteral("req-%1").arg(requests.size() + 1), symbol, interval, from, to, count,
                  includeWeekends, side};
        requests.append(r);
        return r.id;
    }
    QString requestHistory(const fx::DataFeed &, const QString &symbol, const QString &interval, const QDateTime &from,
                           const QDateTime &to, int count, bool includeWeekends, QuotationSide side, int = 0) override
    {
        return requestDefaultFeedHistory(symbol, interval, from, to, count, includeWeekends, side);
    }
    void cancelRequest(const QString &requestId) override
    {
        if (!requestId.isEmpty())
            cancelled.append(requestId);
    }
    hvdata::session::ChartSessionState chartSessionState(const fx::DataFeed &) const override
    {
        return hvdata::session::ChartSessionState();
    }
    void subscribeSymbol(const fx::DataFeed &, const QString &) override {}
    void unsubscribeSymbol(const fx::DataFeed &, const QString &) override {}
    hvdata::marketdata::PriceUpdateSubscriber *createPriceUpdateSubscriber(QObject *, const QStringList &) override
    {
        return nullptr;
    }

    // Answers a request with samples at the given times (milliseconds), prices from the time.
    void answer(const QString &id, const QVector<qint64> &times, const QString &next = QString())
    {
        QSharedPointer<TACandles> page(new TACandles);
        for (qint64 t : times) {
            // The remainder is below 100000, so p lies from 1.1 to just under 1.11. A time ending
            // in 60000 gives 1.1 + 0.006 = 1.106.
            const double p = 1.1 + double(t % 100000) / 1e7;
            page->append(TACandle(p, p + 0.0001, p - 0.0001, p + 0.00005, 1234567.4, 0, double(t)));
        }
        // Directly connected receivers run inside this emit, so a request they make in reply is in
        // requests when answer() returns.
        emit requestFinished(id, page, next, 0, 0);
    }
};

} // namespace reporttest

/*
 * Stands in for a price source by recording what its caller asks and answering only when a test
 * says so. A history request is stored and gets an id, and nothing follows until the test passes
 * that id to finish or fail, which emit the matching signal. Session state and prices are pushed
 * the same way, while the public fields at the end set the immediate answers and hold the calls
 * for inspection.
 */
#pragma once

#include "marketdata/IPriceHistoryHandler.h"

#include <QMap>

// A scriptable data source for the mediator and candle-stream tests.
class FakePriceHistoryHandler : public hvdata::IPriceHistoryHandler
{
    Q_OBJECT

public:
    using IPriceHistoryHandler::IPriceHistoryHandler;

    // The arguments of one accepted history request with the id returned for it. The field order
    // matters, as requestHistory fills it by position.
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

    bool isIntervalTypeSupported(int type) const override { return type == 0; }
    bool isTimeframeSupported(int seconds) const override { return seconds == 60; }
    // The symbols asked for are ignored: the answer is always a single EUR/USD entry, even for an
    // empty list.
    QList<hvdata::marketdata::QuoteSnapshot> quotes(const QStringList &, qint64) const override
    {
        hvdata::marketdata::QuoteSnapshot q;
        q.symbol = QStringLiteral("EUR/USD");
        return {q};
    }
    QList<hvdata::marketdata::SymbolInfo> symbolInfos(const QStringList &) const override
    {
        hvdata::marketdata::SymbolInfo s;
        s.symbol = QStringLiteral("EUR/USD");
        return {s};
    }
    // For a symbol without an entry in precisions the result is false and out stays untouched.
    bool symbolInfo(const QString &symbol, hvdata::marketdata::SymbolPrecision &out) const override
    {
        if (!precisions.contains(symbol))
            return false;
        out = precisions.value(symbol);
        return true;
    }
    bool newBarOpensAtPreviousClose() const override { return opensAtPreviousClose; }
    QString requestHistory(const QString &symbol, const QString &interval, const QDateTime &from,
                           const QDateTime &to, int count, bool includeWeekends, QuotationSide side,
                           int = 0) override
    {
        // A refusal is an empty id; nothing is recorded and no id is used up, so the next accepted
        // request continues the numbering R1, R2 and so on.
        if (refuseRequests)
            return QString();
        Request r{QStringLiteral("R%1").arg(++lastId), symbol, interval, from, to, count, includeWeekends, side};
        requests.append(r);
        return r.id;
    }
    // The id is only noted. The request stays in requests and can still be finished, which lets a
    // test deliver an answer after a cancel.
    void cancelRequest(const QString &requestId) override { cancelled.append(requestId); }
    hvdata::session::ChartSessionState chartSessionState() const override { return state; }
    // A new symbol starts at zero, so the value is subscriptions minus unsubscriptions; it falls
    // below zero when there are more of the latter.
    void subscribeSymbol(const QString &symbol) override { subscriptions[symbol] += 1; }
    void unsubscribeSymbol(const QString &symbol) override { subscriptions[symbol] -= 1; }

    void finish(const QString &id, QSharedPointer<TACandles> samples, const QString &next = QString(),
                double lastBarTime = 0, double lastBarVolume = 0)
    {
        emit requestFinished(id, samples, next, lastBarTime, lastBarVolume);
    }
    void fail(const QString &id, const QString &error) { emit requestFailed(id, error); }
    void setState(hvdata::session::ChartSessionState s)
    {
        // Stored before the signal, so that a slot calling chartSessionState() already sees the
        // new state.
        state = s;
        emit chartSessionStateChanged(this, s);
    }
    void price(const hvdata::marketdata::PriceUpdate &p) { emit priceUpdated(this, p); }

    QList<Request> requests;
    QStringList cancelled;
    QMap<QString, int> subscriptions;
    QMap<QString, hvdata::marketdata::SymbolPrecision> precisions;
    hvdata::session::ChartSessionState state = hvdata::session::ChartDisconnected;
    bool opensAtPreviousClose = true;
    bool refuseRequests = false;
    int lastId = 0;
};

/*
 * Serves pages of computed candles for history requests, so that the HTTP side can be measured
 * with no broker behind it. Each request lets the base class register it and issue its id.
 * Zero-delay timers then finish the pages one by one, each naming the id of the next until the
 * last names none.
 */
#pragma once

#include "webapi/FakeWebMediator.h"

#include <QTimer>

// The tests' fake front, answering history requests by itself: a request for count samples
// comes back in pages of pageSize, one page per event-loop pass, as the broker's feed does.
class BenchMediator : public FakeWebMediator
{
public:
    int pageSize = 1000;

    QList<hvdata::marketdata::QuoteSnapshot> quotes(const QStringList &symbols, qint64 since) const override
    {
        if (symbols.isEmpty() && since == 0)
            return quoteList;
        QList<hvdata::marketdata::QuoteSnapshot> out;
        for (const auto &q : quoteList) {
            // A quote whose time equals since is left out; only later ones count as changed.
            if ((symbols.isEmpty() || symbols.contains(q.symbol)) && q.time > since)
                out.append(q);
        }
        return out;
    }

    QString requestHistory(const fx::DataFeed &feed, const QString &symbol, const QString &interval,
                           const QDateTime &from, const QDateTime &to, int count, bool includeWeekends,
                           QuotationSide side, int deliveredAtTo = 0) override
    {
        const QString id =
            FakeWebMediator::requestHistory(feed, symbol, interval, from, to, count, includeWeekends, side, deliveredAtTo);
        // Rounded up, and at least one page: a count of 5000 gives 5999 / 1000 = 5 pages, and a
        // count of 0 still gets one.
        const int pages = qMax(1, (count + pageSize - 1) / pageSize);
        QTimer::singleShot(0, this, [this, id, pages] { sendPage(id, id, 0, pages); });
        return id;
    }

private:
    void sendPage(const QString &firstId, const QString &id, int index, int pages)
    {
        const QString next = index + 1 < pages ? firstId + QLatin1Char('-') + QString::number(index + 2) : QString();
        // Pages run back in time, each in ascending order.
        auto page = QSharedPointer<TACandles>::create();
        page->reserve(pageSize);
        // Page 0 ends at the fixed time and page 1 begins its end 1000 x 60000 ms earlier, so
        // neighbouring pages meet without a gap or a shared bar.
        const double end = 1577836800000.0 - double(index) * pageSize * 60000.0;
        for (int i = 0; i < pageSize; ++i) {
            const double t = end - double(pageSize - i) * 60000.0;
            const double p = 1.1 + (i % 100) * 0.00011;
            page->append(TACandle(p, p + 0.00021, p - 0.00013, p + 0.00007, 100 + i, 0, t));
        }
        finish(id, page, next, 1577836800000.0, 12);
        if (!next.isEmpty())
            QTimer::singleShot(0, this, [this, firstId, next, index, pages] { sendPage(firstId, next, index + 1, pages); });
    }
};

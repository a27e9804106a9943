#pragma once

#include "marketdata/QuoteSnapshot.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace hvapi {
namespace web {

// Formats each quote and live price once per date format, however many answers carry it:
// every open stream writes the same tick, and "/v1/prices" mostly repeats unchanged quotes.
class PriceJsonCache
{
public:
    // The stream's tick object, framed as one chunk.
    const QByteArray &tickChunk(const QString &symbol, qint64 time, double bid, double ask, int format);
    // The "/v1/prices" object of a quote, appended to out.
    void appendPriceObject(QByteArray &out, const hvdata::marketdata::QuoteSnapshot &quote, int format);

    static QByteArray tickJson(const QString &symbol, qint64 time, double bid, double ask, int format);
    static void appendPriceJson(QByteArray &out, const hvdata::marketdata::QuoteSnapshot &quote, int format);

    int cachedQuotes() const { return m_prices.size(); }

private:
    struct Tick
    {
        QString symbol;
        qint64 time = 0;
        double bid = 0.0;
        double ask = 0.0;
        bool valid = false;
        QByteArray chunk[2];
    };
    struct Price
    {
        qint64 time = 0;
        double bid = 0.0;
        double ask = 0.0;
        double high = 0.0;
        double low = 0.0;
        QByteArray json[2];
    };

    Tick m_tick;
    QHash<QString, Price> m_prices;
};

} // namespace web
} // namespace hvapi

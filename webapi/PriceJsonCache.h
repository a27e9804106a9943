#pragma once

#include "marketdata/QuoteSnapshot.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

namespace hvapi {
namespace web {

// Formats each quote and live price once per date format, however many answers carry it:
// every open stream writes the same tick, and "/v1/prices" mostly repeats unchanged quotes.
class PriceJsonCache
{
public:
    // The stream's tick object, framed as one chunk.
    const QByteArray &tickChunk(const QString &symbol, qint64 time, double bid, double ask, int format);
    // The "/v1/prices" object of a quote, appended to out. position is the quote's place in
    // its answer: the mediator lists quotes in a steady order, so the place usually finds the
    // entry without hashing the name.
    void appendPriceObject(QByteArray &out, const hvdata::marketdata::QuoteSnapshot &quote, int format,
                           int position = -1);

    static QByteArray tickJson(const QString &symbol, qint64 time, double bid, double ask, int format);
    static void appendPriceJson(QByteArray &out, const hvdata::marketdata::QuoteSnapshot &quote, int format);

    int cachedQuotes() const { return m_prices.size(); }
    // A buffer for building a whole answer, emptied; it keeps its capacity between answers.
    QByteArray &bodyBuffer();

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
        QString symbol;
        qint64 time = 0;
        double bid = 0.0;
        double ask = 0.0;
        double high = 0.0;
        double low = 0.0;
        QByteArray json[2];
    };

    Tick m_tick;
    QVector<Price> m_prices;
    QHash<QString, int> m_priceIndex;
    QByteArray m_body;
};

} // namespace web
} // namespace hvapi

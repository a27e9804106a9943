/*
 * Builds the JSON for stream ticks and price list entries and keeps the text, one copy per date
 * format, until the quote changes. One slot holds the latest tick; list prices have an entry per
 * symbol, in a vector that a hash indexes. A changed value empties both copies, and the static
 * builders refill the one asked for.
 */
#include "webapi/PriceJsonCache.h"

#include "webapi/WebQueryFormat.h"

namespace hvapi {
namespace web {

namespace {
// More names than any broker lists: a mediator that keeps inventing names cannot grow it.
constexpr int maxCachedQuotes = 20000;

int slotOf(int format)
{
    // Every format but UnixDateTime shares slot 1; a third would need its own.
    return format == UnixDateTime ? 0 : 1;
}
} // namespace

QByteArray PriceJsonCache::tickJson(const QString &symbol, qint64 time, double bid, double ask, int format)
{
    QByteArray json;
    json.reserve(128);
    json += "{\"tick\":{\"instrument\":";
    appendJsonString(json, symbol);
    // The literals below take 26 of the 32 bytes, so a new field has to enlarge this.
    char tail[32 + 2 * maxNumberChars + maxTimeChars];
    char *p = writeLiteral(tail, ",\"time\":\"");
    p = writeTime(p, time, format);
    p = writeLiteral(p, "\",\"bid\":");
    p = writeNumber(p, bid);
    p = writeLiteral(p, ",\"ask\":");
    p = writeNumber(p, ask);
    p = writeLiteral(p, "}}");
    json.append(tail, int(p - tail));
    return json;
}

// The reference points into the one tick slot, which the next different quote empties.
const QByteArray &PriceJsonCache::tickChunk(const QString &symbol, qint64 time, double bid, double ask,
                                            int format)
{
    if (!m_tick.valid || m_tick.time != time || m_tick.bid != bid || m_tick.ask != ask || m_tick.symbol != symbol) {
        m_tick.symbol = symbol;
        m_tick.time = time;
        m_tick.bid = bid;
        m_tick.ask = ask;
        m_tick.valid = true;
        m_tick.chunk[0].clear();
        m_tick.chunk[1].clear();
    }
    QByteArray &chunked = m_tick.chunk[slotOf(format)];
    if (chunked.isEmpty())
        chunked = chunk(tickJson(symbol, time, bid, ask, format));
    return chunked;
}

QByteArray &PriceJsonCache::bodyBuffer()
{
    // A body that grew very large once is not kept for ever.
    if (m_body.capacity() > 1024 * 1024) {
        m_body.clear();
        m_body.squeeze();
    }
    m_body.resize(0);
    return m_body;
}

void PriceJsonCache::appendPriceJson(QByteArray &out, const hvdata::marketdata::QuoteSnapshot &quote, int format)
{
    out += "{\"instrument\":";
    appendJsonString(out, quote.symbol);
    char tail[64 + 4 * maxNumberChars + maxTimeChars];
    char *p = writeLiteral(tail, ",\"time\":\"");
    p = writeTime(p, quote.time, format);
    p = writeLiteral(p, "\",\"bid\":");
    p = writeNumber(p, quote.bid);
    p = writeLiteral(p, ",\"ask\":");
    p = writeNumber(p, quote.ask);
    // A high or low of exactly 0 counts as absent and its key is left out.
    if (quote.high != 0.0) {
        p = writeLiteral(p, ",\"high\":");
        p = writeNumber(p, quote.high);
    }
    if (quote.low != 0.0) {
        p = writeLiteral(p, ",\"low\":");
        p = writeNumber(p, quote.low);
    }
    *p++ = '}';
    out.append(tail, int(p - tail));
}

void PriceJsonCache::appendPriceObject(QByteArray &out, const hvdata::marketdata::QuoteSnapshot &quote, int format,
                                       int position)
{
    int index = position;
    // The place is a hint and the symbol decides: if an answer holds just the second cached name,
    // place 0 mismatches and the hash gives index 1.
    if (index < 0 || index >= m_prices.size() || m_prices.at(index).symbol != quote.symbol) {
        index = m_priceIndex.value(quote.symbol, -1);
        if (index < 0) {
            if (m_prices.size() >= maxCachedQuotes) {
                // The vector and the hash are emptied together, as the hash stores vector indexes.
                m_prices.clear();
                m_priceIndex.clear();
            }
            index = m_prices.size();
            m_prices.append(Price());
            m_prices.last().symbol = quote.symbol;
            m_priceIndex.insert(quote.symbol, index);
        }
    }
    Price &price = m_prices[index];
    if (price.time != quote.time || price.bid != quote.bid || price.ask != quote.ask || price.high != quote.high
        || price.low != quote.low) {
        price.time = quote.time;
        price.bid = quote.bid;
        price.ask = quote.ask;
        price.high = quote.high;
        price.low = quote.low;
        price.json[0].clear();
        price.json[1].clear();
    }
    QByteArray &json = price.json[slotOf(format)];
    // Empty text, not the comparison above, decides on formatting: a new entry for a quote of all
    // zeros compares equal and is still written.
    if (json.isEmpty())
        appendPriceJson(json, quote, format);
    out += json;
}

} // namespace web
} // namespace hvapi

/*
 * Passes on the history engine's daily bars and its update signal, of which only the symbol is
 * kept.
 */
#include "chartwindow/HistoricalOfferDailyBars.h"

#include "marketdata/HistoricalOffer.h"

HistoricalOfferDailyBars::HistoricalOfferDailyBars(HistoricalOffer *offer, QObject *parent)
    : DailyBarSource(parent), m_offer(offer)
{
    if (offer)
        connect(offer, &DailyOpenSource::dailyOpenUpdated, this,
                [this](const QString &symbol, double) { emit dailyOpenUpdated(symbol); });
}

TACandle HistoricalOfferDailyBars::lastDailyBar(const QString &symbol, int index) const
{
    // Without an engine, or once it is destroyed, the answer is a default candle.
    return m_offer ? m_offer->lastCandle(symbol, index) : TACandle();
}

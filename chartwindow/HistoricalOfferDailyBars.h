#pragma once

#include "chartwindow/DailyBarSource.h"

#include <QPointer>

class HistoricalOffer;

// The daily bars of the broker's history engine.
class HistoricalOfferDailyBars : public DailyBarSource
{
    Q_OBJECT

public:
    explicit HistoricalOfferDailyBars(HistoricalOffer *offer, QObject *parent = nullptr);

    TACandle lastDailyBar(const QString &symbol, int index) const override;

private:
    QPointer<HistoricalOffer> m_offer;
};

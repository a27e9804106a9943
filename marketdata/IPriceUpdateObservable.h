#pragma once

#include "marketdata/PriceUpdate.h"

#include <QString>

class PriceUpdateObserver;

// A source of live prices with subscriber counts per symbol. The first four operations are
// queued into the source's thread and return at once.
class IPriceUpdateObservable
{
public:
    virtual ~IPriceUpdateObservable() = default;

    virtual void addSymbol(const QString &symbol) = 0;
    virtual void removeSymbol(const QString &symbol) = 0;
    virtual void addObserver(PriceUpdateObserver *observer) = 0;
    virtual void removeObserver(PriceUpdateObserver *observer) = 0;
    virtual void update(const hvdata::marketdata::PriceUpdate &priceUpdate) = 0;
};

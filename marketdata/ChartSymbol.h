/*
 * Pairs a symbol with the name of its feed as one value that Qt can carry in a QVariant; two are
 * equal when both strings match exactly, including case.
 */
#pragma once

#include "marketdata/DataFeed.h"

#include <QMetaType>
#include <QString>

namespace fx {

// A symbol together with the feed that serves it.
struct ChartSymbol
{
    QString symbol;
    DataFeed dataFeed;

    ChartSymbol() = default;
    ChartSymbol(const QString &symbol, const DataFeed &dataFeed) : symbol(symbol), dataFeed(dataFeed) {}

    bool operator==(const ChartSymbol &other) const
    {
        return symbol == other.symbol && dataFeed == other.dataFeed;
    }
    bool operator!=(const ChartSymbol &other) const { return !(*this == other); }
};

} // namespace fx

Q_DECLARE_METATYPE(fx::ChartSymbol)

/*
 * Takes the first entry of the split text and divides it at its colons; later entries are ignored,
 * and no entry at all gives a default-constructed result.
 */
#include "chartwindow/ChartDropText.h"

#include "tables/OfferTableProxyModel.h"

#include <QStringList>

ChartDropText ChartDropText::parse(const QString &text)
{
    ChartDropText drop;
    const QStringList parts = OfferTableProxyModel::splitSymbolList(text);
    if (parts.isEmpty())
        return drop;
    const QStringList pieces = parts.first().split(QLatin1Char(':'));
    // "EURUSD" fills only the symbol, while "abc:EURUSD" gives feed "abc" and symbol "EURUSD";
    // anything after a second colon is dropped.
    if (pieces.size() == 1) {
        drop.symbol = pieces.first();
    } else {
        drop.dataFeed = pieces.at(0);
        drop.symbol = pieces.at(1);
    }
    return drop;
}

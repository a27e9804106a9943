/*
 * Holds the price test of an alert as two static functions without state: for each quote the model
 * gets the watched price from sidePrice() and passes it to conditionHolds().
 */
#include "chartwindow/PriceAlertItem.h"

#include <algorithm>

PriceAlertItem::PriceAlertItem(QObject *parent) : QObject(parent) {}

bool PriceAlertItem::sidePrice(int side, double bid, double ask, double *price)
{
    switch (side) {
    case Bid:
        *price = bid;
        return true;
    case Ask:
        *price = ask;
        return true;
    // A bid of 1.1000 and an ask of 1.1002 give 1.1001.
    case Mid:
        *price = (bid + ask) * 0.5;
        return true;
    default:
        return false;
    }
}

bool PriceAlertItem::conditionHolds(int condition, double price, double y2, double y3)
{
    // Levels 1.2 and 1.1 mean the band 1.1 to 1.2. Above and Below use y2 alone, unsorted.
    const double lo = std::min(y2, y3);
    const double hi = std::max(y2, y3);
    switch (condition) {
    case Above:
        return price >= y2;
    case Below:
        return price <= y2;
    case Inside:
        return lo <= price && price <= hi;
    case Outside:
        return price < lo || price > hi;
    default:
        return false;
    }
}

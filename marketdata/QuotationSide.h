#pragma once

#include <QMetaType>

// The price side of a series.
enum QuotationSide : int {
    BidSide = 0,
    AskSide = 1,
    MidSide = 2 // (bid + ask) / 2 per value
};

Q_DECLARE_METATYPE(QuotationSide)

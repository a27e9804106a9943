#pragma once

#include "marketdata/DataFeed.h"

#include <QString>

// What a text dropped on a chart names: the first symbol of the text, and the data feed when
// it is written "feed:symbol". Rows dragged out of the trading tables give their first cell.
struct ChartDropText
{
    fx::DataFeed dataFeed;
    QString symbol;

    static ChartDropText parse(const QString &text);
};

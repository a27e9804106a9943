#pragma once

#include "marketdata/ChartSymbol.h"

// A price alert the chart asks for from its price axis: fire when the price of `symbol` on
// `side` crosses `level` in the direction of `condition`.
struct ChartAlertRequest
{
    enum Condition { Above = 0, Below = 1 };
    enum Side { Bid = 3, Ask = 4, Mid = 5 };

    fx::ChartSymbol symbol;
    int condition = Above;
    int side = Bid;
    double level = 0;
};

// The program's price alerts, as the chart's "Create Alarm" command reaches them.
class ChartAlertService
{
public:
    virtual ~ChartAlertService() = default;
    virtual void addAlert(const ChartAlertRequest &request) = 0;
};

#pragma once

#include "chartwindow/PriceAlertId.h"
#include "marketdata/ChartSymbol.h"

#include <QObject>
#include <QString>

// One price alert. The fields are plain data that its creators (the chart's alarm command,
// the alert dialog, the file reader) fill in before the item enters the model; afterwards
// only the model changes them.
class PriceAlertItem : public QObject
{
    Q_OBJECT

public:
    enum PriceSide { Bid = 3, Ask = 4, Mid = 5 };
    enum Condition { Above = 0, Below = 1, Inside = 2, Outside = 3 };
    enum Status { Waiting = 0, Triggered = 1 };

    explicit PriceAlertItem(QObject *parent = nullptr);

    PriceAlertId id;
    bool enabled = true;
    fx::ChartSymbol chartSymbol;
    qint16 y1 = Bid;
    int condition = Above;
    double y2 = 0;
    double y3 = 0;
    int repeat = 1;
    QString comment;
    // Session state, never stored.
    double last = 0;
    int status = Waiting;
    double lastValid = 0;

    // The price of `side` in a quote (3 bid, 4 ask, 5 mid); false for any other side.
    static bool sidePrice(int side, double bid, double ask, double *price);
    // Whether a price meets the condition with the levels; bounds of a band in either order,
    // inclusive for Inside, exclusive for Outside. False for an unknown condition.
    static bool conditionHolds(int condition, double price, double y2, double y3);
};

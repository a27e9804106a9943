#pragma once

#include "platform/simbroker/PriceModel.h"
#include "platform/simbroker/SimHistory.h"

#include <QByteArray>
#include <QVector>

namespace simbroker {

// Builds bars and ticks of any timeframe from the price model on demand. Minute bars (m1 …
// m30) are aligned on UTC minutes, hour bars (H1 … H8) on the trading day's 17:00 New York
// start, D1/W1/M1 are trading days, weeks (from Sunday 17:00) and months. Every bar is the
// aggregation of the bars below it.
class HistoryBuilder
{
public:
    // "t1", "m1", "H4", "D1", "W1", "M1" … of the catalogue; false for anything else.
    static bool parseTimeframe(const QByteArray &id, int *unit, int *size);
    static QVector<SimTimeframe> catalogue();

    struct Period
    {
        qint64 start = 0;
        qint64 end = 0;
        qint64 firstDay = 0;
        qint64 lastDay = 0;
    };
    static Period period(int unit, int size, qint64 ms);

    // Bars whose start lies in [fromMs, toMs], no later than now, newest `maxBars` of them,
    // ascending. `fromMs` may be the lowest qint64 for no bound.
    static QVector<SimBar> bars(PriceCursor &cursor, int unit, int size, qint64 fromMs, qint64 toMs, qint64 nowMs,
                                int maxBars, bool includeWeekends);

    // One step of the walk back through time that bars() takes: the period holding `t`, its
    // bar when it has one, and where the walk goes on.
    struct Step
    {
        bool stop = false;    // the period starts before `lowest`: the walk ends
        bool hasBar = false;
        SimBar bar;
        qint64 start = 0;     // the period's bounds
        qint64 end = 0;
        qint64 next = 0;      // the walk's next instant
    };
    static Step step(PriceCursor &cursor, int unit, int size, qint64 t, qint64 lowest, qint64 nowMs,
                     bool includeWeekends);
    // The lowest instant the walk reaches for a lower bound `fromMs`.
    static qint64 lowestOf(qint64 fromMs);
    // The latest `maxTicks` ticks up to `toMs`, one instant every `tickIntervalMs` with
    // `ticksPerInstant` ticks at each (their prices those of the milliseconds just before).
    static QVector<SimTick> ticks(PriceCursor &cursor, qint64 fromMs, qint64 toMs, qint64 nowMs, int maxTicks,
                                  int tickIntervalMs, int ticksPerInstant = 1);

    static SimBar toSimBar(const PriceModel &model, qint64 startMs, const LogBar &b);
};

} // namespace simbroker

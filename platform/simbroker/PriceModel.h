#pragma once

#include "platform/simbroker/SimConfig.h"

#include <QHash>
#include <QVector>
#include <limits>

namespace simbroker {

// A bar in log-price space (o, h, l, c are natural logs of the bid) with its tick volume.
struct LogBar
{
    double o = 0, h = 0, l = 0, c = 0;
    int v = 0;
};

// Deterministic price model of one instrument. Prices are fixed top-down so that any instant
// is cheap to evaluate and every level is exactly the aggregation of the one below:
//  - the log price at each trading-day start comes from independent anchors every 1024 days
//    and a Brownian bridge subdivided down to single days;
//  - each day's high and low are drawn from the bridge's extreme distribution; its hours are a
//    bridge between the day's open and close whose extremes are then stretched monotonically
//    onto the day's high and low; minutes are made from their hour the same way;
//  - inside a minute the price runs through six vertices (open, the high and the low and two
//    others in some order, close) along monotone legs of varying speed, so the extremes up to
//    any instant are known exactly.
// Quotes are rounded to the instrument's digits only on output; rounding is monotone, so the
// aggregation property survives it.
class PriceModel
{
public:
    PriceModel(const SimInstrument &instrument, quint64 seed, double referenceOle);

    const SimInstrument &instrument() const { return m_instrument; }
    double spreadPrice() const { return m_spread; }
    // Rounded bid of a log price, and the ask that goes with a rounded bid.
    double bidPrice(double logPrice) const;
    double askPrice(double bid) const;

    // `cache` (optional) keeps the bridge's nodes, which are day starts themselves, so that
    // neighbouring days share the upper levels of the bridge.
    double dayStartLog(qint64 day, QHash<qint64, double> *cache = nullptr) const;
    LogBar dayBar(qint64 day) const;
    // Same, with the day's open and close (the log prices at its start and at the next day's start) known.
    LogBar dayBar(qint64 day, double openLog, double closeLog) const;
    // Hours of a trading day (usually 24), given the day's bar.
    void hoursOfDay(qint64 day, const LogBar &dayBar, QVector<LogBar> *hours) const;
    // The 60 minutes of an hour, the hour given by its start (UTC ms, hour aligned).
    void minutesOfHour(qint64 hourStartMs, const LogBar &hourBar, LogBar *minutes) const;
    // Log price at `offsetMs` (0 … 60000) inside a minute; with `high`/`low` the extremes
    // from the minute's start up to that instant.
    double insideMinute(const LogBar &minute, qint64 minuteStartMs, qint64 offsetMs, double *high = nullptr,
                        double *low = nullptr) const;

private:
    double normal(quint64 kind, qint64 index) const;
    double uniform(quint64 kind, qint64 index) const;
    double anchor(qint64 block) const;
    void subdivide(const LogBar &parent, double variancePerChild, qint64 firstChildIndex, int count,
                   quint64 kindBoundary, quint64 kindHigh, quint64 kindLow, LogBar *children) const;

    SimInstrument m_instrument;
    quint64 m_salt = 0;
    qint64 m_referenceDay = 0;
    double m_logBase = 0;
    double m_dayVariance = 0;
    double m_anchorSigma = 0;
    double m_scale = 1;     // 10^digits
    double m_spread = 0;    // in price units, rounded to the digits
};

// Caches the day, its hours and the current hour's minutes while walking through time.
// Not thread-safe: one cursor per thread.
class PriceCursor
{
public:
    PriceCursor(const PriceModel *model, bool alwaysOpen);

    const PriceModel *model() const { return m_model; }
    bool alwaysOpen() const { return m_alwaysOpen; }

    const LogBar &day(qint64 day);
    const LogBar &hour(qint64 hourStartMs);
    const LogBar &minute(qint64 minuteStartMs);
    // Log price of the model at an instant, ignoring the weekend break.
    double modelLogAt(qint64 ms);
    // The quoted log price at an instant: frozen at the last close during the weekend break
    // unless the market is always open.
    double quoteLogAt(qint64 ms);
    // Bars up to (and including) the instant `ms`: the minute, hour or day containing it.
    LogBar partialMinute(qint64 ms);
    LogBar partialHour(qint64 ms);
    LogBar partialDay(qint64 ms);
    // Whether a trading day has quotes (weekend days only when always open).
    bool dayHasQuotes(qint64 day) const;

private:
    const PriceModel *m_model;
    bool m_alwaysOpen;
    double dayStart(qint64 day);

    QHash<qint64, LogBar> m_days;  // reserved in the constructor
    QHash<qint64, double> m_dayStarts;
    qint64 m_hoursDay = std::numeric_limits<qint64>::min();
    qint64 m_hoursStart = 0;
    QVector<LogBar> m_hours;
    qint64 m_minutesHour = std::numeric_limits<qint64>::min();
    LogBar m_minutes[60];
};

} // namespace simbroker

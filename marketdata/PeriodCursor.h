#pragma once

#include <QString>
#include <QtGlobal>

class IBCTimeConverter;

// Answers periodBoundsAt and the non-trading test for many times of one interval code,
// mostly without calling the candle-period utilities: a period holds for every time inside
// it, a non-trading break for every time before its end, and a trading time stays trading
// up to the end of its trading day (the break starts with a trading day). Intraday periods
// that tile a 24-hour trading day from its start are stepped by arithmetic. Gives the same
// answers as the free functions; meant for the resampling loops, fastest on ascending times.
class PeriodCursor
{
public:
    explicit PeriodCursor(const QString &code);
    ~PeriodCursor();
    PeriodCursor(const PeriodCursor &) = delete;
    PeriodCursor &operator=(const PeriodCursor &) = delete;

    bool isValid() const { return m_valid; }
    // The period of the code holding t; false when there is none. *reusable tells whether
    // the answer holds for every time in [start, end): not so for the odd answers the
    // utilities give in the repeated hour when daylight saving ends.
    bool periodAt(qint64 t, qint64 &start, qint64 &end, bool *reusable = nullptr);
    // The non-trading test with the offset -7.
    bool isNonTrading(qint64 t);

private:
    bool sdkPeriod(qint64 t, int unit, int size, qint64 &start, qint64 &end);
    bool loadDay(qint64 t);

    IBCTimeConverter *m_converter = nullptr;
    bool m_valid = false;
    int m_seconds = 0; // second codes: n
    int m_unit = 0;
    int m_size = 0;
    qint64 m_unitLength = 0; // length of a minute or hour period, 0 for day and longer
    qint64 m_nominal = 0;    // the same when such periods tile the trading day
    // the current period
    bool m_hasPeriod = false;
    qint64 m_start = 0;
    qint64 m_end = 0;
    // the trading day around the last lookup
    bool m_hasDay = false;
    qint64 m_dayStart = 0;
    qint64 m_dayEnd = 0;
    bool m_dayTiled = false; // intraday periods step from the day start by m_nominal
    // non-trading cache: [m_ntFrom, m_ntTo) has the answer m_ntValue
    bool m_hasNt = false;
    qint64 m_ntFrom = 0;
    qint64 m_ntTo = 0;
    bool m_ntValue = false;
};

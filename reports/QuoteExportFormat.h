#pragma once

#include "marketdata/TACandle.h"

#include <QDateTime>
#include <QString>

// The three file formats of the historical-quotes export: their suggested file names, filters
// and lines. Prices carry the instrument's decimals, volumes are whole numbers.
class QuoteExportFormat
{
public:
    enum Format { Vantorel = 0, MetaTrader4 = 1, NinjaTrader7 = 2 };

    // `digits` are the instrument's price decimals; below 0, the shortest exact form.
    QuoteExportFormat(int format, const QString &interval, Qt::TimeSpec timeSpec, bool milliseconds, int digits);

    // The interval is one tick ("t1") / of the day unit (any count).
    bool isTick() const { return m_tick; }
    bool isDay() const { return m_day; }

    // One line of the file, with its line feed.
    QString line(const TACandle &sample) const;

    // Formats 0 and 1: "EURUSD_m1_Bid_2015-03-01_000000_2015-03-02_000000.csv" (format 0 of
    // ticks without the side); format 2: "$EURUSD.Bid.txt". `side` 0 bid, 1 ask.
    static QString suggestedFileName(int format, const QString &symbol, const QString &interval, int side,
                                     const QDateTime &from, const QDateTime &to);
    static QString fileFilter(int format);
    // The decimals of a price step such as 0.00001; -1 when the step is unknown.
    static int digitsOfTickSize(double tickSize);

private:
    QString price(double value) const;
    QString time(double msecs, const QString &format) const;

    int m_format;
    bool m_tick = false;
    bool m_day = false;
    Qt::TimeSpec m_timeSpec;
    QString m_timeFormat;
    int m_digits;
};

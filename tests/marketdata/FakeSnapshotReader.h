/*
 * Serves rows filled in by a test through the broker's snapshot reader interface, each getter
 * picking one field of the row at the given index. The caller must keep indexes below size(),
 * since no getter checks them.
 */
#pragma once

#include "marketdata/CandlePeriods.h"
#include "platform/brokerconnect/IBCResponseReaders.h"

#include <QVector>

// A snapshot answer held in memory: bars (bid and ask columns) or ticks.
class FakeSnapshotReader : public brokerconnect::TThreadSafeAddRefImpl<IBCMarketDataSnapshotResponseReader>
{
public:
    // One bar or tick. The time is in milliseconds and becomes a DATE only when read through
    // getDate.
    struct Row
    {
        qint64 time = 0;
        double bidOpen = 0, bidHigh = 0, bidLow = 0, bidClose = 0;
        double askOpen = 0, askHigh = 0, askLow = 0, askClose = 0;
        int volume = 0;
    };

    bool bars = true;
    QVector<Row> rows;
    double lastBarTime = 0;
    int lastBarVolume = 0;

    // `count` m1 bars from `first` on, the ask 0.0002 above the bid.
    static FakeSnapshotReader *minuteBars(qint64 first, int count)
    {
        auto *r = new FakeSnapshotReader;
        for (int i = 0; i < count; ++i) {
            const double o = 1.1 + i * 0.0001;
            // For i = 2 the bar starts 120000 ms after first, with bid open 1.1002, high 1.1005,
            // low 1.0999, close 1.1003, ask open 1.1004 and volume 12.
            r->rows.append({first + i * 60000, o, o + 0.0003, o - 0.0003, o + 0.0001, o + 0.0002, o + 0.0005,
                            o - 0.0001, o + 0.0003, 10 + i});
        }
        return r;
    }

    bool isBar() override { return bars; }
    int size() override { return rows.size(); }
    DATE getDate(int i) override { return msToOleDate(rows[i].time); }
    double getBidOpen(int i) override { return rows[i].bidOpen; }
    double getBidHigh(int i) override { return rows[i].bidHigh; }
    double getBidLow(int i) override { return rows[i].bidLow; }
    double getBidClose(int i) override { return rows[i].bidClose; }
    double getAskOpen(int i) override { return rows[i].askOpen; }
    double getAskHigh(int i) override { return rows[i].askHigh; }
    double getAskLow(int i) override { return rows[i].askLow; }
    double getAskClose(int i) override { return rows[i].askClose; }
    int getVolume(int i) override { return rows[i].volume; }
    // A tick has no columns of its own: its bid and ask are read from the close fields, so tick
    // rows must fill those.
    double getBid(int i) override { return rows[i].bidClose; }
    double getAsk(int i) override { return rows[i].askClose; }
    // Returned unconverted, unlike the row times, so a test must set lastBarTime as a DATE and not
    // in milliseconds.
    DATE getLastBarTime() override { return lastBarTime; }
    int getLastBarVolume() override { return lastBarVolume; }
};

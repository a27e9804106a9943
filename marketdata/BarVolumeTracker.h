#pragma once

#include <QString>

// Turns the broker's per-minute volume figures of live ticks into the volume of the newest
// bar: within one minute the figure replaces the minute's share, a new minute adds to it.
struct BarVolumeTracker
{
    QString interval;
    bool isM1 = false;
    double minute = 0;    // ms: start of the minute of the latest figure
    int minuteVolume = 0; // the latest figure of that minute
    int barVolume = 0;    // volume of the newest bar

    static double floorToMinute(double time);

    void setInterval(const QString &code)
    {
        interval = code;
        isM1 = code == QLatin1String("m1");
    }
    void reset(double time, int minuteVolume, int barVolume);
    int update(double time, int volume);
};

/*
 * Keeps a running volume for the newest bar from figures that grow within a minute; reset sets the
 * baseline that later update calls build on.
 */
#include "marketdata/BarVolumeTracker.h"

#include <cmath>

double BarVolumeTracker::floorToMinute(double time)
{
    return std::floor(time / 60000.0) * 60000.0;
}

void BarVolumeTracker::reset(double time, int minuteVol, int barVol)
{
    minute = floorToMinute(time);
    minuteVolume = minuteVol;
    barVolume = barVol;
}

// With a minute share of 10 and a bar volume of 100, a figure of 15 in the same minute gives 105,
// and 4 in the next minute gives 109. A time before the current minute changes nothing.
int BarVolumeTracker::update(double time, int volume)
{
    if (time < minute)
        return barVolume;
    const double m = floorToMinute(time);
    int result = 0;
    if (isM1)
        result = volume;
    else if (m == minute)
        result = barVolume - minuteVolume + volume;
    else
        result = barVolume + volume;
    barVolume = result;
    minute = m;
    minuteVolume = volume;
    return result;
}

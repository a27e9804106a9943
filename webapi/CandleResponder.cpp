/*
 * Writes one candle as a JSON object straight into the caller's buffer, with each helper returning
 * the position after its text. The room is not checked here, so another member in the row means
 * checking that maxRowBytes still covers it.
 */
#include "webapi/CandleResponder.h"

namespace hvapi {
namespace web {

int CandleResponder::writeRow(char *row, const TACandles &samples, int i, bool newestOfPage, double lastBarTime,
                              double lastBarVolume, int format)
{
    // Built in place and appended once: this runs for every row not copied from a kept page.
    char *p = writeLiteral(row, "{\"time\":\"");
    p = writeTime(p, sampleTime(samples.timestamp.at(i)), format);
    p = writeLiteral(p, "\",\"open\":");
    p = writeNumber(p, samples.open.at(i));
    p = writeLiteral(p, ",\"high\":");
    p = writeNumber(p, samples.high.at(i));
    p = writeLiteral(p, ",\"low\":");
    p = writeNumber(p, samples.low.at(i));
    p = writeLiteral(p, ",\"close\":");
    p = writeNumber(p, samples.close.at(i));
    p = writeLiteral(p, ",\"volume\":");
    p = writeNumber(p, samples.volume.at(i));
    const qint64 lastBar = sampleTime(lastBarTime);
    // A last-bar time of 0 means there is none, and both members are left out. The volume is
    // nested inside, so it never appears without its time.
    if (newestOfPage && lastBar != 0) {
        p = writeLiteral(p, ",\"lastBarTime\":\"");
        p = writeTime(p, lastBar, format);
        *p++ = '"';
        if (lastBarVolume != 0.0) {
            p = writeLiteral(p, ",\"lastBarVolume\":");
            p = writeNumber(p, lastBarVolume);
        }
    }
    *p++ = '}';
    return int(p - row);
}

} // namespace web
} // namespace hvapi

/*
 * Formats one tick straight into the caller's buffer by passing a moving write pointer through the
 * literal, time and number writers in turn.
 */
#include "webapi/TickResponder.h"

namespace hvapi {
namespace web {

int TickResponder::writeRow(char *row, const TACandles &samples, int i, int format)
{
    char *p = writeLiteral(row, "{\"time\":\"");
    p = writeTime(p, sampleTime(samples.timestamp.at(i)), format);
    p = writeLiteral(p, "\",\"bid\":");
    p = writeNumber(p, samples.high.at(i));
    p = writeLiteral(p, ",\"ask\":");
    p = writeNumber(p, samples.low.at(i));
    *p++ = '}';
    return int(p - row);
}

} // namespace web
} // namespace hvapi

#include "webapi/TickResponder.h"

namespace hvapi {
namespace web {

void TickResponder::appendRow(QByteArray &out, const TACandles &samples, int i, bool, double, double) const
{
    char row[64 + 2 * maxNumberChars + maxTimeChars];
    char *p = writeLiteral(row, "{\"time\":\"");
    p = writeTime(p, sampleTime(samples.timestamp.at(i)), dateTimeFormat());
    p = writeLiteral(p, "\",\"bid\":");
    p = writeNumber(p, samples.high.at(i));
    p = writeLiteral(p, ",\"ask\":");
    p = writeNumber(p, samples.low.at(i));
    *p++ = '}';
    out.append(row, int(p - row));
}

} // namespace web
} // namespace hvapi

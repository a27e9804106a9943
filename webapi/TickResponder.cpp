#include "webapi/TickResponder.h"

namespace hvapi {
namespace web {

void TickResponder::appendRow(QByteArray &out, const TACandles &samples, int i, bool, double, double) const
{
    out += "{\"time\":\"";
    appendTime(out, sampleTime(samples.timestamp.at(i)), dateTimeFormat());
    out += "\",\"bid\":";
    appendNumber(out, samples.high.at(i));
    out += ",\"ask\":";
    appendNumber(out, samples.low.at(i));
    out += '}';
}

} // namespace web
} // namespace hvapi

#include "webapi/CandleResponder.h"

namespace hvapi {
namespace web {

void CandleResponder::appendRow(QByteArray &out, const TACandles &samples, int i, bool newestOfPage,
                                double lastBarTime, double lastBarVolume) const
{
    const int format = dateTimeFormat();
    out += "{\"time\":\"";
    appendTime(out, sampleTime(samples.timestamp.at(i)), format);
    out += "\",\"open\":";
    appendNumber(out, samples.open.at(i));
    out += ",\"high\":";
    appendNumber(out, samples.high.at(i));
    out += ",\"low\":";
    appendNumber(out, samples.low.at(i));
    out += ",\"close\":";
    appendNumber(out, samples.close.at(i));
    out += ",\"volume\":";
    appendNumber(out, samples.volume.at(i));
    const qint64 lastBar = sampleTime(lastBarTime);
    if (newestOfPage && lastBar != 0) {
        out += ",\"lastBarTime\":\"";
        appendTime(out, lastBar, format);
        out += '"';
        if (lastBarVolume != 0.0) {
            out += ",\"lastBarVolume\":";
            appendNumber(out, lastBarVolume);
        }
    }
    out += '}';
}

} // namespace web
} // namespace hvapi

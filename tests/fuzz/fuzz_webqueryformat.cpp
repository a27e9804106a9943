// The HTTP API's JSON writers on any number, time and text: a number reads back as the same
// double and the fast writer agrees with Qt's conversion; a time reads back as the same
// instant; a text is a JSON string that reads back as the same text; nothing is written past
// the room a writer may take.

#include "FuzzSupport.h"

#include "webapi/WebQueryFormat.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstring>

using namespace hvapi::web;

// The first eight bytes of an input are the number, the next eight the time and the rest the text,
// so one input drives the three writers independently.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Sixteen bytes are the least that fill the number and the time; an input of exactly sixteen
    // leaves an empty text.
    if (size < 16 || size > 4096)
        return 0;
    double value;
    qint64 msecs;
    // Copying the raw bytes lets the number take any bit pattern, NaN and the infinities included,
    // and needs no alignment of data.
    std::memcpy(&value, data, 8);
    std::memcpy(&msecs, data + 8, 8);
    // Bytes that are not UTF-8 become replacement characters here, so the round trip below
    // compares decoded texts and not the input's bytes.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 16), int(size - 16));

    // Numbers.
    const QByteArray number = formatNumber(value);
    fuzz::check(number == formatNumberPortable(value), "the fast number writer differs from Qt's",
                QString::fromLatin1(number + " / " + formatNumberPortable(value)));
    // The array is longer than the limit so that a small overrun lands inside it, where the first
    // byte past the limit, no longer 0x7f, shows it.
    char room[maxNumberChars + 16];
    std::memset(room, 0x7f, sizeof room);
    char *end = writeNumber(room, value);
    fuzz::check(end - room <= maxNumberChars && room[maxNumberChars] == 0x7f, "a number took more room than it may");
    fuzz::check(QByteArray(room, int(end - room)) == number, "writeNumber and formatNumber differ");
    if (std::isfinite(value)) {
        bool ok = false;
        const double back = number.toDouble(&ok);
        fuzz::check(ok && back == value, "a number does not read back", QString::fromLatin1(number));
        const QByteArray decimal = formatDecimal(value);
        fuzz::check(decimal.toDouble(&ok) == value && ok, "a price step does not read back", QString::fromLatin1(decimal));
    } else {
        fuzz::check(number == "null", "a number JSON cannot carry is not null", QString::fromLatin1(number));
    }

    // Times.
    for (int format : {int(UnixDateTime), int(IsoDateTime)}) {
        char timeRoom[maxTimeChars + 16];
        std::memset(timeRoom, 0x7f, sizeof timeRoom);
        char *timeEnd = writeTime(timeRoom, msecs, format);
        fuzz::check(timeEnd - timeRoom <= maxTimeChars && timeRoom[maxTimeChars] == 0x7f, "a time took more room than it may");
        const QByteArray time(timeRoom, int(timeEnd - timeRoom));
        fuzz::check(time == formatTime(msecs, format), "writeTime and formatTime differ");
        if (format == UnixDateTime) {
            fuzz::check(time == QByteArray::number(msecs), "a Unix time is not its milliseconds", QString::fromLatin1(time));
        } else if (msecs >= -62135596800000LL && msecs <= 253402300799999LL) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
            fuzz::check(time == at.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzzZ")).toLatin1(),
                        "an ISO time is not the instant", QString::fromLatin1(time));
        }
    }

    // Texts.
    QByteArray json = "[";
    // The string is put in an array because a JSON document is parsed here from an array or an
    // object, not from a bare string.
    appendJsonString(json, text);
    json += "]";
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    fuzz::check(error.error == QJsonParseError::NoError && doc.isArray(), "a text is no JSON string",
                QString::fromUtf8(json));
    fuzz::check(doc.array().at(0).toString() == text, "a JSON string reads back as another text");
    // The remainder keeps the sign of the time and always fits an int: -1500 gives the code -500.
    const QJsonDocument errorDoc = QJsonDocument::fromJson(errorJson(int(msecs % 1000), text), &error);
    fuzz::check(error.error == QJsonParseError::NoError && errorDoc.isObject(), "an error body is no JSON object");
    return 0;
}

/*
 * Turns times, numbers and strings into the bytes of JSON answers and frames them as chunks. The
 * pointer-based writers work in a buffer the caller has sized, and the append and format variants
 * wrap them with a local buffer. Nothing is null-terminated: the returned end pointer gives the
 * length.
 */
#include "webapi/WebQueryFormat.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define VANTOREL_HAVE_FLOAT_TO_CHARS 1
#endif

namespace hvapi {
namespace web {

namespace {

// Fills from the right and pads with zeros: 7 at width 3 gives 007. Digits beyond the width are
// dropped, so the caller keeps the value in range.
char *writeDigits(char *p, unsigned value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        p[i] = char('0' + value % 10);
        value /= 10;
    }
    return p + width;
}

// Days since 1970-01-01 to the proleptic Gregorian civil date (H. Hinnant's algorithm).
void civilFromDays(qint64 days, qint64 &year, unsigned &month, unsigned &day)
{
    // Moves day 0 to 0000-03-01, so a leap day falls at the end of its counted year. 1970-01-01
    // becomes 719468: era 4, day 135080 of the era, year 369 of the era, day 306 of that year,
    // month index 10, which reads back as 1 January 1970.
    days += 719468;
    // Rounds down for negative days too; plain division would put -1 into era 0.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = qint64(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

bool useFixed(double magnitude)
{
    return magnitude == 0.0 || (magnitude >= 1e-7 && magnitude < 1e21);
}

} // namespace

char *writeTime(char *p, qint64 msecs, int format)
{
    if (format == UnixDateTime) {
        const auto result = std::to_chars(p, p + maxTimeChars, msecs);
        return result.ptr;
    }
    constexpr qint64 msPerDay = 86400000;
    qint64 days = msecs / msPerDay;
    qint64 rest = msecs % msPerDay;
    // Division truncates toward zero, so times before 1970 borrow a day: -1 ms becomes day -1 with
    // 86399999 ms, written 1969-12-31T23:59:59.999Z.
    if (rest < 0) {
        rest += msPerDay;
        --days;
    }
    qint64 year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    const unsigned ms = unsigned(rest % 1000);
    const unsigned secs = unsigned(rest / 1000);

    // Years outside four digits are written at their natural length, with a minus sign when
    // negative.
    if (year >= 0 && year <= 9999)
        p = writeDigits(p, unsigned(year), 4);
    else
        p = std::to_chars(p, p + 24, year).ptr;
    *p++ = '-';
    p = writeDigits(p, month, 2);
    *p++ = '-';
    p = writeDigits(p, day, 2);
    *p++ = 'T';
    p = writeDigits(p, secs / 3600, 2);
    *p++ = ':';
    p = writeDigits(p, secs / 60 % 60, 2);
    *p++ = ':';
    p = writeDigits(p, secs % 60, 2);
    *p++ = '.';
    p = writeDigits(p, ms, 3);
    *p++ = 'Z';
    return p;
}

void appendTime(QByteArray &out, qint64 msecs, int format)
{
    char buffer[maxTimeChars];
    out.append(buffer, int(writeTime(buffer, msecs, format) - buffer));
}

QByteArray formatTime(qint64 msecs, int format)
{
    QByteArray out;
    appendTime(out, msecs, format);
    return out;
}

char *writeNumber(char *p, double value)
{
    if (!std::isfinite(value))
        return writeLiteral(p, "null");
    // Catches negative zero as well, which would otherwise come out as -0.
    if (value == 0.0) {
        *p++ = '0';
        return p;
    }
#ifdef VANTOREL_HAVE_FLOAT_TO_CHARS
    // Beyond 2^53 the fixed form would spell out the double's exact digits; the portable
    // path pads the shortest digits with zeros instead, as JavaScript does.
    if (std::fabs(value) < 1e15) {
        const auto result = std::to_chars(p, p + maxNumberChars, value,
                                          useFixed(std::fabs(value)) ? std::chars_format::fixed
                                                                     : std::chars_format::scientific);
        return result.ptr;
    }
#endif
    const QByteArray text = formatNumberPortable(value);
    const int n = qMin(text.size(), maxNumberChars);
    memcpy(p, text.constData(), size_t(n));
    return p + n;
}

void appendNumber(QByteArray &out, double value)
{
    char buffer[maxNumberChars];
    out.append(buffer, int(writeNumber(buffer, value) - buffer));
}

QByteArray formatNumber(double value)
{
    QByteArray out;
    appendNumber(out, value);
    return out;
}

QByteArray formatNumberPortable(double value)
{
    if (!std::isfinite(value))
        return QByteArrayLiteral("null");
    if (value == 0.0)
        return QByteArrayLiteral("0");
    return QByteArray::number(value, useFixed(std::fabs(value)) ? 'f' : 'e', QLocale::FloatingPointShortest);
}

// Stays in fixed notation at any size, unlike formatNumber, and gives 0 rather than null for NaN
// and infinities.
QByteArray formatDecimal(double value)
{
    if (!std::isfinite(value))
        return QByteArrayLiteral("0");
    if (value == 0.0)
        return QByteArrayLiteral("0");
    return QByteArray::number(value, 'f', QLocale::FloatingPointShortest);
}

void appendJsonString(QByteArray &out, const QString &text)
{
    // Instrument names are short plain ASCII: copied straight, without a UTF-8 copy first.
    const int length = text.size();
    // 120 characters and two quotes fit the 128-byte buffer.
    if (length <= 120) {
        char plain[128];
        const QChar *chars = text.constData();
        int i = 0;
        plain[0] = '"';
        for (; i < length; ++i) {
            const ushort c = chars[i].unicode();
            // Anything to escape or outside ASCII leaves the loop; out is still untouched, so the
            // path below starts the string afresh.
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
                break;
            plain[i + 1] = char(c);
        }
        if (i == length) {
            plain[length + 1] = '"';
            out.append(plain, length + 2);
            return;
        }
    }
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    // Start of the run not yet copied; runs are appended whole when an escape interrupts them and
    // once more at the end.
    int start = 0;
    const int n = utf8.size();
    for (int i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8.at(i));
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(utf8.constData() + start, i - start);
        start = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        }
    }
    out.append(utf8.constData() + start, n - start);
    out += '"';
}

QByteArray errorJson(int code, const QString &message)
{
    QByteArray out = "{\n    \"code\" : ";
    out += QByteArray::number(code);
    out += ",\n    \"message\" : ";
    appendJsonString(out, message);
    out += "\n}";
    return out;
}

void appendChunk(QByteArray &out, const char *json, int size)
{
    static const char hex[] = "0123456789abcdef";
    char head[20];
    char *end = head + sizeof head;
    // Built backwards because the number of hex digits is not known beforehand; 8 digits and CRLF
    // fit the 20 bytes.
    char *p = end;
    *--p = '\n';
    *--p = '\r';
    // Counts the object's own CRLF: 14 bytes of JSON give 16, written as 10 in hex.
    unsigned length = unsigned(size) + 2;
    do {
        *--p = hex[length & 0xf];
        length >>= 4;
    } while (length);
    out.append(p, int(end - p));
    out.append(json, size);
    // The first CRLF is chunk data, the second ends the chunk.
    out.append("\r\n\r\n", 4);
}

void appendChunk(QByteArray &out, const QByteArray &json)
{
    appendChunk(out, json.constData(), json.size());
}

QByteArray chunk(const QByteArray &json)
{
    QByteArray out;
    // Framing takes at most 14 bytes: 8 hex digits and three CRLFs.
    out.reserve(json.size() + 16);
    appendChunk(out, json);
    return out;
}

QByteArray lastChunk()
{
    return QByteArrayLiteral("0\r\n\r\n");
}

} // namespace web
} // namespace hvapi

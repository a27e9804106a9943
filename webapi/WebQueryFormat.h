#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>

// Byte-level writers of the HTTP API's JSON: members in a fixed order, no document model.
namespace hvapi {
namespace web {

// The date-time format of a request (header X-Accept-Datetime-Format).
enum DateTimeFormat : int { InvalidDateTimeFormat = -1, UnixDateTime = 0, IsoDateTime = 1 };

// Room a writer below may take in the caller's buffer.
constexpr int maxTimeChars = 48;
constexpr int maxNumberChars = 40;

// ISODATE: "yyyy-MM-ddThh:mm:ss.zzzZ" in UTC; UNIX: decimal milliseconds since the epoch.
QByteArray formatTime(qint64 msecs, int format);
void appendTime(QByteArray &out, qint64 msecs, int format);
// The same into a buffer with maxTimeChars free; returns the end of what it wrote.
char *writeTime(char *out, qint64 msecs, int format);

// A price or volume as a JSON number: the shortest decimal that reads back as the same
// double, in fixed notation from 1e-7 to below 1e21 and in exponent notation outside;
// "null" for NaN and infinities, which JSON cannot carry.
QByteArray formatNumber(double value);
void appendNumber(QByteArray &out, double value);
// The same into a buffer with maxNumberChars free; returns the end of what it wrote.
char *writeNumber(char *out, double value);

// A literal into a buffer; returns the end. Rows built this way take one append each.
template <int N>
inline char *writeLiteral(char *out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}
// The same through Qt's own conversion; the portable path the fast one is checked against.
QByteArray formatNumberPortable(double value);

// A price step ("pip", "precision") in fixed notation, shortest form that reads back the same.
QByteArray formatDecimal(double value);

// The text as a JSON string in UTF-8, quotes included.
void appendJsonString(QByteArray &out, const QString &text);

// The error body: four lines, no line feed after the last.
QByteArray errorJson(int code, const QString &message);

// One JSON object as one chunk of a chunked body, carrying the object and its own CRLF.
QByteArray chunk(const QByteArray &json);
void appendChunk(QByteArray &out, const QByteArray &json);
void appendChunk(QByteArray &out, const char *json, int size);
// The last chunk of a chunked body.
QByteArray lastChunk();

} // namespace web
} // namespace hvapi

/*
 * Turns candles into text lines for one of three file formats and proposes matching file names and
 * dialog filters. The constructor settles once whether the interval means ticks or days and which
 * time pattern applies. After that line() depends only on those settings and the candle it is
 * given.
 */
#include "reports/QuoteExportFormat.h"

#include "chart/DataInterval.h"

#include <QCoreApplication>
#include <QLocale>
#include <cmath>

namespace {

void intervalKind(const QString &interval, bool *tick, bool *day)
{
    hvdata::marketdata::DataIntervalType type;
    int count = 0;
    // An interval that cannot be parsed leaves both flags untouched, so callers must initialise
    // them to false.
    if (!parseDataInterval(interval, &type, &count))
        return;
    *tick = type == hvdata::marketdata::Tick && count == 1;
    *day = type == hvdata::marketdata::Day;
}

QString volume(double value)
{
    // llround() has no defined result for NaN or infinity, hence the 0. Going through an integer
    // also keeps exponents out of the text: 1234.6 becomes "1235".
    return QString::number(std::isfinite(value) ? qint64(std::llround(value)) : 0);
}

} // namespace

QuoteExportFormat::QuoteExportFormat(int format, const QString &interval, Qt::TimeSpec timeSpec, bool milliseconds,
                                     int digits)
    : m_format(format)
    , m_timeSpec(timeSpec)
    , m_digits(digits)
{
    intervalKind(interval, &m_tick, &m_day);
    // The milliseconds option has no effect in this format.
    if (format == NinjaTrader7)
        m_timeFormat = m_day ? QStringLiteral("yyyyMMdd") : QStringLiteral("yyyyMMdd hhmmss");
    else
        m_timeFormat = milliseconds ? QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz") : QStringLiteral("yyyy.MM.dd hh:mm:ss");
}

int QuoteExportFormat::digitsOfTickSize(double tickSize)
{
    // Written as a negated comparison so that NaN is rejected too.
    if (!(tickSize > 0) || !std::isfinite(tickSize))
        return -1;
    // A step of 0.00001 gives 5. A step of 10 gives -1, which is raised to 0 because a negative
    // count means "unknown" to price().
    return std::max(0, int(std::lround(-std::log10(tickSize))));
}

QString QuoteExportFormat::price(double value) const
{
    if (m_digits < 0)
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    return QString::number(value, 'f', m_digits);
}

QString QuoteExportFormat::time(double msecs, const QString &format) const
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(msecs), Qt::LocalTime);
    return local.toTimeSpec(m_timeSpec).toString(format);
}

QString QuoteExportFormat::line(const TACandle &s) const
{
    const QString t = time(s.timestamp, m_timeFormat);
    QStringList fields;
    QChar separator = QLatin1Char(',');
    if (m_format == NinjaTrader7) {
        separator = QLatin1Char(';');
        if (m_tick && !m_day)
            fields = QStringList{t, price(s.close), volume(s.volume)};
        else
            fields = QStringList{t, price(s.open), price(s.high), price(s.low), price(s.close), volume(s.volume)};
    } else if (m_tick) {
        // The three zeros fill the open, high and low columns, so a tick line has as many fields
        // as a bar line.
        if (m_format == MetaTrader4)
            fields = QStringList{t, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), price(s.close), volume(s.volume)};
        else
            fields = QStringList{t, price(s.high), price(s.low), volume(s.volume)};
    } else {
        fields = QStringList{t, price(s.open), price(s.high), price(s.low), price(s.close), volume(s.volume)};
    }
    return fields.join(separator) + QLatin1Char('\n');
}

QString QuoteExportFormat::suggestedFileName(int format, const QString &symbol, const QString &interval, int side,
                                             const QDateTime &from, const QDateTime &to)
{
    QString s = symbol;
    // "EUR/USD" becomes "EURUSD"; a slash would act as a directory separator in the file name.
    s.remove(QLatin1Char('/'));
    const QString sideName = side == 1 ? QStringLiteral("Ask") : QStringLiteral("Bid");
    if (format == NinjaTrader7)
        return QStringLiteral("$%1.%2.txt").arg(s, sideName);
    bool tick = false, day = false;
    intervalKind(interval, &tick, &day);
    // Ticks in format 0 get a single underscore here, as in "EURUSD_t1_2015-03-01_000000_…".
    const QString middle = format == Vantorel && tick ? QStringLiteral("_") : QStringLiteral("_%1_").arg(sideName);
    const QString dates = QStringLiteral("yyyy-MM-dd_hhmmss");
    return s + QLatin1Char('_') + interval + middle + from.toString(dates) + QLatin1Char('_') + to.toString(dates)
           + QStringLiteral(".csv");
}

QString QuoteExportFormat::fileFilter(int format)
{
    if (format == NinjaTrader7)
        return QCoreApplication::translate("QuoteExportFormat", "Plain Text Document (*.txt)");
    return QCoreApplication::translate("QuoteExportFormat", "CSV Document (*.csv)");
}

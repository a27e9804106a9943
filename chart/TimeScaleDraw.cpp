/*
 * Turns bar indexes on a chart's x axis into date and time labels, and draws a box with the time
 * at the cursor. Tick labels reach label() through Qwt's label cache, which is why new bars,
 * another interval type or another time zone must drop that cache. label() finds the bar time for
 * an index and passes it, in milliseconds since 1970, to labelOfTime(), which applies the format
 * chosen by setIntervalType(). Painting adds two things to Qwt's own: labels kept before a page
 * edge, and the cursor box.
 */
#include "chart/TimeScaleDraw.h"

#include "chart/BarTime.h"
#include "chart/CandleColumns.h"
#include "chart/ColorScheme.h"

#include <QLocale>
#include <QPainter>
#include <qwt_date.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>

#include <cmath>

TimeScaleDraw::TimeScaleDraw()
    : QwtDateScaleDraw(Qt::LocalTime)
{
    // Kept apart from the formats below because dateFormat(), which setIntervalType() asks for the
    // other types, is keyed by Qwt's date intervals and has none for ticks.
    m_formats.insert(hvdata::marketdata::Tick, QStringLiteral("hh:mm:ss:zzz"));
    m_labelFormat = QStringLiteral("d MMM hh:mm");
    setDateFormat(QwtDate::Second, QStringLiteral("hh:mm:ss"));
    setDateFormat(QwtDate::Minute, QStringLiteral("d MMM hh:mm"));
    setDateFormat(QwtDate::Hour, QStringLiteral("d MMM hh:mm"));
    setDateFormat(QwtDate::Day, QStringLiteral("dd MMM yyyy"));
    setDateFormat(QwtDate::Week, QStringLiteral("Www yyyy"));
    setDateFormat(QwtDate::Month, QStringLiteral("MMM yyyy"));
}

TimeScaleDraw::~TimeScaleDraw() = default;

void TimeScaleDraw::setCandles(QSharedPointer<TACandles> candles)
{
    // -1 stands for no bars object, so it differs from an object that holds 0 bars.
    const int count = candles ? candleTimes(*candles).size() : -1;
    const double first = count > 0 ? candleTimes(*candles).constFirst() : 0;
    const double last = count > 0 ? candleTimes(*candles).constLast() : 0;
    // Compared before the members are overwritten below. A change that keeps the object, the count
    // and both end times goes unnoticed here; invalidateLabels() covers that case.
    const bool same = candles == m_candles && count == m_labelledCount && first == m_labelledFirst
                      && last == m_labelledLast;
    m_candles = candles;
    m_labelledCount = count;
    m_labelledFirst = first;
    m_labelledLast = last;
    if (!same)
        invalidateCache();
}

void TimeScaleDraw::setIntervalType(hvdata::marketdata::DataIntervalType type)
{
    using namespace hvdata::marketdata;
    switch (type) {
    case Tick: m_labelFormat = m_formats.value(Tick); break;
    case Second: m_labelFormat = dateFormat(QwtDate::Second); break;
    case Minute: m_labelFormat = dateFormat(QwtDate::Minute); break;
    case Hour: m_labelFormat = dateFormat(QwtDate::Hour); break;
    case Day: m_labelFormat = dateFormat(QwtDate::Day); break;
    case Week: m_labelFormat = dateFormat(QwtDate::Week); break;
    case Month:
    case Quarter: m_labelFormat = dateFormat(QwtDate::Month); break;
    case Year: m_labelFormat = dateFormat(QwtDate::Year); break;
    default: m_labelFormat = QStringLiteral("d MMM hh:mm"); break;
    }
    invalidateCache();
}

void TimeScaleDraw::setTimeSpec(Qt::TimeSpec spec)
{
    // labelOfTime() reads the zone back through timeSpec(); texts cached under the old zone would
    // otherwise stay on the axis.
    QwtDateScaleDraw::setTimeSpec(spec);
    invalidateCache();
}

void TimeScaleDraw::setBoxBrush(const QBrush &brush)
{
    m_boxBrush = brush;
    m_boxPen = QPen(contrastColor(brush.color()));
}

double TimeScaleDraw::timeAt(int index) const
{
    if (!m_candles)
        return 0;
    return barTimeAt(candleTimes(*m_candles), index);
}

int TimeScaleDraw::indexOf(double time, bool extrapolate) const
{
    if (!m_candles)
        return -1;
    return barIndexOf(candleTimes(*m_candles), time, extrapolate);
}

bool TimeScaleDraw::indexOf(double time, bool extrapolate, int *index) const
{
    // Without bars the call is cut short and *index keeps its old value.
    return m_candles && barIndexOf(candleTimes(*m_candles), time, extrapolate, index);
}

QString TimeScaleDraw::formatDateTime(const QDateTime &dateTime, const QString &format) const
{
    // QLocale has no week numbers, so a format with a lower-case w goes through QwtDate, where
    // week 1 is the one holding the year's first Thursday.
    if (format.contains(QLatin1Char('w')))
        return QwtDate::toString(dateTime, format, QwtDate::FirstThursday);
    return QLocale().toString(dateTime, format);
}

QString TimeScaleDraw::labelOfTime(double time) const
{
    // No label where the time has no 64-bit millisecond count (the cast would be undefined).
    if (!(std::abs(time) < 9.2e18))
        return QString();
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(qint64(time)).toTimeSpec(timeSpec());
    return formatDateTime(dt, m_labelFormat);
}

QString TimeScaleDraw::typicalLabel() const
{
    // Two-digit day, month, hours, minutes and seconds.
    const QDateTime wide(QDate(2000, 12, 28), QTime(23, 58, 58, 888), Qt::UTC);
    return formatDateTime(wide.toTimeSpec(timeSpec()), m_labelFormat);
}

QwtText TimeScaleDraw::label(double x) const
{
    // Without bars an index has no time: no label rather than the start of 1970.
    const int n = m_candles ? candleTimes(*m_candles).size() : 0;
    if (n == 0)
        return QwtText(QString());
    // With 5 bars, an x from 0 to 4 reads the bar times directly, while 4.3 or -2 goes on to
    // barTimeAt(), whose 0 is taken as no time.
    const int i = roundHalfUpClamped(x);
    if (x >= 0 && x <= n - 1)
        return QwtText(labelOfTime(candleTimes(*m_candles)[std::min(i, n - 1)]));
    const double t = barTimeAt(candleTimes(*m_candles), i);
    if (t == 0)
        return QwtText(QString());
    return QwtText(labelOfTime(t));
}

QRectF TimeScaleDraw::labelBounds(const QFont &font, double value) const
{
    // tickLabel() uses the same cache as the drawing, and the rectangle goes through the same
    // transformation as Qwt's label, so the bounds match what is painted.
    const QwtText text = tickLabel(font, value);
    if (text.isEmpty())
        return {};
    const QSizeF size = text.textSize(font);
    return labelTransformation(labelPosition(value), size).mapRect(QRectF(QPointF(0, 0), size));
}

void TimeScaleDraw::drawLabel(QPainter *painter, double value) const
{
    const QRectF rect = m_labelEnd > 0 ? labelBounds(painter->font(), value) : QRectF();
    if (rect.isEmpty() || rect.right() <= m_labelEnd) {
        QwtDateScaleDraw::drawLabel(painter, value);
        return;
    }
    // A label the edge would cut ends at the edge instead, beside its tick; when that would
    // run into the label before it, the tick goes unlabelled.
    const double shift = m_labelEnd - rect.right();
    // With the end at 500 and a label from 470 to 530, shift is -30 and the label would start at
    // 440; an earlier label that reaches 440 or further leaves this tick bare.
    const QList<double> ticks = scaleDiv().ticks(QwtScaleDiv::MajorTick);
    for (double tick : ticks) {
        if (tick < value && labelBounds(painter->font(), tick).right() >= rect.left() + shift)
            return;
    }
    painter->save();
    painter->translate(shift, 0);
    QwtDateScaleDraw::drawLabel(painter, value);
    painter->restore();
}

void TimeScaleDraw::draw(QPainter *painter, const QPalette &palette) const
{
    QwtAbstractScaleDraw::draw(painter, palette);
    // A cursor value of exactly 0 means no box.
    if (m_cursorValue == 0)
        return;
    QString text = label(m_cursorValue).text();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QFont font = painter->font();
    font.setCapitalization(QFont::AllUppercase);
    QwtText t(text);
    t.setFont(font);

    painter->save();
    painter->setPen(m_boxPen);
    painter->setBrush(m_boxBrush);
    QSizeF size = t.textSize(font);
    size.rwidth() += 20;
    const QwtScaleMap &map = scaleMap();
    double px = map.transform(m_cursorValue);
    const double lowPx = map.transform(scaleDiv().lowerBound());
    const double highPx = map.transform(scaleDiv().upperBound());
    // The box centre stays half a box width inside the scale's ends: on a scale from 0 to 400
    // pixels, a box 100 wide is centred between 50 and 350.
    if (px < lowPx + size.width() / 2)
        px = lowPx + size.width() / 2;
    else if (px > highPx - size.width() / 2)
        px = highPx - size.width() / 2;

    // labelTransformation() moves a left-aligned label back by its full width and a right-aligned
    // one not at all, so half a width in the other direction centres the box on px in both cases.
    double left = -5;
    if (labelAlignment() & Qt::AlignRight)
        left = -size.width() / 2;
    else if (labelAlignment() & Qt::AlignLeft)
        left = size.width() / 2;
    const double penWidth = std::max(1, painter->pen().width());
    const QRectF box(left, std::round(pos().y() - penWidth), size.width(), extent(painter->font()));

    painter->setWorldTransform(labelTransformation(QPointF(px, pos().y()), size), true);
    // The box has no outline; its pen only lends the text its colour, so it is kept before the
    // painter's pen is switched off.
    const QPen textPen = painter->pen();
    painter->setPen(Qt::NoPen);
    painter->drawRect(box);
    t.setColor(textPen.color());
    t.draw(painter, box);
    painter->restore();
}

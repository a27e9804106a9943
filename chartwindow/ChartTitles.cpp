/*
 * Builds the chart's title texts and the bar countdown from the values passed in; it keeps no
 * state, and the current time comes from the caller.
 */
#include "chartwindow/ChartTitles.h"

#include <QCoreApplication>
#include <QTime>

namespace ChartTitles {

QString sideWord(int side)
{
    switch (side) {
    case 0: return QCoreApplication::translate("QTAChartChart", "Bid");
    case 1: return QCoreApplication::translate("QTAChartChart", "Ask");
    case 2: return QCoreApplication::translate("QTAChartChart", "Mid");
    default: return QString();
    }
}

QString windowTitle(const QString &symbol, const QString &interval, int side, const QString &dataFeed)
{
    // Qt shows "[*]" in a window title as an asterisk while the window is marked modified, and
    // hides it otherwise.
    return QStringLiteral("%1, %2 %3, %4[*]").arg(symbol, interval, sideWord(side), dataFeed);
}

QString caption(const QString &symbol, const QString &interval)
{
    return QStringLiteral("%1, %2").arg(symbol, interval);
}

QString watermark(const QString &symbol, const QString &interval, const QString &symbolName)
{
    if (symbolName.isEmpty())
        return caption(symbol, interval);
    return QStringLiteral("%1, %2\n%3").arg(symbol, interval, symbolName);
}

QString countdown(const QDateTime &barEnd, const QDateTime &nowUtc)
{
    if (!barEnd.isValid())
        return QString();
    const qint64 left = nowUtc.secsTo(barEnd);
    if (left <= 0)
        return QStringLiteral("00:00");
    // QTime wraps at 24 hours, so a day or more would show as a wrong, short time.
    if (left >= 86400)
        return QString();
    const QTime time = QTime(0, 0, 0, 0).addSecs(int(left));
    // 3599 seconds give "59:59" and 3600 give "01:00:00".
    return time.toString(left < 3600 ? QStringLiteral("mm:ss") : QStringLiteral("hh:mm:ss"));
}

} // namespace ChartTitles

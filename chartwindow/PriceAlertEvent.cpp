/*
 * Builds the one-line message of a fired alert: Above and Below name one level, Inside and Outside
 * both.
 */
#include "chartwindow/PriceAlertEvent.h"

QString priceAlertText(const PriceAlertEvent &event, const QLocale &locale)
{
    const QString y2 = locale.toString(event.y2, 'g', 6);
    const QString y3 = locale.toString(event.y3, 'g', 6);
    const QString &symbol = event.chartSymbol.symbol;
    // The numbers are the values of PriceAlertItem::Condition.
    switch (event.condition) {
    case 0:
        // One arg() call fills all places in a single pass, so a "%2" typed in the comment stays
        // text.
        return QStringLiteral("%1 ABOVE %2 : %3").arg(symbol, y2, event.comment);
    case 1:
        return QStringLiteral("%1 BELOW %2 : %3").arg(symbol, y2, event.comment);
    case 2:
        return QStringLiteral("%1 INSIDE %2 - %3: %4").arg(symbol, y2, y3, event.comment);
    case 3:
        return QStringLiteral("%1 OUTSIDE %2 - %3 : %4").arg(symbol, y2, y3, event.comment);
    default:
        return QString();
    }
}

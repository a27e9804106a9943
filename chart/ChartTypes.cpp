/*
 * Turns a chart type number into its translated label and tool tip. The tool tip is built from the
 * label, so the range check in chartTypeLabel covers both.
 */
#include "chart/ChartTypes.h"

#include <QCoreApplication>

namespace Vantorel {

namespace {
// The position is the chart type value, so the order must follow Vantorel::ChartType: entry 9 is
// Heikin-Ashi. The macro only marks the text for extraction; its context has to match the one
// given to translate() below.
const char *const kLabels[] = {
    QT_TRANSLATE_NOOP("ChartType", "Candlestick"),   QT_TRANSLATE_NOOP("ChartType", "OHLC"),
    QT_TRANSLATE_NOOP("ChartType", "Area"),          QT_TRANSLATE_NOOP("ChartType", "Line"),
    QT_TRANSLATE_NOOP("ChartType", "HLC"),           QT_TRANSLATE_NOOP("ChartType", "HL"),
    QT_TRANSLATE_NOOP("ChartType", "Dot"),           QT_TRANSLATE_NOOP("ChartType", "Invisible"),
    QT_TRANSLATE_NOOP("ChartType", "Step"),          QT_TRANSLATE_NOOP("ChartType", "Heikin-Ashi"),
    QT_TRANSLATE_NOOP("ChartType", "Hollow Candlestick"),
    QT_TRANSLATE_NOOP("ChartType", "Candlestick Trend"),
    QT_TRANSLATE_NOOP("ChartType", "Histogram"),     QT_TRANSLATE_NOOP("ChartType", "EquiVolume"),
    QT_TRANSLATE_NOOP("ChartType", "Kagi"),          QT_TRANSLATE_NOOP("ChartType", "Three Line Break"),
    QT_TRANSLATE_NOOP("ChartType", "Point and Figure"), QT_TRANSLATE_NOOP("ChartType", "Renko")};
}

int chartTypeCount()
{
    return int(sizeof(kLabels) / sizeof(kLabels[0]));
}

QString chartTypeLabel(int type)
{
    if (type < 0 || type >= chartTypeCount())
        return QString();
    return QCoreApplication::translate("ChartType", kLabels[type]);
}

QString chartTypeToolTip(int type)
{
    const QString label = chartTypeLabel(type);
    // An unknown type stays empty here instead of becoming a bare " Chart".
    return label.isEmpty() ? label : label + QStringLiteral(" Chart");
}

} // namespace Vantorel

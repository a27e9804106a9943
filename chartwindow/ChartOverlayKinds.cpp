/*
 * Ties five fixed names to overlay classes: create() builds the object for a name, and
 * registerWith() walks names() to give the factory one creator for each. A name must be spelt the
 * same in names() and create(), or its creator returns null.
 */
#include "chartwindow/ChartOverlayKinds.h"

#include "chartwindow/ChartStudyFactory.h"
#include "chartwindow/ClosedTradePlot.h"
#include "chartwindow/OrderPlot.h"
#include "chartwindow/PivotPointIndicator.h"
#include "chartwindow/PriceAlertStudy.h"
#include "chartwindow/TradesPlot.h"

namespace ChartOverlayKinds {

QStringList names()
{
    return {QStringLiteral("Trades Plot"), QStringLiteral("Closed Trades Plot"), QStringLiteral("Orders Plot"),
            QStringLiteral("Offer Alarm Plot"), QStringLiteral("PIVOTS")};
}

IndicatorPlot2 *create(const QString &name, const OverlayServices &services)
{
    // Matching is exact and case-sensitive: "PIVOTS" gives an overlay, "Pivots" falls through to
    // null.
    if (name == QLatin1String("Trades Plot"))
        return new TradesPlot(services);
    if (name == QLatin1String("Closed Trades Plot"))
        return new ClosedTradePlot(services);
    if (name == QLatin1String("Orders Plot"))
        return new OrderPlot(services);
    if (name == QLatin1String("Offer Alarm Plot"))
        return new PriceAlertStudy(services);
    if (name == QLatin1String("PIVOTS"))
        return new PivotPointIndicator(services);
    return nullptr;
}

void registerWith(ChartStudyFactory &factory, const OverlayServices &services)
{
    // Each creator holds its own copies of the name and services, so it stays usable after this
    // loop ends.
    for (const QString &name : names())
        factory.setBuiltIn(name, [name, services]() -> IndicatorPlot * { return create(name, services); });
}

} // namespace ChartOverlayKinds

#pragma once

#include "chartwindow/OverlayServices.h"

#include <QString>
#include <QStringList>

class ChartStudyFactory;
class IndicatorPlot2;

// The overlays of the user's trading, the pivots and the price alerts by the names chart files
// keep them under ("Trades Plot", "Closed Trades Plot", "Orders Plot", "Offer Alarm Plot",
// "PIVOTS").
namespace ChartOverlayKinds {

QStringList names();
// A new overlay of that name, not yet on a chart; null for another name.
IndicatorPlot2 *create(const QString &name, const OverlayServices &services);
// Lets chart files and templates bring the overlays back.
void registerWith(ChartStudyFactory &factory, const OverlayServices &services);

} // namespace ChartOverlayKinds

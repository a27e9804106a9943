#include "chartwindow/PriceAlertId.h"

#include "chartwindow/PriceAlertEvent.h"
#include "marketdata/ChartSymbol.h"

#include <QUuid>

PriceAlertId newPriceAlertId()
{
    // The UUID's bytes in text order: its usual form without braces and dashes.
    return QUuid::createUuid().toRfc4122().toHex();
}

void registerPriceAlertMetaTypes()
{
    qRegisterMetaType<PriceAlertId>("PriceAlertId");
    qRegisterMetaType<PriceAlertEvent>("PriceAlertEvent");
    qRegisterMetaType<fx::ChartSymbol>("fx::ChartSymbol");
}

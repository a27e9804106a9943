#pragma once

#include <QByteArray>
#include <QMetaType>

// The identity of a price alert: 32 lower-case hexadecimal digits. Alerts are found by it
// only, never by row or pointer. Registered under the name "PriceAlertId" so it travels in
// queued signals and variants.
using PriceAlertId = QByteArray;

// A new random id.
PriceAlertId newPriceAlertId();

// Registers "PriceAlertId", PriceAlertEvent and fx::ChartSymbol (idempotent).
void registerPriceAlertMetaTypes();

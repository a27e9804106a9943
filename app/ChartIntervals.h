#pragma once

#include <QStringList>

// The chart interval codes every menu and chart offers, in display order.
QStringList chartIntervalCodes();

#pragma once

#include <QStringList>

// The 15 default swatch colours, in swatch order; also the default line colours of studies.
QStringList defaultSwatches();

#pragma once

#include "shell/FileWriter.h"

#include <QString>

// The swatch palette: the colour dialog's custom colours, shared by the whole process.

// Slots 0-14 get the default swatches, the rest white.
void applySwatches();
// Fills the slots from the "swatches" group of an INI file, keys in ascending order; slots
// after the last key become white. A missing file or group leaves every slot white. A file
// that cannot be read whole changes no slot: the reason, empty when the file was loaded.
QString loadSwatches(const QString &fileName);
// Writes every slot as key "000", "001", ... with "#rrggbb" in the "swatches" group; the file's
// other lines stay.
FileWriteResult saveSwatches(const QString &fileName);

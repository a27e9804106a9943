#pragma once

// The chart library's process-wide magnet flag: drawings snap to bar prices while it is on.
bool magnetEnabled();
void setMagnetEnabled(bool enabled);

#include "chart/interaction/Magnet.h"

namespace {
bool g_magnetEnabled = true;
}

bool magnetEnabled()
{
    return g_magnetEnabled;
}

void setMagnetEnabled(bool enabled)
{
    g_magnetEnabled = enabled;
}

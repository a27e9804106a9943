/*
 * Ends at the release after the fifth press, with six points.
 */
#pragma once

#include "chart/interaction/PickerTriangleMachine.h"

// 5 clicks (XABCD patterns).
class PickerPentagonMachine : public PickerTriangleMachine
{
public:
    int pointCount() const override { return 5; }
};

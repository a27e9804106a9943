#pragma once

#include "chart/interaction/PickerTriangleMachine.h"

// 4 clicks (ABCD patterns and corrective waves).
class PickerSquareMachine : public PickerTriangleMachine
{
public:
    int pointCount() const override { return 4; }
};

/*
 * Ends at the release after the sixth press, with seven points.
 */
#pragma once

#include "chart/interaction/PickerTriangleMachine.h"

// 6 clicks (impulse waves).
class PickerHexagonMachine : public PickerTriangleMachine
{
public:
    int pointCount() const override { return 6; }
};

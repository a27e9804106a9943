#pragma once

#include "chart/interaction/PickerTriangleMachine.h"

// 7 clicks (three drives and head and shoulders).
class PickerSeptagonMachine : public PickerTriangleMachine
{
public:
    int pointCount() const override { return 7; }
};

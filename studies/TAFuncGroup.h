#pragma once

#include "studies/TACustomInfo.h"

// A TA-Lib function group ("Overlap Studies", "Pattern Recognition", ...); its children are
// the group's functions in the order TA-Lib lists them.
class TAFuncGroup : public TACustomInfo
{
public:
    explicit TAFuncGroup(const QString &name = QString());
};

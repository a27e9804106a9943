#pragma once

#include "studies/TACustomInfo.h"

// The base of the descriptions of a function's inputs, options and outputs.
class TAParamInfo : public TACustomInfo
{
public:
    using TACustomInfo::TACustomInfo;

    virtual bool isNull() const;
};

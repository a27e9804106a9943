#pragma once

#include "studies/TAParamInfo.h"

// One output of a TA-Lib function ("outReal", "outMACD", ...) with its display flags.
class TAOutputParamInfo : public TAParamInfo
{
public:
    enum Type { Real = 0, Integer = 1 };

    explicit TAOutputParamInfo(const TA_OutputParameterInfo *info = nullptr);

    bool isNull() const override { return !m_info; }
    const TA_OutputParameterInfo *info() const { return m_info; }
    // 0 real, 1 integer; -1 without a description.
    int type() const { return m_info ? int(m_info->type) : -1; }
    // TA_OUT_LINE, TA_OUT_DOT_LINE, ... TA_OUT_HISTO and the pattern and limit bits.
    int flags() const { return m_info ? m_info->flags : 0; }

private:
    const TA_OutputParameterInfo *m_info;
};

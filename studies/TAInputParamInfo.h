#pragma once

#include "studies/TAParamInfo.h"

// One input of a TA-Lib function ("inReal", "inPriceHLC", ...).
class TAInputParamInfo : public TAParamInfo
{
public:
    explicit TAInputParamInfo(const TA_InputParameterInfo *info = nullptr);

    bool isNull() const override { return !m_info; }
    const TA_InputParameterInfo *info() const { return m_info; }
    // 0 price, 1 real, 2 integer; -1 without a description.
    int type() const { return m_info ? int(m_info->type) : -1; }
    // The price columns a price input reads (TA_IN_PRICE_*).
    int flags() const { return m_info ? m_info->flags : 0; }

private:
    const TA_InputParameterInfo *m_info;
};

#pragma once

#include "studies/TAParamInfo.h"

// One optional input of a TA-Lib function ("optInTimePeriod", ...): its type, value set and
// default.
class TAOptInputParamInfo : public TAParamInfo
{
public:
    enum Type { RealRange = 0, RealList = 1, IntegerRange = 2, IntegerList = 3 };

    explicit TAOptInputParamInfo(const TA_OptInputParameterInfo *info = nullptr);

    bool isNull() const override { return !m_info; }
    QString description() const override { return m_hint; }
    const TA_OptInputParameterInfo *info() const { return m_info; }

    QString displayName() const;
    // One of Type; -1 without a description.
    int type() const { return m_info ? int(m_info->type) : -1; }
    bool isReal() const { return type() == RealRange || type() == RealList; }
    bool isInteger() const { return type() == IntegerRange || type() == IntegerList; }
    double defaultValue() const { return m_info ? m_info->defaultValue : 0.0; }
    // The value set for the option's type; null for the other types.
    const TA_RealRange *realRange() const;
    const TA_IntegerRange *integerRange() const;
    const TA_RealList *realList() const;
    const TA_IntegerList *integerList() const;

private:
    const TA_OptInputParameterInfo *m_info;
    QString m_hint;
};

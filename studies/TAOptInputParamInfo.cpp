/*
 * Wraps one of TA-Lib's option records, copying its name and hint but keeping the pointer for the
 * rest. The record must therefore outlive this object.
 */
#include "studies/TAOptInputParamInfo.h"

TAOptInputParamInfo::TAOptInputParamInfo(const TA_OptInputParameterInfo *info)
    : TAParamInfo(info ? QString::fromLatin1(info->paramName) : QString()), m_info(info)
{
    if (info && info->hint)
        m_hint = QString::fromLatin1(info->hint);
}

QString TAOptInputParamInfo::displayName() const
{
    return m_info && m_info->displayName ? QString::fromLatin1(m_info->displayName) : QString();
}

// TA-Lib's dataSet is an untyped pointer whose meaning depends on the type, so the type is tested
// before the cast. A null record has type -1 and ends here without being read.
const TA_RealRange *TAOptInputParamInfo::realRange() const
{
    return type() == RealRange ? static_cast<const TA_RealRange *>(m_info->dataSet) : nullptr;
}

const TA_IntegerRange *TAOptInputParamInfo::integerRange() const
{
    return type() == IntegerRange ? static_cast<const TA_IntegerRange *>(m_info->dataSet) : nullptr;
}

const TA_RealList *TAOptInputParamInfo::realList() const
{
    return type() == RealList ? static_cast<const TA_RealList *>(m_info->dataSet) : nullptr;
}

const TA_IntegerList *TAOptInputParamInfo::integerList() const
{
    return type() == IntegerList ? static_cast<const TA_IntegerList *>(m_info->dataSet) : nullptr;
}

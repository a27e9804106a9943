/*
 * Presents a TA-Lib function description that it points to but does not own. Both constructors
 * lead to setInfo, a handle being resolved through TA_GetFuncInfo first; setInfo takes the name
 * and reads the option descriptions into a list.
 */
#include "studies/TAFuncInfo.h"

TAFuncInfo::TAFuncInfo(const TA_FuncHandle *handle)
{
    setHandle(handle);
}

TAFuncInfo::TAFuncInfo(const TA_FuncInfo *info)
{
    setInfo(info);
}

const TA_FuncHandle *TAFuncInfo::handle() const
{
    return m_info ? m_info->handle : nullptr;
}

QString TAFuncInfo::description() const
{
    return m_info && m_info->hint ? QString::fromLatin1(m_info->hint) : QString();
}

void TAFuncInfo::setInfo(const TA_FuncInfo *info)
{
    // The loop below appends, so options of an earlier function have to go first.
    if (m_info)
        m_optInputs.clear();
    // Set before the loop, because optInputParamInfo reads the handle and the option count from
    // m_info.
    m_info = info;
    if (!info)
        return;
    m_name = QString::fromLatin1(info->name);
    for (unsigned int i = 0; i < info->nbOptInput; ++i)
        m_optInputs.append(optInputParamInfo(int(i)));
}

void TAFuncInfo::setHandle(const TA_FuncHandle *handle)
{
    const TA_FuncInfo *info = nullptr;
    // A null or refused handle leaves the node as it was.
    if (handle && TA_GetFuncInfo(handle, &info) == TA_SUCCESS)
        setInfo(info);
}

QString TAFuncInfo::groupName() const
{
    return m_info && m_info->group ? QString::fromLatin1(m_info->group) : QString();
}

TAInputParamInfo TAFuncInfo::inputParamInfo(int i) const
{
    const TA_InputParameterInfo *info = nullptr;
    // The range is checked while i is signed; as unsigned, -1 would become a huge index.
    if (m_info && i >= 0 && i < inputCount() && TA_GetInputParameterInfo(m_info->handle, unsigned(i), &info) == TA_SUCCESS)
        return TAInputParamInfo(info);
    return TAInputParamInfo();
}

TAOutputParamInfo TAFuncInfo::outputParamInfo(int i) const
{
    const TA_OutputParameterInfo *info = nullptr;
    if (m_info && i >= 0 && i < outputCount() && TA_GetOutputParameterInfo(m_info->handle, unsigned(i), &info) == TA_SUCCESS)
        return TAOutputParamInfo(info);
    return TAOutputParamInfo();
}

TAOptInputParamInfo TAFuncInfo::optInputParamInfo(int i) const
{
    const TA_OptInputParameterInfo *info = nullptr;
    if (m_info && i >= 0 && i < optInputCount()
        && TA_GetOptInputParameterInfo(m_info->handle, unsigned(i), &info) == TA_SUCCESS)
        return TAOptInputParamInfo(info);
    return TAOptInputParamInfo();
}

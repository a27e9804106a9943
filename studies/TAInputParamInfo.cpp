/*
 * Wraps a TA-Lib input description, taking an empty name for null.
 */
#include "studies/TAInputParamInfo.h"

TAInputParamInfo::TAInputParamInfo(const TA_InputParameterInfo *info)
    : TAParamInfo(info ? QString::fromLatin1(info->paramName) : QString()), m_info(info)
{
}

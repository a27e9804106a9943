/*
 * Takes the output's name and keeps TA-Lib's record by pointer.
 */
#include "studies/TAOutputParamInfo.h"

TAOutputParamInfo::TAOutputParamInfo(const TA_OutputParameterInfo *info)
    : TAParamInfo(info ? QString::fromLatin1(info->paramName) : QString()), m_info(info)
{
}

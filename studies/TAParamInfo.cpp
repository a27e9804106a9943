/*
 * Supplies the default answer: a description without a record is null.
 */
#include "studies/TAParamInfo.h"

bool TAParamInfo::isNull() const
{
    return true;
}

/*
 * Makes a named catalogue node that starts without parent or children.
 */
#include "studies/TAFuncGroup.h"

TAFuncGroup::TAFuncGroup(const QString &name)
    : TACustomInfo(name)
{
}

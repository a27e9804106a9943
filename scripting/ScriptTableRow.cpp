/*
 * Registers the row type once, through a function-local static's initialiser.
 */
#include "scripting/ScriptTableRow.h"

void ScriptTableRow::registerType()
{
    static const int id = qRegisterMetaType<ScriptTableRow>();
    Q_UNUSED(id);
}

/*
 * Forwards a script's value lookups and require calls to one calculator, which must exist whenever
 * either is called.
 */
#include "scripting/ScriptSheetObject.h"

#include "scripting/SheetCalculator.h"

ScriptSheetObject::ScriptSheetObject(SheetCalculator *calculator, QObject *parent)
    : QObject(parent), m_calculator(calculator)
{
}

QVariant ScriptSheetObject::value(QString ref)
{
    return m_calculator->referenceValues(ref);
}

void ScriptSheetObject::require(QString filePath)
{
    m_calculator->require(filePath);
}

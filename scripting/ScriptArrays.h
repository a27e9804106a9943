#pragma once

#include <QJSValue>
#include <QVector>

class QJSEngine;

// Numbers between C++ and scripts.
namespace ScriptArrays {

// The elements of a script array as numbers: an element that is not a number (undefined, a
// text, an object) counts as 0, NaN stays NaN. A Float64Array is taken as it is. An array
// longer than a script may make (the engine's bound, ScriptEngine::maxElements) gives no numbers.
QVector<double> toDoubles(QJSEngine *engine, const QJSValue &array);
// A new Float64Array holding a copy of the values: indexed, sliced, mapped and reduced like an
// Array, made without touching the engine's collected heap.
QJSValue fromDoubles(QJSEngine *engine, const QVector<double> &values);

} // namespace ScriptArrays

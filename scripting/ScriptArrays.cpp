#include "scripting/ScriptArrays.h"

#include "scripting/ScriptBuiltinGuard.h"
#include "scripting/ScriptEngine.h"

#include <QJSEngine>

#include <cstring>

namespace ScriptArrays {

namespace {

// A helper function kept in the engine under a key.
QJSValue helper(QJSEngine *engine, const char *key, const char *source)
{
    QJSValue function = engine->globalObject().property(QLatin1String(key));
    if (!function.isCallable()) {
        function = engine->evaluate(QLatin1String(source));
        engine->globalObject().setProperty(QLatin1String(key), function);
    }
    return function;
}

// A copy of a Float64Array's bytes, or null for anything else.
QJSValue typedBytes(QJSEngine *engine)
{
    return helper(engine, "__vantorelFloat64Bytes",
                  "(function(a){ return (a instanceof Float64Array) ? a.buffer.slice(a.byteOffset, a.byteOffset + a.byteLength) : null; })");
}

} // namespace

QVector<double> toDoubles(QJSEngine *engine, const QJSValue &array)
{
    QVector<double> out;
    // No column is longer than a script may make one; a longer one (a sparse array's length)
    // would take more memory than the program has.
    if (array.property(QStringLiteral("length")).toNumber() > ScriptEngine::maxElements(engine))
        return out;
    if (array.isArray()) {
        const QVariantList list = array.toVariant().toList();
        out.resize(list.size());
        for (int i = 0; i < list.size(); ++i)
            out[i] = list.at(i).toDouble();
        return out;
    }
    if (!array.isObject())
        return out;
    const QJSValue bytes = typedBytes(engine).call({array});
    if (!bytes.isNull() && !bytes.isUndefined()) {
        const QByteArray raw = bytes.toVariant().toByteArray();
        out.resize(raw.size() / int(sizeof(double)));
        std::memcpy(out.data(), raw.constData(), size_t(out.size()) * sizeof(double));
        return out;
    }
    // Other array-likes (other typed arrays): element by element.
    const QJSValue length = array.property(QStringLiteral("length"));
    if (!length.isNumber())
        return out;
    const int n = qMax(0, length.toInt());
    out.resize(n);
    for (int i = 0; i < n; ++i)
        out[i] = array.property(quint32(i)).toVariant().toDouble();
    return out;
}

QJSValue fromDoubles(QJSEngine *engine, const QVector<double> &values)
{
    const QByteArray bytes(reinterpret_cast<const char *>(values.constData()), values.size() * int(sizeof(double)));
    return helper(engine, "__vantorelFloat64Array", "(function(b){ return new Float64Array(b); })")
        .call({engine->toScriptValue(bytes)});
}

} // namespace ScriptArrays

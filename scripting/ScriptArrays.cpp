#include "scripting/ScriptArrays.h"

#include <QJSEngine>

#include <cstring>

namespace ScriptArrays {

namespace {

// A copy of a Float64Array's bytes, or null for anything else. Kept per engine.
QJSValue typedBytes(QJSEngine *engine)
{
    static const char *const key = "__vantorelFloat64Bytes";
    QJSValue helper = engine->globalObject().property(QLatin1String(key));
    if (!helper.isCallable()) {
        helper = engine->evaluate(QStringLiteral(
            "(function(a){ return (a instanceof Float64Array) ? a.buffer.slice(a.byteOffset, a.byteOffset + a.byteLength) : null; })"));
        engine->globalObject().setProperty(QLatin1String(key), helper);
    }
    return helper;
}

} // namespace

QVector<double> toDoubles(QJSEngine *engine, const QJSValue &array)
{
    QVector<double> out;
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
    QVariantList list;
    list.reserve(values.size());
    for (double v : values)
        list.append(v);
    return engine->toScriptValue(list);
}

} // namespace ScriptArrays

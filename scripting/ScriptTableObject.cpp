/*
 * Lets a script read an item model through its meta-object, within a list fixed at construction.
 * The constructor picks the usable methods and properties; call and read look names up there
 * alone, so a name left out ends in a TypeError. call converts the arguments for a fitting
 * overload, invokes it and turns an index in the result into a row, which a later call turns back
 * into an index. scriptObject sets the name used in error texts and ties the object to the engine
 * that fail throws in.
 */
#include "scripting/ScriptTableObject.h"

#include "scripting/ScriptTableRow.h"

#include <QAbstractItemModel>
#include <QJSEngine>
#include <QMetaProperty>
#include <QModelIndex>
#include <QQmlEngine>

namespace {

// The reading operations of every item model.
const char *const kItemModelReads[] = {"hasIndex", "index",    "parent", "sibling",   "rowCount",
                                       "columnCount", "hasChildren", "data", "headerData"};

bool isItemModelRead(const QByteArray &name)
{
    for (const char *read : kItemModelReads)
        if (name == read)
            return true;
    return false;
}

// Rows travel to the models as persistent indexes.
QVariant unwrapRow(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<ScriptTableRow>())
        return QVariant::fromValue(value.value<ScriptTableRow>().index());
    return value;
}

QVariant wrapRows(const QVariant &value)
{
    const int type = value.userType();
    if (type == QMetaType::QPersistentModelIndex)
        return QVariant::fromValue(ScriptTableRow(value.value<QPersistentModelIndex>()));
    if (type == QMetaType::QModelIndex)
        return QVariant::fromValue(ScriptTableRow(QPersistentModelIndex(value.value<QModelIndex>())));
    return value;
}

// A script's argument as the parameter's type; false when it cannot be one.
bool convertArgument(const QVariant &given, int type, QVariant *out)
{
    // Unwrapping comes first, so the index checks below see the persistent index inside a row
    // rather than the row type.
    const QVariant value = unwrapRow(given);
    if (type == QMetaType::QVariant) {
        *out = value;
        return true;
    }
    // An enumeration (Qt::Orientation) goes as its number.
    if (type == QMetaType::UnknownType || (QMetaType::typeFlags(type) & QMetaType::IsEnumeration))
        type = QMetaType::Int;
    if (type == QMetaType::QModelIndex || type == QMetaType::QPersistentModelIndex) {
        // A null or undefined argument leaves this index invalid, which item models take as the
        // root: rowCount(null) counts the top-level rows.
        QPersistentModelIndex index;
        if (value.userType() == QMetaType::QPersistentModelIndex)
            index = value.value<QPersistentModelIndex>();
        else if (value.userType() == QMetaType::QModelIndex)
            index = QPersistentModelIndex(value.value<QModelIndex>());
        else if (value.isValid() && !value.isNull())
            return false;
        *out = type == QMetaType::QModelIndex ? QVariant::fromValue(QModelIndex(index)) : QVariant::fromValue(index);
        return true;
    }
    QVariant converted = value;
    if (!value.isValid()) {
        // An undefined argument becomes the default value of the parameter's type, such as 0 for
        // an int.
        converted = QVariant(type, nullptr);
    } else if (converted.userType() != type) {
        if (!converted.canConvert(type))
            return false;
        // A text that is no number becomes 0, as it would when the engine converts it.
        converted.convert(type);
        if (converted.userType() != type)
            converted = QVariant(type, nullptr);
    }
    *out = converted;
    return true;
}

} // namespace

ScriptTableObject::ScriptTableObject(QAbstractItemModel *model, QObject *parent)
    : QObject(parent), m_model(model)
{
    ScriptTableRow::registerType();
    if (!model)
        return;
    const QMetaObject *meta = model->metaObject();
    // Method indexes run from the base class down, so those below this count belong to QObject and
    // QAbstractItemModel and must pass the name list; those from it on are declared by the model's
    // own classes.
    const int ownMethods = QAbstractItemModel::staticMetaObject.methodCount();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // Invokable methods only: slots and signals change the table or pretend it changed.
        if (method.methodType() != QMetaMethod::Method || method.access() != QMetaMethod::Public)
            continue;
        if (i < ownMethods && !isItemModelRead(method.name()))
            continue;
        // A void method has nothing to read, and an unregistered return type could not be held in
        // the QVariant that call prepares.
        if (method.returnType() == QMetaType::UnknownType || method.returnType() == QMetaType::Void)
            continue;
        // The map keeps several entries per name, since overloads count separately and moc lists a
        // method with default arguments once per possible count: rowCount() and rowCount(parent)
        // are two entries.
        m_methods.insert(QString::fromLatin1(method.name()), method);
    }
    // Starting past the base properties leaves out objectName.
    const int ownProperties = QAbstractItemModel::staticMetaObject.propertyCount();
    for (int i = ownProperties; i < meta->propertyCount(); ++i)
        if (meta->property(i).isReadable())
            m_properties << QString::fromLatin1(meta->property(i).name());
}

QStringList ScriptTableObject::methodNames() const
{
    return m_methods.uniqueKeys();
}

QVariant ScriptTableObject::fail(const QString &text)
{
    // The throw only marks the error in the engine; C++ runs on, so callers return at once with
    // the invalid value given here.
    if (QJSEngine *engine = qjsEngine(this))
        engine->throwError(QJSValue::TypeError, text);
    return QVariant();
}

QVariant ScriptTableObject::call(const QString &name, const QVariantList &args)
{
    const QString full = m_globalName + QLatin1Char('.') + name;
    if (!m_model)
        return fail(tr("%1: the session's table is gone.").arg(full));
    const QList<QMetaMethod> candidates = m_methods.values(name);
    if (candidates.isEmpty())
        return fail(tr("%1 is not a reading operation of the table.").arg(full));
    // Gathers the parameter counts of the overloads that did not fit, for the error text after the
    // loop.
    QStringList counts;
    for (const QMetaMethod &method : candidates) {
        if (method.parameterCount() != args.size()) {
            counts << QString::number(method.parameterCount());
            continue;
        }
        QVector<QVariant> values(args.size());
        bool ok = true;
        for (int i = 0; i < args.size() && ok; ++i)
            ok = convertArgument(args.at(i), method.parameterType(i), &values[i]);
        // Another overload with the same count may still accept these arguments.
        if (!ok)
            continue;
        const QList<QByteArray> typeNames = method.parameterTypes();
        // These hold bare pointers into typeNames and values, so both must outlive the invoke.
        // Entries left unfilled have no name, which ends the argument list.
        QGenericArgument generic[10];
        for (int i = 0; i < values.size(); ++i)
            generic[i] = QGenericArgument(typeNames.at(i).constData(),
                                          method.parameterType(i) == QMetaType::QVariant ? static_cast<const void *>(&values[i])
                                                                                          : values[i].constData());
        QVariant result;
        void *resultData = nullptr;
        // A QVariant result is written to the variant itself; other types need a default-made
        // value of that type, whose storage the method fills. The arguments above make the same
        // distinction.
        if (method.returnType() == QMetaType::QVariant) {
            resultData = &result;
        } else {
            result = QVariant(method.returnType(), nullptr);
            resultData = result.data();
        }
        if (!method.invoke(m_model, Qt::DirectConnection, QGenericReturnArgument(method.typeName(), resultData),
                           generic[0], generic[1], generic[2], generic[3], generic[4], generic[5], generic[6],
                           generic[7], generic[8], generic[9]))
            return fail(tr("%1 could not be called.").arg(full));
        return wrapRows(result);
    }
    // Fewer counts than candidates means some overload had the right count but failed conversion.
    // With overloads of 0 and 1 parameters, two arguments give two counts for two candidates and
    // reach the count message; one bad argument gives a single count and stops here.
    if (counts.size() < candidates.size())
        return fail(tr("%1: an argument has the wrong type.").arg(full));
    counts.removeDuplicates();
    if (counts == QStringList{QStringLiteral("1")})
        return fail(tr("%1 takes 1 argument, not %2.").arg(full).arg(args.size()));
    return fail(tr("%1 takes %2 arguments, not %3.").arg(full, counts.join(tr(" or "))).arg(args.size()));
}

QVariant ScriptTableObject::read(const QString &property)
{
    if (!m_model)
        return fail(tr("%1.%2: the session's table is gone.").arg(m_globalName, property));
    if (!m_properties.contains(property))
        return fail(tr("%1.%2 is not a property of the table.").arg(m_globalName, property));
    return wrapRows(m_model->property(property.toLatin1().constData()));
}

QJSValue ScriptTableObject::scriptObject(QJSEngine *engine, const QString &globalName, const QJSValue &make)
{
    m_globalName = globalName;
    // The engine only refers to this object; its owner deletes it.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    // QJSValue::call is not const in Qt 5, hence the copy of the const parameter.
    QJSValue maker = make;
    return maker.call({engine->newQObject(this), engine->toScriptValue(methodNames()),
                       engine->toScriptValue(m_properties)});
}

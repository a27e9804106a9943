#pragma once

#include <QAbstractItemModel>
#include <QJSValue>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

class QJSEngine;

// What a script sees of one of the session's table models: its reading operations and nothing
// that changes the table. Those are the item model's reading operations (rowCount, columnCount,
// index, data, headerData and their kin), the getters the table model declares as invokable
// (all of them read one cell of a row) and its own properties, read-only. Slots (reset, the
// row insertions and deletions), setData, the model's signals and the model object itself stay
// out of reach: indexes come back to the script as ScriptTableRow values, which lead to no
// model.
class ScriptTableObject : public QObject
{
    Q_OBJECT

public:
    ScriptTableObject(QAbstractItemModel *model, QObject *parent = nullptr);

    QAbstractItemModel *model() const { return m_model; }
    // The names the table global offers, methods and properties.
    QStringList methodNames() const;
    QStringList propertyNames() const { return m_properties; }

    // Calls a reading operation with the script's arguments; a wrong name or argument count
    // throws in the calling engine.
    Q_INVOKABLE QVariant call(const QString &name, const QVariantList &args);
    Q_INVOKABLE QVariant read(const QString &property);

    // The script object published as the table global: one function per method and one
    // read-only property per property, all going through call and read, made by `make`
    // (function(table, methodNames, propertyNames)).
    QJSValue scriptObject(QJSEngine *engine, const QString &globalName, const QJSValue &make);

private:
    QVariant fail(const QString &text);

    QPointer<QAbstractItemModel> m_model;
    QString m_globalName;
    QMultiMap<QString, QMetaMethod> m_methods;
    QStringList m_properties;
};

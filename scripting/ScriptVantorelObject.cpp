#include "scripting/ScriptVantorelObject.h"

#include "scripting/ScriptOrderObject.h"
#include "scripting/ScriptTableObject.h"
#include "session/QBrokerConnect.h"
#include "tables/AccountTableProxyModel.h"
#include "tables/ClosedTradeTableProxyModel.h"
#include "tables/MessageTableProxyModel.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/OrderTableProxyModel.h"
#include "tables/SummaryTableProxyModel.h"
#include "tables/TradeTableProxyModel.h"

#include <QJSEngine>
#include <QPersistentModelIndex>
#include <QQmlEngine>

namespace {

// The program's way to give a script its objects once scripts have run: the session's tables
// load (again) at any time, with no script running. It runs none of the script's code: the
// built-ins it uses are taken when it is made, before any script runs, its descriptors have no
// prototype, and a property is defined, not written, so no setter a script left on the global
// object or a prototype runs. What the script made unchangeable stays as the script made it.
const char kPublisher[] = R"JS(
(function (defineProperty, descriptorOf, freeze, create) {
    function plain(fields) {
        var made = create(null);
        for (var i = 0; i < fields.length; i += 2)
            made[fields[i]] = fields[i + 1];
        return made;
    }
    function define(object, name, value) {
        var old = descriptorOf(object, name);
        if (old === undefined || old.configurable) {
            defineProperty(object, name, plain(['value', value, 'writable', true, 'enumerable', true,
                                                'configurable', true]));
            return;
        }
        var writable = descriptorOf(old, 'writable');
        if (writable !== undefined && writable.value)
            defineProperty(object, name, plain(['value', value]));
    }
    function method(table, name) {
        return function () {
            var args = [];
            for (var i = 0; i < arguments.length; ++i)
                args[i] = arguments[i];
            return table.call(name, args);
        };
    }
    function reader(table, name) {
        return function () { return table.read(name); };
    }
    return [
        define,
        function (table, methods, properties) {
            var object = {};
            for (var i = 0; i < methods.length; ++i)
                define(object, methods[i], method(table, methods[i]));
            for (var j = 0; j < properties.length; ++j)
                defineProperty(object, properties[j], plain(['get', reader(table, properties[j]), 'enumerable', true]));
            return freeze(object);
        }
    ];
})(Object.defineProperty, Object.getOwnPropertyDescriptor, Object.freeze, Object.create)
)JS";

} // namespace

ScriptVantorelObject::ScriptVantorelObject(QJSEngine *engine, QBrokerConnect *session)
    : QObject(engine), m_engine(engine), m_session(session)
{
    const QJSValue publisher = engine->evaluate(QString::fromUtf8(kPublisher));
    m_define = publisher.property(0);
    m_makeTable = publisher.property(1);
    if (session) {
        if (session->areTablesLoaded())
            tablesLoaded();
        connect(session, &QBrokerConnect::updateSessionStatusChanged, this, &ScriptVantorelObject::sessionStatusChanged);
        connect(session, &QBrokerConnect::tablesLoaded, this, &ScriptVantorelObject::tablesLoaded);
    }
    // The table getters take their row as a QPersistentModelIndex by that name.
    QMetaType::registerNormalizedTypedef("QPersistentModelIndex", QMetaType::QPersistentModelIndex);
    engine->evaluate(QStringLiteral("function debug(text){ return Vantorel.debug(text); }"));
}

ScriptVantorelObject *ScriptVantorelObject::install(QJSEngine *engine, QBrokerConnect *session)
{
    auto *object = new ScriptVantorelObject(engine, session);
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    engine->globalObject().setProperty(QStringLiteral("Vantorel"), engine->newQObject(object));
    return object;
}

void ScriptVantorelObject::debug(QString msg)
{
    emit scriptOutput(msg);
}

void ScriptVantorelObject::sessionStatusChanged(hvdata::session::SessionState)
{
}

void ScriptVantorelObject::tablesLoaded()
{
    if (!m_session)
        return;
    auto *order = new ScriptOrderObject(m_session->orderRequestManager(), m_session->offerTableModel());
    publish(QStringLiteral("Order"), m_engine->newQObject(order));
    publishTable("AccountTable", m_session->accountTableModel());
    publishTable("ClosedTradeTable", m_session->closedTradeTableModel());
    publishTable("MessageTable", m_session->messageTableModel());
    publishTable("OfferTable", m_session->offerTableModel());
    publishTable("OrderTable", m_session->orderTableModel());
    publishTable("SummaryTable", m_session->summaryTableModel());
    publishTable("TradeTable", m_session->tradeTableModel());
}

void ScriptVantorelObject::publishTable(const char *name, QAbstractItemModel *model)
{
    // The session owns its models; scripts get a reader of each, never the model itself.
    ScriptTableObject *&table = m_tables[model];
    if (!table)
        table = new ScriptTableObject(model, this);
    publish(QLatin1String(name), table->scriptObject(m_engine, QLatin1String(name), m_makeTable));
}

void ScriptVantorelObject::publish(const QString &name, const QJSValue &value)
{
    m_define.call({m_engine->globalObject(), name, value});
}

#include "scripting/ScriptVantorelObject.h"

#include "scripting/ScriptOrderObject.h"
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

void publish(QJSEngine *engine, const char *name, QObject *object)
{
    // The session owns its models; the engine only refers to them.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    engine->globalObject().setProperty(QLatin1String(name), engine->newQObject(object));
}

} // namespace

ScriptVantorelObject::ScriptVantorelObject(QJSEngine *engine, QBrokerConnect *session)
    : QObject(engine), m_engine(engine), m_session(session)
{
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
    m_engine->globalObject().setProperty(QStringLiteral("Order"), m_engine->newQObject(order));
    publish(m_engine, "AccountTable", m_session->accountTableModel());
    publish(m_engine, "ClosedTradeTable", m_session->closedTradeTableModel());
    publish(m_engine, "MessageTable", m_session->messageTableModel());
    publish(m_engine, "OfferTable", m_session->offerTableModel());
    publish(m_engine, "OrderTable", m_session->orderTableModel());
    publish(m_engine, "SummaryTable", m_session->summaryTableModel());
    publish(m_engine, "TradeTable", m_session->tradeTableModel());
}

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
    m_engine->globalObject().setProperty(QLatin1String(name), table->scriptObject(m_engine, QLatin1String(name)));
}

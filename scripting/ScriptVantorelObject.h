#pragma once

#include "marketdata/SessionState.h"

#include <QObject>
#include <QPointer>

class QBrokerConnect;
class QJSEngine;

// The application object of every engine that may talk to the broker, published as the global
// Vantorel. It defines the global debug(text) and, each time the session's tables are loaded,
// publishes Order and the seven table globals (AccountTable, ClosedTradeTable, MessageTable,
// OfferTable, OrderTable, SummaryTable, TradeTable) in its engine. The engine owns it.
class ScriptVantorelObject : public QObject
{
    Q_OBJECT

public:
    ScriptVantorelObject(QJSEngine *engine, QBrokerConnect *session);

    Q_INVOKABLE void debug(QString msg);

    // Makes an object and publishes it as the global Vantorel of the engine.
    static ScriptVantorelObject *install(QJSEngine *engine, QBrokerConnect *session);

signals:
    void scriptOutput(QString text);

private slots:
    void sessionStatusChanged(hvdata::session::SessionState status);
    void tablesLoaded();

private:
    QJSEngine *m_engine;
    QPointer<QBrokerConnect> m_session;
};

#pragma once

#include "marketdata/SessionState.h"

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>

class QAbstractItemModel;
class QBrokerConnect;
class QJSEngine;
class ScriptTableObject;

// The application object of every engine that may talk to the broker, published as the global
// Vantorel. It defines the global debug(text) and, each time the session's tables are loaded,
// publishes Order and the seven table globals (AccountTable, ClosedTradeTable, MessageTable,
// OfferTable, OrderTable, SummaryTable, TradeTable) in its engine. The table globals read the
// session's tables and cannot change them (ScriptTableObject). The engine owns it.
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
    void publishTable(const char *name, QAbstractItemModel *model);
    // Gives the script a global of the program's without running any of the script's code.
    void publish(const QString &name, const QJSValue &value);

    QJSEngine *m_engine;
    QPointer<QBrokerConnect> m_session;
    // The readers of the session's models, made once per model.
    QHash<QAbstractItemModel *, ScriptTableObject *> m_tables;
    // Made before any script runs: they define a global, and make a table global.
    QJSValue m_define;
    QJSValue m_makeTable;
};

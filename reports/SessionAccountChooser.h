#pragma once

#include "marketdata/SessionState.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QComboBox;
class QBrokerConnect;
class QWidget;

// Binds an account combo and the commands that need the session to the broker session: the
// combo lists the session's accounts (the first chosen once they are loaded); it and the
// commands are enabled exactly while the session is connected.
class SessionAccountChooser : public QObject
{
    Q_OBJECT

public:
    SessionAccountChooser(QBrokerConnect *session, QComboBox *accounts, QList<QWidget *> commands,
                          QObject *parent = nullptr);

public slots:
    void sessionStatusChanged(hvdata::session::SessionState status);
    void tablesLoaded();

private:
    QPointer<QComboBox> m_accounts;
    QList<QPointer<QWidget>> m_commands;
};

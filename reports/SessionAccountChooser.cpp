/*
 * Ties the account combo and the command widgets to the state of the session. The constructor
 * first applies the state it finds and then connects to the signals, which run the same two slots
 * on later changes.
 */
#include "reports/SessionAccountChooser.h"

#include "session/QBrokerConnect.h"
#include "tables/AccountTableProxyModel.h"

#include <QComboBox>

SessionAccountChooser::SessionAccountChooser(QBrokerConnect *session, QComboBox *accounts, QList<QWidget *> commands,
                                             QObject *parent)
    : QObject(parent)
    , m_accounts(accounts)
{
    // Held as guarded pointers, because a widget may be destroyed before this object.
    for (QWidget *w : commands)
        m_commands.append(w);
    // Without a session everything stays disabled, as no signal is connected that could change it.
    if (!session) {
        sessionStatusChanged(hvdata::session::Disconnected);
        return;
    }
    accounts->setModel(session->accountTableModel());
    accounts->setModelColumn(0);
    // Covers tables that were loaded before this object existed.
    if (session->areTablesLoaded())
        tablesLoaded();
    sessionStatusChanged(session->sessionState());
    connect(session, &QBrokerConnect::updateSessionStatusChanged, this, &SessionAccountChooser::sessionStatusChanged);
    connect(session, &QBrokerConnect::tablesLoaded, this, &SessionAccountChooser::tablesLoaded);
}

void SessionAccountChooser::sessionStatusChanged(hvdata::session::SessionState status)
{
    const bool connected = status == hvdata::session::Connected;
    if (m_accounts)
        m_accounts->setEnabled(connected);
    for (const QPointer<QWidget> &w : qAsConst(m_commands))
        if (w)
            w->setEnabled(connected);
}

void SessionAccountChooser::tablesLoaded()
{
    if (!m_accounts)
        return;
    m_accounts->setModelColumn(0);
    // An account already chosen is kept when the tables are loaded again.
    if (m_accounts->currentText().isEmpty() && m_accounts->count() > 0)
        m_accounts->setCurrentIndex(0);
}

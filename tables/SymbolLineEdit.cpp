/*
 * Attaches a completer over the offers model to the line edit, but only once the tables are
 * loaded. setSession follows a session's signal and passes the model to setOfferModel, which
 * prepares the completer; tablesLoaded then configures and attaches it.
 */
#include "tables/SymbolLineEdit.h"

#include "tables/TableSession.h"

#include <QAbstractItemModel>
#include <QCompleter>

SymbolLineEdit::SymbolLineEdit(QWidget *parent) : LineEdit(parent) {}

TableSession *SymbolLineEdit::session() const
{
    return m_session;
}

void SymbolLineEdit::setSession(TableSession *session, QAbstractItemModel *offers)
{
    // Must come before m_session is overwritten, or the former session would go on triggering this
    // edit.
    if (m_session)
        disconnect(m_session, &TableSession::tablesLoaded, this, &SymbolLineEdit::tablesLoaded);
    m_session = session;
    setOfferModel(offers, session && session->areTablesLoaded());
    if (session)
        connect(session, &TableSession::tablesLoaded, this, &SymbolLineEdit::tablesLoaded);
}

void SymbolLineEdit::setOfferModel(QAbstractItemModel *offers, bool tablesAlreadyLoaded)
{
    m_offers = offers;
    if (!m_completer)
        m_completer = new QCompleter(this);
    m_completer->setModel(offers);
    if (tablesAlreadyLoaded)
        tablesLoaded();
}

void SymbolLineEdit::tablesLoaded()
{
    // The slot is public and may run before a model is set, or after the model was destroyed and
    // the QPointer became null.
    if (!m_completer || !m_offers)
        return;
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setCompletionColumn(instrumentColumn);
    // QCompleter matches on Qt::EditRole unless told otherwise.
    m_completer->setCompletionRole(Qt::DisplayRole);
    setCompleter(m_completer);
}

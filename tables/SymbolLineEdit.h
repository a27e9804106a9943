#pragma once

#include "shell/LineEdit.h"

#include <QPointer>

class QAbstractItemModel;
class QCompleter;
class TableSession;

// A LineEdit that completes instrument names from the broker's offers (the offers list
// model, column 1 the instrument). Completion starts once the session's tables are loaded.
class SymbolLineEdit : public LineEdit
{
    Q_OBJECT
public:
    static constexpr int instrumentColumn = 1;

    explicit SymbolLineEdit(QWidget *parent = nullptr);

    // Completes from the session's offers as soon as its tables are loaded.
    void setSession(TableSession *session, QAbstractItemModel *offers);
    TableSession *session() const;

    // The same without a session: the caller says whether the offers are loaded and calls
    // tablesLoaded() when they are.
    void setOfferModel(QAbstractItemModel *offers, bool tablesAlreadyLoaded);
    QAbstractItemModel *offerModel() const { return m_offers; }

public slots:
    void tablesLoaded();

private:
    QPointer<TableSession> m_session;
    QPointer<QAbstractItemModel> m_offers;
    QCompleter *m_completer = nullptr;
};

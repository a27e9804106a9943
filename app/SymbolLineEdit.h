#pragma once

#include "app/LineEdit.h"

#include <QPointer>

class QAbstractItemModel;
class QCompleter;

// A LineEdit that completes instrument names from the broker's offers. The session gives
// the offers list model (column 1 is the instrument) and whether its tables are loaded;
// completion starts once they are (connect the session's tablesLoaded() to tablesLoaded()).
class SymbolLineEdit : public LineEdit
{
    Q_OBJECT
public:
    static constexpr int instrumentColumn = 1;

    explicit SymbolLineEdit(QWidget *parent = nullptr);

    void setOfferModel(QAbstractItemModel *offers, bool tablesAlreadyLoaded);
    QAbstractItemModel *offerModel() const { return m_offers; }

public slots:
    void tablesLoaded();

private:
    QPointer<QAbstractItemModel> m_offers;
    QCompleter *m_completer = nullptr;
};

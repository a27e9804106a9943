#pragma once

#include "session/IOrderEditDialogs.h"
#include "tables/EditDialogOpener.h"

#include <QPointer>

class QBrokerConnect;
class QWidget;

// The order-entry side of the mediators' drag-to-modify path: opens the edit dialog of the
// dragged line on the facade, fills in the dropped price and accepts it at once. The
// application gives one to both mediators (setEditDialogs); the trading tables reach the same
// dialogs through open().
class OrderEditDialogs : public hvdata::trading::IOrderEditDialogs
{
public:
    explicit OrderEditDialogs(QBrokerConnect *brokerConnect);

    void editAndAccept(Target target, const QString &id, const QString &accountId, double price,
                       QObject *parent) override;

    // Opens the dialog for the user (no price, no accept); returns it.
    QWidget *open(Target target, const QString &id, const QString &accountId, QWidget *parent);

    // The dialog kind the trading tables ask for, as a target of these dialogs.
    static Target targetOf(EditDialog kind);
    // The opener the order and trade panes are given (TablePane::setEditDialogOpener).
    EditDialogOpener tableOpener();

private:
    QPointer<QBrokerConnect> m_brokerConnect;
};

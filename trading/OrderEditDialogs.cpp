/*
 * Creates the edit dialog that fits a kind of order or position, loads it with an id and account,
 * and shows it. The interactive route and the drag route share open(); editAndAccept goes on to
 * fill in a price and accept. Tables reach open() through a callback that first translates their
 * own dialog kind with targetOf.
 */
#include "trading/OrderEditDialogs.h"

#include "session/QBrokerConnect.h"
#include "trading/EditEntryOrderDialog.h"
#include "trading/EditStopLimitOrderDialog.h"

#include <QDialog>
#include <QWidget>

using hvdata::trading::IOrderEditDialogs;

OrderEditDialogs::OrderEditDialogs(QBrokerConnect *brokerConnect)
    : m_brokerConnect(brokerConnect)
{
}

QWidget *OrderEditDialogs::open(Target target, const QString &id, const QString &accountId, QWidget *parent)
{
    QDialog *dialog = nullptr;
    // The entry kinds look up an order and the position kinds a trade, so the meaning of id
    // depends on target. A value outside these cases leaves dialog null, and the caller gets null.
    switch (target) {
    case EntryOrder: {
        auto *d = new EditEntryOrderDialog(parent);
        d->setBrokerConnect(m_brokerConnect);
        d->setOrder(id, accountId);
        dialog = d;
        break;
    }
    case EntryOrderLimit: {
        auto *d = new EditLimitOrderDialog(parent);
        d->setBrokerConnect(m_brokerConnect);
        d->setOrder(id, accountId);
        dialog = d;
        break;
    }
    case EntryOrderStop: {
        auto *d = new EditStopOrderDialog(parent);
        d->setBrokerConnect(m_brokerConnect);
        d->setOrder(id, accountId);
        dialog = d;
        break;
    }
    case PositionLimit: {
        auto *d = new EditPositionLimitOrderDialog(parent);
        d->setBrokerConnect(m_brokerConnect);
        d->setTrade(id, accountId);
        dialog = d;
        break;
    }
    case PositionStop: {
        auto *d = new EditPositionStopOrderDialog(parent);
        d->setBrokerConnect(m_brokerConnect);
        d->setTrade(id, accountId);
        dialog = d;
        break;
    }
    }
    if (!dialog)
        return nullptr;
    // The dialog deletes itself on closing, so callers must not keep the returned pointer beyond
    // that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

void OrderEditDialogs::editAndAccept(Target target, const QString &id, const QString &accountId, double price,
                                     QObject *parent)
{
    // A parent that is not a widget is dropped, and the dialog then opens without one.
    QWidget *widget = parent && parent->isWidgetType() ? static_cast<QWidget *>(parent) : nullptr;
    QWidget *dialog = open(target, id, accountId, widget);
    if (!dialog)
        return;
    // A price of -1.0 means none was given, and the dialog keeps the rate it loaded. Two casts are
    // needed because setRate is reached through two separate dialog classes.
    if (price != -1.0) {
        if (auto *entry = qobject_cast<EditEntryOrderDialog *>(dialog))
            entry->setRate(price);
        else if (auto *other = qobject_cast<EditStopLimitOrderDialog *>(dialog))
            other->setRate(price);
    }
    if (auto *edit = qobject_cast<QDialog *>(dialog))
        edit->accept();
}

IOrderEditDialogs::Target OrderEditDialogs::targetOf(EditDialog kind)
{
    switch (kind) {
    case EditDialog::EntryOrder:
        return EntryOrder;
    case EditDialog::OrderStop:
        return EntryOrderStop;
    case EditDialog::OrderLimit:
        return EntryOrderLimit;
    case EditDialog::PositionStop:
        return PositionStop;
    case EditDialog::PositionLimit:
        return PositionLimit;
    }
    return EntryOrder;
}

EditDialogOpener OrderEditDialogs::tableOpener()
{
    // The callback holds a plain this pointer, so this object must outlive each copy of it.
    return [this](EditDialog kind, const QString &id, const QString &accountId, QWidget *parent) {
        open(targetOf(kind), id, accountId, parent);
    };
}

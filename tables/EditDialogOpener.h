#pragma once

#include <QString>

#include <functional>

class QWidget;

// The edit dialogs of orders and positions that the order and trade panes open. The dialogs
// belong to order entry, above the tables; the application hands the panes an opener.
enum class EditDialog { EntryOrder, OrderStop, OrderLimit, PositionStop, PositionLimit };

using EditDialogOpener =
    std::function<void(EditDialog kind, const QString &id, const QString &accountId, QWidget *parent)>;

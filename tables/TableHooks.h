#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QObject;
class QWidget;

// Services of the application shell that the trading tables use without linking it: the
// application sets them once at start-up. Unset hooks do nothing (or give an empty value).
namespace TableHooks {

// Gives the entries of a context menu unique Alt-key accelerators.
void setAcceleratorAssigner(std::function<void(QWidget *menu)> assigner);
void assignAccelerators(QWidget *menu);

// The folder of the watch lists (the user data folder's "watchlists", created when missing).
void setWatchListFolder(std::function<QString()> folder);
QString watchListFolder();

// A document's link-channel chooser (the shell's LinkSymbolComboBox) and its channel object,
// which has setSymbol(fx::ChartSymbol), setChannel(int), changeSymbol(int,fx::ChartSymbol),
// channel() and the signals symbolChanged(int,fx::ChartSymbol) and activate(fx::ChartSymbol).
struct LinkChooser {
    QComboBox *comboBox = nullptr;
    QObject *channel = nullptr;
};
void setLinkChooserFactory(std::function<LinkChooser(QWidget *parent)> factory);
LinkChooser createLinkChooser(QWidget *parent);

// The edit dialogs of orders and positions, opened by the order and trade panes.
enum class EditDialog { EntryOrder, OrderStop, OrderLimit, PositionStop, PositionLimit };
void setEditDialogOpener(std::function<void(EditDialog kind, const QString &id, const QString &accountId,
                                            QWidget *parent)> opener);
void openEditDialog(EditDialog kind, const QString &id, const QString &accountId, QWidget *parent);

} // namespace TableHooks

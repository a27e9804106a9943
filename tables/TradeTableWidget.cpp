/*
 * Shows the open trades and turns clicks and menu entries into trading commands. The constructor
 * puts a sort and filter proxy over the session's trade model and gives columns their delegates;
 * prepareColumns sets widths, column order and the close button. A click in the close column goes
 * straight to the session's TradeCommands, while most menu entries call TradingCommandActions,
 * which gets its arguments as properties of the action. The two edit entries go another way:
 * action, signal, slot, edit dialog.
 */
#include "tables/TradeTableWidget.h"

#include "tables/ButtonItemDelegate.h"
#include "tables/ColorForTextItemDelegate.h"
#include "tables/DecimalPrecisionItemDelegate.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/ProfitNumberItemDelegate.h"
#include "tables/StyledItemDelegate.h"
#include "tables/TableSession.h"
#include "tables/TableView.h"
#include "tables/TradeCommands.h"
#include "tables/TradeTableProxyModel.h"
#include "tables/TradingCommandActions.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <cmath>

namespace {
// Role that asks a cell for the value of the given column, so a row can be read from whichever
// cell was clicked: role(4) is Qt::UserRole + 5.
constexpr int role(int column)
{
    return Qt::UserRole + 1 + column;
}
} // namespace

TradeTableWidget::TradeTableWidget(TableSession *session, QWidget *parent)
    : TablePane(session, parent)
    , m_commands(new TradingCommandActions(session, this))
{
    // A null session is allowed and gives a null model; tableClicked and the context menu check
    // session() again for that reason.
    setUpTable(new QSortFilterProxyModel(this), session ? session->tradeTableModel() : nullptr);
    TableView *view = tableView();
    view->setPlaceholderText(tr("<big>No open trades</big>"));
    // Logical columns of TradeTableProxyModel: amount, commission, rollover interest and used
    // margin.
    view->defaultDelegate()->setAbbreviatedColumns({5, 13, 14, 16});
    for (int column : {19, 20}) {
        auto *profit = new ProfitNumberItemDelegate(view);
        profit->setPrecision(2);
        view->setItemDelegateForColumn(column, profit);
    }
    auto *side = new ColorForTextItemDelegate(view);
    side->setTextColors(QStringLiteral("B"), Qt::white, Qt::blue);
    side->setTextColors(QStringLiteral("S"), Qt::white, Qt::red);
    view->setItemDelegateForColumn(6, side);
    // Open rate, stop and limit with the instrument's digits, read from the offers.
    auto *rates = DecimalPrecisionItemDelegate::forOfferRates(session, 4, view);
    // One delegate serves all three columns. It must be in place before prepareColumns runs, which
    // takes it from column 7 for the close button.
    for (int column : {7, 22, 23})
        view->setItemDelegateForColumn(column, rates);
    finishSetUp();
    connect(view, &QAbstractItemView::clicked, this, &TradeTableWidget::tableClicked);
    // The widget listens to its own signals, so emitting one of them opens the dialog just as the
    // menu entry does.
    connect(this, &TradeTableWidget::showModifyStop, this, &TradeTableWidget::slotShowModifyStop);
    connect(this, &TradeTableWidget::showModifyLimit, this, &TradeTableWidget::slotShowModifyLimit);
}

QList<int> TradeTableWidget::hiddenColumns() const
{
    // Hidden columns keep their values in the model: the context menu still reads the offer id
    // from column 4.
    return {2, 3, 4, 9, 10, 11, 12, 15, 16, 17, 18, 19};
}

void TradeTableWidget::prepareColumns()
{
    TableView *view = tableView();
    QHeaderView *header = view->horizontalHeader();
    view->setSortingEnabled(true);
    // Starts sorted by trade id, in the direction the header already has.
    view->sortByColumn(0, header->sortIndicatorOrder());
    view->resizeColumnToContents(6);
    for (int column : {7, 21, 22, 23})
        view->setColumnWidth(column, rateWidth());
    view->setColumnWidth(8, dateWidth());
    // Setting a column delegate does not delete the one it replaces, so an earlier one is removed
    // here; otherwise each run would leave another behind.
    if (QAbstractItemDelegate *previous = view->itemDelegateForColumn(21))
        previous->deleteLater();
    auto *close = new ButtonItemDelegate(view);
    close->setRateDelegate(qobject_cast<DecimalPrecisionItemDelegate *>(view->itemDelegateForColumn(7)));
    view->setItemDelegateForColumn(21, close);
    // Moves the instrument to the place of the hidden offer id, so it appears between account id
    // and amount. moveSection expects visual positions, hence the conversion from logical numbers.
    header->moveSection(header->visualIndex(24), header->visualIndex(4));
}

QString TradeTableWidget::windowTitleText() const
{
    // Counts the rows that pass the filter, not all rows of the source model.
    return tr("Trades (%1)").arg(proxy()->rowCount());
}

void TradeTableWidget::tableClicked(const QModelIndex &index)
{
    // index.column() is logical, so the test still holds after columns have been moved.
    if (index.column() != 21)
        return;
    const QByteArray tradeId = index.data(role(0)).toByteArray();
    TradeCommands *commands = session() ? session()->tradeCommands() : nullptr;
    // The command goes out without asking the user. If the trade has gone in the meantime,
    // closeTrade does nothing and returns false.
    if (!tradeId.isEmpty() && commands)
        commands->closeTrade(tradeId, 0);
}

// Works only as the slot of an action: sender() is the menu entry, with the trade id in its data
// and the account in a property. Without a sending action nothing is emitted.
void TradeTableWidget::onModifyStopTriggered()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        emit showModifyStop(action->data().toString(), action->property("accountId").toString());
}

void TradeTableWidget::onModifyLimitTriggered()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        emit showModifyLimit(action->data().toString(), action->property("accountId").toString());
}

void TradeTableWidget::slotShowModifyStop(QString tradeId, QString accountId)
{
    openEditDialog(EditDialog::PositionStop, tradeId, accountId);
}

void TradeTableWidget::slotShowModifyLimit(QString tradeId, QString accountId)
{
    openEditDialog(EditDialog::PositionLimit, tradeId, accountId);
}

// Builds the menu for the row of s, or returns null for an invalid index. Rates and enabled states
// are worked out once, here, and do not follow the market while the menu is open. The move actions
// carry the trade id and a distance in pips, not the rate in their label. The menu is a child of
// this widget.
QMenu *TradeTableWidget::createContextMenuFor(const QModelIndex &s)
{
    if (!s.isValid())
        return nullptr;
    const QByteArray tradeId = s.data(role(0)).toByteArray();
    const QString accountId = s.data(role(1)).toString();
    const QString offerId = s.data(role(4)).toString();
    const double openRate = s.data(role(7)).toDouble();
    const bool isBuy = s.sibling(s.row(), 6).data(Qt::DisplayRole).toString() == QLatin1String("B");

    // The market price the labels start from is the one the position closes at (Bid for a
    // buy, Ask for a sell), the same price the move commands use.
    double market = 0;
    double pip = 0;
    OfferTableProxyModel *offers = session() ? session()->offerTableModel() : nullptr;
    if (offers) {
        const QPersistentModelIndex o = offers->findRowByOfferId(offerId);
        if (o.isValid()) {
            const QModelIndex row = offers->index(o.row(), 0);
            // These are column numbers of the offers model: 3 and 4 are the two prices and 15 the
            // pip size, whereas role(4) on a trade is its offer id.
            market = TradingCommandActions::marketPrice(isBuy, row.data(role(3)).toDouble(), row.data(role(4)).toDouble());
            pip = row.data(role(15)).toDouble();
        }
    }
    const QString plus = tr("Plus ");
    const QString minus = tr("Minus ");
    // A buy loses when the price falls and a sell when it rises, so the loss side reads "Minus"
    // for a buy and "Plus" for a sell.
    const QString lossWord = isBuy ? minus : plus;
    const QString profitWord = isBuy ? plus : minus;
    const QLocale loc = locale();
    // Six significant digits in total, not six decimals: 150.1234 becomes 150.123.
    const auto rateText = [&loc](double rate) { return loc.toString(rate, 'g', 6); };

    auto *menu = new QMenu(this);

    const auto addEdit = [&](const QString &text, void (TradeTableWidget::*slot)()) {
        QAction *action = menu->addAction(text);
        action->setData(QString::fromUtf8(tradeId));
        action->setProperty("accountId", accountId);
        connect(action, &QAction::triggered, this, slot);
    };
    addEdit(tr("Edit Stop Order..."), &TradeTableWidget::onModifyStopTriggered);
    addEdit(tr("Edit Limit Order..."), &TradeTableWidget::onModifyLimitTriggered);
    menu->addSeparator();

    QMenu *partial = menu->addMenu(tr("Close Partial"));
    for (int n = 100; n >= 10; n -= 10) {
        QAction *action = partial->addAction(QStringLiteral("%1 %2").arg(loc.toString(n), QString(loc.percent())));
        action->setProperty("tradeId", tradeId);
        // Holds a fraction in spite of its name: the entry for 30 carries 0.3, the one for 100
        // carries 1.0.
        action->setProperty("percent", n / 100.0);
        connect(action, &QAction::triggered, m_commands, &TradingCommandActions::closeTradePartial);
    }

    QAction *close = menu->addAction(tr("Close Trade"));
    close->setProperty("tradeId", tradeId);
    connect(close, &QAction::triggered, m_commands, &TradingCommandActions::closeTrade);

    const QString instrument = offers ? offers->instrumentByOfferId(offerId) : QString();
    // There may be no such action, and then the entry is left out.
    if (QAction *closeAll = m_commands->closeAllTradesAction(instrument, offerId, menu))
        menu->addAction(closeAll);
    menu->addAction(m_commands->flattenEverythingAction(menu));
    menu->addSeparator();

    QAction *breakEven = menu->addAction(tr("Change Stop to Break Even"));
    breakEven->setProperty("tradeId", tradeId);
    connect(breakEven, &QAction::triggered, m_commands, &TradingCommandActions::breakEvenStop);

    const auto pipAction = [&](QMenu *parent, const QString &text, int pips, void (TradingCommandActions::*slot)()) {
        // A menu does not take ownership of an action added to it, so the submenu is made the
        // parent and deletes it.
        auto *action = new QAction(text, parent);
        action->setProperty("tradeId", tradeId);
        action->setProperty("pips", pips);
        connect(action, &QAction::triggered, m_commands, slot);
        return action;
    };

    QMenu *stopMarket = menu->addMenu(tr("Change Stop to Market"));
    for (int d = 5; d <= 50; d += 5) {
        // The sign of the pips follows the side, not the price direction: the entry for 10 carries
        // -10 for both sides, labelled "Minus 10" for a buy and "Plus 10" for a sell.
        const double rate = TradingCommandActions::stopRate(isBuy, market, -d, pip);
        stopMarket->addAction(pipAction(stopMarket, QStringLiteral("%1%2 Pips ~ %3").arg(lossWord, loc.toString(d), rateText(rate)),
                                        -d, &TradingCommandActions::moveStopFromMarket));
    }

    // Entry submenus: one action per distance on each side of the open rate, the far
    // profit side on top; entries on the wrong side of the market are disabled.
    const auto entryMenu = [&](QMenu *sub, int step, bool stop) {
        QList<QAction *> list;
        // Five distances: 5 to 25 pips for the stop, 10 to 50 for the limit.
        for (int d = step; d <= 5 * step; d += step) {
            // The signs are opposite for the two orders: at distance 10 the loss side is -10 for a
            // stop and 10 for a limit.
            const double lossPips = stop ? -d : d;
            const double profitPips = stop ? d : -d;
            const double lossRate = stop ? TradingCommandActions::stopRate(isBuy, openRate, lossPips, pip)
                                         : TradingCommandActions::limitRate(isBuy, openRate, lossPips, pip);
            const double profitRate = stop ? TradingCommandActions::stopRate(isBuy, openRate, profitPips, pip)
                                           : TradingCommandActions::limitRate(isBuy, openRate, profitPips, pip);
            const auto slot = stop ? &TradingCommandActions::moveStopFromEntry : &TradingCommandActions::moveLimitFromEntry;
            QAction *loss = pipAction(sub, QStringLiteral("%1%2 Pips = %3").arg(lossWord, loc.toString(d), rateText(lossRate)),
                                      int(lossPips), slot);
            QAction *profit = pipAction(sub, QStringLiteral("%1%2 Pips = %3").arg(profitWord, loc.toString(d), rateText(profitRate)),
                                        int(profitPips), slot);
            // A stop must lie on the loss side of the market, a limit on the profit side.
            const auto enabled = [&](double rate) {
                // The negated comparisons keep a rate equal to the market enabled. For a buy with
                // the market at 1.1000, a stop at 1.1005 is disabled and a limit at 1.1005 is
                // enabled.
                if (stop)
                    return isBuy ? !(rate > market) : !(rate < market);
                return isBuy ? !(rate < market) : !(rate > market);
            };
            loss->setEnabled(enabled(lossRate));
            profit->setEnabled(enabled(profitRate));
            // Adding at both ends keeps the list in order of distance. The stop list runs from
            // profit 25 to profit 5, then loss 5 to loss 25; the limit list runs from loss 50 to
            // loss 10, then profit 10 to profit 50.
            if (stop) {
                list.append(loss);
                list.prepend(profit);
            } else {
                list.append(profit);
                list.prepend(loss);
            }
        }
        sub->addActions(list);
        sub->addSeparator();
        // With 10 entries this is trunc(5.5) = 5, so the separator goes before the sixth entry,
        // between the two sides. An empty list gives 0, which the check below turns away.
        const int middle = int(std::trunc(list.size() * 0.5 + 0.5));
        if (middle < list.size())
            sub->insertSeparator(list.at(middle));
    };

    entryMenu(menu->addMenu(tr("Change Stop to Entry")), 5, true);
    menu->addSeparator();

    QMenu *limitMarket = menu->addMenu(tr("Change Limit to Market"));
    for (int d = 10; d <= 100; d += 10) {
        // For a limit, negative pips lie on the profit side: for a buy, the entry for 10 reads
        // "Plus 10" and carries -10.
        const double rate = TradingCommandActions::limitRate(isBuy, market, -d, pip);
        limitMarket->addAction(pipAction(limitMarket, QStringLiteral("%1%2 Pips ~ %3").arg(profitWord, loc.toString(d), rateText(rate)),
                                         -d, &TradingCommandActions::moveLimitFromMarket));
    }
    entryMenu(menu->addMenu(tr("Change Limit to Entry")), 10, false);
    return menu;
}

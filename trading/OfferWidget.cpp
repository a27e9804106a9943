/*
 * Builds a pane with two pages, a filtered price table with a small ticket below it and a full
 * order ticket, and carries symbols between them. The constructor makes only the frame and the
 * table; the tickets arrive with setBrokerConnect and the prices with setOfferModel, in that
 * order, because the later calls skip tickets that do not exist yet. A row change hands the model
 * index to the mini ticket while its channel is 0. Pending orders from the context menu and from
 * the mini ticket meet in slotNewEntryStopLimitOrder, which turns to the ticket page and notes in
 * m_hideAgain whether the pane must vanish afterwards.
 */
#include "trading/OfferWidget.h"

#include "session/QBrokerConnect.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/OfferTableFilterProxyModel.h"
#include "shell/AutoAltKeyAccelerator.h"
#include "shell/LinkSymbol.h"
#include "tables/TableView.h"
#include "trading/MiniOrderTicket.h"
#include "trading/OrderTicketWidget.h"
#include "trading/SymbolSubscriptionDialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <set>

OfferWidget::OfferWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("OfferWidget"));
    resize(200, 300);
    setWindowTitle(tr("Form"));
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(2);
    outer->setContentsMargins(0, 0, 2, 0);
    m_comboBox = new QComboBox(this);
    m_comboBox->setObjectName(QStringLiteral("comboBox"));
    m_comboBox->addItem(tr("Quotes"));
    m_comboBox->addItem(tr("Order Ticket"));
    outer->addWidget(m_comboBox);
    m_stackedWidget = new QStackedWidget(this);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    outer->addWidget(m_stackedWidget);

    m_offersPage = new QWidget(m_stackedWidget);
    m_offersPage->setObjectName(QStringLiteral("offersPage"));
    auto *quotes = new QVBoxLayout(m_offersPage);
    quotes->setObjectName(QStringLiteral("verticalLayout"));
    quotes->setSpacing(2);
    quotes->setContentsMargins(0, 0, 0, 0);
    auto *filterRow = new QHBoxLayout;
    filterRow->setSpacing(0);
    m_filterEdit = new QLineEdit(m_offersPage);
    m_filterEdit->setObjectName(QStringLiteral("lineEditOffersTableFilter"));
    m_filterEdit->setClearButtonEnabled(true);
    m_filterEdit->setPlaceholderText(tr("Filter symbols"));
    filterRow->addWidget(m_filterEdit);
    quotes->addLayout(filterRow);
    m_tableView = new TableView(m_offersPage);
    m_tableView->setObjectName(QStringLiteral("tableViewOffers"));
    quotes->addWidget(m_tableView);
    m_stackedWidget->addWidget(m_offersPage);

    m_orderTicketPage = new QWidget(m_stackedWidget);
    m_orderTicketPage->setObjectName(QStringLiteral("orderTicketPage"));
    auto *ticketLayout = new QVBoxLayout(m_orderTicketPage);
    ticketLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    ticketLayout->setContentsMargins(0, 0, 0, 0);
    m_stackedWidget->addWidget(m_orderTicketPage);

    // Combo box and stack drive each other, and the loop ends because neither signals when its
    // index stays the same. The combo items must keep the order of the pages: 0 for the quotes, 1
    // for the order ticket.
    connect(m_comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), m_stackedWidget,
            &QStackedWidget::setCurrentIndex);
    connect(m_stackedWidget, &QStackedWidget::currentChanged, m_comboBox, &QComboBox::setCurrentIndex);
    m_stackedWidget->setCurrentIndex(0);

    // A vertical stretch of 1 lets the table claim the spare height ahead of neighbours whose
    // stretch is 0.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setVerticalStretch(1);
    m_tableView->setSizePolicy(policy);
    m_tableView->setDragEnabled(true);
    m_tableView->setDragDropMode(QAbstractItemView::DragOnly);
    m_tableView->setAlternatingRowColors(true);
    m_tableView->setSortingEnabled(true);
    m_tableView->verticalHeader()->hide();
    // Stretch is the rule for the columns in general; hideColumns later exempts column 1.
    m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_tableView->setPlaceholderText(tr("<big>No prices</big>"));
    OfferTableProxyModel::installRateDelegates(m_tableView);
    connect(m_tableView, &QAbstractItemView::doubleClicked, this, &OfferWidget::onPricesTableDoubleClicked);
}

// Call this once, before setDataFeeds and setOfferModel: each call adds a new pair of tickets to
// the pages.
void OfferWidget::setBrokerConnect(QBrokerConnect *brokerConnect)
{
    m_brokerConnect = brokerConnect;
    m_orderTicket = new OrderTicketWidget(brokerConnect, this);
    auto *scroll = new QScrollArea(m_orderTicketPage);
    scroll->setWidgetResizable(true);
    // The scroll area takes over ownership of the ticket, so the ticket lives as long as the page
    // that holds the area.
    scroll->setWidget(m_orderTicket);
    m_orderTicketPage->layout()->addWidget(scroll);
    connect(m_orderTicket, &OrderTicketWidget::orderSent, this, &OfferWidget::hideAfterOrderSent);
    // A rejected ticket ends the visit just as a sent order does, so both signals lead to the same
    // slot.
    connect(m_orderTicket, &OrderTicketWidget::rejected, this, &OfferWidget::hideAfterOrderSent);
    m_hideAgain = false;
    m_miniTicket = new MiniOrderTicket(brokerConnect, this);
    m_offersPage->layout()->addWidget(m_miniTicket);
}

void OfferWidget::setDataFeeds(hvdata::IPriceHistoryMediator *feeds)
{
    if (m_orderTicket)
        m_orderTicket->setDataFeeds(feeds);
    if (m_miniTicket)
        m_miniTicket->setDataFeeds(feeds);
}

void OfferWidget::setOfferModel(QAbstractItemModel *model)
{
    if (!model)
        return;
    m_filter = new OfferTableFilterProxyModel(m_tableView);
    m_filter->setSourceModel(model);
    m_filter->setDynamicSortFilter(true);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_filter->setFilterKeyColumn(1);
    m_filter->setFilterSubscriptionStatus(QRegExp(QStringLiteral("T|V"), Qt::CaseSensitive, QRegExp::RegExp));
    m_tableView->setModel(m_filter);
    hideColumns();
    // A reset can change the number of columns, so the hidden set is worked out again from the new
    // count.
    connect(m_filter, &QAbstractItemModel::modelReset, this, &OfferWidget::hideColumns);
    if (m_brokerConnect)
        connect(m_brokerConnect, &QBrokerConnect::tablesLoaded, this, &OfferWidget::tablesLoaded);
    if (m_miniTicket && miniTicketChannel() == 0)
        m_miniTicket->setCurrentIndex(m_filter->mapToSource(m_tableView->currentIndex()));
    // This must follow setModel, which gives the view a new selection model; a connection made
    // earlier would stay with the old one.
    connect(m_tableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &OfferWidget::setOrderTicketIndex);
    if (m_miniTicket)
        connect(m_miniTicket, &MiniOrderTicket::newEntryStopLimitOrder, this, &OfferWidget::slotNewEntryStopLimitOrder);
    // The typed text is taken as a regular expression on column 1, ignoring case: "^eur" asks for
    // names that begin with EUR, and a dot stands for any character.
    connect(m_filterEdit, &QLineEdit::textChanged, m_filter,
            QOverload<const QString &>::of(&QSortFilterProxyModel::setFilterRegExp));
    // With the tables already loaded, the signal connected above has been and gone, so its slot is
    // run by hand.
    if (m_brokerConnect && m_brokerConnect->areTablesLoaded())
        tablesLoaded();
}

// The result is 0 both for channel 0 and for a missing ticket, so callers test m_miniTicket as
// well before they act on a 0.
int OfferWidget::miniTicketChannel() const
{
    return m_miniTicket ? m_miniTicket->linkSymbol()->channel() : 0;
}

// Does nothing until setOfferModel has set a filter. The count check comes first because the
// resize mode may be set only for a section that exists.
void OfferWidget::hideColumns()
{
    if (!m_filter)
        return;
    // The instrument column is never narrower than its header and names; the rates share the rest.
    if (m_tableView->horizontalHeader()->count() > 1)
        m_tableView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Columns 1, 3, 4 and 24 stay visible. The three besides the instrument are the factor 3 in
    // sizeHint, so a change to this set needs a change there too.
    for (int c = 0; c < m_filter->columnCount(); ++c)
        m_tableView->setColumnHidden(c, c != 1 && c != 3 && c != 4 && c != 24);
}

void OfferWidget::tablesLoaded()
{
    sizeColumns();
}

// Fits column 1 to its contents before updateGeometry, because sizeHint reads that column's width
// and the parent layout must ask for the hint again.
void OfferWidget::sizeColumns()
{
    m_tableView->sortByColumn(1, Qt::AscendingOrder);
    m_tableView->resizeColumnToContents(1);
    updateGeometry();
}

// A rate of up to ten characters ("1234.56789"), with the cell's margins.
static int rateColumnWidth(const QWidget *view)
{
    // The margin counts once on each side: a style metric of 2 gives a margin of 3, and so the
    // text width plus 2 * 3 + 1 = 7 pixels.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return view->fontMetrics().horizontalAdvance(QStringLiteral("0000.00000")) + 2 * margin + 1;
}

// Adds up what the table needs across and widens the default hint to it, leaving the height alone.
// With an instrument column of 90, rates of 80, a frame of 1 and a scroll bar of 17, the table
// needs 90 + 240 + 2 + 17 = 349; outer margins of 2 make it 351.
QSize OfferWidget::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    const QHeaderView *header = m_tableView->horizontalHeader();
    // The header has no sections before a model is set, so the width then comes from the word
    // itself plus 40 pixels of allowance.
    const int instrument = header->count() > 1 ? qMax(header->sectionSizeHint(1), header->sectionSize(1))
                                               : header->fontMetrics().horizontalAdvance(QStringLiteral("Instrument")) + 40;
    // The rate columns share what the instrument leaves; each must hold a whole rate.
    const int table = instrument + 3 * rateColumnWidth(m_tableView) + 2 * m_tableView->frameWidth()
                      + m_tableView->verticalScrollBar()->sizeHint().width();
    int outer = 0;
    // Collects the side margins of the layouts between the table and this widget. The walk stops
    // short of this widget, whose own margins are added after the loop.
    for (const QWidget *w = m_tableView->parentWidget(); w && w != this; w = w->parentWidget()) {
        if (w->layout()) {
            const QMargins m = w->layout()->contentsMargins();
            outer += m.left() + m.right();
        }
    }
    if (layout()) {
        const QMargins m = layout()->contentsMargins();
        outer += m.left() + m.right();
    }
    hint.setWidth(qMax(hint.width(), table + outer));
    return hint;
}

// The index belongs to the filter model, so it is mapped to the source model, whose rows the
// ticket works with. On a channel other than 0 the row change is ignored, or it would override the
// symbol the ticket got from its link.
void OfferWidget::setOrderTicketIndex(QModelIndex index)
{
    if (m_miniTicket && m_filter && miniTicketChannel() == 0)
        m_miniTicket->setCurrentIndex(m_filter->mapToSource(index));
}

void OfferWidget::onPricesTableDoubleClicked(QModelIndex index)
{
    if (index.column() != 1)
        return;
    requestWindows(&OfferWidget::newChartRequested, {index.data(Qt::UserRole + 2).toString()});
}

// Several selected cells of a row count once, and the set sorts the rows: cells in rows 5, 2 and 2
// give the symbols of rows 2 and 5, in the order shown on screen.
QStringList OfferWidget::selectedSymbols() const
{
    std::set<int> rows;
    for (const QModelIndex &index : m_tableView->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    QStringList symbols;
    for (int row : rows)
        symbols << m_tableView->model()->index(row, 1).data().toString();
    return symbols;
}

void OfferWidget::slotNewChartSubWindow()
{
    requestWindows(&OfferWidget::newChartRequested, selectedSymbols());
}

void OfferWidget::slotNewTicketSubWindow()
{
    requestWindows(&OfferWidget::newTicketRequested, selectedSymbols());
}

// A signal is an ordinary member function, so a member pointer lets one helper emit either
// request. An empty selection emits nothing.
void OfferWidget::requestWindows(void (OfferWidget::*request)(QStringList), const QStringList &symbols)
{
    if (!symbols.isEmpty())
        emit(this->*request)(symbols);
}

void OfferWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // The cells are painted on the viewport, a direct child of the table. A click elsewhere in the
    // pane, such as on a ticket or the column header, has another parent and gets no menu here.
    QWidget *under = QApplication::widgetAt(event->globalPos());
    if (!under || under->parentWidget() != m_tableView)
        return;
    QMenu menu(this);
    // indexAt expects viewport coordinates, while the event gives screen ones. Below the last row
    // the index is invalid, and the menu then offers just the symbols entry.
    const QModelIndex index = m_tableView->indexAt(m_tableView->viewport()->mapFromGlobal(event->globalPos()));
    if (index.isValid()) {
        menu.addAction(tr("Show Charts"), this, &OfferWidget::slotNewChartSubWindow);
        menu.addAction(tr("Show Tickets"), this, &OfferWidget::slotNewTicketSubWindow);
        menu.addSeparator();
        const QString symbol = index.sibling(index.row(), 1).data().toString();
        QAction *limit = menu.addAction(tr("Create %1 Limit Entry").arg(symbol), this,
                                        &OfferWidget::createEntryStopLimitOrder);
        // The triggered slot receives neither symbol nor order type, so both travel as properties
        // of the action and createEntryStopLimitOrder reads them back from its sender.
        limit->setProperty("symbol", symbol);
        limit->setProperty("orderType", int(hvdata::trading::LimitEntry));
        QAction *stop = menu.addAction(tr("Create %1 Stop Entry").arg(symbol), this,
                                       &OfferWidget::createEntryStopLimitOrder);
        stop->setProperty("symbol", symbol);
        stop->setProperty("orderType", int(hvdata::trading::StopEntry));
    }
    if (!menu.isEmpty())
        menu.addSeparator();
    menu.addAction(tr("Symbols..."), this, &OfferWidget::showSymbolSubscriptionsWindow);
    // Runs after the last entry is added so that the whole menu is covered.
    AutoAltKeyAccelerator::assignAccelerators(&menu);
    menu.exec(event->globalPos());
}

// Works only as the slot of a menu action: called directly it has no sender and returns.
void OfferWidget::createEntryStopLimitOrder()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString symbol = action->property("symbol").toString();
    const int orderType = action->property("orderType").toInt();
    if (symbol.isEmpty() || !m_brokerConnect || !m_brokerConnect->areTablesLoaded())
        return;
    // A rate of 0.0 means no price is given, so the ticket keeps its own. The side is required by
    // the signature, but the receiver leaves it unused.
    slotNewEntryStopLimitOrder(symbol, 0.0, hvdata::trading::OrderType(orderType), hvdata::trading::Buy);
}

void OfferWidget::slotNewEntryStopLimitOrder(QString symbol, double rate, hvdata::trading::OrderType orderType,
                                             hvdata::trading::BuySell)
{
    if (!m_orderTicket)
        return;
    m_orderTicket->setOrderType(orderType);
    m_orderTicket->setSymbol(symbol);
    if (rate > 0)
        m_orderTicket->setRate(rate);
    m_stackedWidget->setCurrentWidget(m_orderTicketPage);
    // Visibility has to be read before show(). The "or" keeps an earlier true: if a first order
    // opened the hidden pane and a second arrives while it is visible, the pane still hides at the
    // end.
    m_hideAgain = m_hideAgain || !isVisible();
    show();
}

void OfferWidget::hideAfterOrderSent()
{
    if (m_hideAgain)
        hide();
}

void OfferWidget::showSymbolSubscriptionsWindow()
{
    auto *dialog = new SymbolSubscriptionDialog(m_brokerConnect, this);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

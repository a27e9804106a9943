/*
 * Lets the user find one instrument and hands it on as a signal. Text typed in the line edit goes
 * to the lookup, whose filtered model feeds the table, and the table's current row is the single
 * source of the choice. Return, the arrow and Tab keys only move that current row, while accept()
 * reads it, emits symbolSelected with a data feed attached and closes the dialog. The lookup has
 * to exist before the table takes its model and before the line edit's signals are connected to
 * slots that use it.
 */
#include "trading/SymbolDialog.h"

#include "session/QBrokerConnect.h"
#include "session/SymbolLookup.h"
#include "tables/OfferTableFilterProxyModel.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/TableView.h"
#include "marketdata/IPriceHistoryMediator.h"
#include "trading/SymbolSubscriptionDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SymbolDialog::SymbolDialog(QBrokerConnect *brokerConnect, QWidget *parent)
    : QDialog(parent)
    , m_brokerConnect(brokerConnect)
{
    setObjectName(QStringLiteral("SymbolDialog"));
    resize(500, 600);
    setWindowTitle(tr("Symbol Search"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setObjectName(QStringLiteral("lineEdit"));
    m_lineEdit->setClearButtonEnabled(true);
    m_lineEdit->setPlaceholderText(tr("Filter symbols"));
    layout->addWidget(m_lineEdit);
    m_tableView = new TableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setAlternatingRowColors(true);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setShowGrid(false);
    m_tableView->setSortingEnabled(true);
    m_tableView->verticalHeader()->hide();
    layout->addWidget(m_tableView);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &SymbolDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Closing by any route, accept() included, also deletes the dialog, so it must be created with
    // new and callers must not use their pointer after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    m_tableView->setPlaceholderText(tr("<big>No symbols</big>"));
    m_tableView->horizontalHeader()->hide();

    QAbstractItemModel *offers = (m_brokerConnect ? m_brokerConnect->offerTableModel() : nullptr);
    m_lookup = new haverlund::brokerconnect::SymbolLookup(offers, new OfferTableFilterProxyModel, this);
    QPushButton *add = m_buttonBox->addButton(tr("Add Symbols"), QDialogButtonBox::ActionRole);
    add->setObjectName(QStringLiteral("addSymbols"));
    connect(add, &QPushButton::clicked, this, &SymbolDialog::addSymbols);
    m_tableView->setModel(m_lookup->model());
    m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    connect(m_lineEdit, &QLineEdit::returnPressed, this, &SymbolDialog::acceptFirstInstrumentInTable);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &SymbolDialog::setFilterString);
    // The activated index is not passed on: accept() takes no argument and reads the table's
    // current index instead.
    connect(m_tableView, &QAbstractItemView::activated, this, &SymbolDialog::accept);
    m_lineEdit->installEventFilter(this);
}

void SymbolDialog::setFilterSubscriptionStatus(const QRegExp &pattern)
{
    m_lookup->setFilterSubscriptionStatus(pattern);
}

void SymbolDialog::setFilterString(QString pattern)
{
    m_lookup->setFilterString(pattern);
}

// Handles Tab and Down in the line edit as a step into the table. Returning true consumes the key,
// otherwise Tab would go on to move the focus itself. Every other event of the line edit returns
// false and reaches it as usual.
bool SymbolDialog::eventFilter(QObject *object, QEvent *event)
{
    if (object != m_lineEdit)
        return QDialog::eventFilter(object, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Down) {
            m_tableView->setFocus();
            if (!m_tableView->selectionModel()->hasSelection()) {
                // Point (0, 0) is in viewport coordinates, so this is the topmost visible row,
                // which is not row 0 once the table is scrolled. An empty table gives an invalid
                // index and nothing is selected.
                const QModelIndex first = m_tableView->indexAt(QPoint(0, 0));
                if (first.isValid())
                    m_tableView->setCurrentIndex(first);
            }
            return true;
        }
    }
    return false;
}

// Makes a row current but does not close the dialog itself. A selected row wins over the topmost
// visible one, so Return does not override a choice already made.
void SymbolDialog::acceptFirstInstrumentInTable()
{
    const QModelIndexList selected = m_tableView->selectionModel()->selectedRows();
    const QModelIndex first = selected.isEmpty() ? m_tableView->indexAt(QPoint(0, 0)) : selected.first();
    if (first.isValid())
        m_tableView->setCurrentIndex(first);
}

// With no current row, or a row without a symbol, the dialog closes as accepted but emits nothing.
// The signal goes out before QDialog::accept(), because that call starts the dialog's deletion.
void SymbolDialog::accept()
{
    const QModelIndex current = m_tableView->currentIndex();
    const QString symbol = current.isValid() ? m_lookup->symbolAt(current.row()) : QString();
    if (!symbol.isEmpty())
        emit symbolSelected(fx::ChartSymbol(symbol, defaultDataFeed()));
    QDialog::accept();
}

void SymbolDialog::addSymbols()
{
    auto *dialog = new SymbolSubscriptionDialog(m_brokerConnect, this);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void SymbolDialog::setDataFeeds(hvdata::IPriceHistoryMediator *feeds)
{
    m_feeds = feeds;
}

// The mediator is held by a QPointer, so one destroyed earlier reads as null here and the broker's
// feed is used, as it is when the mediator's own default is empty.
fx::DataFeed SymbolDialog::defaultDataFeed() const
{
    const fx::DataFeed feed = m_feeds ? m_feeds->defaultDataFeed() : fx::DataFeed();
    return feed.isEmpty() ? fx::DataFeed(fx::brokerDataFeed()) : feed;
}

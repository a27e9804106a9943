/*
 * Lets the user pick a currency basket, edit its rows and send them as market orders. Choosing an
 * entry in the combo box refills the model from kBaskets, the table view edits that model, and
 * both buttons end in send(), which reads the model back row by row. The broker connection
 * supplies accounts, offers and the session state that enables the buttons. The chosen basket's
 * index is read from baskets.ini at construction and written back at destruction.
 */
#include "trading/BasketEntryDialog.h"

#include "session/OrderRequestManager.h"
#include "session/QBrokerConnect.h"
#include "shell/Folders.h"
#include "shell/IniEdit.h"
#include "shell/SettingsFileCheck.h"
#include "tables/AccountTableProxyModel.h"
#include "tables/OfferTableProxyModel.h"
#include "trading/BasketModel.h"
#include "trading/BuySellDelegate.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The side, "B" or "S", is the one used when the basket is bought; selling the basket reverses it.
struct BasketRow {
    const char *symbol;
    const char *side;
};

struct Basket {
    const char *name;
    // Give all four rows: an entry left out would hold null pointers, and loadBasket() would still
    // add it as a row without a symbol.
    BasketRow rows[4];
};

// Buying a basket buys its currency in each pair: USD is bought by selling EUR/USD but by buying
// USD/JPY. Names stay untranslated here because loadBasket() compares them; tr() is applied only
// for display. The order matters too, since the saved setting is an index into this table.
const Basket kBaskets[] = {
    {QT_TRANSLATE_NOOP("BasketEntryDialog", "USD Basket"),
     {{"AUD/USD", "S"}, {"EUR/USD", "S"}, {"GBP/USD", "S"}, {"USD/JPY", "B"}}},
    {QT_TRANSLATE_NOOP("BasketEntryDialog", "JPY Basket"),
     {{"AUD/JPY", "S"}, {"EUR/JPY", "S"}, {"GBP/JPY", "S"}, {"USD/JPY", "S"}}},
    {QT_TRANSLATE_NOOP("BasketEntryDialog", "EUR Basket"),
     {{"EUR/AUD", "B"}, {"EUR/GBP", "B"}, {"EUR/JPY", "B"}, {"EUR/USD", "B"}}},
    {QT_TRANSLATE_NOOP("BasketEntryDialog", "GBP Basket"),
     {{"EUR/GBP", "S"}, {"GBP/AUD", "B"}, {"GBP/JPY", "B"}, {"GBP/USD", "B"}}},
    {QT_TRANSLATE_NOOP("BasketEntryDialog", "AUD Basket"),
     {{"AUD/JPY", "B"}, {"AUD/USD", "B"}, {"EUR/AUD", "S"}, {"GBP/AUD", "S"}}},
};

} // namespace

BasketEntryDialog::BasketEntryDialog(QBrokerConnect *brokerConnect, QWidget *parent)
    : QDialog(parent)
    , m_brokerConnect(brokerConnect)
{
    setObjectName(QStringLiteral("BasketEntryDialog"));
    setWindowTitle(tr("Basket Entry"));
    resize(500, 350);
    setMinimumWidth(350);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto *form = new QFormLayout;
    m_accounts = new QComboBox(this);
    m_accounts->setObjectName(QStringLiteral("accounts"));
    form->addRow(tr("Account:"), m_accounts);
    layout->addLayout(form);
    m_basketCase = new QComboBox(this);
    m_basketCase->setObjectName(QStringLiteral("basketCase"));
    layout->addWidget(m_basketCase);
    m_tableView = new QTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHorizontalStretch(1);
    m_tableView->setSizePolicy(policy);
    m_tableView->setAcceptDrops(true);
    m_tableView->verticalHeader()->hide();
    m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_tableView->setEditTriggers(QAbstractItemView::AllEditTriggers);
    layout->addWidget(m_tableView);
    auto *buttons = new QHBoxLayout;
    m_sell = new QPushButton(tr("Sell Basket"), this);
    m_sell->setObjectName(QStringLiteral("sell"));
    m_buy = new QPushButton(tr("Buy Basket"), this);
    m_buy->setObjectName(QStringLiteral("buy"));
    m_sell->setEnabled(false);
    m_buy->setEnabled(false);
    buttons->addWidget(m_sell);
    buttons->addWidget(m_buy);
    layout->addLayout(buttons);

    // The model must exist before the combo box is filled below, because the first item added
    // already triggers loadBasket().
    m_model = new BasketModel(this);
    m_tableView->setModel(m_model);
    // A view does not own its delegates, so the view is passed as parent to have it deleted along.
    m_tableView->setItemDelegateForColumn(1, new BuySellDelegate(m_tableView));
    connect(m_buy, &QPushButton::clicked, this, &BasketEntryDialog::buyBasket);
    connect(m_sell, &QPushButton::clicked, this, &BasketEntryDialog::sellBasket);
    if (AccountTableProxyModel *accounts = (m_brokerConnect ? m_brokerConnect->accountTableModel() : nullptr))
        m_accounts->setModel(accounts);

    // The tables may have been loaded before this dialog existed, and then no signal would come
    // for them; the session state is read directly for the same reason.
    if (m_brokerConnect && m_brokerConnect->areTablesLoaded())
        tablesLoaded();
    sessionStatusChanged(m_brokerConnect ? m_brokerConnect->sessionState() : hvdata::session::Disconnected);
    if (m_brokerConnect) {
        connect(m_brokerConnect, &QBrokerConnect::updateSessionStatusChanged, this, &BasketEntryDialog::sessionStatusChanged);
        connect(m_brokerConnect, &QBrokerConnect::tablesLoaded, this, &BasketEntryDialog::tablesLoaded);
    }
    // Connected before the items are added: the first addItem() moves the index from -1 to 0 and
    // so loads the first basket. The bound 5 has to follow the number of entries in kBaskets.
    connect(m_basketCase, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { loadBasket(index >= 0 && index < 5 ? QString::fromLatin1(kBaskets[index].name) : QString()); });
    for (const Basket &basket : kBaskets)
        m_basketCase->addItem(tr(basket.name));
    QSettings settings(configFile(QStringLiteral("baskets.ini")), QSettings::IniFormat);
    const int current = settings.value(QStringLiteral("baskets/current"), 0).toInt();
    // A stored index outside the list, such as 7 with five baskets, leaves the first basket
    // selected.
    if (current >= 0 && current < m_basketCase->count())
        m_basketCase->setCurrentIndex(current);
}

BasketEntryDialog::~BasketEntryDialog()
{
    const QString path = configFile(QStringLiteral("baskets.ini"));
    // When the check refuses a rewrite, the file stays untouched and the choice is not saved.
    if (!SettingsFileCheck::mayRewrite(path))
        return;
    IniEdit file(path);
    file.settings()->setValue(QStringLiteral("baskets/current"), m_basketCase->currentIndex());
    const FileWriteResult written = file.commit();
    if (!written.ok)
        qWarning("BasketEntryDialog: the basket was not saved: %s", qPrintable(written.reason));
}

// Replaces all rows, so amounts and pips typed for the previous basket are lost. An empty or
// unknown name leaves the table empty.
void BasketEntryDialog::loadBasket(QString name)
{
    m_model->removeAll();
    for (const Basket &basket : kBaskets) {
        if (name != QLatin1String(basket.name))
            continue;
        for (const BasketRow &row : basket.rows)
            m_model->addRow(row.symbol, row.side, 0);
    }
}

void BasketEntryDialog::tablesLoaded()
{
    m_accounts->setModelColumn(0);
    // An account that is already selected is kept; the first one is taken only when nothing is
    // shown.
    if (m_accounts->currentText().isEmpty() && m_accounts->count() > 0)
        m_accounts->setCurrentIndex(0);
}

void BasketEntryDialog::sessionStatusChanged(hvdata::session::SessionState status)
{
    const bool on = status == hvdata::session::Connected;
    m_buy->setEnabled(on);
    m_sell->setEnabled(on);
}

void BasketEntryDialog::buyBasket()
{
    send(hvdata::trading::Buy);
}

void BasketEntryDialog::sellBasket()
{
    send(hvdata::trading::Sell);
}

// Sends one order per row with a nonzero amount. Nothing is sent without an account or a request
// manager.
void BasketEntryDialog::send(int basketSide)
{
    const QByteArray account = m_accounts->currentText().toLatin1();
    OrderRequestManager *requests = (m_brokerConnect ? m_brokerConnect->orderRequestManager() : nullptr);
    OfferTableProxyModel *offers = (m_brokerConnect ? m_brokerConnect->offerTableModel() : nullptr);
    if (account.isEmpty() || !requests)
        return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        bool ok = false;
        const double amountK = m_model->index(row, 2).data(Qt::EditRole).toDouble(&ok);
        // Baskets load with amount 0, so a row is left out until the user enters an amount.
        if (!ok || amountK == 0)
            continue;
        // Empty or non-numeric pips mean none (0): no peg is sent for them.
        const double stop = m_model->index(row, 3).data(Qt::EditRole).toDouble();
        const double limit = m_model->index(row, 4).data(Qt::EditRole).toDouble();
        const QString symbol = m_model->index(row, 0).data(Qt::EditRole).toString();
        QByteArray offerId;
        // Finds the offer whose column 1 equals the row's symbol and takes its id from column 0.
        for (int r = 0; offers && r < offers->rowCount(); ++r)
            if (offers->index(r, 1).data().toString() == symbol)
                offerId = offers->index(r, 0).data().toString().toLatin1();
        const bool rowBuy = m_model->index(row, 1).data(Qt::EditRole).toString() == QLatin1String("B");
        // Buying the basket keeps each row's side and selling flips it: in the USD basket, EUR/USD
        // is marked "S", so Sell Basket buys it.
        const bool buy = basketSide == hvdata::trading::Buy ? rowBuy : !rowBuy;
        // Pips become signed offsets: stop 20 and limit 30 give -20 and 30 for a buy, 20 and -30
        // for a sell. Fractions are cut off.
        const int stopPips = int(buy ? -stop : stop);
        const int limitPips = int(buy ? limit : -limit);
        // The amount is entered in thousands, so 10 becomes 10000. A minus sign is dropped and
        // does not change the side.
        const int amount = int(std::fabs(amountK) * 1000);
        requests->createTrueMarketOrder(offerId, account, amount, buy ? hvdata::trading::Buy : hvdata::trading::Sell,
                                        stopPips, limitPips, QByteArray());
    }
}

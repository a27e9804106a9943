/*
 * Edits the amount and rate of an entry order picked from a combo box. setBrokerConnect supplies
 * the order table and must come before setOrder, which finds the row and lets
 * updateWidgetAttributes load limits and values from the order and its offer. m_selectedId names
 * the chosen order, and m_selected tells whether its record was found; accept needs both. Amount
 * changes refresh the pip value and margin labels, and row changes in the table lead to a check
 * that the order still exists. The base class does the sending and waiting.
 */
#include "trading/EditEntryOrderDialog.h"

#include "platform/brokerconnect/BrokerConnect.h"
#include "session/BrokerConnectTableModel.h"
#include "session/OfferTableModel.h"
#include "session/OrderTableModel.h"
#include "session/QBrokerConnect.h"
#include "tables/RecordVector.h"
#include "tables/OrderTableFilterProxyModel.h"
#include "tables/OrderTableProxyModel.h"
#include "trading/TicketMath.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QtNumeric>

using namespace haverlund::brokerconnect;

namespace {

// Gives a pointer into the model's records, or null for a missing connection or an unknown id. It
// is good only until the records change, so each method looks the order up again instead of
// keeping the pointer.
const Order *findOrder(QBrokerConnect *fc, const QByteArray &id)
{
    if (!fc)
        return nullptr;
    const auto &records = fc->tableBridge()->orderTableModel()->records();
    const int at = recordvector::find(records, id);
    return at >= 0 ? &records.at(at) : nullptr;
}

const Offer *findOffer(QBrokerConnect *fc, const QByteArray &id)
{
    if (!fc)
        return nullptr;
    const auto &records = fc->tableBridge()->offerTableModel()->records();
    const int at = recordvector::find(records, id);
    return at >= 0 ? &records.at(at) : nullptr;
}

} // namespace

EditEntryOrderDialog::EditEntryOrderDialog(QWidget *parent)
    : EditDialogBase(parent)
{
    setObjectName(QStringLiteral("EditEntryOrderDialog"));
    setWindowTitle(tr("Edit Entry Order"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    auto *form = new QFormLayout(frame);
    form->setObjectName(QStringLiteral("formLayout"));
    m_orderId = new QComboBox(frame);
    m_orderId->setObjectName(QStringLiteral("orderId"));
    form->addRow(tr("Order ID"), m_orderId);
    m_amount = new QDoubleSpinBox(frame);
    m_amount->setObjectName(QStringLiteral("amount"));
    m_amount->setDecimals(0);
    m_amount->setMaximum(1e12);
    form->addRow(tr("Amount"), m_amount);
    m_rate = new QDoubleSpinBox(frame);
    m_rate->setObjectName(QStringLiteral("rate"));
    m_rate->setMaximum(1e12);
    form->addRow(tr("Rate"), m_rate);
    m_pipValue = new QLabel(QStringLiteral("0 USD"), frame);
    m_pipValue->setObjectName(QStringLiteral("pipValue"));
    form->addRow(tr("Per Pip"), m_pipValue);
    m_usedMargin = new QLabel(QStringLiteral("0 USD"), frame);
    m_usedMargin->setObjectName(QStringLiteral("usedMargin"));
    form->addRow(tr("Usd Mr"), m_usedMargin);
    layout->addWidget(frame);
    finishLayout(layout, frame);

    m_orders = new OrderTableFilterProxyModel(this);
    m_orderId->setModel(m_orders);
    // Locked until setOrder finds a row. This has to follow finishLayout, which creates the OK
    // button used here.
    canSubmit(false);
    // "activated" is emitted for a user's choice only, so setting the index from code does not
    // lead back into setOrder.
    connect(m_orderId, QOverload<int>::of(&QComboBox::activated), this, &EditEntryOrderDialog::slotSetEntryFromCombo);
    connect(m_amount, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &EditEntryOrderDialog::updatePipValueLabel);
    for (auto signal : {&QAbstractItemModel::rowsRemoved, &QAbstractItemModel::rowsInserted})
        connect(m_orders, signal, this, &EditEntryOrderDialog::onRowsChanged);
    connect(m_orders, &QAbstractItemModel::modelReset, this, &EditEntryOrderDialog::onRowsChanged);
}

void EditEntryOrderDialog::setBrokerConnect(QBrokerConnect *brokerConnect)
{
    m_brokerConnect = brokerConnect;
    if (m_brokerConnect) {
        m_orders->setSourceModel((m_brokerConnect ? m_brokerConnect->orderTableModel() : nullptr));
        // Column 0 is the text the combo shows and the one findText compares with an order id.
        m_orderId->setModelColumn(0);
    }
}

void EditEntryOrderDialog::setOrder(QString orderId, QString)
{
    m_selectedId = orderId;
    // Reset before the lookup, so that accept refuses to send if the row or its record turns out
    // to be missing.
    m_selected = false;
    const int row = m_orderId->findText(orderId, Qt::MatchExactly | Qt::MatchCaseSensitive);
    canSubmit(row >= 0);
    if (row < 0)
        return;
    {
        const QSignalBlocker blocker(m_orderId);
        m_orderId->setCurrentIndex(row);
    }
    updateWidgetAttributes();
}

void EditEntryOrderDialog::slotSetEntryFromCombo()
{
    setOrder(m_orderId->currentText(), QString());
}

void EditEntryOrderDialog::onRowsChanged()
{
    // While a request is pending the table may change because of that very request, so the answer
    // decides what happens to the dialog, not the row's disappearance.
    if (m_selectedId.isEmpty() || !m_pendingRequestIds.isEmpty())
        return;
    const int row = m_orderId->findText(m_selectedId, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row < 0) {
        orderGone();
        return;
    }
    // Rows came or went elsewhere: stay on the chosen order.
    const QSignalBlocker blocker(m_orderId);
    m_orderId->setCurrentIndex(row);
}

void EditEntryOrderDialog::orderGone()
{
    m_selected = false;
    canSubmit(false);
    setErrorString(tr("The order %1 no longer exists.").arg(m_selectedId));
}

void EditEntryOrderDialog::updateWidgetAttributes()
{
    const Order *order = findOrder(m_brokerConnect, m_selectedId.toLatin1());
    m_form->setEnabled(order != nullptr);
    if (!order) {
        m_accountId.clear();
        m_selected = false;
        return;
    }
    m_selected = true;
    m_accountId = order->accountId;
    // Taken out of the record before the widgets change. The new limits below may clamp what the
    // spin boxes hold, so the order's values are set again at the end.
    const qint32 amount = order->amount;
    const double rate = order->rate;
    const QByteArray instrument = order->instrument;
    const Offer *offer = findOffer(m_brokerConnect, order->offerId);
    // Without an offer the limits stay as they were, but the order's amount and rate are still
    // shown.
    if (offer) {
        IBCSession *session = m_brokerConnect->rawSession();
        BCPtr<IBCLoginRules> rules = session ? session->getLoginRules() : nullptr;
        BCPtr<IBCTradingSettingsProvider> settings = rules ? rules->getTradingSettingsProvider() : nullptr;
        BCPtr<IBCAccountRow> account = TicketMath::loginAccountRow(session, m_accountId);
        if (settings && account) {
            // A minimum of 0 would let an order of no amount through: at least one step.
            const int step = qMax(1, settings->getBaseUnitSize(instrument.constData(), account));
            // A base unit of 1,000 with a minimum quantity of 0 gives a minimum of 1,000; if both
            // are 0, the step and the minimum become 1.
            m_amount->setMinimum(qMax(step, settings->getMinQuantity(instrument.constData(), account)));
            m_amount->setMaximum(settings->getMaxQuantity(instrument.constData(), account));
            m_amount->setSingleStep(step);
        }
        // Set before the value, because QDoubleSpinBox rounds to its decimals: with 5 digits
        // 1.08765 is kept, while the default of 2 would turn it into 1.09.
        m_rate->setDecimals(offer->digits);
        m_rate->setSingleStep(offer->pointSize);
        // Caps the entry at three times the ask: an ask of 1.10 allows rates up to 3.30, and the
        // spin box clamps what is above.
        m_rate->setMaximum(3 * offer->ask);
    }
    m_amount->setValue(amount);
    m_rate->setValue(rate);
    // Called directly because valueChanged is not emitted when the new order has the same amount
    // as the previous one, although its instrument may differ.
    updatePipValueLabel();
}

void EditEntryOrderDialog::updatePipValueLabel()
{
    const Order *order = findOrder(m_brokerConnect, m_selectedId.toLatin1());
    const Offer *offer = order ? findOffer(m_brokerConnect, order->offerId) : nullptr;
    // Without the order or its offer, both labels keep their last text.
    if (!order || !offer)
        return;
    const QString currency = TicketMath::accountCurrency(m_brokerConnect);
    IBCSession *session = m_brokerConnect->rawSession();
    BCPtr<IBCLoginRules> rules = session ? session->getLoginRules() : nullptr;
    BCPtr<IBCTradingSettingsProvider> settings = rules ? rules->getTradingSettingsProvider() : nullptr;
    // NaN stands for an unknown margin and carries through the multiplication below. A 0 would
    // look like a real margin of nothing; a negative MMR is treated as unknown as well.
    double mmr = qQNaN();
    if (settings) {
        BCPtr<IBCAccountRow> login = TicketMath::loginAccountRow(session, order->accountId);
        if (login) {
            const double m = settings->getMMR(order->instrument.constData(), login);
            if (m >= 0)
                mmr = m;
        }
    }
    const double amount = m_amount->value();
    // Pip cost and MMR are both per lot of the instrument (1,000 of a pair even on an account
    // that trades in steps of 10,000), not per the account's base unit.
    const int lot = TicketMath::pipCostUnits(m_brokerConnect, QString::fromLatin1(order->instrument));
    m_pipValue->setText(TicketMath::money(locale(), TicketMath::pipValue(amount, offer->pipCost, lot), currency));
    // The product goes in undivided with the lot beside it: an amount of 10,000 and an MMR of 25
    // pass 250,000 and the lot.
    m_usedMargin->setText(TicketMath::moneyRatio(locale(), amount * mmr, lot, currency));
}

void EditEntryOrderDialog::setRate(double rate)
{
    // Must follow setOrder, which loads the order's own rate and the instrument's decimals; called
    // earlier, the value would be overwritten.
    m_rate->setValue(rate);
}

void EditEntryOrderDialog::accept()
{
    // Looks the order up once more, as its record can be gone by the time OK is pressed.
    if (!m_selected || !findOrder(m_brokerConnect, m_selectedId.toLatin1()))
        return;
    // Comes before sendRequest, whose failure path stops the busy bar and unlocks the dialog
    // again.
    beginWaiting();
    const int amount = int(m_amount->value());
    const double rate = m_rate->value();
    const QByteArray orderId = m_selectedId.toLatin1();
    const QByteArray accountId = m_accountId;
    sendRequest([&](IBCValueMap *map) {
        map->setString(BCRequestParams::Command, "EditOrder");
        map->setString(BCRequestParams::OrderID, orderId.constData());
        map->setString(BCRequestParams::AccountID, accountId.constData());
        map->setDouble(BCRequestParams::Rate, rate);
        map->setInt(BCRequestParams::Amount, amount);
    });
}

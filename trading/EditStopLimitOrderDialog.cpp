/*
 * Creates, edits or deletes the stop or limit order attached to a position or an entry order.
 * setBrokerConnect must come before setParentId, which selects the parent; updateWidgetAttributes
 * then caches its side, base rate and point size, and updateStopLimitOrderMappers looks for an
 * attached order and fills the fields from it. Rate and pips are kept in step by two handlers,
 * with the checked radio button deciding which one leads. accept derives the command from the
 * group's check box and m_attachedOrderId and hands the request to the base class. Four small
 * subclasses fix the combinations of parent and order kind.
 */
#include "trading/EditStopLimitOrderDialog.h"

#include "platform/brokerconnect/BrokerConnect.h"
#include "session/BrokerConnectTableModel.h"
#include "session/OfferTableModel.h"
#include "session/OrderTableModel.h"
#include "session/QBrokerConnect.h"
#include "tables/RecordVector.h"
#include "session/TradeTableModel.h"
#include "tables/OrderTableFilterProxyModel.h"
#include "tables/OrderTableProxyModel.h"
#include "tables/TradeTableProxyModel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include <limits>

using namespace haverlund::brokerconnect;

namespace {

// The parent's fields as the dialog uses them, from a trade or an entry order.
struct ParentFields {
    // Stays false, with the other fields at their defaults, when the connection is missing or the
    // id is empty or unknown.
    bool found = false;
    QByteArray id, accountId, offerId, instrument, side, tradeId;
    qint32 amount = 0;
    // The rate that pips are counted from: a trade's open rate or an entry order's own rate.
    double baseRate = 0;
};

// Returns copies instead of a pointer into the tables, so the result stays usable after the
// records change.
ParentFields readParent(QBrokerConnect *fc, bool position, const QByteArray &id)
{
    ParentFields p;
    if (!fc || id.isEmpty())
        return p;
    if (position) {
        const auto &records = fc->tableBridge()->tradeTableModel()->records();
        const int at = recordvector::find(records, id);
        if (at < 0)
            return p;
        const Trade &t = records.at(at);
        // The values are assigned by position and must follow the member order of ParentFields.
        // For a trade, its id serves as both id and tradeId.
        p = {true, t.tradeId, t.accountId, t.offerId, t.instrument, t.buySell, t.tradeId, t.amount, t.openRate};
    } else {
        const auto &records = fc->tableBridge()->orderTableModel()->records();
        const int at = recordvector::find(records, id);
        if (at < 0)
            return p;
        const Order &o = records.at(at);
        p = {true, o.orderId, o.accountId, o.offerId, o.instrument, o.buySell, o.tradeId, o.amount, o.rate};
    }
    return p;
}

} // namespace

EditStopLimitOrderDialog::EditStopLimitOrderDialog(Parent parentKind, Kind kind, QWidget *parent)
    : EditDialogBase(parent)
    , m_parentKind(parentKind)
    , m_kind(kind)
{
    // Prefix of the object names below, giving "stopRate" in a stop dialog and "limitRate" in a
    // limit dialog.
    const QString word = isStop() ? QStringLiteral("stop") : QStringLiteral("limit");
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto *form = new QWidget(this);
    auto *formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout"));
    auto *label = new QLabel(isPosition() ? tr("Trade ID") : tr("Order ID"), form);
    label->setObjectName(QStringLiteral("label"));
    m_orderId = new QComboBox(form);
    m_orderId->setObjectName(QStringLiteral("orderId"));
    top->addWidget(label);
    top->addWidget(m_orderId, 1);
    formLayout->addLayout(top);

    m_group = new QGroupBox(isStop() ? tr("Stop") : tr("Limit"), form);
    m_group->setObjectName(word + QStringLiteral("Group"));
    m_group->setCheckable(true);
    auto *grid = new QGridLayout(m_group);
    m_inRate = new QRadioButton(tr("Rate"), m_group);
    m_inRate->setObjectName(word + QStringLiteral("InPrice"));
    m_rate = new QDoubleSpinBox(m_group);
    m_rate->setObjectName(word + QStringLiteral("Rate"));
    m_rate->setDecimals(6);
    m_rate->setRange(0, std::numeric_limits<double>::max());
    m_rate->setEnabled(false);
    m_rateDistance = new QLabel(isStop() ? QStringLiteral("< 1.000000") : QStringLiteral("> 0.000000"), m_group);
    m_rateDistance->setObjectName(word + QStringLiteral("RateDistance"));
    m_inPips = new QRadioButton(tr("Pips"), m_group);
    m_inPips->setObjectName(word + QStringLiteral("InPips"));
    m_pips = new QDoubleSpinBox(m_group);
    m_pips->setObjectName(word + QStringLiteral("Pips"));
    m_pips->setDecimals(1);
    // Pips can be negative, hence lowest(): min() is the smallest positive double and would shut
    // out 0 and all negative values.
    m_pips->setRange(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
    m_pips->setEnabled(false);
    // A spin box derives its size hint from the texts of its limits, which are very long here, so
    // the width is capped at seven "W".
    const int width = 7 * fontMetrics().horizontalAdvance(QLatin1Char('W'));
    m_rate->setMaximumWidth(width);
    m_pips->setMaximumWidth(width);
    m_pipCondition = new QLabel(isStop() ? QStringLiteral("> 0.0") : QStringLiteral("< 0.0"), m_group);
    m_pipCondition->setObjectName(QStringLiteral("pipCondition"));
    grid->addWidget(m_inRate, 0, 0);
    grid->addWidget(m_rate, 0, 1);
    grid->addWidget(m_rateDistance, 0, 2);
    grid->addWidget(m_inPips, 1, 0);
    grid->addWidget(m_pips, 1, 1);
    grid->addWidget(m_pipCondition, 1, 2);
    // Trailing exists for stops only. In a limit dialog these widgets are not created, which is
    // why later code tests m_trailingType first.
    if (isStop()) {
        grid->addWidget(new QLabel(tr("Trailing"), m_group), 2, 0);
        m_trailingType = new QComboBox(m_group);
        m_trailingType->setObjectName(QStringLiteral("trailingType"));
        m_trailingPips = new QDoubleSpinBox(m_group);
        m_trailingPips->setObjectName(QStringLiteral("trailingPips"));
        m_trailingPips->setDecimals(1);
        m_trailingPips->setRange(0, 10000);
        m_trailingPips->setEnabled(false);
        grid->addWidget(m_trailingType, 2, 1);
        grid->addWidget(m_trailingPips, 2, 2);
        // The item data, not the index or the text, is what onTrailMethodChanged and trailStep
        // evaluate. The items are added before the signal is connected, so filling the list does
        // not trigger the handler.
        m_trailingType->addItem(tr("None"), 0);
        m_trailingType->addItem(tr("Dynamic"), 1);
        m_trailingType->addItem(tr("Fixed"), 2);
    }
    formLayout->addWidget(m_group);
    layout->addWidget(form);
    finishLayout(layout, form);
    setWindowTitle(isStop() ? tr("Edit Stop Order") : tr("Edit Limit Order"));

    if (isPosition())
        m_chooser = new QSortFilterProxyModel(this);
    else
        m_chooser = new OrderTableFilterProxyModel(this);
    m_orderId->setModel(m_chooser);
    canSubmit(false);

    connect(m_orderId, QOverload<int>::of(&QComboBox::activated), this, &EditStopLimitOrderDialog::slotSetEntryFromCombo);
    if (m_trailingType)
        connect(m_trailingType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &EditStopLimitOrderDialog::onTrailMethodChanged);
    connect(m_inRate, &QRadioButton::toggled, m_rate, &QWidget::setEnabled);
    connect(m_inPips, &QRadioButton::toggled, m_pips, &QWidget::setEnabled);
    // The two conversions set each other's field. Each returns at once unless its own radio button
    // is checked, which keeps them from answering each other in a loop.
    connect(m_pips, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &EditStopLimitOrderDialog::updateRateFromPips);
    connect(m_rate, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &EditStopLimitOrderDialog::updatePipsFromRate);
    for (auto signal : {&QAbstractItemModel::rowsRemoved, &QAbstractItemModel::rowsInserted})
        connect(m_chooser, signal, this, &EditStopLimitOrderDialog::onRowsChanged);
    connect(m_chooser, &QAbstractItemModel::modelReset, this, &EditStopLimitOrderDialog::onRowsChanged);
}

void EditStopLimitOrderDialog::setBrokerConnect(QBrokerConnect *brokerConnect)
{
    m_brokerConnect = brokerConnect;
    if (!m_brokerConnect)
        return;
    if (isPosition())
        m_chooser->setSourceModel((m_brokerConnect ? m_brokerConnect->tradeTableModel() : nullptr));
    else
        m_chooser->setSourceModel((m_brokerConnect ? m_brokerConnect->orderTableModel() : nullptr));
    m_orderId->setModelColumn(0);
}

bool EditStopLimitOrderDialog::parentExists() const
{
    return readParent(m_brokerConnect, isPosition(), m_selectedId.toLatin1()).found;
}

void EditStopLimitOrderDialog::setParentId(const QString &id)
{
    m_selectedId = id;
    // Stays false until updateWidgetAttributes has found the parent's record, and accept sends
    // nothing before that.
    m_selected = false;
    const int row = m_orderId->findText(id, Qt::MatchExactly | Qt::MatchCaseSensitive);
    canSubmit(row >= 0);
    if (row < 0)
        return;
    {
        const QSignalBlocker blocker(m_orderId);
        m_orderId->setCurrentIndex(row);
    }
    updateWidgetAttributes();
}

void EditStopLimitOrderDialog::slotSetEntryFromCombo()
{
    // An error shown for the previous choice does not apply to the one just made.
    m_errorLabel->hide();
    setParentId(m_orderId->currentText());
}

void EditStopLimitOrderDialog::onRowsChanged()
{
    // With a request pending, the dialog waits for its answer and does not react to rows that come
    // or go.
    if (m_selectedId.isEmpty() || !m_pendingRequestIds.isEmpty())
        return;
    const int row = m_orderId->findText(m_selectedId, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row < 0) {
        parentGone();
        return;
    }
    const QSignalBlocker blocker(m_orderId);
    m_orderId->setCurrentIndex(row);
    // The attached order may have come or gone.
    if (m_selected)
        updateStopLimitOrderMappers();
}

void EditStopLimitOrderDialog::parentGone()
{
    m_selected = false;
    canSubmit(false);
    setErrorString(isPosition() ? tr("The position %1 no longer exists.").arg(m_selectedId)
                                : tr("The order %1 no longer exists.").arg(m_selectedId));
}

void EditStopLimitOrderDialog::updateWidgetAttributes()
{
    m_rate->setValue(0);
    m_pips->setValue(0);
    // Nothing of the previous parent may remain, least of all its attached order: OK would
    // edit that one.
    m_attachedOrderId.clear();
    m_minTrailingStep = 0;
    m_maxTrailingStep = 0;
    const ParentFields p = readParent(m_brokerConnect, isPosition(), m_selectedId.toLatin1());
    if (!p.found)
        return;
    // Set before the offer is looked up: a parent without a price can still be edited, by rate for
    // instance.
    m_selected = true;
    const auto &offers = m_brokerConnect->tableBridge()->offerTableModel()->records();
    const int at = recordvector::find(offers, p.offerId);
    if (at >= 0) {
        m_side = p.side;
        m_baseRate = p.baseRate;
        m_pointSize = offers.at(at).pointSize;
        // Comes before the attached order's rate is filled in, since the spin box rounds a value
        // to the decimals in force.
        m_rate->setDecimals(offers.at(at).digits);
        m_rate->setSingleStep(m_pointSize);
        if (isStop()) {
            // Without login rules the trailing steps stay unknown (0); the parent's attached
            // order is still read below.
            BCPtr<IBCLoginRules> rules = m_brokerConnect->rawSession() ? m_brokerConnect->rawSession()->getLoginRules()
                                                                         : nullptr;
            BCPtr<IBCTradingSettingsProvider> settings = rules ? rules->getTradingSettingsProvider() : nullptr;
            if (settings) {
                m_minTrailingStep = settings->getMinTrailingStep();
                m_maxTrailingStep = settings->getMaxTrailingStep();
            }
        }
    } else {
        // No price for this instrument: nothing of the previous parent may remain.
        m_side = p.side;
        // A point size of 0 marks the missing price, and updatePipsFromRate returns on it instead
        // of dividing by it.
        m_baseRate = 0;
        m_pointSize = 0;
    }
    updateStopLimitOrderMappers();
}

void EditStopLimitOrderDialog::updateStopLimitOrderMappers()
{
    const QByteArray id = m_selectedId.toLatin1();
    const auto &orders = m_brokerConnect->tableBridge()->orderTableModel()->records();
    const QByteArray plain = isStop() ? QByteArray("S") : QByteArray("L");
    const QByteArray contingent = isStop() ? QByteArray("SE") : QByteArray("LE");
    // An attached order names its parent in tradeId for a position and in primaryId for an entry
    // order.
    auto parentOf = [this](const Order &o) -> const QByteArray & { return isPosition() ? o.tradeId : o.primaryId; };
    const Order *attached = nullptr;
    // Three searches run in order of preference, and a later one takes effect only if nothing was
    // found before. If an "SE" row precedes an "S" row of the same parent, the "S" row still wins;
    // among equals the first row does.
    for (const Order &o : orders)
        if (!attached && parentOf(o) == id && o.type == plain)
            attached = &o;
    if (isStop())
        for (const Order &o : orders)
            if (!attached && parentOf(o) == id && o.type == "ST")
                attached = &o;
    // Last choice: an order linked through contingentOrderId instead of the parent id used above.
    for (const Order &o : orders)
        if (!attached && o.contingentOrderId == id && o.contingencyType == 3 && o.type == contingent)
            attached = &o;

    const ParentFields p = readParent(m_brokerConnect, isPosition(), id);
    if (!p.found)
        return;
    m_group->setEnabled(true);
    const bool buy = m_side == "B";
    const QString reference = isPosition() ? (buy ? tr("Bid") : tr("Ask")) : tr("Entry");
    // Stop on a buy and limit on a sell lie below the reference, the other two above it. For a
    // sell stop, isStop() is true and buy is false, so the label shows ">".
    const bool below = isStop() == buy;
    m_rateDistance->setText(QStringLiteral("%1 %2").arg(below ? QStringLiteral("<") : QStringLiteral(">"), reference));
    // The sign needs no look at the side, because pips are negated for a sell: a sell from 1.2000
    // with its stop at 1.2050 shows -50, just as a buy with its stop 50 pips lower does.
    m_pipCondition->setText((isStop() ? QStringLiteral("< ") : QStringLiteral("> ")) + locale().toString(0.0, 'f', 1));
    // The check box mirrors whether an order is attached. accept reads an unchecked group as a
    // wish to delete.
    m_group->setChecked(attached != nullptr);
    if (attached) {
        m_attachedOrderId = attached->orderId;
        const QByteArray pegType = attached->pegType;
        const double rate = attached->rate;
        const double pegOffset = attached->pegOffset;
        const qint32 trail = attached->trailStep;
        // Without a peg type the order has a plain rate; otherwise its offset is shown as pips.
        // The radio button is checked before the value is set, so that the matching handler
        // converts it for the other field.
        if (pegType.isEmpty()) {
            m_inRate->setChecked(true);
            m_rate->setValue(rate);
        } else {
            m_inPips->setChecked(true);
            // For a sell the sign is turned: an offset of 30 appears as -30, and accept turns it
            // back.
            m_pips->setValue(m_side == "S" ? -pegOffset : pegOffset);
        }
        // The inverse of trailStep: 1 selects Dynamic, 0 None, and another number selects Fixed
        // with that number as its step.
        if (m_trailingType) {
            if (trail == 1) {
                m_trailingType->setCurrentIndex(1);
                onTrailMethodChanged();
                m_trailingPips->setValue(0.1);
            } else if (trail == 0) {
                m_trailingType->setCurrentIndex(0);
                onTrailMethodChanged();
                m_trailingPips->setValue(0);
            } else {
                m_trailingType->setCurrentIndex(2);
                // Called by hand because setCurrentIndex emits nothing if Fixed was already
                // selected. It must run before setValue, as it sets the range the step has to fit
                // and resets the value to the minimum.
                onTrailMethodChanged();
                m_trailingPips->setValue(trail);
            }
        }
    } else {
        // With no id, a checked group makes accept create a new order.
        m_attachedOrderId.clear();
        m_rate->setValue(0);
        if (m_trailingType) {
            m_trailingType->setCurrentIndex(0);
            onTrailMethodChanged();
        }
    }
}

void EditStopLimitOrderDialog::onTrailMethodChanged()
{
    if (!m_trailingType)
        return;
    switch (m_trailingType->currentData().toInt()) {
    case 1:
        m_trailingPips->setMinimum(0.1);
        m_trailingPips->setValue(0.1);
        m_trailingPips->setEnabled(false);
        break;
    case 2:
        // The limits were read from the trading settings in updateWidgetAttributes, so they are
        // set anew each time this mode is chosen.
        m_trailingPips->setMinimum(m_minTrailingStep);
        m_trailingPips->setMaximum(m_maxTrailingStep);
        m_trailingPips->setValue(m_minTrailingStep);
        m_trailingPips->setEnabled(true);
        break;
    default:
        m_trailingPips->setMinimum(0);
        m_trailingPips->setValue(0);
        m_trailingPips->setEnabled(false);
    }
}

int EditStopLimitOrderDialog::trailStep()
{
    if (!m_trailingType)
        return 0;
    const int method = m_trailingType->currentData().toInt();
    // Dynamic gives 1, although its disabled field shows 0.1. In Fixed mode the fraction is cut
    // off, so 12.7 becomes 12.
    return method == 1 ? 1 : method == 2 ? int(m_trailingPips->value()) : 0;
}

void EditStopLimitOrderDialog::updatePipsFromRate()
{
    if (!m_inRate->isChecked() || m_pointSize == 0)
        return;
    // For a buy from 1.1000 with a point size of 0.0001, a rate of 1.0950 gives -50 pips; for a
    // sell the same rate gives 50.
    const double pips = (m_rate->value() - m_baseRate) / m_pointSize;
    m_pips->setValue(m_side == "S" ? -pips : pips);
}

void EditStopLimitOrderDialog::updateRateFromPips()
{
    if (!m_inPips->isChecked())
        return;
    // Undoes the sign change for a sell: -50 pips from 1.1000 become +50 points of 0.0001 and a
    // rate of 1.1050.
    const double p = m_side == "S" ? -m_pips->value() : m_pips->value();
    m_rate->setValue(m_baseRate + p * m_pointSize);
}

void EditStopLimitOrderDialog::setRate(double rate)
{
    // Rate mode is chosen first, so that the new value is also converted to pips. Call this after
    // setParentId, which resets the field.
    m_inRate->setChecked(true);
    m_rate->setValue(rate);
}

void EditStopLimitOrderDialog::accept()
{
    if (!m_selected || !parentExists())
        return;
    const ParentFields p = readParent(m_brokerConnect, isPosition(), m_selectedId.toLatin1());
    // An unchecked group means Delete; a checked one means Create without an attached order and
    // Edit with one.
    enum { Create, Edit, Delete } command =
        !m_group->isChecked() ? Delete : m_attachedOrderId.isEmpty() ? Create : Edit;
    if (command == Delete && m_attachedOrderId.isEmpty()) {
        // Nothing attached: there is nothing to remove, and no request without an order id.
        setErrorString(isStop() ? tr("There is no stop to remove.") : tr("There is no limit to remove."));
        return;
    }
    const bool pipsMode = m_inPips->isChecked();
    double rate = m_rate->value();
    double pips = m_pips->value();
    // For a position, pips are converted to an absolute rate here; for an entry order they are
    // sent as a peg offset instead.
    if (pipsMode && isPosition()) {
        double pointSize = 0;
        const auto &offers = m_brokerConnect->tableBridge()->offerTableModel()->records();
        for (const Offer &o : offers)
            if (o.instrument == p.instrument) {
                pointSize = o.pointSize;
                break;
            }
        // Returns before beginWaiting, so the dialog stays usable and the user can switch to a
        // rate.
        if (pointSize == 0) {
            setErrorString(tr("No price is known for %1.").arg(QString::fromLatin1(p.instrument)));
            return;
        }
        // With a point size of 0.0001 and -50 pips, a buy from 1.1000 gets 1.0950 and a sell gets
        // 1.1050.
        rate = p.side == "B" ? p.baseRate + pips * pointSize : p.baseRate - pips * pointSize;
    }
    // The refusals above all come earlier, because from here on only sendRequest's failure path or
    // an answer unlocks the dialog.
    beginWaiting();
    const QByteArray orderType = isStop() ? QByteArray("S") : QByteArray("L");
    const QByteArray attached = m_attachedOrderId;
    const int trail = trailStep();
    const bool peg = pipsMode && !isPosition();
    const double pegOffset = p.side == "S" ? -pips : pips;
    sendRequest([&](IBCValueMap *map) {
        switch (command) {
        case Create:
            map->setString(BCRequestParams::Command, "CreateOrder");
            map->setString(BCRequestParams::OrderType, orderType.constData());
            map->setString(BCRequestParams::Symbol, p.instrument.constData());
            map->setString(BCRequestParams::AccountID, p.accountId.constData());
            map->setString(BCRequestParams::TradeID, p.tradeId.constData());
            // The attached order takes the opposite side of its parent, with the parent's full
            // amount: a buy gets an "S" order.
            map->setString(BCRequestParams::BuySell, p.side == "B" ? "S" : "B");
            map->setInt(BCRequestParams::Amount, p.amount);
            break;
        case Edit:
            map->setString(BCRequestParams::Command, "EditOrder");
            map->setString(BCRequestParams::OrderID, attached.constData());
            map->setString(BCRequestParams::AccountID, p.accountId.constData());
            break;
        case Delete:
            map->setString(BCRequestParams::Command, "DeleteOrder");
            map->setString(BCRequestParams::OrderID, attached.constData());
            map->setString(BCRequestParams::AccountID, p.accountId.constData());
            // Returns instead of breaking, so a delete request carries no rate, peg or trailing
            // step.
            return;
        }
        // Either a peg offset or a rate is sent, not both.
        if (peg) {
            map->setString(BCRequestParams::PegType, "O");
            map->setDouble(BCRequestParams::PegOffset, pegOffset);
        } else {
            map->setDouble(BCRequestParams::Rate, rate);
        }
        // Sent for stops even when it is 0, so that switching an existing stop to None is part of
        // the request.
        if (m_trailingType)
            map->setInt(BCRequestParams::TrailStep, trail);
    });
}

// This class and the three after it only choose the parent and order kind and set their own object
// name; the behaviour is all in the base class.
EditPositionStopOrderDialog::EditPositionStopOrderDialog(QWidget *parent)
    : EditStopLimitOrderDialog(PositionParent, StopKind, parent)
{
    setObjectName(QStringLiteral("EditPositionStopOrderDialog"));
}

EditPositionLimitOrderDialog::EditPositionLimitOrderDialog(QWidget *parent)
    : EditStopLimitOrderDialog(PositionParent, LimitKind, parent)
{
    setObjectName(QStringLiteral("EditPositionLimitOrderDialog"));
}

// Its parent is an entry order, so pips entered here travel as a peg offset.
EditStopOrderDialog::EditStopOrderDialog(QWidget *parent)
    : EditStopLimitOrderDialog(EntryOrderParent, StopKind, parent)
{
    setObjectName(QStringLiteral("EditStopOrderDialog"));
}

// A limit dialog has no trailing widgets, so its requests leave out the trailing step.
EditLimitOrderDialog::EditLimitOrderDialog(QWidget *parent)
    : EditStopLimitOrderDialog(EntryOrderParent, LimitKind, parent)
{
    setObjectName(QStringLiteral("EditLimitOrderDialog"));
}

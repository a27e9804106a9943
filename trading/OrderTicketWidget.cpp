/*
 * Runs an order ticket: it binds a chosen instrument to a row of the offer table, follows that
 * row's prices, shows what a stop would cost and sends the order. m_symbol, m_offerRow and
 * m_offerId hold the choice, and bindOffer or unbindOffer refill the fields and trade buttons from
 * it. Quotes come in through offersDataChanged, edits pass through updateRiskLabel, and the Buy
 * and Sell buttons end in createOrder. The constructor builds the form before connecting signals,
 * then takes over a session that is already running.
 */
#include "trading/OrderTicketWidget.h"

#include "marketdata/IPriceHistoryMediator.h"
#include "session/OrderRequestManager.h"
#include "session/QBrokerConnect.h"
#include "tables/AccountTableProxyModel.h"
#include "tables/OfferTableProxyModel.h"
#include "trading/SymbolDialog.h"
#include "trading/TicketAmount.h"
#include "trading/TicketMath.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Column numbers of the offer table, used directly with sibling() and turned into item roles by
// role(), so both ways of reading depend on them.
enum OfferColumn { ColOfferId = 0, ColInstrument = 1, ColBid = 3, ColAsk = 4, ColTime = 8, ColDigits = 14,
                   ColPointSize = 15, ColInstrumentType = 17, ColPipCost = 21 };

// Gives the item role for a column, so that bindOffer can read the fields of a row from one index:
// ColBid, 3, becomes Qt::UserRole + 4.
int role(int column)
{
    return Qt::UserRole + 1 + column;
}

// Scales the application font up to a limit. pointSizeF() is -1 for a font set in pixels, hence
// the fallback to 9 points. With factor 1.8 and limit 18, a 10 point font gives 18, and a 12 point
// one is cut from 21.6 to 18.
QFont scaledFont(double factor, int maxPoints)
{
    QFont font = QApplication::font();
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() * factor : 9 * factor;
    font.setPointSizeF(qMin(size, double(maxPoints)));
    return font;
}

} // namespace

OrderTicketWidget::OrderTicketWidget(QBrokerConnect *brokerConnect, QWidget *parent)
    : QWidget(parent)
    , m_brokerConnect(brokerConnect)
{
    // Has to come first: the widget pointers have no value until buildForm creates them.
    buildForm();
    // updateRiskLabel and updateAccountModelIndex use this object, so it must exist before their
    // signals are connected.
    m_amountField.reset(new TicketAmount(m_brokerConnect, m_amount, m_amountLabel, tr("Amount (K):"), tr("Amount (units):")));
    m_orderType->addItem(tr("Limit Entry"), int(hvdata::trading::LimitEntry));
    m_orderType->addItem(tr("Stop Entry"), int(hvdata::trading::StopEntry));
    m_orderType->addItem(tr("At Market"), int(hvdata::trading::Market));
    m_expiryDate->setDateTime(QDateTime::currentDateTimeUtc());

    // Connected after the items are added, so filling the box does not run the slot; the direct
    // call below sets up the first type.
    connect(m_orderType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &OrderTicketWidget::updateTicketType);
    connect(m_expiry, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &OrderTicketWidget::updateExpiryDate);
    updateTicketType();

    m_shortBtn->setEnabled(false);
    m_longBtn->setEnabled(false);
    m_account->setEnabled(false);
    m_symbolCombo->setEnabled(false);

    connect(m_account, QOverload<int>::of(&QComboBox::activated), this, &OrderTicketWidget::updateAccountModelIndex);
    connect(m_symbolCombo, QOverload<int>::of(&QComboBox::activated), this,
            QOverload<int>::of(&OrderTicketWidget::setOfferIndex));
    connect(m_shortBtn, &QPushButton::clicked, this, &OrderTicketWidget::createOrder);
    connect(m_longBtn, &QPushButton::clicked, this, &OrderTicketWidget::createOrder);

    // Unlike activated, currentIndexChanged also reports changes made in code, such as
    // tablesLoaded picking the first account. The account row is looked up first because the risk
    // text reads the balance from it.
    connect(m_account, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        updateAccountModelIndex();
        updateRiskLabel();
    });
    // Moving the combo in code refreshes the risk text but binds nothing. Binding hangs on
    // activated, so bindOffer cannot call itself through the combo.
    connect(m_symbolCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &OrderTicketWidget::updateRiskLabel);
    connect(m_amount, QOverload<int>::of(&QSpinBox::valueChanged), this, &OrderTicketWidget::updateRiskLabel);
    // At market the rate follows the price, and the stop's distance and risk with it.
    connect(m_rate, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &OrderTicketWidget::updateRiskLabel);
    connect(m_useStopLoss, &QCheckBox::stateChanged, this, &OrderTicketWidget::updateRiskLabel);
    connect(m_stopRate, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &OrderTicketWidget::updateRiskLabel);
    connect(m_useLimit, &QCheckBox::stateChanged, this, &OrderTicketWidget::updateRiskLabel);
    connect(m_limitRate, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &OrderTicketWidget::updateRiskLabel);

    OfferTableProxyModel *offers = offerModel();
    if (AccountTableProxyModel *accounts = accountModel())
        m_account->setModel(accounts);
    // The combo shows a sorted view, so its row numbers can differ from those of the offer model.
    // setOfferIndex(int) and bindOffer translate between the two.
    m_sortedOffers = new QSortFilterProxyModel(this);
    m_sortedOffers->setSourceModel(offers);
    m_sortedOffers->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_sortedOffers->setDynamicSortFilter(true);
    m_sortedOffers->sort(ColInstrument, Qt::AscendingOrder);
    m_symbolCombo->setModel(m_sortedOffers);

    // Signals report later changes only, so a ticket opened during a session reads the present
    // state here.
    sessionStatusChanged(m_brokerConnect ? m_brokerConnect->sessionState() : hvdata::session::Disconnected);
    if (m_brokerConnect && m_brokerConnect->areTablesLoaded())
        tablesLoaded();

    if (m_brokerConnect) {
        connect(m_brokerConnect, &QBrokerConnect::updateSessionStatusChanged, this, &OrderTicketWidget::sessionStatusChanged);
        connect(m_brokerConnect, &QBrokerConnect::tablesLoaded, this, &OrderTicketWidget::tablesLoaded);
    }
    if (offers)
        connect(offers, &QAbstractItemModel::dataChanged, this, &OrderTicketWidget::offersDataChanged);

    auto *escape = new QAction(this);
    escape->setShortcut(Qt::Key_Escape);
    // Escape acts while the focus is in the ticket or one of its fields, not elsewhere in the
    // window.
    escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QAction::triggered, this, &OrderTicketWidget::reject);
    addAction(escape);
}

OrderTicketWidget::~OrderTicketWidget() = default;

void OrderTicketWidget::buildForm()
{
    setObjectName(QStringLiteral("OrderTicketWidget"));
    setWindowTitle(tr("Order Entry"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));

    auto *top = new QHBoxLayout;
    m_symbolBig = new QPushButton(tr("NO SYMBOL"), this);
    m_symbolBig->setObjectName(QStringLiteral("symbolBig"));
    m_symbolBig->setFlat(true);
    m_symbolBig->setStyleSheet(QStringLiteral("margin: 0"));
    top->addWidget(m_symbolBig);
    top->addStretch();
    outer->addLayout(top);
    m_rateBig = new QLabel(QString(TicketMath::kNoValue), this);
    m_rateBig->setObjectName(QStringLiteral("rateBig"));
    outer->addWidget(m_rateBig);
    m_lastUpdate = new QLabel(QStringLiteral("00:00:00 AP t 00/00/00"), this);
    m_lastUpdate->setObjectName(QStringLiteral("lastUpdateTimeLlabel"));
    outer->addWidget(m_lastUpdate);

    // A form that puts a label above its field when the quotes pane is too narrow for both.
    auto *grid = new QFormLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setRowWrapPolicy(QFormLayout::WrapLongRows);
    grid->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto addRow = [&](int, const QString &text, QWidget *field) {
        auto *label = new QLabel(text, this);
        label->setBuddy(field);
        grid->addRow(label, field);
        return label;
    };
    m_account = new QComboBox(this);
    m_account->setObjectName(QStringLiteral("account"));
    addRow(0, tr("Account:"), m_account);
    m_orderType = new QComboBox(this);
    m_orderType->setObjectName(QStringLiteral("orderType"));
    addRow(1, tr("Order Type:"), m_orderType);
    m_symbolCombo = new QComboBox(this);
    m_symbolCombo->setObjectName(QStringLiteral("symbol"));
    addRow(2, tr("Symbol:"), m_symbolCombo);
    m_amount = new QSpinBox(this);
    m_amount->setObjectName(QStringLiteral("amount"));
    m_amount->setSuffix(QStringLiteral(" K"));
    m_amount->setMaximum(16777215);
    m_amountLabel = addRow(3, tr("Amount (K):"), m_amount);
    m_rate = new QDoubleSpinBox(this);
    m_rate->setObjectName(QStringLiteral("rate"));
    m_rate->setMaximum(16777200);
    m_rate->setAcceptDrops(true);
    addRow(4, tr("Rate:"), m_rate);
    m_expiry = new QComboBox(this);
    m_expiry->setObjectName(QStringLiteral("expiry"));
    m_expiry->setToolTip(tr("Time In Force"));
    addRow(5, tr("Expiry:"), m_expiry);
    m_expiryDate = new QDateTimeEdit(this);
    m_expiryDate->setObjectName(QStringLiteral("expiryDate"));
    m_expiryDate->setCalendarPopup(true);
    m_expiryDate->setTimeSpec(Qt::UTC);
    m_expiryDate->setToolTip(tr("The date and time until which the order shall be waiting for execution, in <b>UTC</b>."));
    grid->addRow(m_expiryDate);
    m_useStopLoss = new QCheckBox(tr("Stop Loss:"), this);
    m_useStopLoss->setObjectName(QStringLiteral("useStopLoss"));
    m_stopRate = new QDoubleSpinBox(this);
    m_stopRate->setObjectName(QStringLiteral("stopRate"));
    m_stopRate->setToolTip(tr("Stop Loss Rate"));
    // Starts disabled to match the unchecked box; the toggled connections below keep the two in
    // step.
    m_stopRate->setEnabled(false);
    m_stopPips = new QLabel(QStringLiteral("= 0 p"), this);
    m_stopPips->setObjectName(QStringLiteral("stopPips"));
    grid->addRow(m_useStopLoss, m_stopRate);
    // Pips go under their rate: a third column would not fit the quotes pane.
    m_stopPips->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addRow(m_stopPips);
    m_useLimit = new QCheckBox(tr("Limit:"), this);
    m_useLimit->setObjectName(QStringLiteral("useLimit"));
    m_limitRate = new QDoubleSpinBox(this);
    m_limitRate->setObjectName(QStringLiteral("limitRate"));
    m_limitRate->setToolTip(tr("Take Profit Rate"));
    m_limitRate->setEnabled(false);
    m_limitPips = new QLabel(QStringLiteral("= 0 p"), this);
    m_limitPips->setObjectName(QStringLiteral("limitPips"));
    grid->addRow(m_useLimit, m_limitRate);
    m_limitPips->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addRow(m_limitPips);
    connect(m_useStopLoss, &QCheckBox::toggled, m_stopRate, &QWidget::setEnabled);
    connect(m_useLimit, &QCheckBox::toggled, m_limitRate, &QWidget::setEnabled);
    outer->addLayout(grid);

    m_riskLabel = new QLabel(tr("Unlimited Risk"), this);
    m_riskLabel->setObjectName(QStringLiteral("riskLabel"));
    m_riskLabel->setWordWrap(true);
    outer->addWidget(m_riskLabel);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    outer->addWidget(m_errorLabel);

    auto *buttons = new QHBoxLayout;
    m_shortBtn = new QPushButton(tr("Sell"), this);
    m_shortBtn->setObjectName(QStringLiteral("shortBtn"));
    m_longBtn = new QPushButton(tr("Buy"), this);
    m_longBtn->setObjectName(QStringLiteral("longBtn"));
    buttons->addWidget(m_shortBtn);
    buttons->addWidget(m_longBtn);
    outer->addLayout(buttons);

    m_lastUpdate->setFont(scaledFont(0.8, 8));
    m_riskLabel->setFont(scaledFont(0.9, 9));
    for (QWidget *w : {static_cast<QWidget *>(m_symbolBig), static_cast<QWidget *>(m_shortBtn),
                       static_cast<QWidget *>(m_longBtn)})
        w->setFont(scaledFont(1.8, 18));
    m_rateBig->setFont(scaledFont(2.8, 28));
    fitNarrowPane();
    // Connected by hand. The slot's name and the object name also fit Qt's connectSlotsByName, so
    // calling that as well would open two dialogs per click.
    connect(m_symbolBig, &QPushButton::clicked, this, &OrderTicketWidget::on_symbolBig_clicked);
}

void OrderTicketWidget::fitNarrowPane()
{
    // The ticket lives in the narrow quotes pane: fields ask for the width of a real rate, not
    // of their whole range, and the combos elide their longest entry rather than widen the form.
    const QFontMetrics metrics(font());
    const int rateWidth = metrics.horizontalAdvance(QStringLiteral("000.00000")) + 4 * metrics.averageCharWidth();
    for (QAbstractSpinBox *box : {static_cast<QAbstractSpinBox *>(m_amount), static_cast<QAbstractSpinBox *>(m_rate),
                                  static_cast<QAbstractSpinBox *>(m_stopRate),
                                  static_cast<QAbstractSpinBox *>(m_limitRate)}) {
        box->setMinimumWidth(rateWidth);
        box->setSizePolicy(QSizePolicy::Expanding, box->sizePolicy().verticalPolicy());
    }
    // Takes the smaller of the natural width and two rate widths, so a long date format cannot
    // widen the form.
    m_expiryDate->setMinimumWidth(qMin(m_expiryDate->minimumSizeHint().width(), 2 * rateWidth));
    // The expiry keeps its full width: the form wraps its label above it instead.
    m_expiry->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // With this policy the minimum of 8 characters sets the width, not the longest account or
    // symbol in the list.
    for (QComboBox *combo : {m_account, m_orderType, m_symbolCombo}) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(8);
        combo->setSizePolicy(QSizePolicy::Expanding, combo->sizePolicy().verticalPolicy());
    }
    for (QLabel *pips : {m_stopPips, m_limitPips})
        pips->setFont(scaledFont(0.9, 9));
}

// Losing the session blanks the price but keeps the offer bound. The trade buttons go off through
// m_connected, and tablesLoaded later shows the price again or looks the symbol up afresh.
void OrderTicketWidget::sessionStatusChanged(hvdata::session::SessionState status)
{
    m_connected = status == hvdata::session::Connected;
    m_account->setEnabled(m_connected);
    m_symbolCombo->setEnabled(m_connected);
    if (!m_connected) {
        // A price from a session that is gone is not a price to trade on.
        m_rateBig->setText(QString(TicketMath::kNoValue));
        m_lastUpdate->clear();
    }
    updateTradeButtons();
}

void OrderTicketWidget::updateTradeButtons()
{
    // No instrument bound: nothing to buy or sell.
    const bool on = m_connected && m_offerRow.isValid() && !m_offerId.isEmpty();
    m_shortBtn->setEnabled(on);
    m_longBtn->setEnabled(on);
}

// Handles the first table load and later ones alike. There are three cases for the instrument:
// none chosen yet, one whose row is gone, and one still bound. The account row is refreshed before
// the amount, whose step is derived from it.
void OrderTicketWidget::tablesLoaded()
{
    m_account->setModelColumn(0);
    if (m_account->currentText().isEmpty() && m_account->count() > 0)
        m_account->setCurrentIndex(0);
    m_symbolCombo->setModelColumn(ColInstrument);
    if (m_symbol.isEmpty())
        setSymbol(QStringLiteral("EUR/USD"));
    else if (!m_offerRow.isValid()) {
        // Re-bind the stored symbol after a re-login.
        const QString symbol = m_symbol;
        // setSymbol returns at once for the symbol it already holds, so m_symbol is emptied to
        // force a new lookup.
        m_symbol.clear();
        setSymbol(symbol);
    } else {
        // The row survived, but a disconnect may have blanked its price. A range of just this row
        // passes the check in offersDataChanged and fills the labels again.
        offersDataChanged(m_offerRow, m_offerRow);
    }
    updateAccountModelIndex();
    AccountTableProxyModel *accounts = accountModel();
    if (accounts && m_accountRow.isValid()) {
        const int k = TicketMath::amountStepK(accounts->baseUnitSize(QVariant::fromValue(QModelIndex(m_accountRow))));
        m_amountField->setThousandsRange(k, k);
        m_amountField->setThousandsValue(k);
    }
    // A new session may trade the instrument in other lots.
    m_amountField->refresh();
    updateRiskLabel();
}

// Finds the account row by the text in the combo. With no account model the row is invalid, and
// updateRiskLabel then leaves its text alone. The amount field is bound to instrument and account
// together, so a change of account binds it again.
void OrderTicketWidget::updateAccountModelIndex()
{
    AccountTableProxyModel *accounts = accountModel();
    m_accountRow = accounts ? QPersistentModelIndex(accounts->findRowByAccountId(m_account->currentText()))
                            : QPersistentModelIndex();
    if (m_offerRow.isValid())
        m_amountField->bind(m_offerRow.data(role(ColInstrument)).toString(), m_account->currentText().toLatin1());
}

// Chooses an instrument by name. symbolChanged is sent before the lookup, so a listener sees the
// new symbol() while offerId() is still the old one.
void OrderTicketWidget::setSymbol(QString symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    emit symbolChanged(symbol);
    OfferTableProxyModel *offers = offerModel();
    const QModelIndex index = offers ? QModelIndex(offers->findRowByInstrument(symbol)) : QModelIndex();
    if (index.isValid())
        setOfferIndex(index);
    else
        unbindOffer();
}

void OrderTicketWidget::setSymbol(QModelIndex index)
{
    setSymbol(index.data(role(ColInstrument)).toString());
}

// Goes through the instrument name so that m_symbol, symbolChanged and the combo follow as they do
// in setSymbol.
void OrderTicketWidget::setOfferId(QString offerId)
{
    OfferTableProxyModel *offers = offerModel();
    if (offers)
        setSymbol(offers->instrumentByOfferId(offerId));
}

// Takes a row of the sorted combo. Choosing the same instrument again is skipped only while
// m_offerRow still points at its row; once that row is lost, the choice binds it afresh.
void OrderTicketWidget::setOfferIndex(int index)
{
    const QModelIndex source = m_sortedOffers->mapToSource(m_sortedOffers->index(index, 0));
    if (!source.isValid())
        return;
    const QString instrument = source.data(role(ColInstrument)).toString();
    if (instrument == m_symbol && source == QModelIndex(m_offerRow))
        return;
    m_symbol = instrument;
    emit symbolChanged(instrument);
    bindOffer(source, true);
}

// Takes an index of the unsorted offer model, unlike the int overload, and has bindOffer move the
// combo to the matching entry.
void OrderTicketWidget::setOfferIndex(QModelIndex index)
{
    bindOffer(index, false);
}

void OrderTicketWidget::unbindOffer()
{
    // An unknown symbol must not leave the previous instrument bound: an order would go there.
    m_offerRow = QPersistentModelIndex();
    m_offerId.clear();
    m_symbolBig->setText(m_symbol.isEmpty() ? tr("NO SYMBOL") : m_symbol);
    m_rateBig->setText(QString(TicketMath::kNoValue));
    m_symbolCombo->setCurrentIndex(-1);
    updateTradeButtons();
    // An empty symbol is a plain reset; an error is shown just for a name that was not found.
    if (!m_symbol.isEmpty())
        showError(tr("Unknown symbol %1.").arg(m_symbol));
}

// Makes a row of the offer model the instrument to trade. Rate, stop and limit all restart at its
// bid, so figures typed for the previous instrument do not carry over. An invalid index changes
// nothing, and fromCombo means the combo already shows the row.
void OrderTicketWidget::bindOffer(const QModelIndex &index, bool fromCombo)
{
    if (!index.isValid())
        return;
    if (!fromCombo) {
        const QModelIndex sorted = m_sortedOffers->mapFromSource(index.sibling(index.row(), 0));
        if (sorted.isValid())
            m_symbolCombo->setCurrentIndex(sorted.row());
    }
    // Column 0 is the fixed anchor of the row; the other columns are reached from it with
    // sibling().
    m_offerRow = index.sibling(index.row(), 0);
    m_offerId = index.data(role(ColOfferId)).toString().toLatin1();
    m_symbolBig->setText(index.data(role(ColInstrument)).toString());
    m_amountField->bind(index.data(role(ColInstrument)).toString(), m_account->currentText().toLatin1());
    m_digits = index.data(role(ColDigits)).toInt();
    m_pointSize = index.data(role(ColPointSize)).toDouble();
    const double bid = index.data(role(ColBid)).toDouble();
    m_instrumentType = index.data(role(ColInstrumentType)).toInt();

    m_rate->setSingleStep(m_pointSize);
    // Decimals go in before the value because the spin box rounds to them: with Qt's default of
    // two, a bid of 1.08345 would become 1.08.
    m_rate->setDecimals(m_digits);
    m_rate->setValue(bid);
    for (QDoubleSpinBox *box : {m_stopRate, m_limitRate}) {
        box->setMinimum(0);
        // The range goes in before the value, which is clamped to it: Qt's default maximum of
        // 99.99 would cut a bid of 150.25. A bid of 1.1 with a point size of 0.0001 gives 1.1 +
        // 1.5 = 2.6.
        box->setMaximum(bid + 15000 * m_pointSize);
        box->setSingleStep(m_pointSize);
        box->setDecimals(m_digits);
        box->setValue(bid);
    }
    // Type 1 instruments show one decimal less in the big label, 4 for 5 digits, while the entry
    // fields keep them all.
    m_displayDigits = m_instrumentType == 1 ? m_digits - 1 : m_digits;
    m_rateBig->setText(locale().toString(bid, 'f', qMax(0, m_displayDigits)));
    m_errorLabel->hide();
    updateTradeButtons();
    // The setters above may have run updateRiskLabel on half of the new values, or not at all
    // where a value stayed equal. This call sees the finished set.
    updateRiskLabel();
}

// Puts all three fields at one rate, so stop and limit begin at no distance. Each box clamps the
// rate to its own range.
void OrderTicketWidget::setRate(double rate)
{
    m_rate->setValue(rate);
    m_stopRate->setValue(rate);
    m_limitRate->setValue(rate);
}

void OrderTicketWidget::setOrderType(hvdata::trading::OrderType orderType)
{
    const int index = m_orderType->findData(int(orderType));
    // findData gives -1 for a type the list does not offer, and the present choice then stays.
    if (index >= 0)
        m_orderType->setCurrentIndex(index);
}

void OrderTicketWidget::setChartSymbol(fx::ChartSymbol symbol)
{
    if (symbol.dataFeed == QLatin1String("Haverlund"))
        setSymbol(symbol.symbol);
}

// Derives direction, pip distances, value per pip and money at risk from the fields. Their change
// signals lead here, so it must not set their values itself.
void OrderTicketWidget::updateRiskLabel()
{
    AccountTableProxyModel *accounts = accountModel();
    if (!m_accountRow.isValid() || !accounts)
        return;
    // 1 stands for a long trade, 2 for a short one, 0 for neither box checked. Buy or Sell is not
    // pressed yet, so the direction is read from the stop, or from the limit if there is no stop:
    // a stop of 1.0980 under a rate of 1.1000 means long.
    int side = 0;
    if (m_useStopLoss->isChecked())
        side = m_stopRate->value() < m_rate->value() ? 1 : 2;
    else if (m_useLimit->isChecked())
        side = m_limitRate->value() > m_rate->value() ? 1 : 2;

    auto pips = [&](QCheckBox *use, QLabel *label, double d) {
        if (!use->isChecked()) {
            label->hide();
            return 0.0;
        }
        // With a rate of 1.1000, a stop of 1.0980 and a point size of 0.0001 this is 0.0020 /
        // 0.0001 = 20 pips. Before an offer is bound the point size is 0, and the result is 0
        // instead of a division by zero.
        const double p = d != 0 && m_pointSize != 0 ? d / m_pointSize : 0.0;
        label->setText(QStringLiteral("= %1 p").arg(locale().toString(p, 'g', 6)));
        label->show();
        return p;
    };
    const double rate = m_rate->value();
    const double stopD = side == 1 ? rate - m_stopRate->value() : side == 2 ? m_stopRate->value() - rate : 0.0;
    const double limitD = side == 1 ? m_limitRate->value() - rate : side == 2 ? rate - m_limitRate->value() : 0.0;
    const double s = pips(m_useStopLoss, m_stopPips, stopD);
    const double l = pips(m_useLimit, m_limitPips, limitD);
    // The box that set the direction cannot give a negative distance, so this means that both are
    // checked and the limit is on the wrong side: rate 1.1000, stop 1.0980 and limit 1.0960 give
    // -40 pips.
    if (s < 0 || l < 0) {
        m_riskLabel->setText(tr("Invalid stop loss or limit rate."));
        return;
    }
    const QModelIndex account(m_accountRow);
    const double units = m_amountField->units();
    // Stays 0 with no offer bound, which also keeps the reward ratio out of the text.
    double perPip = 0;
    if (m_offerRow.isValid()) {
        const double pipCost = m_offerRow.sibling(m_offerRow.row(), ColPipCost).data().toDouble();
        const QString instrument = m_offerRow.sibling(m_offerRow.row(), ColInstrument).data().toString();
        perPip = TicketMath::pipValue(units, pipCost, TicketMath::pipCostUnits(m_brokerConnect, instrument));
    }
    const double balance = accounts->balance(QVariant::fromValue(account));
    const QString currency = TicketMath::accountCurrency(m_brokerConnect);
    const QLocale loc = locale();
    QString text = tr("<b>Per Pip</b> ") + TicketMath::money(loc, perPip, currency) + QStringLiteral("<br>");
    if (m_useStopLoss->isChecked() && s != 0) {
        // At 2.00 per pip, a stop 20 pips away risks 40.00, and a limit 40 pips away gives 40 /
        // 20, shown as 2:1.
        const double risk = perPip * s;
        text += tr("Account Risk: %1 (%2%). ")
                    .arg(TicketMath::money(loc, risk, currency), TicketMath::percentOf(loc, risk, balance));
        // Reward over risk is limit pips over stop pips, known even when the money is not.
        if (m_useLimit->isChecked() && perPip != 0 && l != 0)
            text += tr("R:R %1:1").arg(loc.toString(l / s, 'g', 2));
    } else {
        text += tr("<b>Unlimited Risk</b>. ");
    }
    m_riskLabel->setText(text);
}

// Receives changes from the whole offer table and drops those that do not touch the bound row.
void OrderTicketWidget::offersDataChanged(QModelIndex topLeft, QModelIndex bottomRight)
{
    if (!m_offerRow.isValid() || m_offerRow.row() < topLeft.row() || m_offerRow.row() > bottomRight.row())
        return;
    const double bid = m_offerRow.sibling(m_offerRow.row(), ColBid).data().toDouble();
    const double ask = m_offerRow.sibling(m_offerRow.row(), ColAsk).data().toDouble();
    m_rateBig->setText(locale().toString(bid, 'f', qMax(0, m_displayDigits)));
    // A disabled rate field stands for At Market, as set by updateTicketType. It then follows the
    // middle price, 1.1001 for 1.1000 and 1.1002, while a rate typed for an entry order stays.
    // Disabling m_rate for another reason would let quotes overwrite it.
    if (!m_rate->isEnabled())
        m_rate->setValue((bid + ask) * 0.5);
    const QDateTime time = m_offerRow.sibling(m_offerRow.row(), ColTime).data().toDateTime();
    m_lastUpdate->setText(QStringLiteral("%1 %2").arg(locale().toString(time.time(), QLocale::LongFormat),
                                                     locale().toString(time.date(), QLocale::ShortFormat)));
}

// Refills the time-in-force list for the order type. The item data is the code that createOrder
// sends and updateExpiryDate compares; the translated text is for display.
void OrderTicketWidget::updateTicketType()
{
    const int kind = m_orderType->currentData().toInt();
    m_rate->setEnabled(kind != hvdata::trading::Market);
    m_expiry->clear();
    if (kind == hvdata::trading::Market) {
        m_expiry->addItem(tr("Good Till Cancelled"), QStringLiteral("GTC"));
        m_expiry->addItem(tr("Immediate Or Cancel"), QStringLiteral("IOC"));
        m_expiry->addItem(tr("Fill Or Kill"), QStringLiteral("FOK"));
        m_expiry->addItem(tr("Day Order"), QStringLiteral("DAY"));
        m_expiry->addItem(tr("Good Till Date"), QStringLiteral("GTD"));
        // Index 1 is Immediate Or Cancel, so the order of the items above matters. An earlier
        // choice is not kept over a change of type.
        m_expiry->setCurrentIndex(1);
    } else {
        m_expiry->addItem(tr("Good Till Cancelled"), QStringLiteral("GTC"));
        m_expiry->addItem(tr("Day Order"), QStringLiteral("DAY"));
        m_expiry->addItem(tr("Good Till Date"), QStringLiteral("GTD"));
        m_expiry->setCurrentIndex(0);
    }
    // Its smallest size must still show every entry whole, so the form wraps rather than clips.
    m_expiry->setMinimumWidth(m_expiry->sizeHint().width());
    updateExpiryDate();
}

// Shows the date for GTD alone. createOrder tests the same code, so a hidden date is not sent.
void OrderTicketWidget::updateExpiryDate()
{
    const bool gtd = m_expiry->currentData().toString() == QLatin1String("GTD");
    m_expiryDate->setEnabled(gtd);
    m_expiryDate->setVisible(gtd);
}

void OrderTicketWidget::showError(const QString &text)
{
    m_errorLabel->setText(text);
    m_errorLabel->show();
}

// Serves both trade buttons and takes the side from sender(), so a call that does not come from
// one of them returns without an order. orderSent goes out only once the request manager has
// returned an id; failures are shown in m_errorLabel.
void OrderTicketWidget::createOrder()
{
    using namespace hvdata::trading;
    BuySell side;
    if (sender() == m_shortBtn)
        side = Sell;
    else if (sender() == m_longBtn)
        side = Buy;
    else
        return;
    m_errorLabel->hide();
    if (m_offerId.isEmpty() || !m_offerRow.isValid()) {
        showError(tr("No instrument is chosen: nothing was sent."));
        return;
    }
    OrderRequestManager *requests = orderRequests();
    if (!requests) {
        showError(tr("The session has no order service: nothing was sent."));
        return;
    }
    // An unchecked box sends 0.0, whatever its disabled field still shows.
    const double stop = m_useStopLoss->isChecked() ? m_stopRate->value() : 0.0;
    const double limit = m_useLimit->isChecked() ? m_limitRate->value() : 0.0;
    const int kind = m_orderType->currentData().toInt();
    const QByteArray account = m_account->currentText().toLatin1();
    const int amount = m_amountField->units();
    const QByteArray timeInForce = m_expiry->currentData().toString().toLatin1();
    const QDateTime expiry = timeInForce == "GTD" ? m_expiryDate->dateTime().toUTC() : QDateTime();

    QString error;
    // A failed create call returns just an empty id, and the reason comes through requestError
    // during the call. The lambda writes to a local variable by reference, so the connection must
    // be cut before this function returns.
    const auto captured = connect(requests, &OrderRequestManager::requestError, this,
                                  [&error](const QString &text) { error = text; });
    QByteArray id;
    // The market call takes no rate; the entry call adds the typed rate and the kind, limit or
    // stop.
    if (kind == Market)
        id = requests->createTrueMarketOrder(m_offerId, account, amount, side, stop, limit, timeInForce, expiry);
    else
        id = requests->createEntryLimitStopOrder(m_offerId, account, amount, m_rate->value(), side, OrderType(kind),
                                                 timeInForce, stop, limit, expiry);
    disconnect(captured);
    if (id.isEmpty()) {
        showError(error.isEmpty() ? tr("The order could not be built: nothing was sent.") : error);
        return;
    }
    emit orderSent();
}

void OrderTicketWidget::on_symbolBig_clicked()
{
    // The dialog is a child of the ticket and is destroyed with it at the latest. show() returns
    // at once, so the choice arrives later through symbolSelected.
    auto *dialog = new SymbolDialog(m_brokerConnect, this);
    dialog->setDataFeeds(m_feeds);
    dialog->setFilterSubscriptionStatus(QRegExp(QStringLiteral("T"), Qt::CaseSensitive));
    connect(dialog, &SymbolDialog::symbolSelected, this, &OrderTicketWidget::setChartSymbol);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// As a window of its own the ticket closes; embedded in a pane it leaves that to the host through
// rejected().
void OrderTicketWidget::reject()
{
    if (isWindow())
        close();
    else
        emit rejected();
}

// Null without a broker object, or once that has been destroyed, so callers test the result.
OfferTableProxyModel *OrderTicketWidget::offerModel() const
{
    return m_brokerConnect ? m_brokerConnect->offerTableModel() : nullptr;
}

AccountTableProxyModel *OrderTicketWidget::accountModel() const
{
    return m_brokerConnect ? m_brokerConnect->accountTableModel() : nullptr;
}

void OrderTicketWidget::setOrderRequests(OrderRequestManager *requests)
{
    m_orderRequests = requests;
}

// A manager that was set wins. If it is destroyed, its QPointer turns null and the broker's own
// manager is used.
OrderRequestManager *OrderTicketWidget::orderRequests() const
{
    if (m_orderRequests)
        return m_orderRequests;
    return m_brokerConnect ? m_brokerConnect->orderRequestManager() : nullptr;
}

void OrderTicketWidget::setDataFeeds(hvdata::IPriceHistoryMediator *feeds)
{
    m_feeds = feeds;
}

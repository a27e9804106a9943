/*
 * A compact order ticket for one instrument of the broker's offer table. Choosing a symbol, by
 * dialog, drop, link channel or saved settings, leads to setCurrentIndex(), which copies the
 * offer's values into the form and remembers its row. Price changes reach the same method through
 * slotDataChanged(), so it runs often and must stay cheap. marketOrder() and updateRiskLabel()
 * work from that remembered row and do nothing while it is invalid. A disconnect clears the row
 * but keeps the symbol, and tablesLoaded() uses the symbol to find the row again.
 */
#include "trading/MiniOrderTicket.h"

#include "shell/IniEdit.h"
#include "marketdata/DataFeed.h"

#include "marketdata/IPriceHistoryMediator.h"
#include "session/OrderRequestManager.h"
#include "session/QBrokerConnect.h"
#include "tables/AccountTableProxyModel.h"
#include "tables/OfferTableProxyModel.h"
#include "shell/LinkSymbol.h"
#include "shell/LinkSymbolComboBox.h"
#include "trading/QuoteButton.h"
#include "trading/SymbolDialog.h"
#include "trading/TicketAmount.h"
#include "trading/TicketMath.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The offer model gives each column's raw value under its own role, so one index of a row can read
// them all. Column 3 (ColBid) is read with Qt::UserRole + 4.
int role(int column)
{
    return Qt::UserRole + 1 + column;
}

// Column numbers of the offer model. They must match that model's order, because role() turns them
// straight into data roles and a wrong number would silently read another field.
enum { ColOfferId = 0, ColInstrument = 1, ColBid = 3, ColAsk = 4, ColLow = 5, ColHigh = 6, ColTime = 8,
       ColDigits = 14, ColPointSize = 15, ColTradingStatus = 19, ColPipCost = 21 };

// Scales the application font up to a ceiling in points. With a 9 point font, scaled(0.8, 8) gives
// 7.2; with 12 points the result of 9.6 is cut to 8. A font set in pixels reports no positive
// point size, so 9 is taken as its base.
QFont scaled(double factor, double maxPoints)
{
    QFont font = QApplication::font();
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() * factor : 9 * factor;
    font.setPointSizeF(qMin(size, maxPoints));
    return font;
}

} // namespace

MiniOrderTicket::MiniOrderTicket(QBrokerConnect *brokerConnect, QWidget *parent)
    : QWidget(parent)
    , m_brokerConnect(brokerConnect)
{
    // The order matters: buildForm() creates the spin box that TicketAmount is given, and
    // retranslateAccount() already uses m_amountField. The starting values are set before
    // valueChanged is connected, so they do not trigger the risk label.
    buildForm();
    m_amountField.reset(new TicketAmount(m_brokerConnect, m_amount, nullptr, tr("Amount (K)"), tr("Amount (units)")));
    retranslateAccount();
    m_amount->setValue(1);
    m_stopLossPips->setValue(50);
    m_takeProfitPips->setValue(200);

    // Slots run in the order they were connected. retranslateAccount() must come first, since it
    // looks up m_accountRow, from which updateRiskLabel() then reads the balance.
    connect(m_accounts, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MiniOrderTicket::retranslateAccount);
    connect(m_accounts, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MiniOrderTicket::updateRiskLabel);
    setAcceptDrops(true);
    for (QSpinBox *box : {m_amount, m_stopLossPips, m_takeProfitPips})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &MiniOrderTicket::updateRiskLabel);

    // A ticket opened during a running session has missed the tablesLoaded signal for that
    // session, so the slot is called directly. The connection further down serves later loads.
    if (m_brokerConnect && m_brokerConnect->areTablesLoaded())
        tablesLoaded();
    if (OfferTableProxyModel *offers = offerModel())
        connect(offers, &QAbstractItemModel::dataChanged, this, &MiniOrderTicket::slotDataChanged);
    if (m_brokerConnect) {
        connect(m_brokerConnect, &QBrokerConnect::tablesLoaded, this, &MiniOrderTicket::tablesLoaded);
        connect(m_brokerConnect, &QBrokerConnect::disconnected, this, &MiniOrderTicket::showNoSession);
    }
    if (!m_brokerConnect || !m_brokerConnect->isConnected())
        showNoSession();
    connect(m_linkChannel, &LinkSymbol::activate, this, &MiniOrderTicket::setChartSymbol);
    if (parentWidget())
        parentWidget()->setProperty("DontShowWindowTitle", true);
}

// Defined here, where TicketAmount is a complete type, because destroying the smart pointer
// m_amountField has to delete one.
MiniOrderTicket::~MiniOrderTicket() = default;

void MiniOrderTicket::buildForm()
{
    setObjectName(QStringLiteral("MiniOrderTicket"));
    resize(309, 182);
    setWindowTitle(tr("Ticket"));
    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(2);
    outer->setContentsMargins(2, 2, 2, 2);

    auto *accountRow = new QHBoxLayout;
    auto *accountLabel = new QLabel(tr("Account:"), this);
    accountLabel->setObjectName(QStringLiteral("label_4"));
    m_accounts = new QComboBox(this);
    m_accounts->setObjectName(QStringLiteral("accounts"));
    accountLabel->setBuddy(m_accounts);
    accountRow->addWidget(accountLabel);
    accountRow->addWidget(m_accounts, 1);
    outer->addLayout(accountRow);

    auto *infoRow = new QHBoxLayout;
    m_instrument = new QPushButton(QStringLiteral("VANTOREL"), this);
    m_instrument->setObjectName(QStringLiteral("instrument"));
    m_instrument->setFlat(true);
    m_instrument->setStyleSheet(QStringLiteral("margin: 0"));
    m_instrument->setToolTip(tr("Change Symbol"));
    infoRow->addWidget(m_instrument);
    infoRow->addStretch();
    auto *hl = new QVBoxLayout;
    hl->setSpacing(0);
    m_high = new QLabel(QStringLiteral("00.0000"), this);
    m_high->setObjectName(QStringLiteral("high"));
    m_high->setToolTip(tr("Daily High"));
    m_low = new QLabel(QStringLiteral("00.0000"), this);
    m_low->setObjectName(QStringLiteral("low"));
    m_low->setToolTip(tr("Daily Low"));
    for (QLabel *l : {m_high, m_low}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        hl->addWidget(l);
    }
    infoRow->addLayout(hl);
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::VLine);
    infoRow->addWidget(line);
    auto *times = new QVBoxLayout;
    times->setSpacing(0);
    m_lastUpdateTime = new QLabel(QStringLiteral("00:00:00 AP t"), this);
    m_lastUpdateTime->setObjectName(QStringLiteral("lastUpdateTime"));
    m_lastUpdateDate = new QLabel(QStringLiteral("00/00/00"), this);
    m_lastUpdateDate->setObjectName(QStringLiteral("lastUpdateDate"));
    times->addWidget(m_lastUpdateTime);
    times->addWidget(m_lastUpdateDate);
    infoRow->addLayout(times);
    outer->addLayout(infoRow);

    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(2);
    m_sellAtMarket = new QuoteButton(this);
    m_sellAtMarket->setObjectName(QStringLiteral("sellAtMarketPushButton"));
    m_sellAtMarket->setToolTip(tr("Sell at market"));

    m_buyAtMarket = new QuoteButton(this);
    m_buyAtMarket->setObjectName(QStringLiteral("buyAtMarketPushButton"));
    m_buyAtMarket->setToolTip(tr("Buy at market"));

    for (QuoteButton *b : {m_sellAtMarket, m_buyAtMarket})
        b->setCursor(Qt::PointingHandCursor);
    grid->addWidget(m_sellAtMarket, 0, 0, 1, 2);
    grid->addWidget(m_buyAtMarket, 0, 2, 1, 2);
    m_sellPending = new QPushButton(tr("Sell"), this);
    m_sellPending->setObjectName(QStringLiteral("sellPendingPushButton"));
    m_sellPending->setToolTip(tr("Create pending sell"));
    m_amount = new QSpinBox(this);
    m_amount->setObjectName(QStringLiteral("amount"));
    m_amount->setToolTip(tr("Amount (K)"));
    m_amount->setSuffix(QStringLiteral(" K"));
    m_amount->setMaximum(9999);
    m_buyPending = new QPushButton(tr("Buy"), this);
    m_buyPending->setObjectName(QStringLiteral("buyPendingPushButton"));
    m_buyPending->setToolTip(tr("Create pending buy"));
    grid->addWidget(m_sellPending, 1, 0);
    grid->addWidget(m_amount, 1, 1, 1, 2);
    grid->addWidget(m_buyPending, 1, 3);
    outer->addLayout(grid);

    auto *pipsRow = new QHBoxLayout;
    pipsRow->setSpacing(2);
    m_stopLossPips = new QSpinBox(this);
    m_stopLossPips->setObjectName(QStringLiteral("stopLossPips"));
    m_stopLossPips->setToolTip(tr("Stop Loss in Pips"));
    m_stopLossPips->setMaximum(9999);
    m_takeProfitPips = new QSpinBox(this);
    m_takeProfitPips->setObjectName(QStringLiteral("takeProfitPips"));
    m_takeProfitPips->setToolTip(tr("Take Profit (Limit) in Pips"));
    m_takeProfitPips->setMaximum(9999);
    // This box keeps the QSpinBox default maximum of 99, while the stop and take-profit boxes go
    // up to 9999. Its value 0 selects a plain market order in marketOrder().
    m_rangePips = new QSpinBox(this);
    m_rangePips->setObjectName(QStringLiteral("rangePips"));
    m_rangePips->setToolTip(tr("Range in Pips"));
    for (QSpinBox *box : {m_stopLossPips, m_takeProfitPips, m_rangePips}) {
        box->setSuffix(QStringLiteral(" p"));
        box->setMinimum(0);
        pipsRow->addWidget(box);
    }
    m_linkCombo = new LinkSymbolComboBox(this);
    m_linkChannel = m_linkCombo->linkSymbol();
    m_linkCombo->setObjectName(QStringLiteral("linkSymbolCombo"));
    pipsRow->addWidget(m_linkCombo);
    outer->addLayout(pipsRow);

    // This starting text stays until updateRiskLabel() has both an offer row and an account row to
    // work with.
    m_riskLabel = new QLabel(tr("Unlimited Risk"), this);
    m_riskLabel->setObjectName(QStringLiteral("riskLabel"));
    m_riskLabel->setWordWrap(true);
    outer->addWidget(m_riskLabel);

    for (QLabel *l : {m_high, m_low, m_lastUpdateTime, m_lastUpdateDate, m_riskLabel})
        l->setFont(scaled(0.8, 8));
    m_instrument->setFont(scaled(1.4, 14));

    connect(m_instrument, &QPushButton::clicked, this, &MiniOrderTicket::on_instrument_clicked);
    connect(m_buyAtMarket, &QPushButton::clicked, this, &MiniOrderTicket::on_buyAtMarketPushButton_clicked);
    connect(m_sellAtMarket, &QPushButton::clicked, this, &MiniOrderTicket::on_sellAtMarketPushButton_clicked);
    connect(m_buyPending, &QPushButton::clicked, this, &MiniOrderTicket::on_buyPendingPushButton_clicked);
    connect(m_sellPending, &QPushButton::clicked, this, &MiniOrderTicket::on_sellPendingPushButton_clicked);
}

// Accepts an index in any column of the offer's row, because only the sibling in column 0 is used.
// Without a valid index, an offer model or a live connection it returns before touching anything,
// so the form keeps what it showed.
void MiniOrderTicket::setCurrentIndex(QModelIndex index)
{
    OfferTableProxyModel *offers = offerModel();
    if (!index.isValid() || !offers || !m_brokerConnect || !m_brokerConnect->isConnected())
        return;
    const QModelIndex row = index.sibling(index.row(), 0);
    const QString symbol = row.data(role(ColInstrument)).toString();
    const QDateTime time = row.data(role(ColTime)).toDateTime();
    m_instrument->setText(symbol);
    setWindowTitle(symbol);
    // The digits are looked up only when the row differs from the remembered one, not on each
    // price change. They are set before the new quotes, and updateRiskLabel() uses the same number
    // for the daily high and low. m_offerRow must therefore not be assigned above this test.
    if (row != QModelIndex(m_offerRow)) {
        m_displayDigits = offers->displayDigits(row);
        m_sellAtMarket->setDigits(m_displayDigits);
        m_buyAtMarket->setDigits(m_displayDigits);
    }
    m_sellAtMarket->setQuote(row.data(role(ColBid)).toDouble());
    m_buyAtMarket->setQuote(row.data(role(ColAsk)).toDouble());
    m_lastUpdateTime->setText(locale().toString(time.time(), QLocale::LongFormat));
    m_lastUpdateDate->setText(locale().toString(time.date(), QLocale::ShortFormat));
    // Kept as a persistent index, so it follows the offer when the model inserts, removes or moves
    // rows, and turns invalid if the row goes away.
    m_offerRow = row;
    m_offerId = row.data(role(ColOfferId)).toString().toLatin1();
    // Any status other than "O", an empty one included, disables all four order buttons. Since
    // this runs with each update of the row, the buttons follow the status while the ticket is
    // open.
    const bool open = row.data(role(ColTradingStatus)).toString() == QLatin1String("O");
    for (QPushButton *b : {static_cast<QPushButton *>(m_sellAtMarket), static_cast<QPushButton *>(m_buyAtMarket),
                           m_sellPending, m_buyPending})
        b->setEnabled(open);
    // Price updates pass through here too, so the link channel is told only about a real change of
    // symbol. m_symbol is stored first: if the channel hands the same symbol back through
    // setChartSymbol(), the second pass finds it equal and does not publish again.
    if (symbol != m_symbol) {
        m_symbol = symbol;
        m_linkChannel->setSymbol(fx::ChartSymbol(symbol, fx::brokerDataFeed()));
    }
    m_amountField->bind(symbol, m_accounts->currentText().toLatin1());
    m_pipCost = row.data(role(ColPipCost)).toDouble();
    // Deferred to the event loop, so the handler of a price change returns before the label is
    // worked out. With this object as the context, the call is dropped if the ticket is destroyed
    // first.
    QTimer::singleShot(0, this, &MiniOrderTicket::updateRiskLabel);
}

// Puts the form into its state without a session. m_symbol is kept on purpose, as tablesLoaded()
// searches for it. The buttons stay disabled until setCurrentIndex() finds an offer that is open
// for trading.
void MiniOrderTicket::showNoSession()
{
    m_sellAtMarket->clearQuote();
    m_buyAtMarket->clearQuote();
    for (QPushButton *b : {static_cast<QPushButton *>(m_sellAtMarket), static_cast<QPushButton *>(m_buyAtMarket),
                           m_sellPending, m_buyPending})
        b->setEnabled(false);
    for (QLabel *l : {m_high, m_low, m_lastUpdateTime, m_lastUpdateDate})
        l->clear();
    // The row is re-found when the next session's tables load.
    m_offerRow = QPersistentModelIndex();
}

// Refreshes only if the changed block covers the ticket's row. For an offer in row 7, a change of
// rows 5 to 9 counts and one of rows 8 to 9 does not.
void MiniOrderTicket::slotDataChanged(QModelIndex topLeft, QModelIndex bottomRight)
{
    if (m_offerRow.isValid() && topLeft.row() <= m_offerRow.row() && bottomRight.row() >= m_offerRow.row())
        setCurrentIndex(m_offerRow);
}

// Compares the displayed instrument text exactly, including case. A symbol that is not in the
// table leaves the current instrument in place. The loop does not stop at a match, so if a name
// occurred twice the last row would stay selected.
void MiniOrderTicket::setCurrentSymbol(QString symbol)
{
    OfferTableProxyModel *offers = offerModel();
    if (!offers)
        return;
    for (int row = 0; row < offers->rowCount(); ++row) {
        const QModelIndex index = offers->index(row, ColInstrument);
        if (index.data().toString() == symbol)
            setCurrentIndex(index);
    }
}

// Both the link channel and the symbol dialog deliver here. Symbols from any other data feed are
// ignored, since the ticket can only trade what is in the broker's offer table.
void MiniOrderTicket::setChartSymbol(fx::ChartSymbol symbol)
{
    if (symbol.dataFeed == QLatin1String("Haverlund"))
        setCurrentSymbol(symbol.symbol);
}

void MiniOrderTicket::tablesLoaded()
{
    // Giving a combo box another model resets its selection, so the model is set only when it is a
    // different one.
    if (AccountTableProxyModel *accounts = accountModel()) {
        if (m_accounts->model() != accounts)
            m_accounts->setModel(accounts);
        m_accounts->setModelColumn(0);
    }
    if (m_accounts->currentText().isEmpty() && m_accounts->count() > 0)
        m_accounts->setCurrentIndex(0);
    // A ticket that already had an instrument gets it back after a reconnect or from its saved
    // settings; EUR/USD is only the choice for a ticket that has none yet.
    setCurrentSymbol(m_symbol.isEmpty() ? QStringLiteral("EUR/USD") : m_symbol);
    // A new session may trade the instrument in other lots.
    m_amountField->refresh();
    updateRiskLabel();
}

// Looks up the row of the selected account and derives the step of the amount field from its base
// unit. The constructor calls this before any account may be known, and then a base unit of 1000
// is assumed. The later bind() is skipped until an offer has been chosen.
void MiniOrderTicket::retranslateAccount()
{
    AccountTableProxyModel *accounts = accountModel();
    if (accounts)
        m_accountRow = accounts->findRowByAccountId(m_accounts->currentText());
    const double baseUnit = accounts && m_accountRow.isValid()
        ? accounts->baseUnitSize(QVariant::fromValue(QModelIndex(m_accountRow)))
        : 1000.0;
    // A base unit of 0 leaves the step as it was; below 1000 the step stays one thousand.
    if (baseUnit != 0)
        m_amountField->setThousandsStep(TicketMath::amountStepK(baseUnit));
    // An instrument in units takes its limits on this account.
    if (m_offerRow.isValid())
        m_amountField->bind(m_symbol, m_accounts->currentText().toLatin1());
}

// Sends the order for both market buttons. Trading status is not tested here: setCurrentIndex()
// keeps the buttons disabled unless the offer is open.
void MiniOrderTicket::marketOrder(hvdata::trading::BuySell side)
{
    if (!m_offerRow.isValid())
        return;
    // Stop and limit are passed as signed pip distances from the price. With 50 and 200 typed, a
    // buy sends -50 and +200, a sell +50 and -200.
    const int stop = side == hvdata::trading::Buy ? -m_stopLossPips->value() : m_stopLossPips->value();
    const int limit = side == hvdata::trading::Buy ? m_takeProfitPips->value() : -m_takeProfitPips->value();
    const int amount = m_amountField->units();
    if (amount == 0 || !m_brokerConnect || !m_brokerConnect->isConnected())
        return;
    OrderRequestManager *requests = orderRequests();
    if (!requests)
        return;
    const QByteArray account = m_accounts->currentText().toLatin1();
    // A stop or limit of 0 pips means none; the request service sends no peg for it.
    if (m_rangePips->value() == 0) {
        requests->createTrueMarketOrder(m_offerId, account, amount, side, stop, limit, QByteArray());
    } else {
        // The typed range is the full width of the price window, so half of it goes to each side
        // of the ask for a buy or of the bid for a sell. With 10 pips, a point size of 0.0001 and
        // an ask of 1.1000, half is 0.0005 and the window runs from 1.0995 to 1.1005.
        const double p = m_offerRow.data(role(ColPointSize)).toDouble();
        const double price = m_offerRow.data(role(side == hvdata::trading::Buy ? ColAsk : ColBid)).toDouble();
        const double half = m_rangePips->value() * 0.5 * p;
        requests->createRangeOrder(m_offerId, account, amount, price - half, price + half, side, stop, limit,
                                   QByteArray());
    }
}

void MiniOrderTicket::on_buyAtMarketPushButton_clicked()
{
    marketOrder(hvdata::trading::Buy);
}

void MiniOrderTicket::on_sellAtMarketPushButton_clicked()
{
    marketOrder(hvdata::trading::Sell);
}

// The ticket sends no pending order itself. It only emits the symbol, order type and side; the
// amount, stop and take-profit typed here are not passed along.
void MiniOrderTicket::on_buyPendingPushButton_clicked()
{
    emit newEntryStopLimitOrder(m_symbol, 0.0, hvdata::trading::LimitEntry, hvdata::trading::Buy);
}

void MiniOrderTicket::on_sellPendingPushButton_clicked()
{
    emit newEntryStopLimitOrder(m_symbol, 0.0, hvdata::trading::LimitEntry, hvdata::trading::Sell);
}

void MiniOrderTicket::on_instrument_clicked()
{
    // show() returns at once, so the choice arrives later through symbolSelected, and
    // setChartSymbol() decides whether it can be used.
    auto *dialog = new SymbolDialog(m_brokerConnect, this);
    dialog->setDataFeeds(m_feeds);
    dialog->setFilterSubscriptionStatus(QRegExp(QStringLiteral("T"), Qt::CaseSensitive));
    connect(dialog, &SymbolDialog::symbolSelected, this, &MiniOrderTicket::setChartSymbol);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// Only the format is checked while dragging; whether the text names a tradable instrument is
// decided in dropEvent().
void MiniOrderTicket::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/plain")))
        event->acceptProposedAction();
}

void MiniOrderTicket::dropEvent(QDropEvent *event)
{
    // The dropped text may list several symbols, but only the first is used. The drop action is
    // accepted only once that symbol has been found in the offer table.
    const QStringList symbols = OfferTableProxyModel::splitSymbolList(event->mimeData()->text());
    OfferTableProxyModel *offers = offerModel();
    if (symbols.isEmpty() || !offers)
        return;
    for (int row = 0; row < offers->rowCount(); ++row) {
        const QModelIndex index = offers->index(row, ColInstrument);
        if (index.data().toString() == symbols.first()) {
            setCurrentIndex(index);
            event->acceptProposedAction();
        }
    }
}

// Rebuilds the risk text and also the daily high and low, which setCurrentIndex() leaves to this
// method.
void MiniOrderTicket::updateRiskLabel()
{
    AccountTableProxyModel *accounts = accountModel();
    // Also covers a deferred call that arrives after showNoSession(): the row is invalid by then,
    // so the cleared labels stay empty.
    if (!m_offerRow.isValid() || !m_accountRow.isValid() || !accounts)
        return;
    const QLocale loc = locale();
    const QString instrument = m_offerRow.data(role(ColInstrument)).toString();
    const double perPip = TicketMath::pipValue(m_amountField->units(), m_pipCost,
                                               TicketMath::pipCostUnits(m_brokerConnect, instrument));
    // The loss if the stop is hit: a pip worth 0.10 in the account currency with a stop of 50 pips
    // puts 5.00 at risk. The percentage below relates this to the account's balance.
    const double risk = perPip * m_stopLossPips->value();
    const QString currency = TicketMath::accountCurrency(m_brokerConnect);
    const double balance = accounts->balance(QVariant::fromValue(QModelIndex(m_accountRow)));
    QString text;
    // No stop: the risk is not zero but unlimited.
    if (m_stopLossPips->value() == 0)
        text = tr("Unlimited Risk. ");
    else
        text = tr("Account Risk: %1 (%2%). ")
                   .arg(TicketMath::money(loc, risk, currency), TicketMath::percentOf(loc, risk, balance));
    m_low->setText(loc.toString(m_offerRow.data(role(ColLow)).toDouble(), 'f', qMax(0, m_displayDigits)));
    m_high->setText(loc.toString(m_offerRow.data(role(ColHigh)).toDouble(), 'f', qMax(0, m_displayDigits)));
    // Reward over risk is take-profit pips over stop pips, known even when the money is not.
    if (perPip != 0 && m_stopLossPips->value() != 0 && m_takeProfitPips->value() != 0)
        text += tr("R:R %1:1").arg(loc.toString(double(m_takeProfitPips->value()) / m_stopLossPips->value(), 'g', 2));
    // With the starting values, 200 pips over 50 ends the text with "R:R 4:1". Two significant
    // digits are kept, so 200 over 60 shows 3.3. The ratio is left out when either distance or the
    // pip value is 0.
    m_riskLabel->setText(text);
}

bool MiniOrderTicket::writeToWorkspace(QString workspacePath, QString prefix, QString *error)
{
    IniEdit file(QStringLiteral("%1/%2.ticket").arg(workspacePath, prefix));
    QSettings &settings = *file.settings();
    settings.beginGroup(QStringLiteral("ticket"));
    settings.setValue(QStringLiteral("symbol"), m_symbol);
    settings.setValue(QStringLiteral("symbolLink"), m_linkChannel->channel());
    settings.endGroup();
    settings.beginGroup(QStringLiteral("window"));
    // The ticket normally sits inside a frame, and it is the frame that the user moves and
    // resizes. readWindowSettings() must pick the same widget, or the saved geometry would be
    // applied to the wrong one.
    QWidget *frame = parentWidget() ? parentWidget() : this;
    settings.setValue(QStringLiteral("pos"), frame->pos());
    settings.setValue(QStringLiteral("size"), frame->size());
    settings.endGroup();
    // The result of the save is known only here. The reason is passed on only after a failure, and
    // callers may give a null error pointer.
    const FileWriteResult written = file.commit();
    if (!written.ok && error)
        *error = written.reason;
    return written.ok;
}

bool MiniOrderTicket::writeToWorkspace(QString workspacePath, QString *error)
{
    return writeToWorkspace(workspacePath, QString(), error);
}

void MiniOrderTicket::readSettings(QSettings *settings)
{
    settings->beginGroup(QStringLiteral("ticket"));
    const QString symbol = settings->value(QStringLiteral("symbol")).toString();
    // The symbol is stored even if no tables are loaded yet, so that tablesLoaded() can select it
    // later. As m_symbol then already matches, setCurrentIndex() does not announce a restored
    // symbol on the link channel.
    if (!symbol.isEmpty()) {
        m_symbol = symbol;
        m_instrument->setText(symbol);
        setCurrentSymbol(symbol);
    }
    bool ok = false;
    // toInt() gives 0 for a missing or unreadable value, which could pass for a real channel;
    // checking ok leaves the present channel alone instead.
    const int channel = settings->value(QStringLiteral("symbolLink")).toInt(&ok);
    if (ok)
        m_linkChannel->setChannel(channel);
    settings->endGroup();
}

// A file without these keys puts the frame at 0,0 with a size of 320 by 240. The position is
// relative to the frame's own parent, as pos() saved it.
void MiniOrderTicket::readWindowSettings(QSettings *settings)
{
    QWidget *frame = parentWidget() ? parentWidget() : this;
    settings->beginGroup(QStringLiteral("window"));
    frame->move(settings->value(QStringLiteral("pos"), QPoint(0, 0)).toPoint());
    frame->resize(settings->value(QStringLiteral("size"), QSize(320, 240)).toSize());
    settings->endGroup();
}

// Null when there is no session object, so callers test the result before use. accountModel() and
// orderRequests() follow the same rule.
OfferTableProxyModel *MiniOrderTicket::offerModel() const
{
    return m_brokerConnect ? m_brokerConnect->offerTableModel() : nullptr;
}

AccountTableProxyModel *MiniOrderTicket::accountModel() const
{
    return m_brokerConnect ? m_brokerConnect->accountTableModel() : nullptr;
}

OrderRequestManager *MiniOrderTicket::orderRequests() const
{
    return m_brokerConnect ? m_brokerConnect->orderRequestManager() : nullptr;
}

// Only handed on to the symbol dialog when one is opened, so a change does not reach a dialog that
// is already showing.
void MiniOrderTicket::setDataFeeds(hvdata::IPriceHistoryMediator *feeds)
{
    m_feeds = feeds;
}

/*
 * Runs a one-line symbol entry with a four-value quote panel beside it. Typed text reaches
 * slotSetInstrument, which either emits a chart request or goes through setInstrument to look up a
 * row; a completer choice goes through setCurrentIndex instead. Both lookups end in
 * setCurrentSourceRow, which stores the row in m_currentRow, and price updates, the context menu
 * and its requests read that row. A source must be given to setQuoteSource before a lookup can
 * succeed, and the edit gets its completer once tablesLoaded has run.
 */
#include "app/QuoteBar.h"
#include "marketdata/DataFeed.h"

#include "shell/AutoAltKeyAccelerator.h"
#include "shell/LineEdit.h"
#include "shell/LinkSymbol.h"
#include "shell/LinkSymbolComboBox.h"
#include "app/QuoteCommand.h"
#include "app/QuoteSource.h"
#include "app/VantorelMainWindow.h"

#include "session/QBrokerConnect.h"

#include <QAbstractItemModel>
#include <QAbstractProxyModel>
#include <QAction>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPropertyAnimation>

namespace {
// Shared by both directions of the link channel: setCurrentSourceRow tags the symbols it announces
// with this feed, and setInstrument looks up a symbol if its feed equals this one.
const QString brokerFeed = fx::brokerDataFeed();
}

QuoteBar::QuoteBar(QBrokerConnect *session, QWidget *parent)
    : QWidget(parent), m_session(session)
{
    m_linkChooser = new LinkSymbolComboBox(this);
    m_symbolEdit = new LineEdit(this);
    m_symbolEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_symbolEdit->setMinimumHeight(m_linkChooser->sizeHint().height());
    m_symbolEdit->setMinimumWidth(200);
    // Giving focus to the bar puts the cursor into the edit.
    setFocusProxy(m_symbolEdit);
    m_completer = new QCompleter(this);

    m_valuesWidget = new QWidget(this);
    auto *grid = new QGridLayout(m_valuesWidget);
    grid->setSpacing(0);
    grid->setContentsMargins(3, 0, 6, 0);
    auto caption = [this](const QString &text) { return new QLabel(text, m_valuesWidget); };
    auto value = [this]() {
        auto *label = new QLabel(QStringLiteral("0.0000"), m_valuesWidget);
        // The style sheet below picks out the number labels by this property, which keeps the
        // captions in the plain font.
        label->setProperty("value", true);
        return label;
    };
    m_bid = value();
    m_ask = value();
    m_high = value();
    m_low = value();
    grid->addWidget(caption(tr("BID:")), 0, 3);
    grid->addWidget(m_bid, 0, 4);
    grid->addWidget(caption(tr("HIGH:")), 0, 5);
    grid->addWidget(m_high, 0, 6);
    grid->addWidget(caption(tr("ASK:")), 1, 3);
    grid->addWidget(m_ask, 1, 4);
    grid->addWidget(caption(tr("LOW:")), 1, 5);
    grid->addWidget(m_low, 1, 6);
    m_valuesWidget->hide();

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_linkChooser);
    layout->addWidget(m_symbolEdit);
    layout->addWidget(m_valuesWidget);
    // A hidden panel takes no room in the layout, so its height is reserved here; otherwise the
    // bar would grow and shrink as quotes come and go.
    setMinimumHeight(m_valuesWidget->sizeHint().height());
    setStyleSheet(QStringLiteral("QLabel { font: 8pt; margin-left: 2px; }QLabel[value=\"true\"] { font-weight: bold; "
                                 "margin-right: 2px; qproperty-alignment: AlignHCenter AlignRight;}"));

    m_replaceChartAction = new QAction(tr("Replace Chart"), this);
    m_showChartAction = new QAction(tr("Show Chart"), this);
    m_showTicketAction = new QAction(tr("Show Ticket"), this);

    // Without a session nothing here triggers tablesLoaded, and the edit stays without completion
    // until that slot is called from elsewhere.
    if (m_session)
        connect(m_session, &QBrokerConnect::tablesLoaded, this, &QuoteBar::tablesLoaded);
    connect(m_completer, QOverload<const QModelIndex &>::of(&QCompleter::activated), this,
            &QuoteBar::setCurrentIndex);
    LinkSymbol *link = m_linkChooser->linkSymbol();
    connect(link, &LinkSymbol::activate, this, &QuoteBar::setInstrument);
    connect(m_symbolEdit, &QLineEdit::editingFinished, this, &QuoteBar::slotSetInstrument);
    connect(m_symbolEdit, &QLineEdit::textChanged, this, &QuoteBar::hideValuesIfEmpty);
    // The window is looked up once, through the parent chain. The bar therefore has to be created
    // with a parent already inside the main window, or its requests and link changes are not
    // connected to it.
    if (auto *window = qobject_cast<VantorelMainWindow *>(this->window())) {
        connect(link, &LinkSymbol::symbolChanged, window, &VantorelMainWindow::linkSymbol);
        connect(window, &VantorelMainWindow::linkSymbolChanged, link, &LinkSymbol::changeSymbol);
        connect(this, &QuoteBar::newChartRequested, window, &VantorelMainWindow::slotNewChartSubWindow);
        connect(this, &QuoteBar::newTicketRequested, window, &VantorelMainWindow::slotNewTicketSubWindow);
        connect(this, &QuoteBar::replaceChartInstrumentRequested, window,
                &VantorelMainWindow::slotReplaceActiveChartInstrument);
        connect(this, &QuoteBar::replaceChartIntervalRequested, window,
                &VantorelMainWindow::slotReplaceActiveChartInterval);
    }
    connect(m_replaceChartAction, &QAction::triggered, this, &QuoteBar::slotReplaceChart);
    connect(m_showChartAction, &QAction::triggered, this, &QuoteBar::slotShowChart);
    connect(m_showTicketAction, &QAction::triggered, this, &QuoteBar::slotShowTicket);
    m_symbolEdit->installEventFilter(this);
}

void QuoteBar::setPlaceholderText(const QString &text)
{
    m_symbolEdit->setPlaceholderText(text);
}

void QuoteBar::setQuoteSource(QuoteSource *source)
{
    // The old source is still called here, so it has to be alive when it is replaced. Its model is
    // disconnected so that its changes no longer reach slotDataChanged.
    if (m_source && m_source->offerModel())
        disconnect(m_source->offerModel(), nullptr, this, nullptr);
    m_source = source;
    // The row belongs to the old model and must not be read together with the new source's digits.
    m_currentRow = QPersistentModelIndex();
    QAbstractItemModel *model = source ? source->offerModel() : nullptr;
    m_completer->setModel(model);
    if (model)
        connect(model, &QAbstractItemModel::dataChanged, this, &QuoteBar::slotDataChanged);
}

void QuoteBar::tablesLoaded()
{
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setCompletionColumn(1);
    m_completer->setCompletionRole(Qt::DisplayRole);
    m_symbolEdit->setCompleter(m_completer);
}

// The completer reports an index of its own filtered list. Mapping it back matters because the
// first match may be, say, row 7 of the offers, and m_currentRow has to refer to the offers.
void QuoteBar::setCurrentIndex(const QModelIndex &proxyIndex)
{
    auto *completion = qobject_cast<QAbstractProxyModel *>(m_completer->completionModel());
    setCurrentSourceRow(completion ? completion->mapToSource(proxyIndex) : proxyIndex);
}

// Makes a row of the offer model the current one; an invalid index or a missing source leaves the
// bar as it was. The row is stored first because currentInstrument reads it, and the digits are
// set before updateValues formats with them.
void QuoteBar::setCurrentSourceRow(const QModelIndex &sourceIndex)
{
    if (!m_source || !sourceIndex.isValid())
        return;
    m_valuesWidget->show();
    m_currentRow = sourceIndex;
    m_digits = m_source->displayDigits(sourceIndex);
    m_linkChooser->linkSymbol()->setSymbol(fx::ChartSymbol(currentInstrument(), brokerFeed));
    updateValues();
}

QString QuoteBar::currentInstrument() const
{
    return m_currentRow.isValid() ? m_currentRow.data(QuoteSource::InstrumentRole).toString() : QString();
}

void QuoteBar::updateValues()
{
    if (!m_currentRow.isValid())
        return;
    const QLocale loc = locale();
    auto show = [&](QLabel *label, int role) {
        label->setText(loc.toString(m_currentRow.data(role).toDouble(), 'f', m_digits));
    };
    show(m_bid, QuoteSource::BidRole);
    show(m_high, QuoteSource::HighRole);
    show(m_low, QuoteSource::LowRole);
    show(m_ask, QuoteSource::AskRole);
}

// Refreshes when the changed range covers the current row, whatever columns or roles changed: a
// change of rows 2 to 5 counts for row 4 but not for row 6. The persistent index keeps the row
// number right when rows are inserted or removed above it.
void QuoteBar::slotDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (!m_currentRow.isValid())
        return;
    const int row = m_currentRow.row();
    if (row >= topLeft.row() && row <= bottomRight.row())
        updateValues();
}

// Serves both the link channel and typed instruments. A foreign feed, an unknown instrument or a
// missing source folds the panel away.
void QuoteBar::setInstrument(fx::ChartSymbol symbol)
{
    // The row is taken from the offers directly: the completer's list only holds the rows
    // matching what was typed last, so an instrument announced on the channel may be missing
    // from it.
    if (m_source && symbol.dataFeed == brokerFeed) {
        const QPersistentModelIndex row = m_source->findRowByInstrument(symbol.symbol);
        if (row.isValid()) {
            setCurrentSourceRow(row);
            return;
        }
    }
    collapseValues();
}

void QuoteBar::slotSetInstrument()
{
    const QuoteCommand command = QuoteCommand::parse(m_symbolEdit->text());
    switch (command.kind) {
    // A command is used up before it is carried out: the chart it opens takes the focus, and
    // the edit, losing it, finishes editing once more.
    case QuoteCommand::ReplaceChartInstrument:
    // "c eur/usd" arrives as NewChart with EUR/USD. If the offers lack the instrument, nothing is
    // emitted and the text stays for correction.
    case QuoteCommand::NewChart:
        if (m_source && m_source->findRowByInstrument(command.argument).isValid()) {
            m_symbolEdit->clear();
            if (command.kind == QuoteCommand::NewChart)
                emit newChartRequested({command.argument});
            else
                emit replaceChartInstrumentRequested(command.argument);
        }
        break;
    case QuoteCommand::ReplaceChartInterval:
        if (m_source && m_source->isTimeframeSupported(command.argument)) {
            m_symbolEdit->clear();
            emit replaceChartIntervalRequested(command.argument);
        }
        break;
    case QuoteCommand::ShowInstrument:
        setInstrument(fx::ChartSymbol(command.argument, command.dataFeed));
        break;
    }
}

// Also runs when slotSetInstrument clears the edit, so a command that is carried out folds the
// quote away as well.
void QuoteBar::hideValuesIfEmpty()
{
    if (m_symbolEdit->text().isEmpty())
        collapseValues();
}

// Shrinks the panel to zero width over a second at constant height, for example from 180x30 to
// 0x30, then hides it so that the layout gives up its room. The size hint is the starting size,
// whatever width the panel has at the moment. The animation deletes itself when it stops.
void QuoteBar::collapseValues()
{
    const QSize hint = m_valuesWidget->sizeHint();
    const QPoint position = m_valuesWidget->pos();
    auto *animation = new QPropertyAnimation(m_valuesWidget, "geometry", m_valuesWidget);
    animation->setDuration(1000);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(QRect(position, hint));
    animation->setEndValue(QRect(position, QSize(0, hint.height())));
    connect(animation, &QPropertyAnimation::finished, m_valuesWidget, &QWidget::hide);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Escape in the edit hands the focus to the parent widget. The key is consumed even without a
// parent, so the edit does not see it.
bool QuoteBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_symbolEdit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        if (parentWidget())
            parentWidget()->setFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QList<QAction *> QuoteBar::contextActions() const
{
    if (!m_currentRow.isValid())
        return {};
    return {m_replaceChartAction, m_showChartAction, m_showTicketAction};
}

void QuoteBar::contextMenuEvent(QContextMenuEvent *event)
{
    const QList<QAction *> actions = contextActions();
    if (actions.isEmpty())
        return;
    // The actions belong to the bar, not to this menu, so they outlive it and can be shown again.
    QMenu menu(this);
    menu.addActions(actions);
    AutoAltKeyAccelerator::assignAccelerators(&menu);
    menu.exec(event->globalPos());
}

// This and the next two slots are reached from the context menu, which is offered only while
// m_currentRow is valid; otherwise they would send an empty symbol.
void QuoteBar::slotReplaceChart()
{
    emit replaceChartInstrumentRequested(currentInstrument());
}

void QuoteBar::slotShowChart()
{
    emit newChartRequested({currentInstrument()});
}

void QuoteBar::slotShowTicket()
{
    emit newTicketRequested({currentInstrument()});
}

/*
 * Shows the instruments with their subscription state and sends the user's edits as one request.
 * The subscription object supplies the table's model, keeps the edits and signals when the request
 * has finished. Apply and Ok both go through sendChanges(), which either starts the request or
 * shows a message saying why not. The answer arrives later in onRequestFinished(), where m_closing
 * tells the two apart: after Ok the dialog closes, after Apply it stays open and only the busy bar
 * goes.
 */
#include "trading/SymbolSubscriptionDialog.h"

#include "session/QBrokerConnect.h"
#include "session/SymbolSubscription.h"
#include "tables/OfferTableFilterProxyModel.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/TableView.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

SymbolSubscriptionDialog::SymbolSubscriptionDialog(QBrokerConnect *brokerConnect, QWidget *parent)
    : QDialog(parent)
    , m_brokerConnect(brokerConnect)
{
    setObjectName(QStringLiteral("SymbolSubscriptionDialog"));
    resize(500, 600);
    setWindowTitle(tr("Symbol Subscription List"));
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
    m_tableView->setShowGrid(false);
    m_tableView->setSortingEnabled(true);
    m_tableView->verticalHeader()->hide();
    layout->addWidget(m_tableView);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    // With minimum and maximum both 0 Qt draws a busy indicator instead of a percentage.
    m_progressBar->setMaximum(0);
    m_progressBar->setValue(-1);
    layout->addWidget(m_progressBar);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    m_message->hide();
    layout->addWidget(m_message);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &SymbolSubscriptionDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setAttribute(Qt::WA_DeleteOnClose);
    m_tableView->setPlaceholderText(tr("<big>No symbols</big>"));
    m_tableView->horizontalHeader()->hide();
    m_progressBar->hide();
    m_subscription = new haverlund::brokerconnect::SymbolSubscription(
        brokerConnect, (brokerConnect ? brokerConnect->offerTableModel() : nullptr), new OfferTableFilterProxyModel, this);
    m_tableView->setModel(m_subscription->model());
    m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    connect(m_buttonBox, &QDialogButtonBox::clicked, this, &SymbolSubscriptionDialog::onButtonBoxClicked);
    connect(m_lineEdit, &QLineEdit::textChanged, m_subscription, &hvgui::ISymbolSubscription::setFilterString);
    connect(m_subscription, &hvgui::ISymbolSubscription::finished, this, &SymbolSubscriptionDialog::onRequestFinished);
}

// The result can be dropped here because the dialog stays open either way, and sendChanges() has
// already shown the reason when nothing went out.
void SymbolSubscriptionDialog::applyChanges()
{
    sendChanges();
}

bool SymbolSubscriptionDialog::sendChanges()
{
    m_message->hide();
    // The adapter sends nothing (and never answers) without edits or a loaded session: say
    // so instead of waiting for ever.
    QString why;
    // Edits are checked before the connection, so an offline dialog without edits reports that
    // there is nothing to send.
    if (!m_subscription->hasChanges())
        why = tr("There are no changes to send.");
    else if (!m_brokerConnect || !m_brokerConnect->isConnected() || !m_brokerConnect->areTablesLoaded())
        why = tr("Not connected: the subscription changes were not sent.");
    if (!why.isEmpty()) {
        m_progressBar->hide();
        m_message->setText(why);
        m_message->show();
        return false;
    }
    // Shown before the request starts: if finished() were emitted during applyChanges(), showing
    // the bar afterwards would leave it running with no answer to come.
    m_progressBar->show();
    m_subscription->applyChanges();
    return true;
}

// The box reports clicks on Ok and Cancel here too. Only the Apply role is acted on, since Ok
// already reaches accept() through accepted() and would otherwise send twice.
void SymbolSubscriptionDialog::onButtonBoxClicked(QAbstractButton *button)
{
    if (m_buttonBox->buttonRole(button) == QDialogButtonBox::ApplyRole)
        applyChanges();
}

void SymbolSubscriptionDialog::accept()
{
    // Set before sending, so that an answer arriving during the call already closes the dialog. It
    // is cleared again when nothing was sent, or the answer to a later Apply would close the
    // dialog unasked.
    m_closing = true;
    if (m_subscription->hasChanges()) {
        // Whether the changes went out, not whether a busy bar shows: a dialog that is not
        // shown would never close on the answer.
        if (!sendChanges())
            m_closing = false;
        // The dialog stays open while the request runs; onRequestFinished() completes the close.
        return;
    }
    QDialog::accept();
}

void SymbolSubscriptionDialog::onRequestFinished()
{
    if (m_closing) {
        // Calls the base class directly, because this class's accept() would look for changes
        // again and could send another request instead of closing.
        QDialog::accept();
        return;
    }
    m_progressBar->hide();
}

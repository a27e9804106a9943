/*
 * Replaces the broker account's password in one round trip. setBrokerConnect has to come first,
 * since accept needs the connection for the stored password, the session and the client. accept
 * checks the three entries, builds a request from a value map and remembers its id; the reply's
 * signals then lead to onRequestCompleted or onRequestFailed, which act on that id alone. OK and
 * Cancel are disabled while the answer is outstanding.
 */
#include "trading/ChangePasswordDialog.h"

#include "platform/brokerconnect/BrokerConnect.h"
#include "session/AbstractReply.h"
#include "session/QBrokerConnect.h"
#include "session/SessionClient.h"
#include "session/SessionProfile.h"
#include "trading/LoginDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using haverlund::brokerconnect::SessionClient;

namespace {

// Overwrites a byte array holding a password before it goes away.
struct Wipe {
    // A reference, so the destructor overwrites the caller's own array with whatever it holds by
    // then. The array must be declared before its Wipe, because locals are destroyed in reverse
    // order.
    QByteArray &bytes;
    ~Wipe() { bytes.fill('\0'); }
};

} // namespace

ChangePasswordDialog::ChangePasswordDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ChangePasswordDialog"));
    setMinimumWidth(400);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("frame"));
    auto *inner = new QVBoxLayout(m_frame);
    inner->setObjectName(QStringLiteral("verticalLayout"));
    auto *form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setContentsMargins(0, 13, 0, 0);
    inner->addLayout(form);

    auto *heading = new QLabel(tr("Changing password for"), m_frame);
    heading->setObjectName(QStringLiteral("label_4"));
    form->addRow(heading);
    // Placeholder text that stays until setBrokerConnect receives a connection.
    m_username = new QLabel(tr("Invalid account"), m_frame);
    m_username->setObjectName(QStringLiteral("username"));
    form->addRow(m_username);
    m_currentPassword = new QLineEdit(m_frame);
    m_currentPassword->setObjectName(QStringLiteral("currentPassword"));
    m_currentPassword->setEchoMode(QLineEdit::Password);
    form->addRow(tr("Current password"), m_currentPassword);
    m_newPassword = new QLineEdit(m_frame);
    m_newPassword->setObjectName(QStringLiteral("newPassword"));
    m_newPassword->setEchoMode(QLineEdit::Password);
    form->addRow(tr("New password"), m_newPassword);
    m_confirmPassword = new QLineEdit(m_frame);
    m_confirmPassword->setObjectName(QStringLiteral("confirmPassword"));
    m_confirmPassword->setEchoMode(QLineEdit::Password);
    form->addRow(tr("Confirm password"), m_confirmPassword);
    m_showPassword = new QCheckBox(tr("Show password"), m_frame);
    m_showPassword->setObjectName(QStringLiteral("showPassword"));
    form->addRow(m_showPassword);
    outer->addWidget(m_frame);

    m_errorString = new QLabel(this);
    m_errorString->setObjectName(QStringLiteral("errorString"));
    m_errorString->setWordWrap(true);
    outer->addWidget(m_errorString);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    outer->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &ChangePasswordDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_showPassword, &QCheckBox::toggled, this, &ChangePasswordDialog::on_showPassword_toggled);

    setWindowTitle(tr("Change Password"));
}

void ChangePasswordDialog::setBrokerConnect(QBrokerConnect *brokerConnect)
{
    m_brokerConnect = brokerConnect;
    // The name goes into a rich-text label, so it is escaped: a "<" in it would otherwise be read
    // as markup.
    if (m_brokerConnect)
        m_username->setText(QStringLiteral("<b>%1</b>").arg(m_brokerConnect->username().toHtmlEscaped()));
}

void ChangePasswordDialog::on_showPassword_toggled(bool checked)
{
    // Only the two new entries follow the check box; the current password stays masked either way.
    const auto mode = checked ? QLineEdit::Normal : QLineEdit::Password;
    m_newPassword->setEchoMode(mode);
    m_confirmPassword->setEchoMode(mode);
}

void ChangePasswordDialog::accept()
{
    // A non-empty id means a request was sent. It is cleared on failure but kept after a success,
    // so this dialog changes the password once at most.
    if (!m_pendingRequestId.isEmpty())
        return;
    m_errorString->clear();
    if (!m_brokerConnect) {
        m_errorString->setText(tr("Not logged in: no request was sent."));
        return;
    }

    QByteArray current = m_currentPassword->text().toUtf8();
    QByteArray fresh = m_newPassword->text().toUtf8();
    QByteArray confirm = m_confirmPassword->text().toUtf8();
    QByteArray stored;
    // Bound here so that each way out of the function wipes the four arrays. "stored" is still
    // empty at this point, but its Wipe refers to the variable and so covers the value assigned
    // below.
    const Wipe w1{current}, w2{fresh}, w3{confirm}, w4{stored};

    SessionClient *client = m_brokerConnect->sessionClient();
    stored = SessionClient::decryptPassword(client->profile()->password().toUtf8());
    QString message;
    // The first check that fails decides the message. With "old1" stored, the entries "old1",
    // "old1" and "x" give the text about a different password, not the one about the confirmation.
    if (stored != current)
        message = tr("Incorrect current password.");
    else if (fresh == current)
        message = tr("Your new password must be different than your current password.");
    else if (confirm != fresh)
        message = tr("Please be sure that your new password matches the confirmation password.");

    bool sent = false;
    if (message.isEmpty()) {
        BCPtr<IBCSession> session = m_brokerConnect->session();
        BCPtr<IBCRequestFactory> factory = session ? session->getRequestFactory() : nullptr;
        if (!factory) {
            message = QStringLiteral("Unable to create request factory");
        } else {
            BCPtr<IBCValueMap> map = factory->createValueMap();
            BCPtr<IBCRequest> request;
            // Without a value map the request stays null, and the code falls through to the error
            // text below.
            if (map) {
                map->setString(BCRequestParams::Command, "ChangePassword");
                map->setString(BCRequestParams::NewPassword, fresh.constData());
                request = factory->createOrderRequest(map);
            }
            if (request) {
                // Read before sending, but stored as pending only once sendRequest has returned a
                // reply; otherwise a failed send would block the next OK.
                const QByteArray id = QByteArray(request->getRequestID());
                if (auto *reply = client->sendRequest(request)) {
                    m_pendingRequestId = id;
                    // The dialog is the connection's context object, so Qt drops the connection
                    // when the dialog is destroyed and the lambda cannot run on a dead "this".
                    connect(reply, &haverlund::brokerconnect::AbstractReply::completed, this,
                            [this](QByteArray requestId, BCPtr<IBCResponse> response) {
                                onRequestCompleted(requestId, response);
                            });
                    connect(reply, &haverlund::brokerconnect::AbstractReply::failed, this,
                            &ChangePasswordDialog::onRequestFailed);
                    sent = true;
                }
            }
            if (!sent) {
                const QString why = QString::fromLatin1(factory->getLastError());
                message = why.isEmpty() ? tr("The request could not be built; nothing was sent.") : why;
            }
        }
    }

    // An empty message here means the request is on its way: both buttons lock until a handler
    // unlocks them. With a message nothing was sent, and the user can correct the entries and
    // press OK again.
    if (message.isEmpty())
        canRejectDialog(false);
    else
        m_errorString->setText(message);
}

void ChangePasswordDialog::onRequestCompleted(QByteArray requestId, BCPtr<IBCResponse>)
{
    // The empty test is needed because the pending id is empty too when no request is out; an
    // empty id would otherwise count as a match.
    if (requestId.isEmpty() || requestId != m_pendingRequestId)
        return;
    if (m_brokerConnect) {
        QByteArray fresh = m_newPassword->text().toUtf8();
        // The profile holds the encrypted form, which accept turns back with decryptPassword to
        // compare it with the typed password.
        const QString stored = QString::fromLatin1(SessionClient::encryptPassword(fresh));
        fresh.fill('\0');
        m_brokerConnect->sessionClient()->profile()->setPassword(stored);
        // The saved logins of this user would otherwise keep the old password and the next
        // automatic login would fail.
        LoginDialog::updateSavedPassword(m_brokerConnect->username(), stored);
    }
    m_errorString->setText(tr("Your password was changed successfully."));
    canRejectDialog(true);
    QPushButton *close = m_buttonBox->addButton(QDialogButtonBox::Close);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void ChangePasswordDialog::onRequestFailed(QByteArray requestId, QByteArray error)
{
    if (requestId.isEmpty() || requestId != m_pendingRequestId)
        return;
    m_errorString->setText(QString::fromUtf8(error));
    // Frees the dialog for another attempt, since accept returns at once while an id is set.
    m_pendingRequestId.clear();
    canRejectDialog(true);
}

void ChangePasswordDialog::canRejectDialog(bool yes)
{
    m_frame->setEnabled(true);
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(yes);
    m_buttonBox->button(QDialogButtonBox::Cancel)->setEnabled(yes);
}

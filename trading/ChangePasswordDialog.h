#pragma once

#include "session/SdkMetaTypes.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QDialogButtonBox;
class QFrame;
class QLabel;
class QLineEdit;
class QBrokerConnect;

// Changes the logged-in broker account's password and, once the broker confirms it, puts the
// new password's stored form into the session profile and into the saved logins.
class ChangePasswordDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ChangePasswordDialog(QWidget *parent = nullptr);

    void setBrokerConnect(QBrokerConnect *brokerConnect);

public slots:
    void accept() override;

private slots:
    void on_showPassword_toggled(bool checked);
    void onRequestCompleted(QByteArray requestId, BCPtr<IBCResponse> response = BCPtr<IBCResponse>());
    void onRequestFailed(QByteArray requestId, QByteArray error);
    void canRejectDialog(bool yes);

private:
    QPointer<QBrokerConnect> m_brokerConnect;
    QByteArray m_pendingRequestId;
    QFrame *m_frame;
    QLabel *m_username;
    QLineEdit *m_currentPassword;
    QLineEdit *m_newPassword;
    QLineEdit *m_confirmPassword;
    QCheckBox *m_showPassword;
    QLabel *m_errorString;
    QDialogButtonBox *m_buttonBox;
};

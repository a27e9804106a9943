#pragma once

#include <QDialog>
#include <QHash>
#include <QVariant>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QBrokerConnect;
class PasswordLineEdit;

// The broker login: credentials typed or picked from the saved logins (accounts.ini), the
// start-up login in config.ini group "dataFeed". Passwords leave the password field only in
// their stored (encrypted) form.
class LoginDialog : public QDialog
{
    Q_OBJECT

public:
    LoginDialog(QBrokerConnect *brokerConnect, QWidget *parent = nullptr);
    ~LoginDialog() override;

    bool isAutoLoginChecked() const;

    // After a password change: the saved logins of that user (config.ini "dataFeed" and
    // accounts.ini) that hold a password get the new stored form.
    static void updateSavedPassword(const QString &username, const QString &storedPassword);
    // Re-stores every saved password (config.ini "dataFeed" and "proxy", accounts.ini) that
    // is in the older plain form or under a former key, under the current key; files that
    // cannot be read whole are left alone. Returns how many values were re-stored.
    static int restoreSavedPasswords();

    // The host-list address used when the settings name none ("url" of group "dataFeed").
    static QString defaultHostUrl();
    // The maker's practice-account page behind the dialog's link.
    static QString practiceAccountUrl();

    // The hint under a failed login's text: only a failure that came from the broker gets
    // one (servers closed outside trading hours, an expired demo account); a failure on this
    // side (a broken broker file, an unreadable saved password) gets none. `now` in ms since
    // the epoch.
    static QString failureHint(bool refusedByBroker, const QString &connection, qint64 now);

signals:
    void loginFailed(QString errorString);

public slots:
    void login();

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void loadLoginSettings();
    void saveLoginSettings(bool saveLoginId = true, bool savePassword = true);
    void writeCurrentAccount();
    void readAccountList();
    void removeAccount(QString loginId);
    void readAccount(QString loginId);
    void setSavedAccountIndexEmpty();
    void updateRemoveButton(int b);
    void onRemoveAccountClicked();
    void updateAutoLoginAvailable();
    void beginLogin();
    void onLoginFailed(QString errorString);

private:
    void buildForm();
    void retranslate();
    void selectConnection(const QString &connection);
    // The password handed to the session: the stored form, or the typed text encrypted.
    QString passwordHandedOn() const;
    // A box counts only while it is enabled and checked.
    static bool isOn(const QCheckBox *box);
    // Writes to the program log (and once per run and text).
    void report(int level, const QString &text) const;
    // Hands the session the proxy for the broker's address: none, the system's, or the typed one.
    void applyProxy(const QString &brokerUrl) const;

    // Group "proxy" of config.ini, read with the saved login.
    struct ProxySettings
    {
        int type = 0; // 0 none, 1 the system's, else the typed host
        QString host;
        int port = 0;
        QString user;
        QByteArray storedPassword;
    };

    QPointer<QBrokerConnect> m_brokerConnect;
    // Keys of group "dataFeed" whose text could not be used, with the value used instead.
    QHash<QString, QVariant> m_rejectedSettings;
    ProxySettings m_proxy;
    QLabel *m_title = nullptr;
    QComboBox *m_savedLogins = nullptr;
    QPushButton *m_remove = nullptr;
    QGroupBox *m_group = nullptr;
    QLabel *m_loginIdLabel = nullptr;
    QLabel *m_passwordLabel = nullptr;
    QLabel *m_connectionLabel = nullptr;
    QLabel *m_hostLabel = nullptr;
    QLineEdit *m_loginId = nullptr;
    PasswordLineEdit *m_password = nullptr;
    QComboBox *m_connection = nullptr;
    QLineEdit *m_host = nullptr;
    QCheckBox *m_rememberLoginId = nullptr;
    QCheckBox *m_rememberPassword = nullptr;
    QCheckBox *m_autoLogin = nullptr;
    QLabel *m_practiceLink = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    QProgressBar *m_progress = nullptr;
};

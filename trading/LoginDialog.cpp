/*
 * Builds the login form, seeds it from config.ini and hands its values to the broker session to
 * log in. Pressing OK disables the fields, copies them into the session, sets the proxy and starts
 * the login; the session's connected signal then accepts the dialog, while loginFailed brings the
 * form back with a message. Two files hold logins: config.ini keeps the last one, written as a
 * login starts, and accounts.ini keeps one group per login id, written once the dialog is
 * accepted. Passwords go into both files, and to the session, in their stored form, not as typed.
 */
#include "trading/LoginDialog.h"

#include "log/Log.h"
#include "marketdata/CandlePeriods.h"
#include "session/QBrokerConnect.h"
#include "session/SessionClient.h"
#include "session/StoredPassword.h"
#include "shell/CheckedSettings.h"
#include "shell/Folders.h"
#include "shell/IniEdit.h"
#include "shell/SettingsFileCheck.h"
#include "trading/PasswordLineEdit.h"
#include "shell/PlainMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>
#include <memory>

namespace {

// Group of config.ini that holds the login. Loading, saving and both password-updating functions
// build their keys from it, so a new value would leave logins already saved under the old group
// unread.
const char kDataFeed[] = "dataFeed";

QString accountsFile()
{
    return configFile(QStringLiteral("accounts.ini"));
}

// The file when it can be read whole, to read or to change (only the keys changed are written,
// the user's lines stay); null otherwise: the reader then takes its defaults, and nothing is
// written over text the program could not read.
std::unique_ptr<IniEdit> editIfUsable(const QString &path, QString *problem = nullptr)
{
    auto edit = std::make_unique<IniEdit>(path);
    // Set in both outcomes: empty when the file is usable, the reason when null is returned.
    if (problem)
        *problem = edit->problem();
    if (!edit->problem().isEmpty())
        return nullptr;
    return edit;
}

// Writes the change; the reason in words when it could not be written, else empty.
QString committed(IniEdit &edit)
{
    // Changes made through settings() are followed by this call in each writer here. The warning
    // is issued at this level because some callers, such as removeAccount and updateSavedPassword,
    // ignore the returned reason.
    const FileWriteResult written = edit.commit();
    if (!written.ok)
        qWarning("LoginDialog: %s was not saved: %s", qPrintable(edit.path()), qPrintable(written.reason));
    return written.reason;
}

} // namespace

LoginDialog::LoginDialog(QBrokerConnect *brokerConnect, QWidget *parent)
    : QDialog(parent)
    , m_brokerConnect(brokerConnect)
{
    // Must come first: everything below uses the widgets it creates.
    buildForm();
    m_progress->hide();
    m_connection->addItem(QStringLiteral("Demo"));
    m_connection->addItem(QStringLiteral("Real"));
    // The dialog deletes itself once closed or accepted, so it has to be created with new and not
    // used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    if (m_brokerConnect) {
        // Success closes the dialog through accept(), which in turn emits accepted and so runs
        // writeCurrentAccount. The OK button is not tied to accept(); it starts beginLogin.
        connect(m_brokerConnect, &QBrokerConnect::connected, this, &QDialog::accept);
        connect(m_brokerConnect, &QBrokerConnect::loginFailed, this, &LoginDialog::loginFailed);
    }
    connect(this, &LoginDialog::loginFailed, this, &LoginDialog::onLoginFailed);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Must be connected before updateAutoLoginAvailable, since slots run in connection order. When
    // "Remember Login ID" is ticked while the password box is already ticked, the password box has
    // to be enabled first, or the automatic login box would be worked out from its old disabled
    // state and stay grey.
    connect(m_rememberLoginId, &QCheckBox::toggled, m_rememberPassword, &QWidget::setEnabled);
    connect(m_remove, &QPushButton::clicked, this, &LoginDialog::onRemoveAccountClicked);
    connect(m_rememberLoginId, &QCheckBox::toggled, this, &LoginDialog::updateAutoLoginAvailable);
    connect(m_rememberPassword, &QCheckBox::toggled, this, &LoginDialog::updateAutoLoginAvailable);

    // Runs after the toggled connections, so that ticking the boxes from the file also enables the
    // boxes that depend on them, and before the fields are filled, because it puts the file's
    // values into the session from which they are read.
    loadLoginSettings();

    if (m_brokerConnect) {
        m_loginId->setText(m_brokerConnect->username());
        m_password->setStoredPassword(m_brokerConnect->password());
        selectConnection(m_brokerConnect->connection());
        m_host->setText(m_brokerConnect->host());
    }

    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &LoginDialog::beginLogin);
    connect(this, &QDialog::accepted, this, &LoginDialog::writeCurrentAccount);
    // Deferred until the event loop runs, so the constructor finishes first. Until then the list
    // of saved logins is empty and its index is -1, which updateRemoveButton below turns into a
    // disabled button.
    QTimer::singleShot(0, this, &LoginDialog::readAccountList);

    connect(m_savedLogins, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { readAccount(m_savedLogins->itemText(index)); });
    // Connected after the fields were filled above, so that filling them does not count as the
    // user editing the login id.
    connect(m_loginId, &QLineEdit::textChanged, this, &LoginDialog::setSavedAccountIndexEmpty);
    connect(m_savedLogins, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LoginDialog::updateRemoveButton);
    updateRemoveButton(m_savedLogins->currentIndex());
}

LoginDialog::~LoginDialog() = default;

void LoginDialog::buildForm()
{
    auto *outer = new QVBoxLayout(this);
    // Keeps the dialog at its layout's size hint: it grows and shrinks as the progress bar is
    // shown and hidden, and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setStyleSheet(QStringLiteral("QLabel {\n\tfont: bold 14pt;\n\tmargin: 0 20px;\n}"));
    outer->addWidget(m_title);

    auto *savedRow = new QHBoxLayout;
    m_savedLogins = new QComboBox(this);
    m_savedLogins->setObjectName(QStringLiteral("savedLogins"));
    savedRow->addWidget(m_savedLogins, 1);
    m_remove = new QPushButton(this);
    m_remove->setObjectName(QStringLiteral("removeButton"));
    savedRow->addWidget(m_remove);
    outer->addLayout(savedRow);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);

    m_group = new QGroupBox(this);
    m_group->setObjectName(QStringLiteral("groupBox"));
    m_group->setFlat(true);
    auto *grid = new QGridLayout(m_group);
    m_loginIdLabel = new QLabel(m_group);
    m_loginId = new QLineEdit(m_group);
    m_loginId->setObjectName(QStringLiteral("loginId"));
    m_passwordLabel = new QLabel(m_group);
    m_password = new PasswordLineEdit(m_group);
    m_password->setObjectName(QStringLiteral("password"));
    m_connectionLabel = new QLabel(m_group);
    m_connection = new QComboBox(m_group);
    m_connection->setObjectName(QStringLiteral("connection"));
    // Lets the user type a connection name other than the two listed; login() takes the current
    // text, not the index.
    m_connection->setEditable(true);
    m_hostLabel = new QLabel(m_group);
    m_host = new QLineEdit(m_group);
    m_host->setObjectName(QStringLiteral("host"));
    m_rememberLoginId = new QCheckBox(m_group);
    m_rememberLoginId->setObjectName(QStringLiteral("rememberLoginId"));
    m_rememberPassword = new QCheckBox(m_group);
    m_rememberPassword->setObjectName(QStringLiteral("rememberPassword"));
    // Matches the unticked login id box. toggled is emitted on a change only, so the starting
    // state has to be set by hand here and for the automatic login box.
    m_rememberPassword->setEnabled(false);
    m_autoLogin = new QCheckBox(m_group);
    m_autoLogin->setObjectName(QStringLiteral("autoLogin"));
    m_autoLogin->setEnabled(false);
    m_practiceLink = new QLabel(m_group);
    m_practiceLink->setAlignment(Qt::AlignCenter);
    m_practiceLink->setTextFormat(Qt::RichText);
    m_practiceLink->setOpenExternalLinks(true);

    m_loginIdLabel->setBuddy(m_loginId);
    m_passwordLabel->setBuddy(m_password);
    m_connectionLabel->setBuddy(m_connection);
    m_hostLabel->setBuddy(m_host);

    grid->addWidget(m_loginIdLabel, 0, 0);
    grid->addWidget(m_loginId, 0, 1);
    grid->addWidget(m_passwordLabel, 1, 0);
    grid->addWidget(m_password, 1, 1);
    grid->addWidget(m_connectionLabel, 2, 0);
    grid->addWidget(m_connection, 2, 1);
    grid->addWidget(m_hostLabel, 3, 0);
    grid->addWidget(m_host, 3, 1);
    grid->addWidget(m_rememberLoginId, 4, 1);
    grid->addWidget(m_rememberPassword, 5, 1);
    grid->addWidget(m_autoLogin, 6, 1);
    grid->addWidget(m_practiceLink, 7, 0, 1, 2);
    outer->addWidget(m_group);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Close, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    outer->addWidget(m_buttonBox);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    outer->addWidget(m_progress);

    // Sets all the texts, so it has to follow the creation of the last widget it touches.
    retranslate();
}

// Called at the end of buildForm and again on each language change, so a visible text added to the
// form belongs here and not in buildForm, where it would keep its first language.
void LoginDialog::retranslate()
{
    setWindowTitle(tr("Haverlund Login"));
    m_title->setText(tr("Login to Haverlund"));
    m_savedLogins->setToolTip(tr("Saved Logins"));
    m_remove->setText(tr("Remove"));
    m_remove->setToolTip(tr("Delete Saved Login"));
    m_loginIdLabel->setText(tr("Login ID:"));
    m_loginId->setToolTip(tr("Login ID"));
    m_passwordLabel->setText(tr("Password:"));
    m_password->setToolTip(tr("Password"));
    m_connectionLabel->setText(tr("Connection:"));
    m_connection->setToolTip(tr("Name of Connection (Real or Demo)"));
    m_hostLabel->setText(tr("Host:"));
    m_host->setToolTip(tr("The URL of the server"));
    m_rememberLoginId->setText(tr("Remember Login ID"));
    m_rememberPassword->setText(tr("Remember Password"));
    m_autoLogin->setText(tr("Automatic Login"));
    // The label shows rich text, so the address is escaped for use inside the attribute. Both
    // arguments go into one arg() call, which replaces them together; a percent sign followed by a
    // digit in the address is then not taken for a place marker.
    m_practiceLink->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(practiceAccountUrl().toHtmlEscaped(),
                                     tr("Get a Free Practice Account")));
}

void LoginDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

// A box counts as on when it is ticked and not itself disabled. isEnabled() would be false for
// every box in the group during login(), and saveLoginSettings would then be told to save neither
// login id nor password. A ticked password box that is grey because the login id is not remembered
// counts as off.
bool LoginDialog::isOn(const QCheckBox *box)
{
    // The box's own state: the fields' group is disabled while a login runs.
    return box->isEnabledTo(box->parentWidget()) && box->isChecked();
}

bool LoginDialog::isAutoLoginChecked() const
{
    return isOn(m_autoLogin);
}

// Selects the name, appending it when it is not listed. The match is exact in case: with "Demo"
// and "Real" listed, "demo" is not found, is added as index 2 and selected.
void LoginDialog::selectConnection(const QString &connection)
{
    int index = m_connection->findText(connection, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        m_connection->addItem(connection);
        index = m_connection->count() - 1;
    }
    m_connection->setCurrentIndex(index);
}

// Reads the saved login and the proxy from config.ini. The two "remember" boxes have no keys of
// their own: they are ticked when a username or a password is present, which is why
// saveLoginSettings writes empty strings for what is not to be remembered.
void LoginDialog::loadLoginSettings()
{
    QString problem;
    const std::unique_ptr<IniEdit> file = editIfUsable(configFile(), &problem);
    if (!file)
        report(2, QStringLiteral("config.ini cannot be read (%1); the saved login is not used").arg(problem));
    CheckedSettings settings(file ? file->settings() : nullptr);
    const QString group = QLatin1String(kDataFeed) + QLatin1Char('/');
    const QString username = settings.stringValue(group + QStringLiteral("username"));
    const QString password = settings.stringValue(group + QStringLiteral("password"));
    const QString connection = settings.stringValue(group + QStringLiteral("connection"), QStringLiteral("Demo"));
    const QString url = settings.stringValue(group + QStringLiteral("url"), defaultHostUrl());
    const bool autologin = settings.boolValue(group + QStringLiteral("autologin"), false);

    m_rememberLoginId->setChecked(!username.isEmpty());
    m_rememberPassword->setChecked(!password.isEmpty());
    m_autoLogin->setChecked(autologin);
    updateAutoLoginAvailable();

    // Replaces what the session held, even with empty values or defaults. The constructor copies
    // these back into the form.
    if (m_brokerConnect) {
        m_brokerConnect->setUsername(username);
        m_brokerConnect->setPassword(password);
        m_brokerConnect->setConnection(connection);
        m_brokerConnect->setHost(url);
    }

    // The whole int range is accepted because applyProxy gives a meaning to each number: 0 and 1
    // are special, and any other value uses the host, port and user read below.
    m_proxy.type = settings.intValue(QStringLiteral("proxy/proxyType"), 0, INT_MIN, INT_MAX);
    m_proxy.host = settings.stringValue(QStringLiteral("proxy/hostName"));
    m_proxy.port = settings.intValue(QStringLiteral("proxy/port"), 0, 0, 65535);
    m_proxy.user = settings.stringValue(QStringLiteral("proxy/user"));
    m_proxy.storedPassword = settings.stringValue(QStringLiteral("proxy/password")).toUtf8();

    // Kept for saveLoginSettings, which compares against it before writing a key. It is taken
    // after the last read so that it covers the proxy keys as well.
    m_rejectedSettings = settings.rejected();
    for (const QString &text : settings.problems())
        report(1, QStringLiteral("config.ini: ") + text);
}

// Writes the session's values, not the form's, so login() has to set them on the session first.
// Does nothing without a session, and reports instead of writing when the file cannot be read.
void LoginDialog::saveLoginSettings(bool saveLoginId, bool savePassword)
{
    if (!m_brokerConnect)
        return;
    QString problem;
    const std::unique_ptr<IniEdit> file = editIfUsable(configFile(), &problem);
    if (!file) {
        report(2, QStringLiteral("config.ini cannot be read (%1); the login is not saved").arg(problem));
        return;
    }
    QSettings *settings = file->settings();
    // A value that replaced the user's unusable text is not written over it unless the
    // user changed that setting.
    const auto put = [this, &settings](const char *key, const QVariant &value) {
        const QString path = QLatin1String(kDataFeed) + QLatin1Char('/') + QLatin1String(key);
        if (!CheckedSettings::keepsUserText(m_rejectedSettings, path, value))
            settings->setValue(path, value);
    };
    put("username", saveLoginId ? m_brokerConnect->username() : QString());
    put("password", savePassword ? m_brokerConnect->password() : QString());
    put("connection", m_brokerConnect->connection());
    put("url", m_brokerConnect->host());
    // A disabled box (no login id or no password remembered) never logs in by itself.
    put("autologin", isOn(m_autoLogin));
    const QString failed = committed(*file);
    if (!failed.isEmpty())
        report(2, QStringLiteral("The login is not saved: %1").arg(failed));
}

// Adds or refreshes the group named after the login id in accounts.ini; the groups of other logins
// stay. With the password not remembered, its key is removed, so a password saved earlier for this
// login goes away.
void LoginDialog::writeCurrentAccount()
{
    // An empty id would make an empty group name, and the keys would land at the top level of the
    // file instead of in a group.
    if (!isOn(m_rememberLoginId) || m_loginId->text().isEmpty())
        return;
    QString problem;
    const std::unique_ptr<IniEdit> file = editIfUsable(accountsFile(), &problem);
    if (!file) {
        report(2, QStringLiteral("accounts.ini cannot be read (%1); the login is not saved").arg(problem));
        return;
    }
    QSettings *accounts = file->settings();
    accounts->beginGroup(m_loginId->text());
    accounts->setValue(QStringLiteral("loginId"), m_loginId->text());
    // The value the login was made with (the session profile's), not a second encryption.
    if (isOn(m_rememberPassword))
        accounts->setValue(QStringLiteral("password"),
                           m_brokerConnect ? m_brokerConnect->password() : passwordHandedOn());
    else
        accounts->remove(QStringLiteral("password"));
    accounts->setValue(QStringLiteral("url"), m_host->text());
    accounts->setValue(QStringLiteral("connection"), m_connection->currentText());
    accounts->endGroup();
    const QString failed = committed(*file);
    if (!failed.isEmpty())
        report(2, QStringLiteral("The login is not saved: %1").arg(failed));
}

void LoginDialog::readAccountList()
{
    // The saved logins are read at every start: a file that cannot be read whole is kept
    // aside so that the login still comes up.
    const QString notice = SettingsFileCheck::keepAsideIfUnusable(accountsFile());
    if (!notice.isEmpty())
        report(2, notice);
    const std::unique_ptr<IniEdit> accounts = editIfUsable(accountsFile());
    // Clearing and filling the combo box changes its index, which would call readAccount and
    // updateRemoveButton midway. With signals blocked, the button has to be updated by hand at the
    // end.
    const QSignalBlocker blocker(m_savedLogins);
    m_savedLogins->clear();
    // Row 0 is the blank entry for "no saved login"; the saved ones start at row 1.
    // updateRemoveButton and setSavedAccountIndexEmpty rely on this, and the row is there even
    // when the file cannot be read.
    m_savedLogins->addItem(QString());
    if (accounts)
        m_savedLogins->addItems(accounts->settings()->childGroups());
    m_savedLogins->setCurrentIndex(0);
    updateRemoveButton(0);
}

// Removes the login's group with all its keys. The id must not be empty: QSettings::remove with an
// empty key removes everything in the current group, here the whole file.
void LoginDialog::removeAccount(QString loginId)
{
    if (const std::unique_ptr<IniEdit> accounts = editIfUsable(accountsFile())) {
        accounts->settings()->remove(loginId);
        committed(*accounts);
    }
}

// Fills the form from a saved login. The blank row leaves the fields as they are, and so does a
// login that is no longer in the file, which is read afresh on each call.
void LoginDialog::readAccount(QString loginId)
{
    if (loginId.isEmpty())
        return;
    const std::unique_ptr<IniEdit> file = editIfUsable(accountsFile());
    if (!file || !file->settings()->childGroups().contains(loginId))
        return;
    CheckedSettings accounts(file->settings());
    const QString group = loginId + QLatin1Char('/');
    const QString id = accounts.stringValue(group + QStringLiteral("loginId"));
    const QString password = accounts.stringValue(group + QStringLiteral("password"));
    const QString url = accounts.stringValue(group + QStringLiteral("url"));
    const QString connection = accounts.stringValue(group + QStringLiteral("connection"));

    // Without this, setText would emit textChanged, and setSavedAccountIndexEmpty would drop the
    // choice the user has just made in the list.
    const QSignalBlocker blocker(m_loginId);
    m_loginId->setText(id);
    m_password->setStoredPassword(password);
    selectConnection(connection);
    m_host->setText(url);
}

// Runs when the login id is edited: the form then no longer stands for the saved login picked in
// the list, so the list goes back to its blank row.
void LoginDialog::setSavedAccountIndexEmpty()
{
    const QSignalBlocker blocker(m_savedLogins);
    m_savedLogins->setCurrentIndex(0);
}

void LoginDialog::updateRemoveButton(int b)
{
    m_remove->setEnabled(b > 0);
}

void LoginDialog::onRemoveAccountClicked()
{
    const QString loginId = m_savedLogins->currentText();
    if (loginId.isEmpty())
        return;
    // Taken before readAccountList, which resets the list to row 0.
    const int index = m_savedLogins->currentIndex();
    removeAccount(loginId);
    readAccountList();
    // Moves to the entry before the removed one: removing row 3 selects row 2, whose login is then
    // read into the form. Removing row 1 gives row 0, where the list already is, so no signal
    // follows and the fields keep their text.
    m_savedLogins->setCurrentIndex(qMax(0, index - 1));
}

// Automatic login needs both the login id and the password remembered. The password box is tested
// against the group, as in isOn, so the result does not depend on whether a login is running.
void LoginDialog::updateAutoLoginAvailable()
{
    m_autoLogin->setEnabled(m_rememberPassword->isEnabledTo(m_group) && m_rememberPassword->isChecked()
                            && m_rememberLoginId->isChecked());
}

// Returns the password in stored form. One that came from a file or the session is passed on
// unchanged; one typed by the user is encrypted here, on each call.
QString LoginDialog::passwordHandedOn() const
{
    if (m_password->isUsingStoredPassword())
        return m_password->storedPassword();
    QByteArray clear = m_password->text().toUtf8();
    const QString stored = QString::fromLatin1(haverlund::brokerconnect::SessionClient::encryptPassword(clear));
    // Overwrites the local UTF-8 bytes; it has to come after the encryption, which reads them.
    clear.fill('\0');
    return stored;
}

void LoginDialog::beginLogin()
{
    // A maximum of 0, equal to the minimum, makes the bar a busy indicator without a percentage.
    // onLoginFailed sets it back to 100.
    m_progress->setMaximum(0);
    m_progress->show();
    m_group->setEnabled(false);
    login();
}

void LoginDialog::login()
{
    if (!m_brokerConnect)
        return;
    m_brokerConnect->setUsername(m_loginId->text());
    m_brokerConnect->setPassword(passwordHandedOn());
    m_brokerConnect->setConnection(m_connection->currentText());
    m_brokerConnect->setHost(m_host->text());
    applyProxy(m_host->text());
    m_brokerConnect->login();
    if (m_rememberLoginId->isChecked() || m_rememberPassword->isChecked())
        saveLoginSettings(isOn(m_rememberLoginId), isOn(m_rememberPassword));
}

// Each branch calls setProxy, the first one with an empty host and port 0, so that a proxy set for
// an earlier attempt does not stay in force.
void LoginDialog::applyProxy(const QString &brokerUrl) const
{
    if (m_proxy.type == 0) {
        QBrokerConnect::setProxy(QString(), 0, QString(), QString());
        return;
    }
    if (m_proxy.type == 1) {
        // "System proxy settings": what the system names for the broker's address.
        const QList<QNetworkProxy> proxies =
            QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(QUrl(brokerUrl)));
        // The system may name several proxies or none: the first is used, and an empty list falls
        // back to NoProxy.
        const QNetworkProxy proxy = proxies.value(0, QNetworkProxy(QNetworkProxy::NoProxy));
        if (proxy.type() == QNetworkProxy::NoProxy || proxy.hostName().isEmpty())
            QBrokerConnect::setProxy(QString(), 0, QString(), QString());
        else
            QBrokerConnect::setProxy(proxy.hostName(), proxy.port(), proxy.user(), proxy.password());
        return;
    }
    QByteArray clear = haverlund::brokerconnect::decryptStoredPassword(m_proxy.storedPassword);
    QBrokerConnect::setProxy(m_proxy.host, m_proxy.port, m_proxy.user, QString::fromUtf8(clear));
    clear.fill('\0');
}

// Undoes beginLogin so the user can correct the fields and try again. The message is shown with
// show(), not exec(), so this slot returns at once and the box deletes itself when closed.
void LoginDialog::onLoginFailed(QString errorString)
{
    m_progress->setMaximum(100);
    m_progress->hide();
    m_group->setEnabled(true);

    auto *box = new QMessageBox(QMessageBox::Critical, tr("Login Failed"), errorString, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("loginFailedBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    const bool refused = m_brokerConnect && m_brokerConnect->sessionClient()->lastLoginRefused();
    box->setInformativeText(
        failureHint(refused, m_connection->currentText(), QDateTime::currentMSecsSinceEpoch()));
    // The broker's words and the connection's name, as they stand.
    PlainMessageBox::keepPlain(box);
    box->show();
}

// Picks an extra line for the failure message, empty when there is nothing to add. A hint is given
// only if the broker refused the login, not for other failures. Trading hours are checked first,
// so a refused "My demo" login outside them gets the hours hint, and within them the expired
// account hint; a refused "Real" login within them gets none.
QString LoginDialog::failureHint(bool refusedByBroker, const QString &connection, qint64 now)
{
    if (!refusedByBroker)
        return QString();
    qint64 end = 0;
    if (isNonTradingTime(now, -7, end))
        return tr("Haverlund servers may not be available outside of normal trading hours.");
    if (connection.contains(QLatin1String("Demo"), Qt::CaseInsensitive))
        return tr("If this is a Vantorel demo account, the account may have expired.");
    return QString();
}

void LoginDialog::report(int level, const QString &text) const
{
    // Each dialog reads the files again: tell of each problem once per run.
    static QSet<QString> told;
    if (told.contains(text))
        return;
    told.insert(text);
    if (m_brokerConnect && m_brokerConnect->log())
        m_brokerConnect->log()->log(level, text);
    else
        qWarning("LoginDialog: %s", qPrintable(text));
}

// Puts a new stored password in place of the old one in both files. It replaces only a password
// that is already there: a login saved without one stays without one. In config.ini the remembered
// username must also match, so with "A1" remembered there, a change for "B2" touches only the B2
// group of accounts.ini.
void LoginDialog::updateSavedPassword(const QString &username, const QString &storedPassword)
{
    if (username.isEmpty())
        return;
    if (const std::unique_ptr<IniEdit> file = editIfUsable(configFile())) {
        QSettings *settings = file->settings();
        settings->beginGroup(QLatin1String(kDataFeed));
        if (settings->value(QStringLiteral("username")).toString() == username
            && !settings->value(QStringLiteral("password")).toString().isEmpty())
            settings->setValue(QStringLiteral("password"), storedPassword);
        settings->endGroup();
        committed(*file);
    }
    const std::unique_ptr<IniEdit> file = editIfUsable(accountsFile());
    QSettings *accounts = file ? file->settings() : nullptr;
    // childGroups() lists the groups below the current one, so this test has to come before
    // beginGroup.
    if (accounts && accounts->childGroups().contains(username)) {
        accounts->beginGroup(username);
        if (!accounts->value(QStringLiteral("password")).toString().isEmpty())
            accounts->setValue(QStringLiteral("password"), storedPassword);
        accounts->endGroup();
        committed(*file);
    }
}

// Passes each saved password, the proxy's included, through upgradeStoredPassword and returns how
// many values it replaced. For example, a changed login password in config.ini and two changed
// accounts give 3.
int LoginDialog::restoreSavedPasswords()
{
    int restored = 0;
    const auto restore = [&restored](QSettings *settings, const QString &key) {
        const QByteArray stored = settings->value(key).toString().toLatin1();
        const QByteArray current = haverlund::brokerconnect::upgradeStoredPassword(stored);
        // Writes and counts a value only when the upgrade altered it, so once the values are up to
        // date a further run returns 0.
        if (current != stored) {
            settings->setValue(key, QString::fromLatin1(current));
            ++restored;
        }
    };
    if (const std::unique_ptr<IniEdit> file = editIfUsable(configFile())) {
        restore(file->settings(), QLatin1String(kDataFeed) + QStringLiteral("/password"));
        restore(file->settings(), QStringLiteral("proxy/password"));
        committed(*file);
    }
    if (const std::unique_ptr<IniEdit> file = editIfUsable(accountsFile())) {
        for (const QString &group : file->settings()->childGroups())
            restore(file->settings(), group + QStringLiteral("/password"));
        committed(*file);
    }
    return restored;
}

QString LoginDialog::defaultHostUrl()
{
    return QStringLiteral("https://www.haverlund.com/Hosts.jsp");
}

QString LoginDialog::practiceAccountUrl()
{
    return QStringLiteral("https://www.haverlund.com/practice-account/");
}

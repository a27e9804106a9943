/*
 * Drives the login, logout and change-password dialogs through their child widgets and checks what
 * reaches the session, config.ini and accounts.ini. Tests that log in through a Fixture share its
 * facade between the dialog and the assertions, while the splash and proxy tests put a fake
 * session under a facade of their own. The usual path is to write settings first, build the dialog
 * so that it reads them, act on it, wait for a facade signal, then read the files back with a new
 * QSettings. Signal spies are created before the action, since a signal may arrive before the wait
 * begins.
 */
#include "OrderEntryFixture.h"
#include "platform/brokerconnect/CBCTransport.h"
#include "session/FakeSdk.h"
#include "session/LogRecorder.h"

#include "session/PasswordCipher.h"
#include "session/PasswordKey.h"
#include "trading/ChangePasswordDialog.h"
#include "trading/LoginDialog.h"
#include "trading/LogoutDialog.h"
#include "trading/PasswordLineEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QtTest>

using namespace orderentrytest;

// QtTest runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the test of the same name, which then runs once per row. The static helpers sit outside the
// slots section so that they are not run as tests themselves.
class tst_LoginDialogs : public QObject
{
    Q_OBJECT

private:
    // Clicks the real button instead of calling accept() or login(), so the wiring from the button
    // box to the dialog is tested too.
    static void pressOk(QDialog *dialog)
    {
        QTest::mouseClick(child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }

    // Types credentials into a new dialog with both boxes remembered and logs in.
    static bool typedLogin(Fixture &f, const QString &password, bool autoLogin)
    {
        // The dialog deletes itself on closing, so it is created with new and held by a QPointer,
        // which turns null at that moment and so doubles as the sign that the dialog has finished.
        QPointer<LoginDialog> dialog = new LoginDialog(f.facade.get());
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog))
            return false;
        // The field may be filled in from an earlier login on the same fixture, and keyClicks adds
        // to what is there, so it is emptied before typing.
        auto *id = child<QLineEdit>(dialog, "loginId");
        id->clear();
        QTest::keyClicks(id, QStringLiteral("VDEMO"));
        QTest::keyClicks(child<QLineEdit>(dialog, "password"), password);
        child<QLineEdit>(dialog, "host")->setText(QStringLiteral("sim://local"));
        // The login id box comes first because the password box is disabled while no login id is
        // remembered, and a disabled box counts as unchecked when the login is saved.
        child<QCheckBox>(dialog, "rememberLoginId")->setChecked(true);
        child<QCheckBox>(dialog, "rememberPassword")->setChecked(true);
        child<QCheckBox>(dialog, "autoLogin")->setChecked(autoLogin);
        // The spy has to exist before the click: it records only what is emitted after its
        // construction.
        QSignalSpy loaded(f.facade.get(), &QBrokerConnect::tablesLoaded);
        pressOk(dialog);
        // QSignalSpy::wait() waits for a further emission, so a signal that already came during
        // the click would be missed without the count() test. The same pair of checks is used
        // wherever this class waits for a signal.
        const bool ok = loaded.count() > 0 || loaded.wait(kWait);
        // Accepted on connection, then deleted.
        (void)QTest::qWaitFor([&] { return dialog.isNull(); }, 2000);
        // True needs both halves: the tables were loaded and the dialog is gone. A login that
        // works but leaves its dialog open counts as a failure.
        return ok && dialog.isNull();
    }

    // Returns only after the facade has reported the disconnect, or false after kWait, so a caller
    // can start the next login without overlapping the old session.
    static bool logout(Fixture &f)
    {
        QSignalSpy gone(f.facade.get(), &QBrokerConnect::disconnected);
        f.facade->logout();
        return gone.count() > 0 || gone.wait(kWait);
    }

    // Looks at the raw bytes of both files, not at values read through QSettings, so the clear
    // text is found under whatever key it was written. A failed QVERIFY2 returns from this helper
    // only; the calling test is marked as failed but runs on.
    static void assertNoClearPassword(const Fixture &f, const QByteArray &clear)
    {
        for (const char *name : {"config.ini", "accounts.ini"})
            QVERIFY2(!f.fileBytes(QLatin1String(name)).contains(clear), name);
    }

private slots:
    void firstStartDefaults()
    {
        Fixture f;
        LoginDialog dialog(f.facade.get());
        // This dialog lives on the stack, so deletion on close has to be switched off, or closing
        // it would delete an object that was never created with new.
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(child<QComboBox>(&dialog, "connection")->currentText(), QStringLiteral("Demo"));
        QCOMPARE(child<QLineEdit>(&dialog, "host")->text(), LoginDialog::defaultHostUrl());
        QVERIFY(child<QLineEdit>(&dialog, "loginId")->text().isEmpty());
        QVERIFY(!child<QCheckBox>(&dialog, "rememberLoginId")->isChecked());
        // With no login id remembered the automatic login box is not merely unchecked but
        // disabled.
        QVERIFY(!child<QCheckBox>(&dialog, "autoLogin")->isEnabled());
        QVERIFY(!dialog.isAutoLoginChecked());
    }

    // Goes through the whole cycle on one fixture: typed login, inspection of both files, logout,
    // then a second login that has nothing but the saved values to work with.
    void typedLoginSavesEncryptedAndAutoLoginFollows()
    {
        Fixture f;
        QVERIFY(typedLogin(f, QStringLiteral("vantorel-demo"), true));
        QVERIFY(f.facade->isConnected());
        assertNoClearPassword(f, "vantorel-demo");

        QSettings config(f.file(QStringLiteral("config.ini")), QSettings::IniFormat);
        QCOMPARE(config.value(QStringLiteral("dataFeed/username")).toString(), QStringLiteral("VDEMO"));
        // Three things are checked of this text: it is there, it decrypts to what was typed, and
        // accounts.ini holds the very same text for this login.
        const QString stored = config.value(QStringLiteral("dataFeed/password")).toString();
        QVERIFY(!stored.isEmpty());
        QCOMPARE(haverlund::brokerconnect::decryptStoredPassword(stored.toUtf8()), QByteArray("vantorel-demo"));
        QCOMPARE(config.value(QStringLiteral("dataFeed/autologin")).toBool(), true);
        QSettings accounts(f.file(QStringLiteral("accounts.ini")), QSettings::IniFormat);
        // The group name in accounts.ini is the login id, so one login must leave exactly one
        // group.
        QCOMPARE(accounts.childGroups(), QStringList{QStringLiteral("VDEMO")});
        QCOMPARE(accounts.value(QStringLiteral("VDEMO/password")).toString(), stored);

        QVERIFY(logout(f));
        QVERIFY(!f.facade->isConnected());

        // Start-up: the main window's sequence with automatic login.
        f.facade->setPassword(QString());
        // The facade's password was emptied just above, so the one used here has to come from the
        // settings that the new dialog reads.
        QPointer<LoginDialog> dialog = new LoginDialog(f.facade.get());
        QVERIFY(dialog->isAutoLoginChecked());
        QSignalSpy loaded(f.facade.get(), &QBrokerConnect::tablesLoaded);
        // Calls login() without show(): automatic login has to work on a dialog that was never
        // displayed.
        dialog->login();
        QVERIFY(loaded.count() > 0 || loaded.wait(kWait));
        QVERIFY(f.facade->isConnected());
        // Deletion on close goes through the event loop, so the pointer may turn null a little
        // later than the tables arrive.
        QTRY_VERIFY(dialog.isNull());
    }

    // Picks a saved login and checks that its encrypted text is handed to the facade as stored,
    // without being decrypted or encrypted a second time on the way.
    void savedLoginSendsStoredValueUnchanged()
    {
        Fixture f;
        const QByteArray stored = haverlund::brokerconnect::encryptStoredPassword("vantorel-demo");
        {
            // The inner scope matters: the QSettings destructor writes the values out, so they are
            // in the file before the dialog is built.
            QSettings accounts(f.file(QStringLiteral("accounts.ini")), QSettings::IniFormat);
            accounts.setValue(QStringLiteral("OTHER/loginId"), QStringLiteral("OTHER"));
            accounts.setValue(QStringLiteral("OTHER/url"), QStringLiteral("x"));
            accounts.setValue(QStringLiteral("OTHER/connection"), QStringLiteral("Real2"));
            accounts.setValue(QStringLiteral("VDEMO/loginId"), QStringLiteral("VDEMO"));
            accounts.setValue(QStringLiteral("VDEMO/password"), QString::fromLatin1(stored));
            accounts.setValue(QStringLiteral("VDEMO/url"), QStringLiteral("sim://local"));
            accounts.setValue(QStringLiteral("VDEMO/connection"), QStringLiteral("Demo"));
        }
        QPointer<LoginDialog> dialog = new LoginDialog(f.facade.get());
        dialog->show();
        auto *saved = child<QComboBox>(dialog, "savedLogins");
        // The list holds one row more than there are saved logins, here 2 + 1 = 3. It is polled
        // because it need not be full as soon as the constructor returns.
        QTRY_COMPARE(saved->count(), 3);
        QVERIFY(!child<QPushButton>(dialog, "removeButton")->isEnabled());
        // Another login is picked first, so that its url "x" has to be replaced by the one of the
        // second pick for the login below to succeed.
        saved->setCurrentIndex(saved->findText(QStringLiteral("OTHER")));
        QCOMPARE(child<QComboBox>(dialog, "connection")->currentText(), QStringLiteral("Real2"));
        saved->setCurrentIndex(saved->findText(QStringLiteral("VDEMO")));
        auto *password = child<PasswordLineEdit>(dialog, "password");
        // The box stays empty and only the placeholder tells of the saved password, so neither its
        // text nor its length shows on screen.
        QVERIFY(password->text().isEmpty());
        QCOMPARE(password->placeholderText(), QStringLiteral("Using saved password"));
        QCOMPARE(saved->currentText(), QStringLiteral("VDEMO"));
        QVERIFY(child<QPushButton>(dialog, "removeButton")->isEnabled());

        QSignalSpy loaded(f.facade.get(), &QBrokerConnect::tablesLoaded);
        pressOk(dialog);
        // Checked straight after the click, before any waiting: the password is set on the facade
        // while the click is still being handled.
        QCOMPARE(f.facade->password(), QString::fromLatin1(stored));
        QVERIFY(loaded.count() > 0 || loaded.wait(kWait));
        QVERIFY(f.facade->isConnected());
    }

    void failedLoginShowsBrokerText()
    {
        Fixture f;
        QPointer<LoginDialog> dialog = new LoginDialog(f.facade.get());
        dialog->show();
        child<QLineEdit>(dialog, "loginId")->setText(QStringLiteral("VDEMO"));
        QTest::keyClicks(child<QLineEdit>(dialog, "password"), QStringLiteral("wrong"));
        // The text this signal carries as its first argument is compared with the message box
        // further down.
        QSignalSpy failed(dialog.data(), &LoginDialog::loginFailed);
        pressOk(dialog);
        QVERIFY(failed.count() || failed.wait(kWait));
        // Unlike a successful login, a failed one keeps the dialog alive, with its input group
        // enabled again so that the user can correct the entry and retry.
        QVERIFY(!dialog.isNull());
        QVERIFY(child<QWidget>(dialog, "groupBox")->isEnabled());
        auto *box = dialog->findChild<QMessageBox *>(QStringLiteral("loginFailedBox"));
        QVERIFY(box);
        QCOMPARE(box->text(), failed.at(0).at(0).toString());
        // What the user typed must not turn up in the text shown.
        QVERIFY(!box->text().contains(QLatin1String("wrong")));
        // The broker's words are shown as they stand, never laid out as markup.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        dialog->close();
    }

    // Only a failure that came from the broker gets a hint: a broken broker file or an
    // unreadable saved password has nothing to do with trading hours or an expired demo.
    void failureHint_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QString>("hint");
        // Wednesday 15 January 2025, 14:00 UTC, and Saturday the 18th.
        const qint64 wednesday = 1736949600000LL;
        // Adding 3 * 86400000 ms, three whole days, keeps the hour at 14:00 UTC, so only the day
        // of the week differs between the two times.
        const qint64 saturday = wednesday + 3 * 86400000LL;
        const QString expired = QStringLiteral("If this is a Vantorel demo account, the account may have expired.");
        const QString closed = QStringLiteral("Haverlund servers may not be available outside of normal trading hours.");
        QTest::newRow("refused demo") << true << "Demo" << wednesday << expired;
        QTest::newRow("refused real") << true << "Real" << wednesday << QString();
        // This row would fit both hints, being a refused demo login at a weekend. The expected
        // text fixes the precedence: the closed servers win over the expired account.
        QTest::newRow("refused at the weekend") << true << "Demo" << saturday << closed;
        QTest::newRow("local failure on demo") << false << "Demo" << wednesday << QString();
        QTest::newRow("local failure at the weekend") << false << "Demo" << saturday << QString();
    }

    // The time is passed in as a parameter, so the result does not depend on the day on which the
    // test is run.
    void failureHint()
    {
        QFETCH(bool, refused);
        QFETCH(QString, connection);
        QFETCH(qint64, now);
        QFETCH(QString, hint);
        QCOMPARE(LoginDialog::failureHint(refused, connection, now), hint);
    }

    // Settings text the dialog cannot use (autologin "maybe") gives the default for the run
    // and stays in the file until the user changes that box.
    void unusableAutoLoginTextIsLeftAlone()
    {
        Fixture f;
        {
            // Written as raw bytes to get exactly this text into the file. The QFile closes at the
            // end of the scope, before the dialog reads it.
            QFile config(f.file(QStringLiteral("config.ini")));
            QVERIFY(config.open(QIODevice::WriteOnly));
            config.write("[dataFeed]\nautologin=maybe\nconnection=Demo\n");
        }
        auto records = std::make_shared<LogRecorder>();
        // The recorder has to be in place before the dialog is built, or a message logged by the
        // constructor would be lost.
        f.log->handler = records;
        QPointer<LoginDialog> dialog = new LoginDialog(f.facade.get());
        QVERIFY(!dialog->isAutoLoginChecked());
        QVERIFY(!child<QCheckBox>(dialog, "autoLogin")->isChecked());
        // Exactly one message names the key: the bad value is reported, but not again for each use
        // of it.
        QCOMPARE(records->messages().filter(QStringLiteral("dataFeed/autologin")).size(), 1);
        dialog->close();
        // The box already stands unchecked because of the default, so setting it to false changes
        // nothing and the login must leave the old text in the file.
        QVERIFY(typedLogin(f, QStringLiteral("vantorel-demo"), false));
        QVERIFY(f.fileBytes(QStringLiteral("config.ini")).contains("autologin=maybe"));
        QVERIFY(logout(f));
        // Now the box really changes, from unchecked to checked, and this is what allows the text
        // to be replaced.
        QVERIFY(typedLogin(f, QStringLiteral("vantorel-demo"), true));
        QVERIFY(f.fileBytes(QStringLiteral("config.ini")).contains("autologin=true"));
    }

    // At start every saved password (data feed, proxy, each saved login) in the older plain
    // form or under the old built-in key is re-stored under the user's key; one already
    // under it, and one no key opens, keep their text.
    void savedPasswordsAreRestoredUnderTheUsersKey()
    {
        using namespace haverlund::brokerconnect;
        Fixture f;
        // Five stored forms are prepared: two under the built-in key, one in plain base64, one
        // already under the user's key and one under a key that is not known here. Only the first
        // three are to be rewritten.
        const QByteArray builtIn = passwordProtectEncrypt("feed-pw", defaultSessionPassphrase());
        const QByteArray legacy = QByteArray("proxy-pw").toBase64();
        const QByteArray oldAccount = passwordProtectEncrypt("acct-pw", defaultSessionPassphrase());
        const QByteArray current = passwordProtectEncrypt("new-pw", QStringLiteral("user-key"));
        const QByteArray foreign = passwordProtectEncrypt("x", QStringLiteral("someone else"));
        {
            QSettings config(f.file(QStringLiteral("config.ini")), QSettings::IniFormat);
            config.setValue(QStringLiteral("dataFeed/password"), QString::fromLatin1(builtIn));
            config.setValue(QStringLiteral("proxy/password"), QString::fromLatin1(legacy));
            QSettings accounts(f.file(QStringLiteral("accounts.ini")), QSettings::IniFormat);
            accounts.setValue(QStringLiteral("A1/password"), QString::fromLatin1(oldAccount));
            accounts.setValue(QStringLiteral("A2/password"), QString::fromLatin1(current));
            accounts.setValue(QStringLiteral("A3/password"), QString::fromLatin1(foreign));
            // A login without any password; the run must not add an entry for it.
            accounts.setValue(QStringLiteral("A4/loginId"), QStringLiteral("A4"));
        }
        PasswordKey key;
        key.current = QStringLiteral("user-key");
        // Installed after the samples are made and before the restore, which takes its keys from
        // this state and not from an argument.
        key.install(QString());
        // The passphrases are shared by the whole process, so they are reset on every way out. A
        // failed QCOMPARE returns early, and a plain reset at the end would then be skipped and
        // leave the key to later tests.
        const auto restoreDefaultKey = qScopeGuard([] {
            setSessionPassphrase(QString());
            setFormerPassphrases({});
        });
        // The result counts the rewritten entries: the feed password, the proxy password and A1
        // make 3. A2, A3 and A4 do not count.
        QCOMPARE(LoginDialog::restoreSavedPasswords(), 3);
        const auto opensWithUserKey = [](const QVariant &value, const QByteArray &expected) {
            bool ok = false;
            // The decryption runs before ok is read, since && evaluates its left side first. Both
            // are needed: the text must match and the decryption must report success.
            return passwordProtectDecrypt(value.toString().toLatin1(), QStringLiteral("user-key"), &ok) == expected
                && ok;
        };
        QSettings config(f.file(QStringLiteral("config.ini")), QSettings::IniFormat);
        QVERIFY(opensWithUserKey(config.value(QStringLiteral("dataFeed/password")), "feed-pw"));
        QVERIFY(opensWithUserKey(config.value(QStringLiteral("proxy/password")), "proxy-pw"));
        QSettings accounts(f.file(QStringLiteral("accounts.ini")), QSettings::IniFormat);
        QVERIFY(opensWithUserKey(accounts.value(QStringLiteral("A1/password")), "acct-pw"));
        // Compared as stored text, not after decryption: an entry encrypted afresh would hold the
        // right password and could still differ here.
        QCOMPARE(accounts.value(QStringLiteral("A2/password")).toString().toLatin1(), current);
        QCOMPARE(accounts.value(QStringLiteral("A3/password")).toString().toLatin1(), foreign);
        QVERIFY(!accounts.contains(QStringLiteral("A4/password")));
        // A second run finds nothing left to do, so running this at every start does not keep
        // rewriting the files.
        QCOMPARE(LoginDialog::restoreSavedPasswords(), 0);
    }

    // Neither file is written while it cannot be read whole: Qt would drop what it skipped.
    void unreadableFilesAreNotWritten()
    {
        Fixture f;
        // Each file has good entries followed by a line without "=", so a reader that skips bad
        // lines would still find something and could seem to have read the file whole.
        const QByteArray config("[dataFeed]\nconnection=Demo\nthis line is not a key\n");
        const QByteArray accounts("[A1]\nloginId=A1\nnot a key either\n");
        for (const auto &file : {qMakePair(QStringLiteral("config.ini"), config),
                                 qMakePair(QStringLiteral("accounts.ini"), accounts)}) {
            QFile out(f.file(file.first));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file.second);
        }
        // The dialog's read of accounts.ini keeps that one aside; config.ini stays for the
        // application to deal with at its next start.
        const auto aside = [&f] {
            // The part after the hyphen varies, so the copy is looked up by pattern, and the
            // length of the list tells how many copies were made.
            return QDir(f.userData.path()).entryList({QStringLiteral("accounts.ini.unreadable-*")});
        };
        QPointer<LoginDialog> dialog = new LoginDialog(f.facade.get());
        QTRY_COMPARE(aside().size(), 1);
        // Only the row that is no saved login remains: A1 is not offered, although its lines could
        // be read.
        QCOMPARE(child<QComboBox>(dialog, "savedLogins")->count(), 1);
        dialog->close();
        QVERIFY(typedLogin(f, QStringLiteral("vantorel-demo"), true));
        // This login had every box checked and so had something to save, yet config.ini must be
        // the same byte for byte.
        QCOMPARE(f.fileBytes(QStringLiteral("config.ini")), config);
        // Still a single copy, so the login did not put the new accounts.ini aside as well. The
        // copy holds the old bytes, including the line that could not be read.
        QCOMPARE(aside().size(), 1);
        QCOMPARE(f.fileBytes(aside().first()), accounts);
        // The saved login went to a fresh accounts.ini.
        QSettings fresh(f.file(QStringLiteral("accounts.ini")), QSettings::IniFormat);
        // A1 is not carried over to the new file; it survives in the copy only.
        QCOMPARE(fresh.childGroups(), QStringList{QStringLiteral("VDEMO")});
    }

    // A password box that is disabled (no login id remembered) stores nothing and never
    // turns automatic login on.
    void disabledBoxesCountAsUnchecked()
    {
        Fixture f;
        QPointer<LoginDialog> dialog = new LoginDialog(f.facade.get());
        child<QLineEdit>(dialog, "loginId")->setText(QStringLiteral("VDEMO"));
        QTest::keyClicks(child<QLineEdit>(dialog, "password"), QStringLiteral("vantorel-demo"));
        child<QLineEdit>(dialog, "host")->setText(QStringLiteral("sim://local"));
        child<QCheckBox>(dialog, "rememberLoginId")->setChecked(true);
        child<QCheckBox>(dialog, "rememberPassword")->setChecked(true);
        child<QCheckBox>(dialog, "autoLogin")->setChecked(true);
        // Unchecked last on purpose: the two boxes that depend on it become disabled but keep
        // their check marks. Code that looked at isChecked() alone would store the password here.
        child<QCheckBox>(dialog, "rememberLoginId")->setChecked(false);
        QVERIFY(!child<QCheckBox>(dialog, "rememberPassword")->isEnabled());
        QVERIFY(child<QCheckBox>(dialog, "rememberPassword")->isChecked());
        // The dialog's own answer takes the disabled state into account, which the check mark
        // alone does not show.
        QVERIFY(!dialog->isAutoLoginChecked());
        QSignalSpy loaded(f.facade.get(), &QBrokerConnect::tablesLoaded);
        dialog->login();
        QVERIFY(loaded.count() > 0 || loaded.wait(kWait));
        QSettings config(f.file(QStringLiteral("config.ini")), QSettings::IniFormat);
        // A key that is absent also reads as an empty string, so this holds whether the dialog
        // writes an empty value or none.
        QCOMPARE(config.value(QStringLiteral("dataFeed/username")).toString(), QString());
        QCOMPARE(config.value(QStringLiteral("dataFeed/password")).toString(), QString());
        QCOMPARE(config.value(QStringLiteral("dataFeed/autologin")).toBool(), false);
        QSettings accounts(f.file(QStringLiteral("accounts.ini")), QSettings::IniFormat);
        QVERIFY(accounts.childGroups().isEmpty());
    }

    // Removing a login has to change the list and accounts.ini together and leave a sensible row
    // selected.
    void removeSavedLoginSelectsTheOneAbove()
    {
        Fixture f;
        {
            QSettings accounts(f.file(QStringLiteral("accounts.ini")), QSettings::IniFormat);
            for (const char *id : {"A1", "B2", "C3"})
                accounts.setValue(QStringLiteral("%1/loginId").arg(QLatin1String(id)), QLatin1String(id));
        }
        QPointer<LoginDialog> dialog = new LoginDialog(f.facade.get());
        auto *saved = child<QComboBox>(dialog, "savedLogins");
        // Three saved logins and the one extra row make 4.
        QTRY_COMPARE(saved->count(), 4);
        // Row 0 is the extra one, then come A1, B2 and C3, so index 2 is B2. After its removal the
        // selection moves up to index 1, A1, and not down to C3.
        saved->setCurrentIndex(2);
        QTest::mouseClick(child<QPushButton>(dialog, "removeButton"), Qt::LeftButton);
        QCOMPARE(saved->count(), 3);
        QCOMPARE(saved->currentText(), QStringLiteral("A1"));
        QSettings accounts(f.file(QStringLiteral("accounts.ini")), QSettings::IniFormat);
        // Read from the file while the dialog is still open: the removal is saved at once and does
        // not wait for a login or for closing.
        QCOMPARE(accounts.childGroups(), (QStringList{QStringLiteral("A1"), QStringLiteral("C3")}));
        dialog->close();
    }

    void logoutDialogClosesOnDisconnect()
    {
        Fixture f;
        QVERIFY(f.login());
        QPointer<LogoutDialog> dialog = new LogoutDialog;
        // The test sets deletion on close itself and ties close() to the disconnected signal, so a
        // null pointer proves that the signal arrived and closed the dialog.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(f.facade.get(), &QBrokerConnect::disconnected, dialog.data(), &QWidget::close);
        dialog->show();
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("label"))->text().contains(QLatin1String("Goodbye")));
        f.facade->logout();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWait);
        QVERIFY(!f.facade->isConnected());
    }

    // The broker never confirms the logout: one splash for the time limit, no second one
    // from within it, and closing it is not the closing of a last window (which would start
    // the logout again, splash inside splash, and the program would never quit).
    void oneLogoutSplashWhenTheBrokerNeverAnswers()
    {
        // The status of this fake session changes only when the test sets it, so a logout request
        // stays without an answer.
        BCPtr<fakesdk::Session> session(new fakesdk::Session);
        QBrokerConnect facade(std::make_shared<yarlow::Log>(), session.get());
        session->setStatus(IBCSessionStatus::Connected);
        QTRY_VERIFY(facade.isConnected() && facade.sessionState() == hvdata::session::Connected);
        QList<LogoutDialog *> shown;
        // Starts as true, the value that fails the check below, so the test cannot pass if no
        // splash was found to ask.
        bool quitsOnClose = true;
        int nestedReturned = 0;
        // With a delay of 0 this is queued now and runs inside the event loop of the outer
        // logOutAndWait() below, while its splash is showing. The locals captured by reference are
        // still alive then, as that call has not returned.
        QTimer::singleShot(0, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *splash = qobject_cast<LogoutDialog *>(w); splash && splash->isVisible())
                    shown << splash;
            if (!shown.isEmpty())
                quitsOnClose = shown.first()->testAttribute(Qt::WA_QuitOnClose);
            // The nested call has the shorter limit, 50 ms against 300 ms, and must come back
            // without a splash or a logout request of its own.
            LogoutDialog::logOutAndWait(&facade, 50);
            ++nestedReturned;
        });
        LogoutDialog::logOutAndWait(&facade, 300);
        QCOMPARE(shown.size(), 1);
        QVERIFY(!quitsOnClose);
        QCOMPARE(nestedReturned, 1);
        // Two calls were made but only one logout reached the session.
        QCOMPARE(session->logouts, 1);
        const auto splashes = [] {
            int n = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                n += qobject_cast<LogoutDialog *>(w) != nullptr;
            // Counts hidden splashes too, since one that is closed but not deleted would be a
            // leak. The count is polled because the deletion may still be waiting in the event
            // loop.
            return n;
        };
        QTRY_COMPARE(splashes(), 0);
    }

    void logoutSplashEndsWhenDisconnected()
    {
        BCPtr<fakesdk::Session> session(new fakesdk::Session);
        QBrokerConnect facade(std::make_shared<yarlow::Log>(), session.get());
        session->setStatus(IBCSessionStatus::Connected);
        QTRY_VERIFY(facade.isConnected());
        // Queued before the call below, so the disconnect arrives while the splash is already
        // waiting for it.
        QTimer::singleShot(0, this, [&] { session->setStatus(IBCSessionStatus::Disconnected); });
        // Only a guard against a hang: the splash must close on the status, long before.
        bool limitReached = false;
        QTimer::singleShot(30000, this, [&] {
            limitReached = true;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<LogoutDialog *>(w))
                    w->close();
        });
        // The limit of 60 s lies beyond the guard's 30 s, so a splash that missed the status would
        // be closed by the guard and set limitReached, not end quietly on its own limit.
        LogoutDialog::logOutAndWait(&facade, 60000);
        QVERIFY(!limitReached);
        QCOMPARE(session->logouts, 1);
    }

    void proxyAtLogin_data()
    {
        // The first three columns are input: the proxy type from the settings and the values for
        // https_proxy and no_proxy, where empty means unset. The last three are the proxy expected
        // in the transport after the login.
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("systemProxy");
        QTest::addColumn<QByteArray>("noProxy");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        const QByteArray system("http://sys.example:3128");
        QTest::newRow("none: cleared") << 0 << system << QByteArray() << "" << 0 << "";
        QTest::newRow("system's, not the typed one") << 1 << system << QByteArray() << "sys.example" << 3128 << "";
        // Host, port and user have to be taken apart from one URL: sys.example, 8080 and alice.
        QTest::newRow("system's with a user") << 1 << QByteArray("http://alice:pw@sys.example:8080") << QByteArray()
                                              << "sys.example" << 8080 << "alice";
        QTest::newRow("system names none") << 1 << QByteArray() << QByteArray() << "" << 0 << "";
        // The exception names the broker's host, so the result is no proxy at all, although the
        // system has one.
        QTest::newRow("system excepts the broker") << 1 << system << QByteArray("broker.example") << "" << 0 << "";
        QTest::newRow("typed") << 2 << system << QByteArray() << "typed.example" << 1080 << "bob";
    }

    // The login hands the session the proxy the settings choose for the broker's address.
    void proxyAtLogin()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, systemProxy);
        QFETCH(QByteArray, noProxy);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, user);
        const QList<QByteArray> names{"http_proxy", "https_proxy", "all_proxy", "no_proxy"};
        // The flag tells a variable that was not set from one set to an empty value; qgetenv()
        // gives an empty array for both, and restoring must not mix them up.
        QList<QPair<bool, QByteArray>> saved;
        for (const QByteArray &name : names)
            saved << qMakePair(qEnvironmentVariableIsSet(name.constData()), qgetenv(name.constData()));
        // Environment and transport proxy belong to the whole process, so both are put back even
        // when a check fails and returns early.
        const auto restore = qScopeGuard([&] {
            for (int i = 0; i < names.size(); ++i) {
                if (saved.at(i).first)
                    qputenv(names.at(i).constData(), saved.at(i).second);
                else
                    qunsetenv(names.at(i).constData());
            }
            CBCTransport::setProxy(nullptr, 0, nullptr, nullptr);
        });
        // Clears the variables of the machine the test runs on, which could otherwise decide the
        // result.
        for (const QByteArray &name : names)
            qunsetenv(name.constData());
        if (!systemProxy.isEmpty())
            qputenv("https_proxy", systemProxy);
        if (!noProxy.isEmpty())
            qputenv("no_proxy", noProxy);

        Fixture f;
        {
            // The typed proxy is the same in every row, so the rows of type 0 and 1 also show that
            // it is ignored when it was not chosen.
            QSettings config(f.file(QStringLiteral("config.ini")), QSettings::IniFormat);
            config.setValue(QStringLiteral("proxy/proxyType"), type);
            config.setValue(QStringLiteral("proxy/hostName"), QStringLiteral("typed.example"));
            config.setValue(QStringLiteral("proxy/port"), 1080);
            config.setValue(QStringLiteral("proxy/user"), QStringLiteral("bob"));
            config.setValue(QStringLiteral("proxy/password"),
                            QString::fromLatin1(haverlund::brokerconnect::encryptStoredPassword("bob-pw")));
        }
        // Gives the transport a proxy to get rid of; without it, the rows expecting none would
        // pass even if the login never touched the setting.
        CBCTransport::setProxy("stale.example", 9, "stale", "stale-pw"); // from an earlier login
        BCPtr<fakesdk::Session> session(new fakesdk::Session);
        QBrokerConnect facade(std::make_shared<yarlow::Log>(), session.get());
        LoginDialog dialog(&facade);
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        child<QLineEdit>(&dialog, "loginId")->setText(QStringLiteral("VDEMO"));
        // An https address, to match the https_proxy variable set above, and with the host that
        // the no_proxy row excepts.
        child<QLineEdit>(&dialog, "host")->setText(QStringLiteral("https://broker.example/Hosts.jsp"));
        dialog.login();
        QCOMPARE(session->logins.size(), 1);
        std::string proxyHost, proxyUser;
        // Starts at -1, which no row expects, so a port of 0 must really have been written by the
        // call below.
        int proxyPort = -1;
        CBCTransport::proxy(&proxyHost, &proxyPort, &proxyUser);
        QCOMPARE(QString::fromStdString(proxyHost), host);
        QCOMPARE(proxyPort, port);
        QCOMPARE(QString::fromStdString(proxyUser), user);
    }

    void changePasswordChecks_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        // The rows also fix the order of the checks. Here "a" and "b" do not match either, yet the
        // current password is reported first; in the next row the confirmation "x" is wrong too,
        // but the unchanged password is reported before it.
        QTest::newRow("wrong current") << "nope" << "a" << "b" << "Incorrect current password.";
        QTest::newRow("same") << "vantorel-demo" << "vantorel-demo" << "x"
                              << "Your new password must be different than your current password.";
        QTest::newRow("mismatch") << "vantorel-demo" << "new-1" << "new-2"
                                  << "Please be sure that your new password matches the confirmation password.";
    }

    void changePasswordChecks()
    {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        Fixture f;
        QVERIFY(f.login());
        // Taken after the login, so that its own requests are not counted as sent by the dialog.
        const int before = f.recordedCount();
        ChangePasswordDialog dialog;
        dialog.setBrokerConnect(f.facade.get());
        child<QLineEdit>(&dialog, "currentPassword")->setText(current);
        child<QLineEdit>(&dialog, "newPassword")->setText(fresh);
        child<QLineEdit>(&dialog, "confirmPassword")->setText(confirm);
        dialog.accept();
        QCOMPARE(child<QLabel>(&dialog, "errorString")->text(), message);
        // After a mistake caught locally the button stays usable for another try, and nothing has
        // gone to the broker.
        QVERIFY(child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->isEnabled());
        QVERIFY(f.nothingSentSince(before));
    }

    // Follows one password change through the dialog, the request, the facade and the saved login,
    // and ends with an automatic login that needs the new password.
    void changePasswordThenLoginWithTheNewOne()
    {
        Fixture f;
        // Logs in with everything remembered, so there is a saved login for the change to update.
        QVERIFY(typedLogin(f, QStringLiteral("vantorel-demo"), true));
        const int before = f.recordedCount();
        ChangePasswordDialog dialog;
        dialog.setBrokerConnect(f.facade.get());
        QCOMPARE(child<QLabel>(&dialog, "username")->text(), QStringLiteral("<b>VDEMO</b>"));
        child<QLineEdit>(&dialog, "currentPassword")->setText(QStringLiteral("vantorel-demo"));
        child<QLineEdit>(&dialog, "newPassword")->setText(QStringLiteral("fresh-pass-2"));
        child<QLineEdit>(&dialog, "confirmPassword")->setText(QStringLiteral("fresh-pass-2"));
        child<QCheckBox>(&dialog, "showPassword")->setChecked(true);
        // Showing the passwords applies to the new one; the current one stays hidden even with the
        // box checked.
        QCOMPARE(child<QLineEdit>(&dialog, "newPassword")->echoMode(), QLineEdit::Normal);
        QCOMPARE(child<QLineEdit>(&dialog, "currentPassword")->echoMode(), QLineEdit::Password);
        dialog.accept();
        auto *ok = child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok);
        // The button is disabled as soon as the request is out and until the answer comes, which a
        // second accept() has to respect as well.
        QVERIFY(!ok->isEnabled());
        dialog.accept(); // pending: nothing more is sent
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(&dialog, "errorString")->text(),
                                  QStringLiteral("Your password was changed successfully."), kWait);
        // The first request recorded after the count was taken. Together with the total of before
        // + 1 further down, it shows that the second accept() sent nothing.
        const simbroker::SimRequest sent = f.nextRecorded(before);
        QCOMPARE(sent.command(), QByteArray("ChangePassword"));
        QCOMPARE(textOf(sent, simbroker::KeyNewPassword), QByteArray("fresh-pass-2"));
        QCOMPARE(f.recordedCount(), before + 1);
        // The facade holds the password in its stored, encrypted form, so it is decrypted for the
        // comparison.
        QCOMPARE(haverlund::brokerconnect::decryptStoredPassword(f.facade->password().toUtf8()),
                 QByteArray("fresh-pass-2"));
        assertNoClearPassword(f, "fresh-pass-2");

        // The saved login follows, so the next automatic login works.
        QVERIFY(logout(f));
        // Emptied so that the new password can only come from the saved login and not from what
        // the facade still remembers.
        f.facade->setPassword(QString());
        QPointer<LoginDialog> login = new LoginDialog(f.facade.get());
        QVERIFY(login->isAutoLoginChecked());
        QSignalSpy loaded(f.facade.get(), &QBrokerConnect::tablesLoaded);
        login->login();
        QVERIFY(loaded.count() > 0 || loaded.wait(kWait));
        QVERIFY(f.facade->isConnected());
    }

    void brokerRefusalShowsItsText()
    {
        Fixture f;
        QVERIFY(f.login());
        ChangePasswordDialog dialog;
        dialog.setBrokerConnect(f.facade.get());
        child<QLineEdit>(&dialog, "currentPassword")->setText(QStringLiteral("vantorel-demo"));
        // An empty new password passes the local checks, as it differs from the current one and
        // matches the confirmation, so the refusal has to come from the broker.
        child<QLineEdit>(&dialog, "newPassword")->setText(QString());
        child<QLineEdit>(&dialog, "confirmPassword")->setText(QString());
        dialog.accept();
        auto *ok = child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok);
        // The button being enabled again marks the arrival of the answer; the error text is
        // checked only after that.
        QTRY_VERIFY_WITH_TIMEOUT(ok->isEnabled(), kWait);
        QVERIFY(!child<QLabel>(&dialog, "errorString")->text().isEmpty());
        // A refused change must leave the facade's password alone, or the next login would use one
        // the broker never accepted.
        QCOMPARE(haverlund::brokerconnect::decryptStoredPassword(f.facade->password().toUtf8()),
                 QByteArray("vantorel-demo"));
    }
};

// The class has Q_OBJECT inside a .cpp file, so its moc output is included below, after the full
// class definition that it needs.
VANTOREL_TEST_CLASS(tst_LoginDialogs)
#include "tst_LoginDialogs.moc"

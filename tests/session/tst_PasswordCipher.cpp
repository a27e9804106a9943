#include "common/TestMain.h"

#include "session/PasswordCipher.h"
#include "session/StoredPassword.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace haverlund::forexconnect;

class tst_PasswordCipher : public QObject
{
    Q_OBJECT

private slots:
    void init() { setSessionPassphrase(QString()); }

    void storedFormShape()
    {
        const QByteArray stored = passwordProtectEncrypt("s3cr3t-pässword", QStringLiteral("phrase"));
        const QList<QByteArray> fields = stored.split(':');
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields.at(0), QByteArray("10000"));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(QString::fromLatin1(fields.at(1))).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^([0-9a-f]{32})+$")).match(QString::fromLatin1(fields.at(2))).hasMatch());
        QVERIFY(!stored.contains("s3cr3t"));
    }

    void roundTripWithNewSalt()
    {
        const QByteArray password = QStringLiteral("pässwörd 1").toUtf8();
        const QByteArray a = passwordProtectEncrypt(password, QStringLiteral("phrase"));
        const QByteArray b = passwordProtectEncrypt(password, QStringLiteral("phrase"));
        QVERIFY(a != b);
        QCOMPARE(passwordProtectDecrypt(a, QStringLiteral("phrase")), password);
        QCOMPARE(passwordProtectDecrypt(b, QStringLiteral("phrase")), password);
    }

    void storedIterationCountIsUsed()
    {
        const QByteArray stored = passwordProtectEncrypt("pw", QStringLiteral("phrase"), 1234);
        QVERIFY(stored.startsWith("1234:"));
        QCOMPARE(passwordProtectDecrypt(stored, QStringLiteral("phrase")), QByteArray("pw"));
        // The same salt and ciphertext under another count derive another key.
        QByteArray other = stored;
        other.replace(0, 4, "1235");
        bool ok = true;
        QVERIFY(passwordProtectDecrypt(other, QStringLiteral("phrase"), &ok).isEmpty() || !ok);
    }

    // About one wrong key in 256 yields valid padding; none of them may pass for the password.
    void wrongKeysNeverDecrypt()
    {
        const QByteArray stored = passwordProtectEncrypt("secret", QStringLiteral("phrase"), 1);
        for (int i = 0; i < 3000; ++i) {
            bool ok = true;
            const QByteArray plain = passwordProtectDecrypt(stored, QStringLiteral("guess %1").arg(i), &ok);
            if (ok || !plain.isEmpty())
                QFAIL(qPrintable(QStringLiteral("guess %1 decrypted to %2").arg(i).arg(QString::fromLatin1(plain.toHex()))));
        }
    }

    void wrongPassphraseFails()
    {
        const QByteArray stored = passwordProtectEncrypt("pw", QStringLiteral("phrase"));
        bool ok = true;
        const QByteArray plain = passwordProtectDecrypt(stored, QStringLiteral("other"), &ok);
        QVERIFY(!ok);
        QVERIFY(plain.isEmpty());
    }

    void emptyPasswordIsNotAFailure()
    {
        const QByteArray stored = encryptStoredPassword(QByteArray());
        QVERIFY(!stored.isEmpty());
        QString error = QStringLiteral("x");
        QVERIFY(decryptStoredPassword(stored, &error).isEmpty());
        QVERIFY(error.isEmpty());
        QVERIFY(decryptStoredPassword(QByteArray(), &error).isEmpty());
        QVERIFY(error.isEmpty());
    }

    void sessionRoundTrip()
    {
        const QByteArray stored = encryptStoredPassword("hunter2");
        QString error;
        QCOMPARE(decryptStoredPassword(stored, &error), QByteArray("hunter2"));
        QVERIFY(error.isEmpty());
        QVERIFY(!isLegacyStoredPassword(stored));
        QCOMPARE(upgradeStoredPassword(stored), stored);
    }

    void legacyFormIsReadAndUpgraded()
    {
        const QByteArray legacy = QByteArray("hunter2").toBase64();
        QVERIFY(isLegacyStoredPassword(legacy));
        QString error;
        QCOMPARE(decryptStoredPassword(legacy, &error), QByteArray("hunter2"));
        QVERIFY(error.isEmpty());
        const QByteArray upgraded = upgradeStoredPassword(legacy);
        QCOMPARE(upgraded.count(':'), 2);
        QCOMPARE(decryptStoredPassword(upgraded, &error), QByteArray("hunter2"));
    }

    void undecryptableValueIsRefused_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("other pass phrase") << passwordProtectEncrypt("pw", QStringLiteral("someone else"));
        QTest::newRow("garbage fields") << QByteArray("10000:zz:yy");
        QTest::newRow("zero count") << QByteArray("0:00112233445566778899aabbccddeeff:00112233445566778899aabbccddeeff");
        QTest::newRow("truncated") << QByteArray("10000:00112233445566778899aabbccddeeff:0011");
        QTest::newRow("two fields") << QByteArray("10000:0011");
        QTest::newRow("not base64 either") << QByteArray("hunter2!");
    }

    void undecryptableValueIsRefused()
    {
        QFETCH(QByteArray, stored);
        QString error;
        QVERIFY(decryptStoredPassword(stored, &error).isEmpty());
        QCOMPARE(error, QStringLiteral("saved password unreadable"));
    }

    void passphraseIsASetting()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("config.ini"));
        const QByteArray withDefault = encryptStoredPassword("pw");
        {
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue(QStringLiteral("session/passphrase"), QStringLiteral("Other0Phrase1234"));
        }
        loadSessionPassphrase(ini);
        QCOMPARE(sessionPassphrase(), QStringLiteral("Other0Phrase1234"));
        QString error;
        QVERIFY(decryptStoredPassword(withDefault, &error).isEmpty());
        QVERIFY(!error.isEmpty());
        const QByteArray withOther = encryptStoredPassword("pw");
        QCOMPARE(decryptStoredPassword(withOther, &error), QByteArray("pw"));
        // Without the key the default applies, so values written before the setting stay readable.
        loadSessionPassphrase(dir.filePath(QStringLiteral("missing.ini")));
        QCOMPARE(sessionPassphrase(), defaultSessionPassphrase());
        QCOMPARE(decryptStoredPassword(withDefault, &error), QByteArray("pw"));
    }

    void eventsRunWhileWaiting()
    {
        int ticks = 0;
        QTimer timer;
        timer.setInterval(1);
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start();
        const QByteArray stored = passwordProtectEncrypt("pw", QStringLiteral("phrase"), 200000);
        QVERIFY(!stored.isEmpty());
        QVERIFY(ticks > 0);
    }
};

VANTOREL_TEST_CLASS(tst_PasswordCipher)
#include "tst_PasswordCipher.moc"

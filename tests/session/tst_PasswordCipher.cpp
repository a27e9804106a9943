#include "common/TestMain.h"

#include "session/PasswordCipher.h"
#include "session/PasswordKey.h"
#include "session/StoredPassword.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <botan/cipher_mode.h>
#include <botan/pbkdf.h>

#include <algorithm>
#include <memory>

using namespace haverlund::brokerconnect;

namespace {

// Whether `phrase`'s key deciphers the stored form to valid PKCS#7 padding, whatever the
// text in front of it.
bool hasValidPadding(const QByteArray &stored, const QString &phrase)
{
    const QList<QByteArray> fields = stored.split(':');
    const QByteArray salt = QByteArray::fromHex(fields.value(1));
    const QByteArray cipher = QByteArray::fromHex(fields.value(2));
    const QByteArray utf8 = phrase.toUtf8();
    std::unique_ptr<Botan::PBKDF> pbkdf(Botan::get_pbkdf("PBKDF2(SHA-256)"));
    const Botan::secure_vector<uint8_t> key =
        pbkdf->derive_key(32, std::string(utf8.constData(), size_t(utf8.size())),
                          reinterpret_cast<const uint8_t *>(salt.constData()), size_t(salt.size()),
                          size_t(fields.value(0).toInt()))
            .bits_of();
    std::unique_ptr<Botan::Cipher_Mode> mode = Botan::Cipher_Mode::create("AES-256/CBC/NoPadding", Botan::DECRYPTION);
    mode->set_key(key);
    mode->start(std::vector<uint8_t>(16, 0));
    Botan::secure_vector<uint8_t> plain(cipher.constData(), cipher.constData() + cipher.size());
    mode->finish(plain);
    const uint8_t pad = plain.back();
    if (pad < 1 || pad > 16)
        return false;
    return std::all_of(plain.end() - pad, plain.end(), [pad](uint8_t byte) { return byte == pad; });
}

} // namespace

class tst_PasswordCipher : public QObject
{
    Q_OBJECT

private slots:
    void init() { setSessionPassphrase(QString()); }
    void cleanup()
    {
        setSessionPassphrase(QString());
        setFormerPassphrases({});
    }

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

    // A fixed stored form made outside the program (PBKDF2-HMAC-SHA256 and AES-256-CBC with
    // a zero IV): a change of the key derivation or the layout would make every saved
    // password unreadable.
    void knownAnswer()
    {
        const QByteArray stored =
            "10000:000102030405060708090a0b0c0d0e0f:93eebac456c6d9e0da2f909e76a1f2069c610b515e121d3414c1921782e015"
            "59c21b608d040e53681e022b70d8d27bd8240215c5ade9df8b3f2309b6846ed6d5";
        bool ok = false;
        QCOMPARE(QString::fromUtf8(passwordProtectDecrypt(stored, QStringLiteral("KnownPhrase0123x"), &ok)),
                 QStringLiteral("correct horse \u2713"));
        QVERIFY(ok);
    }

    // Only the count the program writes is accepted: a huge one would hold the login (and
    // every input) for minutes.
    void otherIterationCountsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("count");
        QTest::newRow("smaller") << QByteArray("1234");
        QTest::newRow("one more") << QByteArray("10001");
        QTest::newRow("int max") << QByteArray("2147483647");
        QTest::newRow("beyond int") << QByteArray("99999999999");
        QTest::newRow("negative") << QByteArray("-10000");
        QTest::newRow("zero") << QByteArray("0");
    }

    void otherIterationCountsAreRefused()
    {
        QFETCH(QByteArray, count);
        const QByteArray stored = passwordProtectEncrypt("pw", QStringLiteral("phrase"));
        QVERIFY(stored.startsWith("10000:"));
        QByteArray forged = stored;
        forged.replace(0, 5, count);
        bool ok = true;
        QVERIFY(passwordProtectDecrypt(forged, QStringLiteral("phrase"), &ok).isEmpty());
        QVERIFY(!ok);
        // A form written with another count is refused as well.
        const QByteArray other = passwordProtectEncrypt("pw", QStringLiteral("phrase"), 1234);
        QVERIFY(other.startsWith("1234:"));
        QVERIFY(passwordProtectDecrypt(other, QStringLiteral("phrase"), &ok).isEmpty());
        QVERIFY(!ok);
    }

    // About one wrong key in 256 deciphers to valid padding. The form below (made outside the
    // program; "Right Phrase 9" opens it) is deciphered to valid padding by the "guess" phrases
    // listed first, so only the check of the text itself can tell them from the right one.
    void wrongKeysNeverDecrypt_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<bool>("validPadding");
        for (int n : {170, 268, 386, 642, 747, 754, 902, 976})
            QTest::addRow("guess %d", n) << QStringLiteral("guess %1").arg(n) << true;
        for (int n : {0, 1, 2})
            QTest::addRow("guess %d", n) << QStringLiteral("guess %1").arg(n) << false;
        QTest::newRow("right phrase, other case") << QStringLiteral("right phrase 9") << false;
    }

    void wrongKeysNeverDecrypt()
    {
        QFETCH(QString, phrase);
        QFETCH(bool, validPadding);
        const QByteArray stored = "10000:202122232425262728292a2b2c2d2e2f:a2c39783b9f9f1abc16d10d1699b778b8e0dfc6183cd"
                                  "7651673759d7a7a723c3016327a535e0a86d37b0fcb43f51811f";
        bool ok = false;
        QCOMPARE(QString::fromUtf8(passwordProtectDecrypt(stored, QStringLiteral("Right Phrase 9"), &ok)),
                 QStringLiteral("p\u00e4ssword 7"));
        QVERIFY(ok);
        // The row tests what it names only while the phrase gives the padding it claims.
        QCOMPARE(hasValidPadding(stored, phrase), validPadding);

        ok = true;
        const QByteArray plain = passwordProtectDecrypt(stored, phrase, &ok);
        QVERIFY2(!ok && plain.isEmpty(), plain.toHex().constData());
    }

    void wrongPassphraseFails()
    {
        const QByteArray stored = passwordProtectEncrypt("pw", QStringLiteral("phrase"));
        bool ok = true;
        const QByteArray plain = passwordProtectDecrypt(stored, QStringLiteral("other"), &ok);
        QVERIFY(!ok);
        QVERIFY(plain.isEmpty());
    }

    // About one wrong key in 256 deciphers to valid padding. These forms are made outside the
    // program so that "WrongPhrase" deciphers them to well-formed text, valid padding and a
    // password in strict Base64 after 24 characters, so that only the salt in front of the text
    // tells a wrong key: with this form's own salt in front the phrase is taken as the right
    // one, with another salt's text in front it must fail.
    void wrongKeyWithValidPaddingFails_data()
    {
        QTest::addColumn<QByteArray>("cipher");
        QTest::addColumn<bool>("decrypts");
        QTest::newRow("own salt in front") << QByteArray("6b2c766ce9f27b5b3352376ac9efc7ad63dd515fb881a5c3e199072fae003b6b"
                                                         "5b8bc0d0ba9b8e92665172090c857ea4")
                                           << true;
        QTest::newRow("another salt in front") << QByteArray("f68665bf6c340086ccbd688f06c98bfcdaa121efbb123e1a7c4385ce03edd9d6"
                                                             "0c84f77bef7ce17b9cc4188a0a55f254")
                                               << false;
    }

    void wrongKeyWithValidPaddingFails()
    {
        QFETCH(QByteArray, cipher);
        QFETCH(bool, decrypts);
        const QByteArray stored = "10000:101112131415161718191a1b1c1d1e1f:" + cipher;
        bool ok = !decrypts;
        const QByteArray plain = passwordProtectDecrypt(stored, QStringLiteral("WrongPhrase"), &ok);
        QCOMPARE(ok, decrypts);
        QCOMPARE(plain, decrypts ? QByteArray("password") : QByteArray());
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
        QTest::newRow("hanging count") << QByteArray("2147483647:00112233445566778899aabbccddeeff:"
                                                     "00112233445566778899aabbccddeeff");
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

    // A pass phrase named in config.ini sits beside the values it protects: it only opens
    // what was stored under it, the user's key stores.
    void configPassphraseOnlyOpensOldValues()
    {
        const QByteArray withOther = passwordProtectEncrypt("pw", QStringLiteral("Other0Phrase1234"));
        PasswordKey key;
        key.current = QStringLiteral("user-key");
        key.install(QStringLiteral("Other0Phrase1234")); // named by config.ini
        QCOMPARE(sessionPassphrase(), QStringLiteral("user-key"));
        QString error;
        QCOMPARE(decryptStoredPassword(withOther, &error), QByteArray("pw"));
        bool ok = false;
        QCOMPARE(passwordProtectDecrypt(encryptStoredPassword("pw"), QStringLiteral("user-key"), &ok), QByteArray("pw"));
        QVERIFY(ok);
        setFormerPassphrases({});
        QVERIFY(decryptStoredPassword(withOther, &error).isEmpty());
        QVERIFY(!error.isEmpty());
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

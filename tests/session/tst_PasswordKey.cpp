#include "common/FileBytes.h"
#include "common/FileSizeLimit.h"
#include "common/TestMain.h"

#include "session/FileKeyStore.h"
#include "session/PasswordCipher.h"
#include "session/PasswordKey.h"
#include "session/StoredPassword.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace haverlund::brokerconnect;

namespace {

// A credential store that answers as told.
class FakeKeychain : public PasswordKeyStore
{
public:
    bool answers = true;
    bool refusesWrites = false;
    bool forgets = false;     // takes a key and keeps nothing
    QByteArray keepsInstead;  // takes a key and keeps this one
    QByteArray key;

    Result read(QByteArray *out, QString *problem) override
    {
        if (!answers) {
            *problem = QStringLiteral("no credential store");
            return Unavailable;
        }
        if (key.isEmpty())
            return Missing;
        *out = key;
        return Found;
    }
    bool write(const QByteArray &k, QString *) override
    {
        if (!answers || refusesWrites)
            return false;
        if (!forgets)
            key = keepsInstead.isEmpty() ? k : keepsInstead;
        return true;
    }
    void remove() override { key.clear(); }
};

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QFileDevice::Permissions modeOf(const QString &path)
{
    // The user bits mirror the owner's; compare what the file system holds.
    return QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

} // namespace

class tst_PasswordKey : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        setSessionPassphrase(QString());
        setFormerPassphrases({});
    }

    // No credential store: a random key in a file only the user can read, made once.
    void withoutKeychainAPrivateFileIsMadeOnce()
    {
        QTemporaryDir dir;
        FakeKeychain keychain;
        keychain.answers = false;
        FileKeyStore file(dir.filePath(QStringLiteral("data/password.key")));
        const PasswordKey first = PasswordKey::obtain(&keychain, file);
        QVERIFY(first.notice.isEmpty());
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(first.current).hasMatch());
        QCOMPARE(modeOf(file.path()), kOwnerOnly);
        QCOMPARE(PasswordKey::obtain(&keychain, file).current, first.current);
        QCOMPARE(PasswordKey::obtain(nullptr, file).current, first.current);

        // Another user (another data folder) gets another key.
        QTemporaryDir other;
        FileKeyStore otherFile(other.filePath(QStringLiteral("password.key")));
        QVERIFY(PasswordKey::obtain(nullptr, otherFile).current != first.current);
    }

    // The disk fills while the key is written: the key file is as it was, with no file beside it.
    void aKeyCutShortLeavesTheOldFile()
    {
        QTemporaryDir dir;
        FileKeyStore file(dir.filePath(QStringLiteral("password.key")));
        QString problem;
        QVERIFY2(file.write(QByteArray(64, 'a'), &problem), qPrintable(problem));
        bool written = true;
        {
            vantorel::test::FileSizeLimit limit(16);
            QVERIFY(limit.isActive());
            written = file.write(QByteArray(64, 'b'), &problem);
        }
        QVERIFY(!written);
        QVERIFY(!problem.isEmpty());
        QCOMPARE(bytesOf(file.path()), QByteArray(64, 'a'));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("password.key")});
    }

    // A store that answers keeps the key; no file is made.
    void keychainKeepsTheKey()
    {
        QTemporaryDir dir;
        FakeKeychain keychain;
        FileKeyStore file(dir.filePath(QStringLiteral("password.key")));
        const PasswordKey key = PasswordKey::obtain(&keychain, file);
        QCOMPARE(QString::fromLatin1(keychain.key), key.current);
        QCOMPARE(key.current.size(), 64);
        QVERIFY(!QFile::exists(file.path()));
        QCOMPARE(PasswordKey::obtain(&keychain, file).current, key.current);
    }

    // A key made while no store answered moves into the store that answers later.
    void fileKeyMovesIntoTheKeychain()
    {
        QTemporaryDir dir;
        FakeKeychain keychain;
        keychain.answers = false;
        FileKeyStore file(dir.filePath(QStringLiteral("password.key")));
        const QString made = PasswordKey::obtain(&keychain, file).current;
        keychain.answers = true;
        QCOMPARE(PasswordKey::obtain(&keychain, file).current, made);
        QCOMPARE(QString::fromLatin1(keychain.key), made);
        QVERIFY(!QFile::exists(file.path()));
    }

    // Both hold a key (a file left from before): the store's is used, the file's still opens
    // the values stored under it.
    void anOlderFileKeyStaysAFormerKey()
    {
        QTemporaryDir dir;
        FileKeyStore file(dir.filePath(QStringLiteral("password.key")));
        QVERIFY(file.write("1111", nullptr));
        FakeKeychain keychain;
        keychain.key = "2222";
        const PasswordKey key = PasswordKey::obtain(&keychain, file);
        QCOMPARE(key.current, QStringLiteral("2222"));
        QCOMPARE(key.former, QStringList{QStringLiteral("1111")});
    }

    // The store says it took the key but does not give it back: the file, the only other
    // copy, stays, and its key is used; with no file, the key goes into one.
    void theFileGoesOnlyWhenTheStoreGivesTheKeyBack_data()
    {
        QTest::addColumn<bool>("forgets");
        QTest::addColumn<bool>("fileFirst");
        QTest::newRow("forgets, file there") << true << true;
        QTest::newRow("keeps another, file there") << false << true;
        QTest::newRow("forgets, no file") << true << false;
        QTest::newRow("keeps another, no file") << false << false;
    }

    void theFileGoesOnlyWhenTheStoreGivesTheKeyBack()
    {
        QFETCH(bool, forgets);
        QFETCH(bool, fileFirst);
        QTemporaryDir dir;
        FakeKeychain keychain;
        FileKeyStore file(dir.filePath(QStringLiteral("password.key")));
        QString fileKey;
        if (fileFirst) {
            keychain.answers = false;
            fileKey = PasswordKey::obtain(&keychain, file).current;
            keychain.answers = true;
        }
        keychain.forgets = forgets;
        if (!forgets)
            keychain.keepsInstead = "0123";
        const PasswordKey key = PasswordKey::obtain(&keychain, file);
        QVERIFY(key.notice.isEmpty());
        QFile kept(file.path());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(kept.readAll()), key.current);
        if (fileFirst)
            QCOMPARE(key.current, fileKey);
        QCOMPARE(key.current.size(), 64);
        QCOMPARE(modeOf(file.path()), kOwnerOnly);
    }

    // Removing the file removes the file at its path, also when that is a link: never what
    // the link leads to.
    void removingTheKeyFileKeepsWhatALinkLeadsTo()
    {
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("precious"));
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("precious");
        }
        FileKeyStore file(dir.filePath(QStringLiteral("password.key")));
        QVERIFY(QFile::link(target, file.path()));
        file.remove();
        QVERIFY(!QFileInfo(file.path()).isSymLink());
        QVERIFY(QFile::exists(target));
        // A plain key file goes.
        QVERIFY(file.write("abc", nullptr));
        file.remove();
        QVERIFY(!QFileInfo::exists(file.path()));
    }

    void aKeyFileOthersCanReadIsClosed()
    {
        QTemporaryDir dir;
        FileKeyStore file(dir.filePath(QStringLiteral("password.key")));
        QVERIFY(file.write("abcd", nullptr));
        QVERIFY(QFile::setPermissions(file.path(), kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QCOMPARE(PasswordKey::obtain(nullptr, file).current, QStringLiteral("abcd"));
        QCOMPARE(modeOf(file.path()), kOwnerOnly);
    }

    // Nowhere to keep a key: the run goes on with the old built-in one and says so; a
    // random key kept nowhere would lose every password saved in this run.
    void nowhereToKeepAKeyIsSaid()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("data")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        FakeKeychain keychain;
        keychain.answers = false;
        FileKeyStore file(dir.filePath(QStringLiteral("data/password.key")));
        const PasswordKey key = PasswordKey::obtain(&keychain, file);
        QVERIFY(key.current.isEmpty());
        QVERIFY(key.notice.contains(QStringLiteral("cannot be kept")));
        key.install(QString());
        QCOMPARE(sessionPassphrase(), defaultSessionPassphrase());
    }

    // Values under the old built-in pass phrase, under one named in config.ini, and in the
    // older plain form are all read after the change of key, and each is re-stored under
    // the user's key; a value already under it is left as it is.
    void valuesUnderFormerKeysAreReadAndRestored_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("restored");
        QTest::newRow("built-in pass phrase") << passwordProtectEncrypt("pw 1", defaultSessionPassphrase()) << true;
        QTest::newRow("config.ini pass phrase") << passwordProtectEncrypt("pw 1", QStringLiteral("Other0Phrase1234"))
                                                << true;
        QTest::newRow("plain Base64") << QByteArray("pw 1").toBase64() << true;
        QTest::newRow("user's key") << passwordProtectEncrypt("pw 1", QStringLiteral("user-key")) << false;
    }

    void valuesUnderFormerKeysAreReadAndRestored()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, restored);
        PasswordKey key;
        key.current = QStringLiteral("user-key");
        key.install(QStringLiteral("Other0Phrase1234")); // named by config.ini
        QCOMPARE(sessionPassphrase(), QStringLiteral("user-key"));

        QString error;
        QCOMPARE(decryptStoredPassword(stored, &error), QByteArray("pw 1"));
        QVERIFY(error.isEmpty());
        const QByteArray now = upgradeStoredPassword(stored);
        QCOMPARE(now != stored, restored);
        bool ok = false;
        QCOMPARE(passwordProtectDecrypt(now, QStringLiteral("user-key"), &ok), QByteArray("pw 1"));
        QVERIFY(ok);
        QCOMPARE(upgradeStoredPassword(now), now);
    }

    // What no key opens stays as it is: nothing is lost.
    void unreadableValuesAreNotRestored()
    {
        PasswordKey key;
        key.current = QStringLiteral("user-key");
        key.install(QString());
        const QByteArray foreign = passwordProtectEncrypt("pw", QStringLiteral("someone else"));
        QCOMPARE(upgradeStoredPassword(foreign), foreign);
        QCOMPARE(upgradeStoredPassword("hunter2!"), QByteArray("hunter2!"));
        QCOMPARE(upgradeStoredPassword(QByteArray()), QByteArray());
    }
};

VANTOREL_TEST_CLASS(tst_PasswordKey)
#include "tst_PasswordKey.moc"

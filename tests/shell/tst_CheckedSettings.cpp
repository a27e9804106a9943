/*
 * Each test writes a tiny INI file with a single group g, opens it with QSettings and reads it
 * back through CheckedSettings. A read gives either the value from the file or the caller's
 * default, and text that was present but unusable is also listed in rejected() and problems(). The
 * tests therefore do their reads first and look at those two afterwards. The last test passes the
 * rejected record on to keepsUserText, which decides whether the user's text may stay in the file.
 */
#include "common/TestMain.h"

#include "shell/CheckedSettings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

class tst_CheckedSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // The counter gives each call a path of its own, because QSettings shares parsed content
    // between objects on the same path. The argument may hold several lines joined by newlines.
    // The result is a child of the test object, which deletes it, so callers must not.
    QSettings *settingsWith(const QByteArray &line)
    {
        const QString path = m_dir.filePath(QStringLiteral("c%1.ini").arg(++m_files));
        {
            // The inner block closes the file, so its bytes are on disk before QSettings opens it.
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write("[g]\n" + line + "\n");
        }
        return new QSettings(path, QSettings::IniFormat, this);
    }
    int m_files = 0;

private slots:
    // The value column is what a read with the default false returns, so each rejected row expects
    // false. An absent key gives the same false without being a rejection, whereas "k=" counts as
    // present and is refused.
    void booleans_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("value");
        QTest::addColumn<bool>("rejected");
        QTest::newRow("true") << QByteArray("k=true") << true << false;
        QTest::newRow("FALSE") << QByteArray("k=FALSE") << false << false;
        QTest::newRow("1") << QByteArray("k=1") << true << false;
        QTest::newRow("0") << QByteArray("k=0") << false << false;
        QTest::newRow("maybe") << QByteArray("k=maybe") << false << true;
        QTest::newRow("empty") << QByteArray("k=") << false << true;
        // An unquoted comma makes QSettings return a string list instead of a string.
        QTest::newRow("list") << QByteArray("k=true, false") << false << true;
        QTest::newRow("missing") << QByteArray("other=true") << false << false;
    }

    void booleans()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, value);
        QFETCH(bool, rejected);
        CheckedSettings checked(settingsWith(line));
        QCOMPARE(checked.boolValue(QStringLiteral("g/k"), false), value);
        QCOMPARE(checked.rejected().contains(QStringLiteral("g/k")), rejected);
        QCOMPARE(checked.problems().size(), rejected ? 1 : 0);
    }

    void numbers_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("rejected");
        QTest::newRow("in range") << QByteArray("k=5000") << 5000 << false;
        QTest::newRow("spaces") << QByteArray("k= 80 ") << 80 << false;
        QTest::newRow("above") << QByteArray("k=999999") << 1 << true;
        // Too large for a 32-bit int, so the conversion itself fails before the range can matter.
        QTest::newRow("beyond int") << QByteArray("k=99999999999") << 1 << true;
        QTest::newRow("negative") << QByteArray("k=-5") << 1 << true;
        QTest::newRow("text") << QByteArray("k=lots") << 1 << true;
        QTest::newRow("fraction") << QByteArray("k=2.5") << 1 << true;
    }

    void numbers()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, value);
        QFETCH(bool, rejected);
        CheckedSettings checked(settingsWith(line));
        // The arguments after the key are the default 1, the lowest value 1 and the highest 65535:
        // 5000 passes, while 999999 and -5 both come back as 1.
        QCOMPARE(checked.intValue(QStringLiteral("g/k"), 1, 1, 65535), value);
        QCOMPARE(checked.rejected().contains(QStringLiteral("g/k")), rejected);
        // value(0) gives an empty string when the list is empty, so a missing message fails the
        // check instead of reading past the end.
        if (rejected)
            QVERIFY2(checked.problems().value(0).contains(QLatin1String("a whole number from 1 to 65535; 1 is used")),
                     qPrintable(checked.problems().value(0)));
    }

    void doublesAndTexts()
    {
        CheckedSettings checked(settingsWith("d=10.7\nnan=nan\nbig=big\ns=plain text\nl=a, b"));
        QCOMPARE(checked.doubleValue(QStringLiteral("g/d"), 0), 10.7);
        // Qt converts the text "nan" to a double without error, so a successful conversion is not
        // enough for a value to be accepted.
        QCOMPARE(checked.doubleValue(QStringLiteral("g/nan"), 0), 0.0);
        QCOMPARE(checked.doubleValue(QStringLiteral("g/big"), 3), 3.0);
        QCOMPARE(checked.stringValue(QStringLiteral("g/s")), QStringLiteral("plain text"));
        // A list is no text of ours.
        QCOMPARE(checked.stringValue(QStringLiteral("g/l"), QStringLiteral("x")), QStringLiteral("x"));
        // The three are g/nan, g/big and g/l; g/d and g/s were read as they stand.
        QCOMPARE(checked.rejected().size(), 3);
    }

    void withoutSettingsEveryReadIsItsDefault()
    {
        CheckedSettings checked(nullptr);
        QVERIFY(!checked.contains(QStringLiteral("g/k")));
        QCOMPARE(checked.intValue(QStringLiteral("g/k"), 7, 0, 10), 7);
        QCOMPARE(checked.boolValue(QStringLiteral("g/k"), true), true);
        QCOMPARE(checked.stringValue(QStringLiteral("g/k"), QStringLiteral("d")), QStringLiteral("d"));
        QVERIFY(checked.problems().isEmpty());
    }

    // The writer leaves rejected text alone while the setting still holds the value used in
    // its place, and writes as soon as the user picks another.
    void keepsUserTextUntilChanged()
    {
        CheckedSettings checked(settingsWith("port=999999\nauto=maybe"));
        QCOMPARE(checked.intValue(QStringLiteral("g/port"), 5000, 1, 65535), 5000);
        QCOMPARE(checked.boolValue(QStringLiteral("g/auto"), false), false);
        // Taken only after both reads, as it has to hold the rejections they caused.
        const auto rejected = checked.rejected();
        QVERIFY(CheckedSettings::keepsUserText(rejected, QStringLiteral("g/port"), 5000));
        QVERIFY(!CheckedSettings::keepsUserText(rejected, QStringLiteral("g/port"), 6000));
        QVERIFY(CheckedSettings::keepsUserText(rejected, QStringLiteral("g/auto"), false));
        QVERIFY(!CheckedSettings::keepsUserText(rejected, QStringLiteral("g/auto"), true));
        // A key that was never rejected has no text to keep, even though 5000 equals the value
        // used for g/port.
        QVERIFY(!CheckedSettings::keepsUserText(rejected, QStringLiteral("g/other"), 5000));
    }
};

// The .moc file has to be included after this, because a class with Q_OBJECT is defined in a
// source file and not in a header.
VANTOREL_TEST_CLASS(tst_CheckedSettings)
#include "tst_CheckedSettings.moc"

#include "common/FileBytes.h"
#include "common/TestMain.h"

#include "shell/IniEdit.h"
#include "shell/SettingsFileCheck.h"

#include <QDir>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A config.ini as a user may have edited it: both kinds of comment, blank lines, a key the
// program does not know, a key written twice, groups in the user's order.
const QByteArray kUserFile = "# my settings, edited by hand\n"
                             "[dataFeed]\n"
                             "; who logs in\n"
                             "username=ann\n"
                             "autologin=true\n"
                             "\n"
                             "[mine]\n"
                             "# a group of my own\n"
                             "colour = blue\n"
                             "colour = green\n"
                             "\n"
                             "[save]\n"
                             "autoSave=true\n"
                             "saveInterval=10\n";

QString scratchFolder()
{
    return QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("ini-XXXXXX"));
}

} // namespace

class tst_IniEdit : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheChangedKeysChange()
    {
        QTemporaryDir dir(scratchFolder());
        const QString path = dir.filePath("config.ini");
        writeBytes(path, kUserFile);
        IniEdit edit(path);
        QVERIFY2(edit.problem().isEmpty(), qPrintable(edit.problem()));
        QSettings &settings = *edit.settings();
        QCOMPARE(settings.value("mine/colour").toString(), QString("green"));
        settings.setValue("save/saveInterval", 15);    // changed in place
        settings.setValue("save/autoSave", true);      // the same value: the line stays
        settings.setValue("dataFeed/connection", "Demo"); // new, at the end of its group
        settings.remove("dataFeed/autologin");          // removed
        settings.setValue("window/geometry", QByteArray("\x01\x02", 2)); // a new group at the end
        const FileWriteResult written = edit.commit();
        QVERIFY2(written.ok, qPrintable(written.reason));
        QCOMPARE(bytesOf(path), QByteArray("# my settings, edited by hand\n"
                                           "[dataFeed]\n"
                                           "; who logs in\n"
                                           "username=ann\n"
                                           "connection=Demo\n"
                                           "\n"
                                           "[mine]\n"
                                           "# a group of my own\n"
                                           "colour = blue\n"
                                           "colour = green\n"
                                           "\n"
                                           "[save]\n"
                                           "autoSave=true\n"
                                           "saveInterval=15\n"
                                           "\n"
                                           "[window]\n"
                                           "geometry=@ByteArray(\\x1\\x2)\n"));
        const QSettings back(path, QSettings::IniFormat);
        QCOMPARE(back.value("window/geometry").toByteArray(), QByteArray("\x01\x02", 2));
        QCOMPARE(back.value("save/saveInterval").toInt(), 15);
        QCOMPARE(back.value("dataFeed/username").toString(), QString("ann"));
        QVERIFY(!back.contains("dataFeed/autologin"));
    }

    void aKeyWrittenTwiceChangesWhereQtReadsIt()
    {
        QTemporaryDir dir(scratchFolder());
        const QString path = dir.filePath("config.ini");
        writeBytes(path, kUserFile);
        IniEdit edit(path);
        edit.settings()->setValue("mine/colour", "red");
        QVERIFY(edit.commit().ok);
        const QByteArray text = bytesOf(path);
        QVERIFY2(text.contains("colour = blue\ncolour = red\n"), text.constData());
        QCOMPARE(QSettings(path, QSettings::IniFormat).value("mine/colour").toString(), QString("red"));
    }

    void tenClosesLeaveTheUsersLinesAsTheyWere()
    {
        QTemporaryDir dir(scratchFolder());
        const QString path = dir.filePath("config.ini");
        writeBytes(path, kUserFile);
        // Two writers in turn, as at the close: each sets its own keys only.
        for (int close = 0; close < 10; ++close) {
            IniEdit window(path);
            window.settings()->setValue("widgets/statusBar", true);
            window.settings()->setValue("workspace/last", "Default");
            QVERIFY(window.commit().ok);
            IniEdit application(path);
            application.settings()->setValue("save/autoSave", true);
            application.settings()->setValue("telemetry/clientId", "{1}");
            QVERIFY(application.commit().ok);
        }
        const QByteArray text = bytesOf(path);
        QVERIFY2(text.startsWith(kUserFile), text.constData());
        QCOMPARE(text.count("statusBar"), 1);
        QCOMPARE(text.count("clientId"), 1);
        QCOMPARE(QSettings(path, QSettings::IniFormat).value("workspace/last").toString(), QString("Default"));
    }

    void nothingChangedIsNotWritten()
    {
        QTemporaryDir dir(scratchFolder());
        const QString path = dir.filePath("config.ini");
        writeBytes(path, "a=1"); // no line end at all
        IniEdit edit(path);
        edit.settings()->setValue("a", 1);
        QCOMPARE(edit.text(), QByteArray("a=1"));
        QVERIFY(edit.commit().ok);
        QCOMPARE(bytesOf(path), QByteArray("a=1"));
    }

    void aHashCommentIsNoProblemOfTheFile()
    {
        QTemporaryDir dir(scratchFolder());
        const QString path = dir.filePath("config.ini");
        writeBytes(path, kUserFile);
        QCOMPARE(SettingsFileCheck::problem(path), QString());
        QCOMPARE(SettingsFileCheck::keepAsideIfUnusable(path), QString());
        QCOMPARE(bytesOf(path), kUserFile);
        // A line Qt cannot read is still one.
        writeBytes(path, "[a]\nno equals sign here\n");
        QVERIFY(!SettingsFileCheck::problem(path).isEmpty());
    }

    void aFileThatCannotBeReadIsNotWritten()
    {
        QTemporaryDir dir(scratchFolder());
        const QString path = dir.filePath("config.ini");
        const QByteArray text = "[a]\nx=1\nno equals sign here\n";
        writeBytes(path, text);
        IniEdit edit(path);
        QVERIFY(!edit.problem().isEmpty());
        edit.settings()->setValue("a/x", 2);
        const FileWriteResult written = edit.commit();
        QVERIFY(!written.ok);
        QVERIFY2(written.reason.contains("config.ini"), qPrintable(written.reason));
        QCOMPARE(bytesOf(path), text);
    }

    void valuesReadBackAsQtWroteThem_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text") << "a/text" << QVariant(QString("plain"));
        QTest::newRow("text with marks") << "a/marks" << QVariant(QString(" a;b,c=d \"q\" \\ \t\n end "));
        QTest::newRow("text beyond ASCII") << "a/euro" << QVariant(QString::fromUtf8("5 \xe2\x82\xac, caf\xc3\xa9"));
        QTest::newRow("text starting with @") << "a/at" << QVariant(QString("@Variant(x)"));
        QTest::newRow("empty text") << "a/empty" << QVariant(QString());
        QTest::newRow("int") << "a/int" << QVariant(-42);
        QTest::newRow("double") << "a/double" << QVariant(1.25);
        QTest::newRow("bool") << "a/bool" << QVariant(false);
        QTest::newRow("list of one") << "a/one" << QVariant(QStringList{"x"});
        QTest::newRow("list of two") << "a/two" << QVariant(QStringList{"x", "y, z"});
        QTest::newRow("list of three") << "a/three" << QVariant(QStringList{"1", "", "3"});
        QTest::newRow("empty list") << "a/none" << QVariant(QStringList());
        QTest::newRow("bytes") << "a/bytes" << QVariant(QByteArray("\0\x01\x7f\x80\xff=;a", 9));
        QTest::newRow("rect") << "a/rect" << QVariant(QRect(1, -2, 30, 40));
        QTest::newRow("size") << "a/size" << QVariant(QSize(3, 4));
        QTest::newRow("point") << "a/point" << QVariant(QPoint(-5, 6));
        QTest::newRow("map") << "a/map" << QVariant(QVariantMap{{"k", 1}, {"l", "two"}});
        QTest::newRow("key with spaces and marks") << "my group/a key=%;x" << QVariant(QString("v"));
        QTest::newRow("key beyond Latin-1") << QString::fromUtf8("g/\xe2\x82\xac") << QVariant(QString("v"));
        QTest::newRow("nested key") << "a/b/c" << QVariant(QString("deep"));
        QTest::newRow("general key") << "top" << QVariant(QString("level"));
        QTest::newRow("a group named general") << "general/x" << QVariant(QString("g"));
    }

    void valuesReadBackAsQtWroteThem()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QTemporaryDir dir(scratchFolder());
        // The same text as Qt's own writer makes ...
        const QString byQt = dir.filePath("qt.ini");
        {
            QSettings settings(byQt, QSettings::IniFormat);
            settings.setValue(key, value);
        }
        IniEdit edit(dir.filePath("edit.ini"), IniEdit::Anew);
        edit.settings()->setValue(key, value);
        QCOMPARE(edit.text(), bytesOf(byQt));
        // ... read back as the value, also when added to a file of the user's.
        const QString path = dir.filePath("user.ini");
        writeBytes(path, "# mine\n[a]\nkeep=1\n");
        IniEdit user(path);
        user.settings()->setValue(key, value);
        QVERIFY(user.commit().ok);
        // Qt answers from its cache for a file it wrote itself: its text is read from a copy.
        writeBytes(dir.filePath("qt-copy.ini"), bytesOf(byQt));
        const QSettings back(path, QSettings::IniFormat);
        QCOMPARE(back.value(key), QSettings(dir.filePath("qt-copy.ini"), QSettings::IniFormat).value(key));
        QCOMPARE(back.value("a/keep").toInt(), 1);
        QVERIFY(bytesOf(path).contains("# mine\n[a]\nkeep=1\n"));
    }
};

VANTOREL_TEST_CLASS(tst_IniEdit)
#include "tst_IniEdit.moc"

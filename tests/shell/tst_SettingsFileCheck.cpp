#include "common/TestMain.h"

#include "common/WriterFaults.h"
#include "shell/IniEdit.h"
#include "shell/SettingsFileCheck.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QPen>
#include <QFont>
#include <QBrush>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QLocale>
#include <QLineF>
#include <QRectF>
#include <QTest>

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A stored list that claims 2^31 - 1 elements: Qt reserves room for all of them.
const QByteArray kHugeList = "@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)";

} // namespace

class tst_SettingsFileCheck : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path() const { return m_dir.filePath(QStringLiteral("config.ini")); }

private slots:
    // Each test's texts checked on copies of its own, not answered from the tests before.
    void init()
    {
        QFile::remove(path());
        SettingsFileCheck::forgetCheckedTexts();
    }

    // A text checked again, also between others, gets the answer it got, with its values and
    // key count where the first asker wanted none.
    void aTextCheckedAgainGetsItsAnswer()
    {
        const QByteArray good = "[a]\nx=1\ny=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n";
        const QByteArray bad = "[a]\nx=1\nno equals sign\n";
        for (const QByteArray &text : {good, good, bad, good, bad, bad, good}) {
            const bool isGood = text == good;
            QCOMPARE(SettingsFileCheck::problemOfText(text).isEmpty(), isGood);
            int keys = -1;
            QMap<QString, QVariant> values;
            const QString problem = SettingsFileCheck::problemOfFile(path(), text, &keys, &values);
            QCOMPARE(problem.isEmpty(), isGood);
            if (isGood) {
                QCOMPARE(keys, 2);
                QCOMPARE(values.value("a/x").toString(), QString("1"));
                QCOMPARE(values.value("a/y").toInt(), 5);
            } else {
                QVERIFY2(problem.contains("no equals sign"), qPrintable(problem));
                QVERIFY(values.isEmpty());
            }
        }
    }

    // The last 256 texts checked are answered again without a copy; an older one is checked
    // again, which here, with no folder to copy into, cannot be. A line Qt cannot read needs no
    // copy to be found.
    void recentTextsAreAnsweredWithoutACopy()
    {
        const auto textOf = [](int i) {
            QByteArray text = "[t" + QByteArray::number(i) + "]\n";
            for (int key = 0; key <= i % 3; ++key)
                text += "k" + QByteArray::number(key) + "=1\n";
            return text;
        };
        for (int i = 0; i < 300; ++i) {
            int keys = -1;
            QCOMPARE(SettingsFileCheck::problemOfText(textOf(i), &keys), QString());
            QCOMPARE(keys, i % 3 + 1);
        }
        const QString notAFolder = m_dir.filePath(QStringLiteral("not-a-folder"));
        write(notAFolder, "a file\n");
        const QByteArray tmp = qgetenv("TMPDIR");
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(notAFolder));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(notAFolder));
        const auto restore = qScopeGuard([&] {
            qputenv("TMPDIR", tmp);
            qputenv("XDG_RUNTIME_DIR", runtime);
            QFile::remove(notAFolder);
        });
        for (const int i : {299, 298, 44, 43, 0}) {
            int keys = -1;
            const QString problem = SettingsFileCheck::problemOfText(textOf(i), &keys);
            if (i >= 300 - 256) {
                QCOMPARE(problem, QString());
                QCOMPARE(keys, i % 3 + 1);
            } else {
                QCOMPARE(problem, QStringLiteral("no scratch copy to check it on"));
            }
        }
        QCOMPARE(SettingsFileCheck::problemOfText("[a]\nx=1\njunk\n"),
                 QStringLiteral("it is not in the INI form: line 3 (\"junk\") is no key, group nor comment"));
    }

    // What Qt itself writes, with what users add by hand, is read whole.
    void qtWrittenFileIsUsable()
    {
        {
            QSettings settings(path(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("window/geometry"), QByteArray("\0\1\2\xff", 4));
            // A window's saved geometry starts with byte 1; a byte array may hold an "@".
            settings.setValue(QStringLiteral("window/state"), QByteArray("\x1\xd9\xd0\xcb\0\x3", 6));
            settings.setValue(QStringLiteral("window/at"), QByteArray("@Variant(x)\x40"));
            settings.setValue(QStringLiteral("window/list"), QVariantList{QByteArray("\x1\x2"), QStringLiteral("t")});
            settings.setValue(QStringLiteral("window/size"), QSize(800, 600));
            settings.setValue(QStringLiteral("window/rect"), QRect(1, 2, 3, 4));
            settings.setValue(QStringLiteral("export/colour"), QColor(10, 20, 30));
            settings.setValue(QStringLiteral("export/list"), QStringList{QStringLiteral("a, b"), QStringLiteral("c")});
            settings.setValue(QStringLiteral("export/map"),
                              QVariantMap{{QStringLiteral("k"), QVariantList{1, QStringLiteral("x")}}});
            settings.setValue(QStringLiteral("internationalization/localization/name"), QStringLiteral("fr_FR"));
            settings.setValue(QStringLiteral("text/quoted"), QStringLiteral("semi; colon = \"q\""));
            settings.setValue(QStringLiteral("text/at"), QStringLiteral("@Variant(not one)"));
            // What a chart's drawings keep.
            QPen dashed(QBrush(QColor(1, 2, 3), Qt::Dense4Pattern), 2.5, Qt::CustomDashLine);
            dashed.setDashPattern({1, 2, 3, 4});
            settings.setValue(QStringLiteral("drawings/pen"), dashed);
            settings.setValue(QStringLiteral("drawings/brush"), QBrush(QColor(9, 8, 7)));
            settings.setValue(QStringLiteral("drawings/font"), QFont(QStringLiteral("Sans"), 11));
            settings.setValue(QStringLiteral("drawings/points"),
                              QVariantMap{{QStringLiteral("p1"), QPointF(1.5, 2)}, {QStringLiteral("p2"), QPointF()}});
            settings.setValue(QStringLiteral("drawings/list"), QVariantList{QPointF(1, 2), QSizeF(3, 4), 1.5, true});
            // What a news pane keeps, and other values Qt streams of fixed size.
            settings.setValue(QStringLiteral("feed/url"), QUrl(QStringLiteral("https://example.com/news.rss")));
            settings.setValue(QStringLiteral("feed/none"), QUrl());
            settings.setValue(QStringLiteral("other/rectf"), QRectF(1, 2, 3, 4));
            settings.setValue(QStringLiteral("other/linef"), QLineF(1, 2, 3, 4));
            settings.setValue(QStringLiteral("other/char"), QChar(0x263a));
            settings.setValue(QStringLiteral("other/locale"), QLocale(QLocale::French));
        }
        QByteArray bytes = read(path());
        bytes.prepend("; a comment\r\n\r\n");
        bytes.append("\n[hand]\r\nmultiline=first \\\r\n  second\nquoted=\"over\nlines\"\n  spaced = 1 ; trailing\n");
        write(path(), bytes);
        QCOMPARE(SettingsFileCheck::problem(path()), QString());
        QSettings settings(path(), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("export/colour")).value<QColor>(), QColor(10, 20, 30));
        QCOMPARE(settings.value(QStringLiteral("text/at")).toString(), QStringLiteral("@Variant(not one)"));
        QCOMPARE(settings.value(QStringLiteral("drawings/pen")).value<QPen>().dashPattern(), QVector<qreal>({1, 2, 3, 4}));
        QCOMPARE(settings.value(QStringLiteral("hand/spaced")).toString(), QStringLiteral("1"));
        QCOMPARE(settings.value(QStringLiteral("feed/url")).toUrl(), QUrl(QStringLiteral("https://example.com/news.rss")));
        QCOMPARE(settings.value(QStringLiteral("other/rectf")).toRectF(), QRectF(1, 2, 3, 4));
        QCOMPARE(settings.value(QStringLiteral("window/state")).toByteArray(), QByteArray("\x1\xd9\xd0\xcb\0\x3", 6));
    }

    // A key Qt cannot name back is no fault where no stored value could stand under it.
    void keysWithoutANameBesidePlainTextAreUsable()
    {
        write(path(), "=x\n[g]\n=y\nkey=1\n[h]\na\\\\b=2\n");
        QCOMPARE(SettingsFileCheck::problem(path()), QString());
    }

    // A text may start with character 1 (a symbol of the alert file read as the user wrote it),
    // raw or escaped as the program writes it back: it is text, not a stored value.
    void textsStartingWithCharacterOneAreUsable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("raw") << QByteArray("[0]\nsymbol=\x01\x00\x00\t/U\n", 18);
        QTest::newRow("escaped as hex") << QByteArray("[0]\nsymbol=\\x1\\0\\0\\t/U\n");
        QTest::newRow("escaped as hex with zeros") << QByteArray("[0]\nsymbol=\\x01/A\n");
        QTest::newRow("escaped as octal") << QByteArray("[0]\nsymbol=\\001A\n");
        QTest::newRow("in a list") << QByteArray("[0]\nsymbols=a, \\x1\n");
    }

    void textsStartingWithCharacterOneAreUsable()
    {
        QFETCH(QByteArray, bytes);
        write(path(), bytes);
        QCOMPARE(SettingsFileCheck::problem(path()), QString());
    }

    // What the program writes of such a text, it takes again.
    void writtenTextStartingWithCharacterOneIsUsable()
    {
        const QString symbol = QString(QChar(1)) + QStringLiteral("EUR/USD");
        {
            IniEdit file(path(), IniEdit::Anew);
            file.settings()->setValue(QStringLiteral("0/symbol"), symbol);
            QVERIFY(file.commit().ok);
        }
        QCOMPARE(SettingsFileCheck::problem(path()), QString());
        QCOMPARE(QSettings(path(), QSettings::IniFormat).value(QStringLiteral("0/symbol")).toString(), symbol);
    }

    void missingAndEmptyFilesAreUsable()
    {
        QCOMPARE(SettingsFileCheck::problem(path()), QString());
        write(path(), QByteArray());
        QCOMPARE(SettingsFileCheck::problem(path()), QString());
    }

    void unusableFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("huge list in the locale")
            << QByteArray("[internationalization]\nlocalization\\name=" + kHugeList + "\n") << "cannot be built";
        QTest::newRow("huge list in another group")
            << QByteArray("[save]\nautoSave=true\n[window]\nstate=" + kHugeList + "\n") << "cannot be built";
        QTest::newRow("huge list inside a list")
            << QByteArray("[a]\nb=1, " + kHugeList + "\n") << "cannot be built";
        QTest::newRow("huge string list")
            << QByteArray("[a]\nb=@Variant(\\0\\0\\0\\xb\\x7f\\xff\\xff\\xff)\n") << "cannot be built";
        // A pen whose dash list counts a billion entries: Qt's own reader writes past the
        // allocation that fails (a crash, not an exception).
        QTest::newRow("pen with a huge dash list")
            << QByteArray("[d]\npen=@Variant(\\0\\0\\0MQ@\\0\\0\\0\\0\\0\\0\\0\\x1\\x1\\xff\\xff\\x82\\x82\\x64\\xDFKai-"
                          "SB64\\xc8\\xc8\\0\\0@\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0)\n")
            << "cannot be built";
        QTest::newRow("pen in a list")
            << QByteArray("[d]\npen=1, @Variant(\\0\\0\\0MQ@\\0\\0\\0\\0\\0\\0\\0\\x1\\x1\\xff\\xff\\0\\0\\0\\0\\0\\0\\0\\0"
                          "@\\0\\0\\0\\0\\0\\0\\0@\\0\\0\\0)\n")
            << "cannot be built";
        QTest::newRow("gradient brush")
            << QByteArray("[d]\nbrush=@Variant(\\0\\0\\0\\x42\\xf\\x1\\xff\\xff\\0\\0\\0\\0\\0\\0\\0\\0\\x7f\\xff\\xff\\xff)\n")
            << "cannot be built";
        // Qt stores a colour's kind as it reads it: a kind it does not know is no colour.
        QTest::newRow("colour of an unknown kind")
            << QByteArray("[d]\ncolor=@Variant(\\0\\0\\0\\x43\\xd2\\xff\\xff\\0\\0\\0\\0\\0\\0\\0\\0)\n")
            << "cannot be built";
        QTest::newRow("pen whose colour is of an unknown kind")
            << QByteArray("[d]\npen=@Variant(\\0\\0\\0MQ@\\0\\0\\0\\0\\0\\0\\0\\x1\\x6\\xff\\xff\\0\\0\\0\\0\\0\\0\\0\\0"
                          "@\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0)\n")
            << "cannot be built";
        // Qt builds the value of every line, also of a key it reads again later: the value it
        // keeps (a pen that can be built) is not the only one built.
        const QByteArray hugePen("@Variant(\\0\\0\\0MQ@\\0\\0\\0\\0\\0\\0\\0\\x1\\x1\\xff\\xff\\x82\\x82\\x64\\xDF"
                                 "Kai-SB64\\xc8\\xc8\\0\\0@\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0)");
        const QByteArray pen("@Variant(\\0\\0\\0MQ@\\b\\0\\0\\0\\0\\0\\0\\x1\\x1\\xff\\xffPPdd\\xc8\\xc8\\0\\0@\\0\\0\\0\\0\\0\\0\\0"
                             "\\0\\0\\0\\0)");
        QTest::newRow("pen with a huge dash list under a key written twice")
            << QByteArray("[d]\nsymbolPen=" + hugePen + "\nsymbolPen=" + pen + "\n") << "cannot be built";
        QTest::newRow("pen with a huge dash list in a group written twice")
            << QByteArray("[d]\npen=" + hugePen + "\n[e]\nx=1\n[d]\npen=" + pen + "\n") << "cannot be built";
        QTest::newRow("pen with a huge dash list under a key spelt twice")
            << QByteArray("[d]\n%70en=" + hugePen + "\npen=" + pen + "\n") << "cannot be built";
        QTest::newRow("pen with a huge dash list in General and in its group")
            << QByteArray("d\\pen=" + hugePen + "\n[d]\npen=" + pen + "\n") << "cannot be built";
        // Qt reads a value's quotes, escapes and continued lines before it looks for its prefix.
        const QByteArray hugePenBody = hugePen.mid(9);
        QTest::newRow("stored value spelt with quotes")
            << QByteArray("[d]\npen=@\"Variant(" + hugePenBody + "\"\n") << "escapes";
        QTest::newRow("stored value spelt over a continued line")
            << QByteArray("[d]\npen=@Var\\\niant(" + hugePenBody + "\n") << "escapes";
        QTest::newRow("stored value spelt in a hex escape beyond 16 bits")
            << QByteArray("[d]\npen=\\x10040Variant(" + hugePenBody + "\n") << "escapes";
        QTest::newRow("stored value spelt in an octal escape beyond 16 bits")
            << QByteArray("[d]\npen=\\200100Variant(" + hugePenBody + "\n") << "escapes";
        QTest::newRow("pen with a huge dash list, its prefix spelt with quotes beside a plain one")
            << QByteArray("[d]\npen=1, " + pen + ", @\"Variant(\"" + hugePenBody + "\n") << "cannot be built";
        // A reader that opens the file itself takes a '#' line for a key line.
        QTest::newRow("huge list on a '#' line")
            << QByteArray("[a]\nx=1\n#b=" + kHugeList + "\n") << "cannot be built";
        // Where a '#' comment's quotes end on another line for that reader, a '#' line that
        // the comment reading holds within a group's quotes starts a line of its own.
        QTest::newRow("huge list on a '#' line within quotes of the comment reading")
            << QByteArray("#t\"\r[\"]\n#=" + kHugeList + "\n") << "cannot be built";
        QTest::newRow("huge list on the second '#' line so placed")
            << QByteArray("#t\"\r[\"]\n#a=1\n#=" + kHugeList + "\n") << "cannot be built";
        // The other way round: the quotes of a '#' line hold, for a reader that takes it for a key
        // line, a line that Qt given '#' lines as comments reads.
        QTest::newRow("pen with a huge dash list held within the quotes of a '#' line read as a key")
            << QByteArray("[a]\n#c=\"\nb=" + hugePen + "\n#\"\n") << "cannot be built";
        QTest::newRow("huge list beside a plain '#' comment")
            << QByteArray("[a]\n#c=1\nb=" + kHugeList + "\n") << "cannot be built";
        QTest::newRow("huge list behind a mark beside a plain '#' comment")
            << QByteArray("\xef\xbb\xbf[a]\n# plain\nb=" + kHugeList + "\n") << "cannot be built";
        QTest::newRow("type the program never writes")
            << QByteArray("[d]\nimage=@Variant(\\0\\0\\0\\x46\\0\\0\\0\\0)\n") << "cannot be built";
        QTest::newRow("stored value spelt in escapes")
            << QByteArray("[d]\npen=\\x40Variant(\\0\\0\\0MQ)\n") << "escapes";
        QTest::newRow("stored value spelt in escapes beside a character 1")
            << QByteArray("[d]\nsymbol=\\x1/A\npen=\\100Variant(\\0\\0\\0MQ)\n") << "escapes";
        // Under a key Qt cannot name back, a stored value is still built by Qt's reading.
        const QByteArray polygon("@Variant(\\0\\0\\0G1ct)");
        QTest::newRow("stored value under an empty key") << QByteArray("=" + polygon + "\n") << "without a name";
        QTest::newRow("stored value under an empty key in a group")
            << QByteArray("[a]\nx=1\n[g]\n=" + polygon + "\n") << "without a name";
        QTest::newRow("stored value under a key of slashes") << QByteArray("[a]\n\\\\=" + polygon + "\n") << "without a name";
        QTest::newRow("stored value under a doubled slash") << QByteArray("a\\\\b=" + polygon + "\n") << "without a name";
        QTest::newRow("stored date") << QByteArray("[d]\nwhen=@DateTime(\\0\\0\\0\\x10\\0)\n") << "date";
        QTest::newRow("line without a key")
            << QByteArray("[a]\nx=1\njunk line\ny=2\n") << "INI form: line 3 (\"junk line\") is no key, group nor comment";
        QTest::newRow("line without a key, CR line ends")
            << QByteArray("[a]\rx=1\r# mine\rjunk line\ry=2\r") << "INI form: line 4 (\"junk line\")";
        QTest::newRow("binary garbage")
            << QByteArray("[a]\nx=1\n\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 26) << "INI form";
        QTest::newRow("unterminated group")
            << QByteArray("[a]\nx=1\n[broken\ny=2\n") << "INI form: line 3 (\"[broken\") is a group without its ']'";
        QTest::newRow("junk behind a byte-order mark")
            << QByteArray("\xef\xbb\xbf; mine\r\n[a]\r\nx=Z\xc3\xbcrich\r\nno key\r\n") << "INI form: line 4 (\"no key\")";
        // Found where the stored values are walked, and where a '#' comment spares that walk.
        QTest::newRow("line without a key among stored values")
            << QByteArray("[a]\nv=" + pen + "\njunk line\nw=" + pen + "\n") << "INI form: line 3 (\"junk line\")";
        QTest::newRow("group without its ']' after a '#' comment and a stored value")
            << QByteArray("[a]\n# mine\nv=" + pen + "\n[b\nx=1\n") << "INI form: line 4 (\"[b\") is a group without its ']'";
    }

    void unusableFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        write(path(), bytes);
        const QString problem = SettingsFileCheck::problem(path());
        QVERIFY2(problem.contains(reason), qPrintable(problem));
        // Checking leaves the file as it was and Qt's view of it unspoilt.
        QCOMPARE(read(path()), bytes);
        write(path(), "[a]\nx=5\n");
        QCOMPARE(QSettings(path(), QSettings::IniFormat).value(QStringLiteral("a/x")).toInt(), 5);
    }

    // A value found whole under a key is found so again without a walk, but under a key Qt
    // cannot name back it is still refused, in a file of its own or beside the first.
    void aValueFoundWholeIsRefusedUnderAKeyWithoutAName_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray colour("@Variant(\\0\\0\\0\\x43\\x1\\xff\\xff\\0\\0\\0\\0\\0\\0\\0\\0)");
        QTest::newRow("under a key") << QByteArray("[w]\npen=" + colour + "\n") << QString();
        QTest::newRow("under a key again, and a list") << QByteArray("[w]\nx=1, " + colour + "\npen=" + colour + "\n")
                                                       << QString();
        QTest::newRow("under none") << QByteArray("=" + colour + "\n") << "without a name";
        QTest::newRow("under a key and in a group under none")
            << QByteArray("[w]\npen=" + colour + "\n[g]\n=" + colour + "\n") << "without a name";
        QTest::newRow("under a doubled slash") << QByteArray("[w]\na//b=" + colour + "\n") << "without a name";
    }

    void aValueFoundWholeIsRefusedUnderAKeyWithoutAName()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString problem = SettingsFileCheck::problemOfText(bytes);
        if (reason.isEmpty())
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        else
            QVERIFY2(problem.contains(reason), qPrintable(problem));
    }

    // The scratch copies a check parses go with it, from the temporary folder too, whatever the
    // file held.
    void checksLeaveNoScratchCopy_data()
    {
        unusableFiles_data();
        QTest::newRow("usable, with a stored value")
            << QByteArray("[w]\nsize=@Size(640 480)\nbytes=@ByteArray(\\x1\\x2)\npen=@Variant(\\0\\0\\0\\x43\\x1\\xff"
                          "\\xff\\0\\0\\0\\0\\0\\0\\0\\0)\n")
            << QString();
    }

    void checksLeaveNoScratchCopy()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        write(path(), bytes);
        const QString scratch = m_dir.filePath(QStringLiteral("scratch"));
        QVERIFY(QDir().mkpath(scratch));
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(scratch));
        const QString problem = SettingsFileCheck::problem(path());
        qputenv("TMPDIR", tmp);
        QVERIFY2(reason.isEmpty() ? problem.isEmpty() : problem.contains(reason), qPrintable(problem));
        QCOMPARE(QDir(scratch).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(QDir(scratch).removeRecursively());
    }

    // With no temporary or runtime folder to copy into (a full disk, a removed folder), the
    // checks still run, on a copy beside the file, and leave nothing behind: no unchecked value
    // reaches Qt's reader.
    void unusableFilesWithoutATemporaryFolder_data() { unusableFiles_data(); }

    void unusableFilesWithoutATemporaryFolder()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        vantorel::test::SmallDisk full(m_dir.filePath(QStringLiteral("full")), 64);
        if (!full.isMounted())
            QSKIP("no small disk can be mounted here");
        QVERIFY(full.fill(0));
        // A runtime folder as Qt wants one, else it makes one of its own in the temporary folder.
        QVERIFY(QFile::setPermissions(m_dir.filePath(QStringLiteral("full")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        write(path(), bytes);
        const QByteArray tmp = qgetenv("TMPDIR");
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(m_dir.filePath(QStringLiteral("full"))));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("full"))));
        const QString problem = SettingsFileCheck::problem(path());
        qputenv("TMPDIR", tmp);
        qputenv("XDG_RUNTIME_DIR", runtime);
        QVERIFY2(problem.contains(reason), qPrintable(problem));
        QCOMPARE(read(path()), bytes);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("config.ini"), QStringLiteral("full")}));
        QCOMPARE(vantorel::test::entriesOf(m_dir.filePath(QStringLiteral("full"))), QStringList());
    }

    void oversizedFileIsUnusable()
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(SettingsFileCheck::maximumSize + 1));
        file.close();
        QVERIFY(SettingsFileCheck::problem(path()).contains(QLatin1String("larger")));
    }

    void folderInPlaceOfTheFileIsUnusable()
    {
        QVERIFY(QDir().mkpath(path()));
        QVERIFY(!SettingsFileCheck::problem(path()).isEmpty());
        QVERIFY(QDir(path()).removeRecursively());
    }

    void keepAsideMovesTheUserTextNextToIt()
    {
        const QByteArray bytes("[a]\nx=" + kHugeList + "\n");
        write(path(), bytes);
        const QString notice = SettingsFileCheck::keepAsideIfUnusable(path());
        QVERIFY(!QFile::exists(path()));
        const QStringList aside = QDir(m_dir.path()).entryList({QStringLiteral("config.ini.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(read(m_dir.filePath(aside.first())), bytes);
        QVERIFY2(notice.contains(aside.first()) && notice.contains(QLatin1String("defaults are used")),
                 qPrintable(notice));

        // A second damaged file the same second gets a name of its own.
        write(path(), bytes);
        QVERIFY(!SettingsFileCheck::keepAsideIfUnusable(path()).isEmpty());
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("config.ini.unreadable-*")}).size(), 2);
        // Both names are known for what they are; the user's own names are not.
        for (const QString &name : QDir(m_dir.path()).entryList({QStringLiteral("config.ini.unreadable-*")})) {
            QVERIFY2(SettingsFileCheck::isKeptAside(name), qPrintable(name));
            QFile::remove(m_dir.filePath(name));
        }
        QVERIFY(!SettingsFileCheck::isKeptAside(QStringLiteral("config.ini")));
        QVERIFY(!SettingsFileCheck::isKeptAside(QStringLiteral("list.unreadable-soon")));
        QVERIFY(!SettingsFileCheck::isKeptAside(QStringLiteral("x.unreadable-20261217-101010.txt")));
    }

    // Files as other editors write them are usable as they are and stay byte for byte: a
    // byte-order mark (the text behind it read as UTF-8, as the mark says), '#' comments, CR or
    // CRLF line ends.
    void filesOfOtherEditorsStay_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("intervalKey");
        QTest::addColumn<QString>("name");
        QTest::newRow("byte-order mark, ASCII")
            << QByteArray("\xef\xbb\xbf[save]\nsaveInterval=25\n[workspace]\nlast=Desk\n") << "save/saveInterval" << "Desk";
        QTest::newRow("byte-order mark, keys before any group, CRLF, a comment")
            << QByteArray("\xef\xbb\xbfsaveInterval=25\r\n; by hand\r\n[workspace]\r\nlast=Desk\r\n") << "saveInterval"
            << "Desk";
        QTest::newRow("byte-order mark, UTF-8 text, both comments")
            << QByteArray("\xef\xbb\xbf# mine\n[save]\n; by hand\nsaveInterval=25\n[workspace]\nlast=Caf\xc3\xa9 \xe6\x97\xa5\n")
            << "save/saveInterval" << QString::fromUtf8("Caf\xc3\xa9 \xe6\x97\xa5");
        QTest::newRow("byte-order mark, first line a '#' comment")
            << QByteArray("\xef\xbb\xbf#Z\xc3\xbcrich\n[save]\nsaveInterval=25\n[workspace]\nlast=Z\xc3\xbcrich\n")
            << "save/saveInterval" << QString::fromUtf8("Z\xc3\xbcrich");
        QTest::newRow("CR line ends, both comments")
            << QByteArray("# mine\r[save]\r; by hand\rsaveInterval=25 ; mine too\r\r[workspace]\r  # in\rlast=Desk")
            << "save/saveInterval" << "Desk";
        QTest::newRow("CRLF line ends, '#' comments")
            << QByteArray("# mine\r\n[save]\r\n#by hand\r\nsaveInterval=25\r\n[workspace]\r\nlast=Desk\r\n")
            << "save/saveInterval" << "Desk";
        // A '#' within a value that runs over lines is text of the value, no comment.
        QTest::newRow("'#' within a quoted value")
            << QByteArray("[workspace]\nlast=\"Desk\n#2\"\n[save]\nsaveInterval=25\n") << "save/saveInterval"
            << "Desk\n#2";
    }
    void filesOfOtherEditorsStay()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, intervalKey);
        QFETCH(QString, name);
        write(path(), bytes);
        QCOMPARE(SettingsFileCheck::problem(path()), QString());
        QCOMPARE(SettingsFileCheck::keepAsideIfUnusable(path()), QString());
        QVERIFY(QDir(m_dir.path()).entryList({QStringLiteral("config.ini.unreadable-*")}).isEmpty());
        QCOMPARE(read(path()), bytes);
        QMap<QString, QVariant> values;
        QCOMPARE(SettingsFileCheck::problemOfFile(path(), bytes, nullptr, &values), QString());
        QCOMPARE(values.value(intervalKey).toInt(), 25);
        QCOMPARE(values.value(QStringLiteral("workspace/last")).toString(), name);
        // Nothing of the comments is read as a key.
        for (const QString &key : values.keys())
            QVERIFY2(!key.contains(QLatin1Char('#')) && !key.contains(QLatin1Char(';')), qPrintable(key));
    }

    // Where a reader reads through Qt alone (an alarm file, a pane's file), the mark is dropped
    // first: the file is then read as it was meant, its text beyond ASCII as UTF-8.
    void byteOrderMarkIsDropped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("intervalKey");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sameText");
        QTest::newRow("ASCII") << QByteArray("\xef\xbb\xbf[save]\nsaveInterval=25\n[workspace]\nlast=Desk\n")
                               << "save/saveInterval" << "Desk" << true;
        QTest::newRow("keys before any group, CRLF, a comment")
            << QByteArray("\xef\xbb\xbfsaveInterval=25\r\n; by hand\r\n[workspace]\r\nlast=Desk\r\n") << "saveInterval"
            << "Desk" << true;
        QTest::newRow("UTF-8 text")
            << QByteArray("\xef\xbb\xbf[save]\nsaveInterval=25\n[workspace]\nlast=Caf\xc3\xa9 \xe6\x97\xa5\n")
            << "save/saveInterval" << QString::fromUtf8("Caf\xc3\xa9 \xe6\x97\xa5") << false;
    }
    void byteOrderMarkIsDropped()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, intervalKey);
        QFETCH(QString, name);
        QFETCH(bool, sameText);
        write(path(), bytes);
        QVERIFY(SettingsFileCheck::dropByteOrderMark(path()));
        const QByteArray now = read(path());
        QVERIFY(!now.startsWith("\xef\xbb\xbf"));
        if (sameText)
            QCOMPARE(now, bytes.mid(3));
        QCOMPARE(SettingsFileCheck::problem(path()), QString());
        QSettings settings(path(), QSettings::IniFormat);
        QCOMPARE(settings.value(intervalKey).toInt(), 25);
        QCOMPARE(settings.value(QStringLiteral("workspace/last")).toString(), name);
        // Nothing to drop a second time.
        QVERIFY(!SettingsFileCheck::dropByteOrderMark(path()));
    }

    // Behind the mark, a file that cannot be used is kept aside as it was, mark and all.
    void byteOrderMarkBeforeUnusableText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("huge list, UTF-8 text") << QByteArray("\xef\xbb\xbf[a]\nx=" + kHugeList + "\ny=\xc3\xa9\n");
        QTest::newRow("binary, UTF-8 text") << QByteArray("\xef\xbb\xbf[a]\nx=1\n\x89PNG\r\n\x1a\n\xc3\xa9\xff\n");
        // ASCII behind the mark: dropping the mark needs no conversion, but the file is kept
        // aside all the same.
        QTest::newRow("no INI form, ASCII") << QByteArray("\xef\xbb\xbfZa]\nx=0\n");
        QTest::newRow("huge list, ASCII") << QByteArray("\xef\xbb\xbf[a]\nx=" + kHugeList + "\n");
    }
    void byteOrderMarkBeforeUnusableText()
    {
        QFETCH(QByteArray, bytes);
        write(path(), bytes);
        QVERIFY(!SettingsFileCheck::keepAsideIfUnusable(path()).isEmpty());
        const QStringList aside = QDir(m_dir.path()).entryList({QStringLiteral("config.ini.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(read(m_dir.filePath(aside.first())), bytes);
        QFile::remove(m_dir.filePath(aside.first()));
    }

    void usableFileStaysInPlace()
    {
        write(path(), "[a]\nx=1\n");
        QCOMPARE(SettingsFileCheck::keepAsideIfUnusable(path()), QString());
        QCOMPARE(read(path()), QByteArray("[a]\nx=1\n"));
    }
};

VANTOREL_TEST_CLASS(tst_SettingsFileCheck)
#include "tst_SettingsFileCheck.moc"

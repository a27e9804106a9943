/*
 * Tests IniEdit, which changes single keys of an INI file and leaves the rest of the user's bytes
 * alone, together with SettingsFileCheck. The editing tests write bytes to a scratch file, open an
 * IniEdit on it, change values through settings(), call commit() and compare the file byte by
 * byte. The parsing tests hand the same text to IniEdit's static functions and to QSettings, whose
 * reading is the reference. Nothing reaches the file before commit(), so checks of the file come
 * after it.
 */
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

// The lines of a text, each with its line end (LF, CRLF or CR).
QList<QByteArray> linesOf(const QByteArray &text)
{
    QList<QByteArray> lines;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        // A CR directly before an LF does not end the line; the LF does, and both stay together.
        // So "a\r\nb\rc" gives "a\r\n", "b\r" and, from the code after the loop, "c".
        if (text.at(i) == '\n' || (text.at(i) == '\r' && (i + 1 == text.size() || text.at(i + 1) != '\n'))) {
            lines.append(text.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    // Text after the last line end counts as a line, while a text that ends with a line end gets
    // no empty line added.
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

// QTemporaryDir replaces the six X with characters of its own, so each caller gets a separate
// folder and the tests can all use the name config.ini.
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
        // The key stands twice in the file, as blue and then as green, and the last one counts.
        QCOMPARE(settings.value("mine/colour").toString(), QString("green"));
        settings.setValue("save/saveInterval", 15);    // changed in place
        settings.setValue("save/autoSave", true);      // the same value: the line stays
        settings.setValue("dataFeed/connection", "Demo"); // new, at the end of its group
        settings.remove("dataFeed/autologin");          // removed
        settings.setValue("window/geometry", QByteArray("\x01\x02", 2)); // a new group at the end
        const FileWriteResult written = edit.commit();
        QVERIFY2(written.ok, qPrintable(written.reason));
        // The new connection line goes before the blank line that closes [dataFeed], so the space
        // between the groups stays where it was. The new [window] group gets a blank line of its
        // own in front.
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
        // This reader opens the file itself, without IniEdit, which shows that plain Qt finds the
        // same values in the edited text.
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
        // Changing the first of the two lines would have no effect for a reader that takes the
        // last, so the blue line has to stay and the green one has to change.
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
            // Each round opens the file anew and so starts from what the writer before it left.
            // The window object is still alive when application reads the file, so its keys must
            // reach the disk in commit() and not in its destructor.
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
        // New groups may only follow the user's text. A count of one after ten rounds shows that
        // later rounds found the keys already there and did not append them again.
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
        // The file holds the text "1" and the program sets the number 1. As both are written
        // alike, this is no change.
        edit.settings()->setValue("a", 1);
        // text() gives the result without touching the file. A line end added here would already
        // be an unwanted edit.
        QCOMPARE(edit.text(), QByteArray("a=1"));
        QVERIFY(edit.commit().ok);
        QCOMPARE(bytesOf(path), QByteArray("a=1"));
    }

    void aHashCommentIsNoProblemOfTheFile()
    {
        QTemporaryDir dir(scratchFolder());
        const QString path = dir.filePath("config.ini");
        writeBytes(path, kUserFile);
        // QSettings by itself reports a format error for a '#' line, so the check cannot just pass
        // on Qt's status for the file.
        QCOMPARE(SettingsFileCheck::problem(path), QString());
        // An empty result stands for nothing moved, and the bytes compared next confirm that the
        // file is still in its place.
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
        // The object can still be used after a failed read: setting a value works as before, and
        // the refusal comes from commit(). A caller that skips problem() therefore still cannot
        // overwrite the file.
        QVERIFY(!edit.problem().isEmpty());
        edit.settings()->setValue("a/x", 2);
        const FileWriteResult written = edit.commit();
        QVERIFY(!written.ok);
        QVERIFY2(written.reason.contains("config.ini"), qPrintable(written.reason));
        QCOMPARE(bytesOf(path), text);
    }

    // A file as users and other editors write it, a change, and the file after it, compared
    // line by line: Qt's own reading would hide a key written twice (it takes the last).
    // Changes: key -> value, an invalid value removes the key.
    void theUsersBytesStay_data()
    {
        // QVariantMap runs in key order, whatever order a row lists its changes in. A row that
        // adds several keys to one group therefore expects them sorted.
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray bom("\xef\xbb\xbf");
        const QByteArray zurich("Z\xc3\xbcrich");
        const QString zurichText = QString::fromUtf8(zurich);
        // Keys ahead of the first header belong to General. The new d joins them after b=2, as
        // anywhere below [g] it would become g/d.
        QTest::newRow("keys before any group")
            << QByteArray("; top\na=1\nb=2\n[g]\nc=3\n")
            << QVariantMap{{"a", 5}, {"g/c", 4}, {"d", 7}}
            << QByteArray("; top\na=5\nb=2\nd=7\n[g]\nc=4\n");
        // Both a and b are General keys although they stand in different places, and each changes
        // where it stands.
        QTest::newRow("keys before any group and a General group later")
            << QByteArray("a=1\n[g]\nx=1\n[General]\nb=2\n")
            << QVariantMap{{"a", 2}, {"b", 3}}
            << QByteArray("a=2\n[g]\nx=1\n[General]\nb=3\n");
        QTest::newRow("a General group only")
            << QByteArray("[General]\nb=2\n\n[g]\nx=1\n")
            << QVariantMap{{"b", 3}, {"c", 4}}
            << QByteArray("[General]\nb=3\nc=4\n\n[g]\nx=1\n");
        // The value ends before the space and the ';', so "Zürich ; me" becomes "Zürich2 ; me".
        // Behind the mark the letter is written as UTF-8 bytes and not as an escape.
        QTest::newRow("byte-order mark, text beyond ASCII, both comments")
            << QByteArray(bom + "# " + zurich + "\n[dataFeed]\n; who\nusername=" + zurich + " ; me\nconnection=Demo\n")
            << QVariantMap{{"dataFeed/connection", "Live"}, {"dataFeed/username", zurichText + "2"}}
            << QByteArray(bom + "# " + zurich + "\n[dataFeed]\n; who\nusername=" + zurich + "2 ; me\nconnection=Live\n");
        // The file starts with a group, so a General key needs a header of its own. It goes to the
        // top but behind the mark, which has to stay the first bytes of the file.
        QTest::newRow("byte-order mark, a new General key")
            << QByteArray(bom + "[a]\nx=" + zurich + "\n")
            << QVariantMap{{"top", zurichText}}
            << QByteArray(bom + "[General]\ntop=" + zurich + "\n\n[a]\nx=" + zurich + "\n");
        // Added lines take the line end the file already uses, here CRLF.
        QTest::newRow("byte-order mark, keys before any group")
            << QByteArray(bom + "x=1\r\n[a]\r\ny=2\r\n")
            << QVariantMap{{"x", 3}, {"z", 4}}
            << QByteArray(bom + "x=3\r\nz=4\r\n[a]\r\ny=2\r\n");
        // The lone CR before [b] is the blank line between groups, written in the file's own kind
        // of line end.
        QTest::newRow("CR line ends")
            << QByteArray("# mine\r[a]\rx=1\r; c\ry=2 ; note\r")
            << QVariantMap{{"a/y", 3}, {"a/z", 9}, {"b/n", 1}}
            << QByteArray("# mine\r[a]\rx=1\r; c\ry=3 ; note\rz=9\r\r[b]\rn=1\r");
        // The last line has to be closed before another can follow, or the file would read x=1y=2.
        QTest::newRow("CR line ends, no last line end")
            << QByteArray("[a]\rx=1")
            << QVariantMap{{"a/y", 2}}
            << QByteArray("[a]\rx=1\ry=2\r");
        // With its last key gone, the header [b] goes too. The blank line above it belongs to the
        // part before and stays.
        QTest::newRow("CRLF line ends")
            << QByteArray("# mine\r\n[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n")
            << QVariantMap{{"a/x", 5}, {"a/w", 6}, {"b/y", QVariant()}}
            << QByteArray("# mine\r\n[a]\r\nx=5\r\nw=6\r\n\r\n");
        QTest::newRow("comments around a removed key")
            << QByteArray("[a]\n# about x\nx=1\n; about y\ny=2\n")
            << QVariantMap{{"a/x", QVariant()}}
            << QByteArray("[a]\n# about x\n; about y\ny=2\n");
        // Nothing of the user's is left in [a], so the header goes together with the blank line
        // after it, and [b] moves to the top.
        QTest::newRow("a group whose last key goes")
            << QByteArray("[a]\nx=1\n\n[b]\ny=1\n")
            << QVariantMap{{"a/x", QVariant()}}
            << QByteArray("[b]\ny=1\n");
        // The comment keeps the header in place; without it, "; keep me" would stand outside its
        // group.
        QTest::newRow("a group whose last key goes, with a comment")
            << QByteArray("[a]\n; keep me\nx=1\n[b]\ny=1\n")
            << QVariantMap{{"a/x", QVariant()}}
            << QByteArray("[a]\n; keep me\n[b]\ny=1\n");
        // A ';' starts a comment even without a space before it, so y reads as "old" and ";mine"
        // survives. In z the first ';' is within quotes and part of the value, which is replaced
        // quotes and all.
        QTest::newRow("inline comments on changed keys")
            << QByteArray("[a]\nx = 1 ; the count\ny=old;mine\nz=\"q;r\" ; quoted\n")
            << QVariantMap{{"a/x", 2}, {"a/y", "new"}, {"a/z", "s"}}
            << QByteArray("[a]\nx = 2 ; the count\ny=new;mine\nz=s ; quoted\n");
        // The value runs over three lines. "#two" and "three=3" lie within the quotes and are
        // neither a comment nor a key, so they go with the old value.
        QTest::newRow("a quoted value over lines, changed")
            << QByteArray("[a]\nq=\"one\n#two\nthree=3\"\nnext=1\n")
            << QVariantMap{{"a/q", "new"}}
            << QByteArray("[a]\nq=new\nnext=1\n");
        // Setting a/three must not touch the "three=3" inside the quotes. The file has no such key
        // yet, so a new line is added at the end of the group.
        QTest::newRow("a quoted value over lines, the next key changed")
            << QByteArray("[a]\nq=\"one\n#two\nthree=3\"\nnext=1\n")
            << QVariantMap{{"a/next", 2}, {"a/three", 4}}
            << QByteArray("[a]\nq=\"one\n#two\nthree=3\"\nnext=2\nthree=4\n");
        // The backslash joins the two lines into one value, so both are replaced by a single line.
        // Were the second left behind, "  second" would be a line without a key.
        QTest::newRow("a value continued by a backslash")
            << QByteArray("[a]\nlong=first \\\n  second\nafter=1\n")
            << QVariantMap{{"a/after", 2}, {"a/long", "short"}}
            << QByteArray("[a]\nlong=short\nafter=2\n");
        // A value set to what it reads stays as written; one set otherwise is written.
        QTest::newRow("values set to what they read")
            << QByteArray("[a]\nx =  same ; note\nl=a,   b\nn=7\n")
            << QVariantMap{{"a/x", "same"}, {"a/l", QStringList{"a", "b"}}, {"a/n", 7}}
            << QByteArray("[a]\nx =  same ; note\nl=a,   b\nn=7\n");
        // The list is written in Qt's own form, "a, c", since one of its parts differs.
        QTest::newRow("values of the same type set otherwise")
            << QByteArray("[a]\nx=same\nl=a, b\n")
            << QVariantMap{{"a/x", "other"}, {"a/l", QStringList{"a", "c"}}}
            << QByteArray("[a]\nx=other\nl=a, c\n");
        QTest::newRow("a key written twice")
            << QByteArray("[a]\nx=1\nx=2\n")
            << QVariantMap{{"a/x", 3}}
            << QByteArray("[a]\nx=1\nx=3\n");
        // In an INI key a backslash separates groups, so a\x in General and x in [a] are both the
        // key a/x. The later line is the one that counts and the one that changes.
        QTest::newRow("a key in General and in its own group")
            << QByteArray("a\\x=1\n[a]\nx=2\n")
            << QVariantMap{{"a/x", 3}}
            << QByteArray("a\\x=1\n[a]\nx=3\n");
        // An existing key changes in the part of the group that holds it, while a new key goes to
        // the end of the last part.
        QTest::newRow("a group written twice")
            << QByteArray("[a]\nx=1\n[b]\ny=1\n[a]\nz=1\n")
            << QVariantMap{{"a/x", 2}, {"a/w", 3}}
            << QByteArray("[a]\nx=2\n[b]\ny=1\n[a]\nz=1\nw=3\n");
        // The quote is open to the end of the file, so anything appended would be read as part of
        // e. The new group goes first instead, and e then needs a [General] header, or it would
        // become save/e.
        QTest::newRow("an open quote and a backslash last, a new group after")
            << QByteArray("e=\"\\")
            << QVariantMap{{"save/autoSave", true}}
            << QByteArray("[save]\nautoSave=true\n[General]\ne=\"\\");
        // After a backslash Qt takes LF CR as one line end, so the first added CR is swallowed by
        // the continued line. The second CR ends the line of b and the third is the blank line
        // before [g].
        QTest::newRow("a backslash before a line end of another kind last, a new group after")
            << QByteArray("a=1\rb=2\\\n")
            << QVariantMap{{"g/n", 1}}
            << QByteArray("a=1\rb=2\\\n\r\r\r[g]\rn=1\r");
        // If the second line moved up to the start of the file, its first three bytes would turn
        // into the file's byte-order mark. An empty line is left in place of x=1 to prevent that.
        QTest::newRow("the first line goes before a line that starts with a byte-order mark")
            << QByteArray("x=1\n\xef\xbb\xbf# y=2\n")
            << QVariantMap{{"x", QVariant()}}
            << QByteArray("\n\xef\xbb\xbf# y=2\n");
        // A removal and an insertion meet at the same spot: [a] goes with its blank line, and
        // [General] is put there with one of its own.
        QTest::newRow("the first group goes where a new General group goes")
            << QByteArray("[a]\nx=1\n[b]\ny=1\n")
            << QVariantMap{{"a/x", QVariant()}, {"top", 1}}
            << QByteArray("[General]\ntop=1\n\n[b]\ny=1\n");
        // The key has to stay ahead of the first header that is left. Once [b] is gone that is
        // [a], and a line below it would read as a/new.
        QTest::newRow("a group after General keys goes, a new General key")
            << QByteArray("x=1\n[b]\ny=1\n[a]\nz=1\n")
            << QVariantMap{{"b/y", QVariant()}, {"new", "plain"}}
            << QByteArray("x=1\nnew=plain\n[a]\nz=1\n");
        // A change in place adds no line end to a file that ends without one.
        QTest::newRow("no last line end")
            << QByteArray("[a]\nx=1")
            << QVariantMap{{"a/x", 2}}
            << QByteArray("[a]\nx=2");
        // Just the "1" between the tabs is replaced; the white space around the header, key,
        // equals sign and value stays.
        QTest::newRow("spaces and tabs kept")
            << QByteArray("  [a]  \n\tx\t=\t1\t\n")
            << QVariantMap{{"a/x", 2}}
            << QByteArray("  [a]  \n\tx\t=\t2\t\n");
        // With nothing to replace, the new text goes where a value would begin: right after '='
        // for x, and after the space for y.
        QTest::newRow("an empty value")
            << QByteArray("[a]\nx=\ny = \n")
            << QVariantMap{{"a/x", 1}, {"a/y", 2}}
            << QByteArray("[a]\nx=1\ny = 2\n");
    }

    void theUsersBytesStay()
    {
        QFETCH(QByteArray, original);
        QFETCH(QVariantMap, changes);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir(scratchFolder());
        const QString path = dir.filePath("config.ini");
        writeBytes(path, original);
        IniEdit edit(path);
        QVERIFY2(edit.problem().isEmpty(), qPrintable(edit.problem()));
        // This starts from all values as read and then receives the same changes as the file, so
        // the last comparison also catches a key that was lost or altered by accident.
        QMap<QString, QVariant> wanted = IniEdit::values(*edit.settings());
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            if (it.value().isValid()) {
                edit.settings()->setValue(it.key(), it.value());
                // An INI file gives numbers and booleans back as text, so values are compared as
                // strings: a 5 set as a number is expected as "5".
                wanted.insert(it.key(), it.value().toString());
            } else {
                edit.settings()->remove(it.key());
                wanted.remove(it.key());
            }
        }
        const FileWriteResult written = edit.commit();
        QVERIFY2(written.ok, qPrintable(written.reason));
        const QByteArray text = bytesOf(path);
        const QList<QByteArray> lines = linesOf(text);
        const QList<QByteArray> expectedLines = linesOf(expected);
        // Comparing the shared lines first makes a failure show the first line that differs, ahead
        // of the check of the line count and of the whole text.
        for (int i = 0; i < std::min(lines.size(), expectedLines.size()); ++i)
            QCOMPARE(lines.at(i), expectedLines.at(i));
        QCOMPARE(lines.size(), expectedLines.size());
        QCOMPARE(text, expected);
        // Read again, the file has what the program set and everything else as it was.
        IniEdit back(path);
        QVERIFY2(back.problem().isEmpty(), qPrintable(back.problem()));
        QMap<QString, QVariant> read = IniEdit::values(*back.settings());
        for (auto it = read.begin(); it != read.end(); ++it)
            it.value() = it.value().toString();
        QCOMPARE(read, wanted);
    }

    // A '#' comment of the user's with a quote left open: a reader that opens the file itself
    // takes the line for a key whose quotes run on, and must still find a group added after it.
    // A '#' line holding a quote open to the end is a comment to the program and a key to a
    // reader that opens the file itself; its value then runs to the end, and nothing put after it
    // would leave that value as it was. What is new goes first instead, and every value of
    // either reading stays.
    void newKeysAfterAnOpenQuoteInAHashComment_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<QStringList>("keys");
        const QStringList newGroup{"save/autoSave"};
        QTest::newRow("LF") << QByteArray("[a]\nx=1\n# the \"old one\n") << newGroup;
        // The comment has to be closed with a line end before the new group can start on a line of
        // its own.
        QTest::newRow("CRLF, no last line end") << QByteArray("[a]\r\nx=1\r\n# the \"old one") << newGroup;
        QTest::newRow("a backslash last") << QByteArray("[a]\nx=1\n# the \"old one\\\n") << newGroup;
        // Where '#' lines are keys, these have a value open to the end.
        QTest::newRow("a value, LF") << QByteArray("[a]\nx=1\n# e=\"old one\n") << newGroup;
        QTest::newRow("a value, CR, no last line end") << QByteArray("[a]\rx=1\r# e=\"old one") << newGroup;
        QTest::newRow("a value, a key in its group") << QByteArray("[a]\nx=1\n# e=\"old one\n") << QStringList{"a/y"};
        QTest::newRow("a value, the group's last line")
            << QByteArray("[a]\n# e=\"old one\nx=1\n") << QStringList{"a/y"};
        // To a reader that takes '#' lines for keys, the value runs from "old through x=1 to the
        // quote after one, and x is no key. To the program, x is a key and the lines around it are
        // comments. The new keys must leave both readings as they were.
        QTest::newRow("a value over lines, keys in its group")
            << QByteArray("[a]\n# e=\"old\nx=1\n; one\"\n[b]\ny=2\n") << QStringList{"a/k", "a/l"};
        QTest::newRow("a value over lines, a key in General")
            << QByteArray("# e=\"old\nx=1\n; one\"\n[b]\ny=2\n") << QStringList{"k"};
        // Where '#' lines are keys, the header of [save] is within a value of [plot].
        QTest::newRow("a group's header within a value")
            << QByteArray("[plot]\nx=1\n# e=\"old\n[save]\ny=2 ; one\"\nz=3\n") << newGroup;
        // One added key belongs to the group whose header lies within the value, and the other to
        // the group around it.
        QTest::newRow("a group's header within a value, the group last")
            << QByteArray("[plot]\nx=1\n# e=\"old\n[save]\ny=2 ; one\"\n") << QStringList{"save/a", "plot/b"};
        // k and j stand under no header. Whatever is put ahead of them must not draw them into the
        // group save.
        QTest::newRow("a value, keys in no group first")
            << QByteArray("k=1\n# e=\"old one\nj=2\n") << QStringList{"save/autoSave"};
        // Several groups with one, two and three new keys, and a General key, are all placed ahead
        // of the '#' line while the byte-order mark stays in front.
        QTest::newRow("a value, one, two and three keys")
            << QByteArray("\xef\xbb\xbf# e=\"old one\n[a]\nx=1\n")
            << QStringList{"a/y", "b/y", "b/z", "c/1", "c/2", "c/3", "top"};
    }
    void newKeysAfterAnOpenQuoteInAHashComment()
    {
        QFETCH(QByteArray, original);
        QFETCH(QStringList, keys);
        QTemporaryDir dir(scratchFolder());
        const QString path = dir.filePath("config.ini");
        writeBytes(path, original);
        // Collects the values of one of the two readings: with direct set, as plain QSettings sees
        // the file, otherwise as IniEdit does. Both readers are opened anew on each call, so the
        // same code serves before and after the change.
        const auto everyValue = [&](bool direct) {
            QMap<QString, QVariant> values;
            IniEdit edit(path);
            const QSettings file(path, QSettings::IniFormat);
            const QSettings &settings = direct ? file : *edit.settings();
            // A reader that opens the file itself reads a byte-order mark into the first key's
            // name; what the program puts first takes it from there.
            for (const QString &key : settings.allKeys())
                values.insert(key.startsWith(QStringLiteral("\u00ef\u00bb\u00bf")) ? key.mid(3) : key, settings.value(key));
            return values;
        };
        // Both readings are taken before the change. They may differ, as a '#' line counts as a
        // key in the direct one.
        QMap<QString, QVariant> program = everyValue(false);
        QMap<QString, QVariant> direct = everyValue(true);
        {
            // The block ends the editing object before the file is opened again for the checks.
            IniEdit edit(path);
            QVERIFY2(edit.problem().isEmpty(), qPrintable(edit.problem()));
            for (const QString &key : keys)
                edit.settings()->setValue(key, true);
            const FileWriteResult written = edit.commit();
            QVERIFY2(written.ok, qPrintable(written.reason));
        }
        IniEdit back(path);
        QVERIFY2(back.problem().isEmpty(), qPrintable(back.problem()));
        for (const QString &key : keys) {
            // The new keys are expected in both readings, and as text, since a boolean comes back
            // from the file as "true".
            program.insert(key, QStringLiteral("true"));
            direct.insert(key, QStringLiteral("true"));
        }
        const QByteArray text = bytesOf(path);
        QCOMPARE(everyValue(false), program);
        QCOMPARE(everyValue(true), direct);
        // The user's lines stay whole, in their order.
        const auto linesOf = [](QByteArray bytes) {
            // New lines may be put between the mark and the user's first line, so the mark is
            // dropped from both texts before lines are compared.
            if (bytes.startsWith("\xef\xbb\xbf"))
                bytes.remove(0, 3);
            // CRLF has to be replaced before a lone CR, or each CRLF would become two line ends
            // and give an empty line.
            return bytes.replace("\r\n", "\n").replace('\r', '\n').split('\n');
        };
        const QList<QByteArray> written = linesOf(text);
        // The position only moves forward, so lines added in between are skipped, while a user's
        // line that is missing or out of order runs the search to the end.
        int at = 0;
        for (const QByteArray &line : linesOf(original)) {
            while (at < written.size() && written.at(at) != line)
                ++at;
            // Stepping past the match keeps one written line from standing for two equal lines of
            // the original.
            QVERIFY2(at++ < written.size(), text.constData());
        }
    }

    // A user who edits the file while the program holds it open keeps the edit: the program
    // writes only what it changed, into the file as it is then.
    // A change in place that would make the next read refuse the file (here a reader that takes
    // '#' lines for keys holds the changed line within quotes, and the new value pairs them
    // otherwise, so that reader builds a stored value that cannot be built) is not written: the
    // file stays as it was, and is still taken.
    void aChangeThatWouldLeaveTheFileUnreadableIsNotWritten_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("written");
        // Where '#' lines are keys, the quote after '#' closes at the first quote of autoSave, and
        // the value found starts with a quote. Once autoSave=true stands there, the same quote
        // runs on to the one in the last line, and what follows it, @Variant(), becomes the value.
        QTest::newRow("quotes of a '#' line hold the changed line")
            << QByteArray("[save]\n#\"\nautoSave=\"=\"\n=\"=@Variant()") << false;
        QTest::newRow("the same, closed by a line end") << QByteArray("[save]\n#\"\nautoSave=\"=\"\n=\"=@Variant()\n") << false;
        // Without the '#' line no quote is open above autoSave, so the same change alters no other
        // value.
        QTest::newRow("the same value without the '#' line") << QByteArray("[save]\nautoSave=\"=\"\n=\"=@Variant()\n") << true;
        // The quote closes on its own line, so it cannot reach the line that changes.
        QTest::newRow("a '#' line with a closed quote") << QByteArray("[save]\n#\"\"\nautoSave=\"=\"\nx=1\n") << true;
    }

    void aChangeThatWouldLeaveTheFileUnreadableIsNotWritten()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, written);
        QTemporaryDir dir(scratchFolder());
        const QString path = dir.filePath("config.ini");
        writeBytes(path, bytes);
        // The file must be accepted before the change; otherwise a refused commit would say
        // nothing about the change itself.
        QCOMPARE(SettingsFileCheck::problem(path), QString());
        IniEdit edit(path);
        QCOMPARE(edit.problem(), QString());
        edit.settings()->setValue("save/autoSave", true);
        const FileWriteResult result = edit.commit();
        QCOMPARE(result.ok, written);
        if (!written) {
            // The reason's wording is checked, so that a refusal for another cause, such as a
            // failed write, does not pass for this one.
            QVERIFY2(result.reason.contains("is not written: the change would leave it unreadable"), qPrintable(result.reason));
            QCOMPARE(bytesOf(path), bytes);
        } else {
            QCOMPARE(QSettings(path, QSettings::IniFormat).value("save/autoSave").toBool(), true);
        }
        // Whether the change was written or refused, the next start must be able to read the file.
        QCOMPARE(SettingsFileCheck::problem(path), QString());
    }

    void theUsersEditMeanwhileStays()
    {
        QTemporaryDir dir(scratchFolder());
        const QString path = dir.filePath("config.ini");
        writeBytes(path, "[a]\nmine=1\nprogram=1\n");
        IniEdit edit(path);
        edit.settings()->setValue("a/program", 2);
        edit.settings()->setValue("a/mine", 1); // as read: not the program's change
        // The file is replaced behind the open object, with other line ends, a comment and a new
        // key. commit() has to work from these bytes and not from those it read at the start.
        writeBytes(path, "# added by hand\r\n[a]\r\nmine=5 ; edited\r\nprogram=1\r\nnew=1\r\n");
        const FileWriteResult written = edit.commit();
        QVERIFY2(written.ok, qPrintable(written.reason));
        // The program's value 2 is put into the user's new text, whose CRLF stays. mine keeps the
        // 5, although the program had set it to the 1 it first read.
        QCOMPARE(bytesOf(path), QByteArray("# added by hand\r\n[a]\r\nmine=5 ; edited\r\nprogram=2\r\nnew=1\r\n"));
        // An edit that leaves the file unreadable is not written over.
        IniEdit again(path);
        again.settings()->setValue("a/program", 3);
        writeBytes(path, "[a]\nbroken line\n");
        // The object was opened on a good file, so the refusal must come from the bytes found at
        // the commit.
        QVERIFY(!again.commit().ok);
        QCOMPARE(bytesOf(path), QByteArray("[a]\nbroken line\n"));
    }

    // A value's parts as Qt's reader takes them, in a list of one, two and three parts.
    void lineValuesReadAsQtReads_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("list");
        QTest::newRow("one") << QByteArray("[a]\nv= x \n") << false;
        // A comma within quotes does not separate, so this is one part and no list.
        QTest::newRow("one in quotes with a comma") << QByteArray("[a]\nv=\"x, y\"\n") << false;
        QTest::newRow("two") << QByteArray("[a]\nv=x, y\n") << true;
        // A comma at the end still separates: the parts are "x" and an empty text.
        QTest::newRow("two, one of them empty") << QByteArray("[a]\nv=x,\n") << true;
        // The spaces around the bare 1 are dropped and those within the quotes are kept. In the
        // third part \x41 is the letter A and \0 a null character, which gives "3A" and the null.
        QTest::newRow("three, spaces and quotes") << QByteArray("[a]\nv= 1 ,\" 2 \", 3\\x41\\0\n") << true;
        // The short parts beside the 5000 bytes matter for the check of capacity in the test: they
        // must not keep a buffer as large as the long one.
        QTest::newRow("three, one long") << QByteArray("[a]\nv=a," + QByteArray(5000, 'b') + ",c\n") << true;
        // 999 times "p," and a last "p" make 1000 parts.
        QTest::newRow("a thousand") << QByteArray("[a]\nv=" + QByteArray("p,").repeated(999) + "p\n") << true;
    }

    // Lines are cut as Qt cuts them wherever a byte special to the reader falls in a run of
    // plain ones.
    void linesCutAsQtCutsThemWhereverTheirSpecialBytesFall()
    {
        QByteArray text("[g]\n");
        // Growing the plain runs from 1 to 20 bytes moves each special byte through many offsets,
        // which would expose a scan that handles several bytes at a time and misses one at a
        // block's edge.
        for (int n = 1; n <= 20; ++n) {
            const QByteArray plain(n, 'p');
            // The ';' ends the value here, whereas in the next line it stands within quotes and
            // belongs to it.
            text += "k" + plain + "=" + plain + ";c" + plain + "\n";
            text += "q" + plain + "=\"" + plain + ";" + plain + "\"\r\n";
            // In the file this is an escaped backslash between plain runs, then a backslash that
            // continues the value over an LF, and at last a lone CR that ends the line.
            text += "e" + plain + "=" + plain + "\\\\" + plain + "\\\n" + plain + "\r";
        }
        QTemporaryDir dir(scratchFolder());
        const QString path = dir.filePath("cut.ini");
        writeBytes(path, text);
        const QSettings byQt(path, QSettings::IniFormat);
        const QVector<IniEdit::LineValue> lines = IniEdit::lineValues(text, false);
        // Three keys in each of 20 rounds make 60. The first letter and the length of the run keep
        // all names apart, so Qt's count must be the same.
        QCOMPARE(lines.size(), 60);
        QCOMPARE(byQt.allKeys().size(), 60);
        for (const IniEdit::LineValue &line : lines) {
            QCOMPARE(line.parts.size(), 1);
            QCOMPARE(line.parts.first(), byQt.value(line.key).toString());
        }
    }

    // A line Qt cannot read is found as Qt finds it, wherever line ends, quotes, continued lines
    // and comments put it; with one, two or three such lines.
    void linesQtCannotReadAreFoundAsQtFindsThem_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("refused");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("comments and blanks only") << QByteArray("; a\n\n  ;b\r\n\t\n") << false;
        QTest::newRow("keys and groups") << QByteArray("x=1\n[a]\ny = 2\r\n[b c]\rz=\n") << false;
        QTest::newRow("a group's ']' followed by more") << QByteArray("[a]junk\nx=1\n") << false;
        QTest::newRow("a group's ']' within quotes") << QByteArray("[\"a]\"\nx=1\n") << false;
        QTest::newRow("a key continued on the next line") << QByteArray("[a]\nke\\\ny=1\n") << false;
        QTest::newRow("a key line whose quotes hold line ends") << QByteArray("[a]\n\"k\nj\"=1\n") << false;
        QTest::newRow("a comment after a value") << QByteArray("[a]\nx=1 ; one\n") << false;
        QTest::newRow("a text without a line end") << QByteArray("[a]\nx=1") << false;
        QTest::newRow("one line without a key") << QByteArray("[a]\nx=1\njunk\ny=2\n") << true;
        QTest::newRow("two lines without a key") << QByteArray("[a]\njunk\nx=1\nmore junk\n") << true;
        // A lone CR ends a line, so these are three lines and not one.
        QTest::newRow("three lines without a key") << QByteArray("a\rb\rc\r") << true;
        // A form feed is not skipped as a blank, so the line counts as text without a key, unlike
        // the line with just a tab above.
        QTest::newRow("a line of spaces and a form feed") << QByteArray("[a]\n \f \nx=1\n") << true;
        QTest::newRow("a group without its ']'") << QByteArray("[a\nx=1\n") << true;
        QTest::newRow("a group's ']' on the next line") << QByteArray("[a\n]\nx=1\n") << true;
        // The ';' starts a comment before the ']' is reached, so the header is never closed.
        QTest::newRow("a group's ']' after a comment") << QByteArray("[a;]\nx=1\n") << true;
        // The backslash joins both lines, so the ']' is still found within the same header.
        QTest::newRow("a group's ']' past its continued line") << QByteArray("[a\\\nb]\nx=1\n") << false;
        // The '=' lies in the comment, which leaves "x" without one.
        QTest::newRow("a key's '=' after a comment") << QByteArray("[a]\nx;=1\n") << true;
        QTest::newRow("a key's '=' within quotes") << QByteArray("[a]\n\"x=1\"\n") << true;
        QTest::newRow("a key's '=' past its continued line") << QByteArray("[a]\nx\\\r\n=1\n") << false;
        QTest::newRow("a '#' line, which Qt does not know") << QByteArray("[a]\n# mine\nx=1\n") << true;
        // The open quote takes in the rest of the text, so "no key" is part of the value of x and
        // not a line to refuse.
        QTest::newRow("quotes open to the end") << QByteArray("[a]\nx=\"1\n[b]\nno key\n") << false;
        QTest::newRow("a line that is all '='") << QByteArray("=\n") << false;
    }

    void linesQtCannotReadAreFoundAsQtFindsThem()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, refused);
        QTemporaryDir dir(scratchFolder());
        const QString path = dir.filePath("form.ini");
        writeBytes(path, text);
        QSettings byQt(path, QSettings::IniFormat);
        // Qt parses the key lines of a section when they are first needed. Asking for all keys
        // makes it go through the whole file, so that status() also reports lines without a key.
        byQt.allKeys();
        // Qt's own answer is checked against the table first. If a Qt release reads a row
        // differently, the failure shows here and not as a fault of qtRefusesForm().
        QCOMPARE(byQt.status() == QSettings::FormatError, refused);
        QCOMPARE(IniEdit::qtRefusesForm(text), refused);
    }

    // Behind a byte-order mark the answer is left to Qt's reading.
    void aTextBehindAByteOrderMarkIsLeftToQt()
    {
        // Both texts would be refused without the mark. A false result here therefore does not
        // mean that Qt can read them.
        QVERIFY(!IniEdit::qtRefusesForm(QByteArray("\xef\xbb\xbfjunk\n")));
        QVERIFY(!IniEdit::qtRefusesForm(QByteArray("\xef\xbb\xbf[a\n")));
    }

    void lineValuesReadAsQtReads()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, list);
        QTemporaryDir dir(scratchFolder());
        const QString path = dir.filePath("list.ini");
        writeBytes(path, text);
        // toStringList() turns a single text into a list of one, so rows with and without
        // separators can be compared in the same way.
        const QStringList byQt = QSettings(path, QSettings::IniFormat).value("a/v").toStringList();
        const QVector<IniEdit::LineValue> lines = IniEdit::lineValues(text, false);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().key, QStringLiteral("a/v"));
        QCOMPARE(lines.first().parts, byQt);
        // The parts alone cannot tell a single value from a list in every case, so the flag is
        // checked separately.
        QCOMPARE(lines.first().list, list);
        // A list's parts hold no more room than their text, however long the line.
        if (list) {
            // The 16 characters leave room for rounding by the allocator. A part "a" that still
            // held the buffer of a 5000-byte neighbour would fail.
            for (const QString &part : lines.first().parts)
                QVERIFY2(part.capacity() <= part.size() + 16, qPrintable(part.left(20)));
        }
    }

    void valuesReadBackAsQtWroteThem_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text") << "a/text" << QVariant(QString("plain"));
        // The spaces at both ends and the comma, semicolon, equals sign, quotes, backslash, tab
        // and line end would each be lost or misread if written bare.
        QTest::newRow("text with marks") << "a/marks" << QVariant(QString(" a;b,c=d \"q\" \\ \t\n end "));
        QTest::newRow("text beyond ASCII") << "a/euro" << QVariant(QString::fromUtf8("5 \xe2\x82\xac, caf\xc3\xa9"));
        // Escaped codes of one to four hex digits, some before a hex digit of the text.
        QTest::newRow("control characters and codes before hex digits")
            << "a/codes"
            << QVariant(QString::fromUtf8("\x01" "a\x1f" "F\x7f" "0 ") + QChar(0x100) + QStringLiteral("b")
                        + QChar(0x1234) + QStringLiteral("c") + QChar(0xfffd) + QChar(0) + QStringLiteral("7"));
        // Stored values such as @Variant(...) start with '@', so a plain text that starts the same
        // way has to be escaped to come back as text.
        QTest::newRow("text starting with @") << "a/at" << QVariant(QString("@Variant(x)"));
        QTest::newRow("empty text") << "a/empty" << QVariant(QString());
        QTest::newRow("int") << "a/int" << QVariant(-42);
        QTest::newRow("double") << "a/double" << QVariant(1.25);
        QTest::newRow("bool") << "a/bool" << QVariant(false);
        QTest::newRow("list of one") << "a/one" << QVariant(QStringList{"x"});
        QTest::newRow("list of two") << "a/two" << QVariant(QStringList{"x", "y, z"});
        QTest::newRow("list of three") << "a/three" << QVariant(QStringList{"1", "", "3"});
        QTest::newRow("empty list") << "a/none" << QVariant(QStringList());
        // The length is given because the first byte is zero; without it the array would end there
        // and be empty.
        QTest::newRow("bytes") << "a/bytes" << QVariant(QByteArray("\0\x01\x7f\x80\xff=;a", 9));
        QTest::newRow("rect") << "a/rect" << QVariant(QRect(1, -2, 30, 40));
        QTest::newRow("size") << "a/size" << QVariant(QSize(3, 4));
        QTest::newRow("point") << "a/point" << QVariant(QPoint(-5, 6));
        QTest::newRow("map") << "a/map" << QVariant(QVariantMap{{"k", 1}, {"l", "two"}});
        // The marks in this key have meanings of their own in an INI line, so they must be written
        // as codes for the key to come back whole.
        QTest::newRow("key with spaces and marks") << "my group/a key=%;x" << QVariant(QString("v"));
        QTest::newRow("key beyond Latin-1") << QString::fromUtf8("g/\xe2\x82\xac") << QVariant(QString("v"));
        QTest::newRow("nested key") << "a/b/c" << QVariant(QString("deep"));
        QTest::newRow("general key") << "top" << QVariant(QString("level"));
        QTest::newRow("a group named general") << "general/x" << QVariant(QString("g"));
    }

    // Checks IniEdit's output in two ways: the text it makes for a single value must equal the
    // text of Qt's own writer, and the same value added to a user's file must read back as Qt
    // reads its own output.
    void valuesReadBackAsQtWroteThem()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QTemporaryDir dir(scratchFolder());
        // The same text as Qt's own writer makes ...
        const QString byQt = dir.filePath("qt.ini");
        {
            // QSettings writes its file at the latest in its destructor, so the block has to end
            // before the bytes of qt.ini are compared.
            QSettings settings(byQt, QSettings::IniFormat);
            settings.setValue(key, value);
        }
        // Nothing is committed here; the text is compared straight from the object, and edit.ini
        // serves as a name.
        IniEdit edit(dir.filePath("edit.ini"), IniEdit::Anew);
        edit.settings()->setValue(key, value);
        // Qt writes a group named "general" as "[%General]", which it reads back as "General":
        // the group keeps its own case here.
        const bool general = key.startsWith(QLatin1String("general/"));
        QCOMPARE(edit.text(), general ? QByteArray("[%general]\nx=g\n") : bytesOf(byQt));
        // ... read back as the value, also when added to a file of the user's.
        const QString path = dir.filePath("user.ini");
        writeBytes(path, "# mine\n[a]\nkeep=1\n");
        IniEdit user(path);
        user.settings()->setValue(key, value);
        QVERIFY(user.commit().ok);
        // Qt answers from its cache for a file it wrote itself: its text is read from a copy.
        writeBytes(dir.filePath("qt-copy.ini"), bytesOf(byQt));
        const QSettings back(path, QSettings::IniFormat);
        // The comparison is with Qt's reading and not with the value itself, since the file does
        // not keep every type: -42 comes back as the text "-42", and a list of one as plain text.
        QCOMPARE(back.value(key), general ? value : QSettings(dir.filePath("qt-copy.ini"), QSettings::IniFormat).value(key));
        QCOMPARE(back.value("a/keep").toInt(), 1);
        QVERIFY(bytesOf(path).contains("# mine\n[a]\nkeep=1\n"));
    }
};

VANTOREL_TEST_CLASS(tst_IniEdit)
#include "tst_IniEdit.moc"

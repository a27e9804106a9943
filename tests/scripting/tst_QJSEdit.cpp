/*
 * Checks the script editor through its public interface: the gutter, the current line's tint, the
 * comment and Tab keys, and the colours its highlighter gives. Each test builds its own editor,
 * sets a text, then moves the cursor or sends keys and compares the resulting text, geometry or
 * formats, so no state passes from one test to the next. For colours, formatAt reads the format at
 * one character and kindOf turns it into a Kind, which the data rows name as the expected result.
 */
#include "common/TestMain.h"

#include "scripting/QJSEdit.h"
#include "scripting/QJSHighlighter.h"

#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace {

// The format the highlighter gave the character at pos of the block.
QTextCharFormat formatAt(const QTextDocument *doc, int block, int pos)
{
    const QTextBlock b = doc->findBlockByNumber(block);
    // The highlighter's formats lie in the block's layout, not in the document's own character
    // formats, so a cursor's charFormat() would not show them.
    const QVector<QTextLayout::FormatRange> ranges = b.layout()->formats();
    QTextCharFormat found;
    // There is no early exit: where ranges overlap, the last one covering pos wins. With none, the
    // format stays empty and kindOf reads it as Plain.
    for (const QTextLayout::FormatRange &r : ranges)
        if (pos >= r.start && pos < r.start + r.length)
            found = r.format;
    return found;
}

// Strings and comments share one colour (#008000 is Qt's dark green).
enum Kind { Plain, Keyword, Reserved, ScriptObject, QClass, Green, Call };

// Maps a format back to the rule that made it. A colour that matches but lacks the expected weight
// or slant falls through to Plain, so a change of style fails the tests as a change of colour
// does.
Kind kindOf(const QTextCharFormat &f)
{
    if (!f.hasProperty(QTextFormat::ForegroundBrush))
        return Plain;
    const QColor c = f.foreground().color();
    // Keywords and reserved words share this colour; only the strike-out tells them apart.
    if (c == QColor(QStringLiteral("#808000")))
        return f.fontStrikeOut() ? Reserved : Keyword;
    if (c == QColor(Qt::darkBlue) && f.fontWeight() == QFont::Bold)
        return ScriptObject;
    if (c == QColor(Qt::darkMagenta) && f.fontWeight() == QFont::Bold)
        return QClass;
    if (c == QColor(QStringLiteral("#008000")))
        return Green;
    if (c == QColor(Qt::blue) && f.fontItalic())
        return Call;
    return Plain;
}

} // namespace

// Lets Kind be a column type for addColumn and QFETCH. It must stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Kind)

class TestQJSEdit : public QObject
{
    Q_OBJECT

private slots:
    void gutterWidensWithTheTenthLine()
    {
        QJSEdit edit;
        edit.resize(400, 300);
        edit.show();
        // The viewport's position is compared below, so the window has to be shown and laid out
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
        const int digit = edit.fontMetrics().horizontalAdvance(QLatin1Char('9'));
        // Nine lines need one digit: 3 pixels plus one digit's width. The tenth line makes it 3
        // plus two digits, and the viewport's left edge must move along with it.
        QCOMPARE(edit.gutterWidth(), 3 + digit);
        QCOMPARE(edit.viewport()->x() - edit.contentsRect().left(), 3 + digit);
        edit.appendPlainText(QStringLiteral("10"));
        QCOMPARE(edit.gutterWidth(), 3 + 2 * digit);
        QCOMPARE(edit.viewport()->x() - edit.contentsRect().left(), 3 + 2 * digit);
    }

    void currentLineIsTintedUnlessReadOnly()
    {
        QJSEdit edit;
        edit.setPlainText(QStringLiteral("a\nb"));
        edit.moveCursor(QTextCursor::End);
        QCOMPARE(edit.extraSelections().size(), 1);
        QCOMPARE(edit.extraSelections().at(0).format.background().color(), QColor(QStringLiteral("#FBD7C8")));
        QVERIFY(edit.extraSelections().at(0).format.boolProperty(QTextFormat::FullWidthSelection));
        edit.setReadOnly(true);
        // Called directly because switching to read-only moves no cursor.
        edit.highlightCurrentLine();
        QVERIFY(edit.extraSelections().isEmpty());
    }

    void commentKeyWithSelectionWrapsItInOneUndoStep()
    {
        QJSEdit edit;
        edit.setPlainText(QStringLiteral("var a = 1;\nvar b = 2;\nvar c = 3;"));
        QTextCursor c = edit.textCursor();
        // The first line takes positions 0 to 10 with its line break, so 4 is before "a" and 16
        // just after the "b" of the second line. The selection thus crosses a line break.
        c.setPosition(4);
        c.setPosition(16, QTextCursor::KeepAnchor);
        edit.setTextCursor(c);
        QTest::keyClick(&edit, Qt::Key_Slash, Qt::ControlModifier);
        QCOMPARE(edit.toPlainText(), QStringLiteral("var /*a = 1;\nvar b*/ = 2;\nvar c = 3;"));
        QVERIFY(!edit.textCursor().hasSelection());
        // A single undo must take out both markers. setPlainText clears the undo history, so this
        // cannot reach back past the starting text.
        edit.undo();
        QCOMPARE(edit.toPlainText(), QStringLiteral("var a = 1;\nvar b = 2;\nvar c = 3;"));
    }

    void commentKeyWithoutSelectionCommentsTheLine()
    {
        QJSEdit edit;
        edit.setPlainText(QStringLiteral("one\nreturn 2;"));
        QTextCursor c = edit.textCursor();
        c.setPosition(7); // between "ret" and "urn"
        edit.setTextCursor(c);
        QTest::keyClick(&edit, Qt::Key_Slash, Qt::ControlModifier);
        QCOMPARE(edit.toPlainText(), QStringLiteral("one\n//return 2;"));
        // Still before the same character.
        QCOMPARE(edit.toPlainText().mid(edit.textCursor().position(), 3), QStringLiteral("urn"));
        // Pressed again: another marker, never a removal.
        QTest::keyClick(&edit, Qt::Key_Slash, Qt::ControlModifier);
        QCOMPARE(edit.toPlainText(), QStringLiteral("one\n////return 2;"));
    }

    void otherSlashKeysType_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("ctrl+shift") << int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("ctrl+keypad") << int(Qt::ControlModifier | Qt::KeypadModifier);
    }

    void otherSlashKeysType()
    {
        QFETCH(int, modifiers);
        QJSEdit edit;
        edit.setPlainText(QStringLiteral("x"));
        QTest::keyClick(&edit, Qt::Key_Slash, Qt::KeyboardModifiers(modifiers));
        // One typed slash is fine; only a double one would mean the comment shortcut had fired.
        QVERIFY(!edit.toPlainText().contains(QStringLiteral("//")));
    }

    void tabInsertsBlanks()
    {
        QJSEdit edit;
        edit.setPlainText(QStringLiteral("abcdef"));
        QTextCursor c = edit.textCursor();
        c.setPosition(1);
        edit.setTextCursor(c);
        QTest::keyClick(&edit, Qt::Key_Tab);
        QCOMPARE(edit.toPlainText(), QStringLiteral("a    bcdef"));
        c = edit.textCursor();
        // Selects "bcd", which now starts at 5 after the four blanks. Tab replaces the selection,
        // leaving 4 + 4 blanks between "a" and "ef", and the modifiers make no difference.
        c.setPosition(5);
        c.setPosition(8, QTextCursor::KeepAnchor);
        edit.setTextCursor(c);
        QTest::keyClick(&edit, Qt::Key_Tab, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(edit.toPlainText(), QStringLiteral("a        ef"));
        QVERIFY(!edit.toPlainText().contains(QLatin1Char('\t')));
    }

    // Here pos counts from the start of its block, not of the text.
    void highlighting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("block");
        QTest::addColumn<int>("pos");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("keyword") << "var x" << 0 << 0 << Keyword;
        QTest::newRow("if blank paren") << "if (a)" << 0 << 0 << Keyword;
        QTest::newRow("if paren is a call") << "if(a)" << 0 << 0 << Call;
        QTest::newRow("format has no keyword") << "format dog" << 0 << 3 << Plain;
        // Position 8 is the "o" of "dog": it would be coloured if "do" matched as the beginning of
        // a longer word.
        QTest::newRow("dog") << "format dog" << 0 << 8 << Plain;
        QTest::newRow("let reserved") << "let a" << 0 << 1 << Reserved;
        QTest::newRow("const reserved") << "const a" << 0 << 0 << Reserved;
        QTest::newRow("literal") << "a = undefined" << 0 << 5 << Keyword;
        QTest::newRow("script object") << "OfferTable.ask" << 0 << 3 << ScriptObject;
        QTest::newRow("Order") << "Order.x" << 0 << 0 << ScriptObject;
        QTest::newRow("Quote is a Q class") << "Quote" << 0 << 2 << QClass;
        QTest::newRow("single quotes no string") << "'abc'" << 0 << 2 << Plain;
        QTest::newRow("double quotes string") << "x = \"a\\\"b\"" << 0 << 6 << Green;
        QTest::newRow("comment after string") << "\"a//b\" + c // d" << 0 << 13 << Green;
        // The // at 2 opens a comment although it stands in quotes, and it reaches the line's end.
        // Position 8 lies past the closing quote at 5 and is still green.
        QTest::newRow("comment runs past string end") << "\"a//b\" + c" << 0 << 8 << Green;
        QTest::newRow("block comment") << "a /* b */ c" << 0 << 5 << Green;
        QTest::newRow("after block comment") << "a /* b */ c" << 0 << 10 << Plain;
        QTest::newRow("unclosed comment runs on") << "a /* b\nvar c\nd" << 2 << 0 << Green;
        QTest::newRow("keyword inside comment") << "a /* b\nvar c */ var" << 1 << 0 << Green;
        QTest::newRow("after close") << "a /* b\nvar c */ var" << 1 << 9 << Keyword;
        // In the same way, a comment opened inside quotes stays open into the next block.
        QTest::newRow("open inside string") << "\"/*\"\nvar" << 1 << 0 << Green;
    }

    void highlighting()
    {
        QFETCH(QString, text);
        QFETCH(int, block);
        QFETCH(int, pos);
        QFETCH(Kind, kind);
        QJSEdit edit;
        edit.setPlainText(text);
        // Read straight after setPlainText with no turn of the event loop, so the colours must
        // already be there.
        QCOMPARE(kindOf(formatAt(edit.document(), block, pos)), kind);
    }

    // State 1 marks a block that ends inside an open comment, which is how the next block knows to
    // start in one. Any other block must be given 0 explicitly, since Qt's default for a block
    // never set is -1.
    void blockStates()
    {
        QJSEdit edit;
        edit.setPlainText(QStringLiteral("a /* b\nc\nd */ e\nf"));
        const QTextDocument *doc = edit.document();
        QCOMPARE(doc->findBlockByNumber(0).userState(), 1);
        QCOMPARE(doc->findBlockByNumber(1).userState(), 1);
        QCOMPARE(doc->findBlockByNumber(2).userState(), 0);
        QCOMPARE(doc->findBlockByNumber(3).userState(), 0);
    }

    void disabledHighlighterColoursNothingAfterRehighlight()
    {
        QJSEdit edit;
        edit.setPlainText(QStringLiteral("var x = Order;"));
        QCOMPARE(kindOf(formatAt(edit.document(), 0, 0)), Keyword);
        edit.highlighter()->setEnabled(false);
        QVERIFY(!edit.highlighter()->isEnabled());
        // Only the flag: the colours stay until the caller repaints.
        QCOMPARE(kindOf(formatAt(edit.document(), 0, 0)), Keyword);
        edit.highlighter()->rehighlight();
        QCOMPARE(kindOf(formatAt(edit.document(), 0, 0)), Plain);
        // Position 9 is inside "Order", so script objects lose their colour as well as keywords.
        QCOMPARE(kindOf(formatAt(edit.document(), 0, 9)), Plain);
    }
};

VANTOREL_TEST_CLASS(TestQJSEdit)
#include "tst_QJSEdit.moc"

/*
 * A plain text editor with a line-number strip placed in the left viewport margin. The editor
 * computes the strip's width, position and drawing, while Gutter is a thin child widget that
 * forwards its size and paint requests. Qt's signals for block count, scrolling and cursor
 * movement keep margin, strip and line tint in step with the text. Keys are caught in event(),
 * before the base class sees them.
 */
#include "scripting/QJSEdit.h"

#include "scripting/QJSHighlighter.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QTextBlock>

QJSEdit::QJSEdit(QWidget *parent)
    : QPlainTextEdit(parent), m_gutter(new Gutter(this))
{
    connect(this, &QPlainTextEdit::blockCountChanged, this, &QJSEdit::updateGutterWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &QJSEdit::updateGutter);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &QJSEdit::highlightCurrentLine);
    setViewportMargins(gutterWidth(), 0, 0, 0);
    highlightCurrentLine();

    QFont font(QStringLiteral("."));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    setFont(font);
    // A tab character already in the text is shown as wide as the 4 blanks that the Tab key
    // inserts.
    setTabStopDistance(QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')) * m_tabWidth);

    m_highlighter = new QJSHighlighter(document());
}

// Counts decimal digits by dividing: 250 lines go 250, 25, 2, which gives 3 digits, so the width
// is 3 pixels plus three nines. An empty document still gets one digit.
int QJSEdit::gutterWidth() const
{
    int digits = 1;
    for (int n = qMax(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    return 3 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void QJSEdit::updateGutterWidth(int)
{
    setViewportMargins(gutterWidth(), 0, 0, 0);
}

// A non-zero dy means the text scrolled, so the strip's pixels are moved along; otherwise just the
// strip beside the changed area is repainted. When the whole viewport is updated the margin is
// worked out again.
void QJSEdit::updateGutter(const QRect &rect, int dy)
{
    if (dy)
        m_gutter->scroll(0, dy);
    else
        m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    if (rect.contains(viewport()->rect()))
        updateGutterWidth(0);
}

void QJSEdit::resizeEvent(QResizeEvent *e)
{
    QPlainTextEdit::resizeEvent(e);
    const QRect cr = contentsRect();
    m_gutter->setGeometry(QRect(cr.left(), cr.top(), gutterWidth(), cr.height()));
}

// The new list replaces the old one, which removes the tint from the line the cursor left; a
// read-only editor ends up with none. The selection is cleared on the copied cursor, as the
// full-width format should tint the cursor's line and not the selected text.
void QJSEdit::highlightCurrentLine()
{
    QList<QTextEdit::ExtraSelection> selections;
    if (!isReadOnly()) {
        QTextEdit::ExtraSelection selection;
        selection.format.setBackground(QColor(QStringLiteral("#FBD7C8")));
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        selection.cursor = textCursor();
        selection.cursor.clearSelection();
        selections.append(selection);
    }
    setExtraSelections(selections);
}

// Lives in the editor because the block geometry functions are protected in QPlainTextEdit.
// Starting at the first visible block and stopping below the dirty area keeps the cost independent
// of the document's length. Hidden blocks are not drawn but still counted.
void QJSEdit::gutterPaintEvent(QPaintEvent *event)
{
    QPainter painter(m_gutter);
    painter.fillRect(event->rect(), QColor(QStringLiteral("#f2f1f0")));
    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber() + 1;
    int top = int(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + int(blockBoundingRect(block).height());
    painter.setPen(QColor(QStringLiteral("#808080")));
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible() && bottom >= event->rect().top())
            painter.drawText(0, top, m_gutter->width(), fontMetrics().height(), Qt::AlignRight,
                             QString::number(number));
        block = block.next();
        top = bottom;
        bottom = top + int(blockBoundingRect(block).height());
        ++number;
    }
}

// Tab is taken here because QWidget's event() may use it to move the focus before a key handler
// runs. Inserting through the text cursor replaces a selection with the blanks.
bool QJSEdit::event(QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(e);
        if (QKeySequence(int(key->modifiers()) | key->key()) == QKeySequence(Qt::CTRL | Qt::Key_Slash)) {
            commentOut();
            return true;
        }
        if (key->key() == Qt::Key_Tab) {
            textCursor().insertText(QString(m_tabWidth, QLatin1Char(' ')));
            return true;
        }
    }
    return QPlainTextEdit::event(e);
}

// Wraps a selection in a block comment, or puts a line comment at the start of the cursor's line.
// The edit block makes both insertions one undo step.
void QJSEdit::commentOut()
{
    QTextCursor cursor = textCursor();
    QTextCursor edit(document());
    edit.beginEditBlock();
    if (cursor.hasSelection()) {
        const int start = cursor.selectionStart();
        const int end = cursor.selectionEnd();
        edit.setPosition(start);
        edit.insertText(QStringLiteral("/*"));
        // The opening mark moved the text by two: a selection from 5 to 9 now ends at 11.
        edit.setPosition(end + 2);
        edit.insertText(QStringLiteral("*/"));
        cursor.clearSelection();
    } else {
        edit.setPosition(cursor.block().position());
        edit.insertText(QStringLiteral("//"));
    }
    edit.endEditBlock();
    setTextCursor(cursor);
}

Gutter::Gutter(QJSEdit *editor)
    : QWidget(editor), m_editor(editor)
{
}

// The height of 0 has no effect on the strip, whose geometry is set in the editor's resizeEvent.
QSize Gutter::sizeHint() const
{
    return QSize(m_editor->gutterWidth(), 0);
}

void Gutter::paintEvent(QPaintEvent *event)
{
    m_editor->gutterPaintEvent(event);
}

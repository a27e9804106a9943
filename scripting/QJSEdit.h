#pragma once

#include <QPlainTextEdit>

class Gutter;
class QJSHighlighter;

// The JavaScript editor of the console, the study editor and the spreadsheet: line numbers in
// a gutter, the cursor's line tinted, Tab inserting blanks, Ctrl+/ commenting out, a monospaced
// font and syntax colours.
class QJSEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit QJSEdit(QWidget *parent = nullptr);

    void gutterPaintEvent(QPaintEvent *event);
    int gutterWidth() const;
    QJSHighlighter *highlighter() const { return m_highlighter; }
    int tabWidth() const { return m_tabWidth; }

public slots:
    void updateGutterWidth(int newBlockCount);
    void highlightCurrentLine();
    void updateGutter(const QRect &rect, int dy);

protected:
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void commentOut();

    Gutter *m_gutter;
    int m_tabWidth = 4;
    QJSHighlighter *m_highlighter;
};

// The line-number margin of a QJSEdit.
class Gutter : public QWidget
{
    Q_OBJECT

public:
    explicit Gutter(QJSEdit *editor);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QJSEdit *m_editor;
};

#pragma once

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

// Colours JavaScript and the names of the program's script objects, rule by rule; a later rule
// paints over an earlier one. Block comments may span blocks (block state 1 inside one).
class QJSHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit QJSHighlighter(QTextDocument *parent);

    bool isEnabled() const { return m_enabled; }

public slots:
    // Only stores the flag: the caller repaints with rehighlight().
    void setEnabled(bool enabled);

protected:
    void highlightBlock(const QString &text) override;

private:
    struct Rule {
        QRegularExpression pattern;
        QTextCharFormat format;
    };

    void addWords(const QStringList &words, const QTextCharFormat &format);

    bool m_enabled = true;
    QVector<Rule> m_rules;
    QRegularExpression m_commentStart;
    QRegularExpression m_commentEnd;
    QTextCharFormat m_keyword;
    QTextCharFormat m_reserved;
    QTextCharFormat m_scriptObject;
    QTextCharFormat m_qClass;
    QTextCharFormat m_lineComment;
    QTextCharFormat m_blockComment;
    QTextCharFormat m_string;
    QTextCharFormat m_functionCall;
};

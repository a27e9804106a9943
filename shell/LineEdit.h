#pragma once

#include <QLineEdit>

class QToolButton;

// A line edit with a clear button inside its right end, shown only while there is text.
class LineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit LineEdit(QWidget *parent = nullptr);

    QToolButton *clearButton() const { return m_clearButton; }

public slots:
    void updateClearButton(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *m_clearButton;
};

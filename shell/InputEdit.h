#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// An inline prompt: a label over a line edit with Ok and Cancel; it hides itself on Ok,
// Enter or Cancel.
class InputEdit : public QWidget
{
    Q_OBJECT
public:
    explicit InputEdit(QWidget *parent = nullptr);

    void setLabelText(const QString &text);
    void setText(const QString &text);
    QString text() const;

    QLabel *label() const { return m_label; }
    QLineEdit *lineEdit() const { return m_lineEdit; }
    QToolButton *okButton() const { return m_ok; }
    QToolButton *cancelButton() const { return m_cancel; }

public slots:
    void accept();
    void reject();

signals:
    void accepted();
    void accepted(const QString &text);
    void rejected();
    void signalClose(bool);

private:
    QLabel *m_label;
    QLineEdit *m_lineEdit;
    QToolButton *m_ok;
    QToolButton *m_cancel;
};

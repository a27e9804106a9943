#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

// An inline prompt for a list name: label, line edit, Ok and Cancel. A name the check refuses
// keeps the prompt open with the reason shown; an accepted name is emitted and the prompt
// hides itself.
class ListNameEdit : public QWidget
{
    Q_OBJECT

public:
    explicit ListNameEdit(QWidget *parent = nullptr);

    void setLabelText(const QString &text);
    void setText(const QString &text);
    QString text() const;
    QString errorText() const;
    // Returns an empty string for a good name, otherwise the message to show.
    void setValidator(std::function<QString(const QString &)> validator) { m_validator = std::move(validator); }

    QLineEdit *lineEdit() const { return m_lineEdit; }

public slots:
    void accept();
    void reject();

signals:
    void accepted(QString text);
    void signalClose(bool);

private:
    QLabel *m_label;
    QLineEdit *m_lineEdit;
    QLabel *m_error;
    QToolButton *m_ok;
    QToolButton *m_cancel;
    std::function<QString(const QString &)> m_validator;
};

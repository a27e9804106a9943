#pragma once

#include <QLineEdit>

// A password field that can stand for a saved password without holding it in clear: the
// encrypted form is kept aside and used while the field is empty.
class PasswordLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit PasswordLineEdit(QWidget *parent = nullptr);

    void setStoredPassword(const QString &encrypted);
    bool isUsingStoredPassword() const;
    // The stored (encrypted) value while it is used, otherwise empty.
    QString storedPassword() const;

private:
    QString m_storedPassword;
    bool m_stored = false;
    QString m_savedPlaceholder;
    bool m_swapped = false;
};

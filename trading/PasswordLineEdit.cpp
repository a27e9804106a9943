/*
 * Shows a placeholder in place of a saved password, which counts as used for as long as the field
 * is empty.
 */
#include "trading/PasswordLineEdit.h"

PasswordLineEdit::PasswordLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
}

void PasswordLineEdit::setStoredPassword(const QString &encrypted)
{
    clear();
    m_storedPassword = encrypted;
    m_stored = true;
    if (encrypted.isEmpty()) {
        if (m_swapped)
            setPlaceholderText(m_savedPlaceholder);
        m_swapped = false;
    } else if (!m_swapped) {
        // Saved on the first swap only; a second stored password would otherwise save the
        // replacement text as the original.
        m_savedPlaceholder = placeholderText();
        m_swapped = true;
        setPlaceholderText(tr("Using saved password"));
    }
}

bool PasswordLineEdit::isUsingStoredPassword() const
{
    return m_stored && text().isEmpty();
}

QString PasswordLineEdit::storedPassword() const
{
    return isUsingStoredPassword() ? m_storedPassword : QString();
}

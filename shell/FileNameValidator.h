#pragma once

#include <QRegExpValidator>

// The rule for every name the user types for a file or folder of the program: one or more
// characters, none of the twelve that cannot stand in a file name on every platform. A typed
// character outside the rule is refused; an empty field is accepted but counts as no name.
class FileNameValidator : public QRegExpValidator
{
    Q_OBJECT

public:
    explicit FileNameValidator(QObject *parent = nullptr);

    // Backslash . / : * ? " < > | [ ]
    static QString forbiddenCharacters();
    // Not empty and free of the forbidden characters.
    static bool isValidName(const QString &name);
    // The name with every run of forbidden characters replaced by one `replacement`.
    static QString cleanedName(const QString &name, QChar replacement = QLatin1Char('_'));
};

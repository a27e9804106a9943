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
    // The name when its UTF-8 form has at most `maximumBytes` (17 or more) bytes; otherwise as
    // much of its beginning as fits with "~" and 16 hexadecimal digits of a digest of the whole
    // name, which keep names that begin alike apart and give the same name every time.
    static QString boundedName(const QString &name, int maximumBytes);
};

#pragma once

#include <QMessageBox>

// Message boxes whose texts name the user's files, folders, workspaces or scripts. Qt lays a
// text out as rich text when it merely looks like it (Qt::AutoText), so a name such as
// "<b>x</b>" or "<table>" would be drawn as markup; here every text is shown as it was written.
class PlainMessageBox
{
public:
    // The box's text and informative text as plain text. Call it after setInformativeText:
    // Qt makes that label at the first informative text (and anew after an empty one).
    static void keepPlain(QMessageBox *box);

    // As QMessageBox's own, with plain texts.
    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text);
    static QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton);

private:
    static QMessageBox::StandardButton ask(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                           const QString &text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton);
};

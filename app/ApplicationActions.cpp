/*
 * Creates the application-wide commands once, in the constructor, and connects each to its effect:
 * a slot of this class, a slot of the Qt application object, or the program's restart. Windows
 * then fetch the shared actions by kind through action(). The application object must exist before
 * this one is constructed, as the connections use it as a receiver. The help and report addresses
 * are read when a command is triggered, so setting them later still counts.
 */
#include "app/ApplicationActions.h"

#include "app/AboutDialog.h"
#include "app/AppInfo.h"
#include "app/OptionDialog.h"
#include "app/VantorelApplication.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QKeySequence>
#include <QUrl>


ApplicationActions::ApplicationActions(QObject *parent)
    : QObject(parent)
{
    createActions();
}

void ApplicationActions::createActions()
{
    const QString name = QString::fromLatin1(AppInfo::name);
    const QString pair = QStringLiteral("%1 %2");
    // All seven places exist before make() fills them, because the order of creation is not the
    // order of the kinds: About, made first, goes to index 3.
    m_actions.resize(7);

    auto make = [this](int kind, const QString &text, QAction::MenuRole role) {
        auto *action = new QAction(text, this);
        action->setMenuRole(role);
        m_actions[kind - 1] = action;
        return action;
    };

    // Created in this order: About, About Qt, Help, Report a Bug, Exit, Restart, Options.
    QAction *about = make(About, pair.arg(tr("About"), name), QAction::AboutRole);
    connect(about, &QAction::triggered, this, &ApplicationActions::about);

    QAction *aboutQt = make(AboutQt, tr("About Qt"), QAction::AboutQtRole);
    connect(aboutQt, &QAction::triggered, qApp, &QApplication::aboutQt);

    QAction *help = make(Help, pair.arg(name, tr("Help")), QAction::TextHeuristicRole);
    help->setShortcut(QKeySequence::HelpContents);
    connect(help, &QAction::triggered, this, &ApplicationActions::help);

    QAction *report = make(ReportBug, tr("Report a Bug"), QAction::ApplicationSpecificRole);
    connect(report, &QAction::triggered, this, &ApplicationActions::reportBug);

    QAction *exit = make(Exit, tr("Exit"), QAction::QuitRole);
    // Ctrl+Q where the platform names no key for quitting (Windows, a bare X11 or offscreen).
    const QList<QKeySequence> quit = QKeySequence::keyBindings(QKeySequence::Quit);
    exit->setShortcuts(quit.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Q)} : quit);
    // closeAllWindows() asks the windows to close and stops at one that refuses, so a window can
    // still hold back the exit.
    connect(exit, &QAction::triggered, qApp, &QApplication::closeAllWindows);

    QAction *restart = make(Restart, pair.arg(tr("Restart"), name), QAction::ApplicationSpecificRole);
    // Without a VantorelApplication the Restart action still exists, but triggering it does
    // nothing.
    if (VantorelApplication *app = VantorelApplication::instance())
        connect(restart, &QAction::triggered, app, &VantorelApplication::restart);

    QAction *options = make(Options, tr("Options..."), QAction::PreferencesRole);
    options->setShortcut(QKeySequence::Preferences);
    connect(options, &QAction::triggered, this, &ApplicationActions::showPreferencesDialog);
}

QAction *ApplicationActions::action(int kind) const
{
    // Help and Exit are the lowest and highest kinds, 1 and 7, so this check keeps the index
    // within 0 to 6.
    if (kind < Help || kind > Exit)
        return nullptr;
    return m_actions.at(kind - 1);
}

void ApplicationActions::about()
{
    auto *dialog = new AboutDialog;
    // The dialog has no parent to delete it, so closing must. show() does not block, and another
    // trigger opens a further dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void ApplicationActions::help()
{
    QDesktopServices::openUrl(QUrl(m_helpUrl, QUrl::TolerantMode));
}

void ApplicationActions::reportBug()
{
    QDesktopServices::openUrl(QUrl(m_reportBugUrl, QUrl::TolerantMode));
}

void ApplicationActions::showPreferencesDialog()
{
    // Over the window it was opened from, which stays once OK closes it: what OK could not
    // store, and where Restore Default took the plate, is said there.
    auto *dialog = new OptionDialog(QApplication::activeWindow());
    // Closing frees the dialog; if its parent window is destroyed first, the dialog goes with it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

/*
 * Keeps one process-wide set of callbacks behind free functions. Each setter replaces the stored
 * callback, and its counterpart forwards to it or falls back to doing nothing or returning an
 * empty value.
 */
#include "tables/TableHooks.h"

namespace {

struct Hooks {
    std::function<void(QWidget *)> accelerators;
    std::function<QString()> watchListFolder;
    std::function<TableHooks::LinkChooser(QWidget *)> linkChooser;
    std::function<void(TableHooks::EditDialog, const QString &, const QString &, QWidget *)> editDialog;
};

Hooks &hooks()
{
    // Built on the first call, so a hook can be set even during static initialisation. Later
    // access to the members is not locked.
    static Hooks instance;
    return instance;
}

} // namespace

namespace TableHooks {

void setAcceleratorAssigner(std::function<void(QWidget *menu)> assigner)
{
    // The last assigner set wins, and an empty function unsets the hook.
    hooks().accelerators = std::move(assigner);
}

void assignAccelerators(QWidget *menu)
{
    if (hooks().accelerators)
        hooks().accelerators(menu);
}

void setWatchListFolder(std::function<QString()> folder)
{
    hooks().watchListFolder = std::move(folder);
}

QString watchListFolder()
{
    return hooks().watchListFolder ? hooks().watchListFolder() : QString();
}

void setLinkChooserFactory(std::function<LinkChooser(QWidget *parent)> factory)
{
    hooks().linkChooser = std::move(factory);
}

LinkChooser createLinkChooser(QWidget *parent)
{
    // The fallback has both pointers null, so callers must check them before use.
    return hooks().linkChooser ? hooks().linkChooser(parent) : LinkChooser();
}

void setEditDialogOpener(
    std::function<void(EditDialog kind, const QString &id, const QString &accountId, QWidget *parent)> opener)
{
    hooks().editDialog = std::move(opener);
}

void openEditDialog(EditDialog kind, const QString &id, const QString &accountId, QWidget *parent)
{
    if (hooks().editDialog)
        hooks().editDialog(kind, id, accountId, parent);
}

} // namespace TableHooks

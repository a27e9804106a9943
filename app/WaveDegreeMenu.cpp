#include "app/WaveDegreeMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPair>
#include <QScopedPointer>

namespace {

const QList<QPair<QString, int>> &entries()
{
    // Wave degree names are terms of the trade; they stay untranslated.
    static const QList<QPair<QString, int>> list = {
        {QStringLiteral("Subminuette"), 8}, {QStringLiteral("Minuette"), 7},     {QStringLiteral("Minute"), 6},
        {QStringLiteral("Minor"), 5},       {QStringLiteral("Intermediate"), 4}, {QStringLiteral("Major"), 3},
        {QStringLiteral("Cycle"), 2},       {QStringLiteral("Supercycle"), 1},   {QStringLiteral("Grand Supercycle"), 0}};
    return list;
}

} // namespace

int WaveDegreeMenu::degreeOf(const QString &entryText)
{
    for (const auto &entry : entries())
        if (entry.first == entryText)
            return entry.second;
    return -1;
}

QMenu *WaveDegreeMenu::create(int drawingType, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setAccessibleName(drawingType == 26
                                ? QCoreApplication::translate("VantorelMainWindow", "Elliott Corrective Wave")
                                : QCoreApplication::translate("VantorelMainWindow", "Elliott Impulse Wave"));
    menu->setAccessibleDescription(QCoreApplication::translate("VantorelMainWindow", "Wave Size"));
    for (const auto &entry : entries())
        menu->addAction(entry.first);
    return menu;
}

int WaveDegreeMenu::choose(int drawingType, const QPoint &globalPos, QWidget *parent)
{
    QScopedPointer<QMenu> menu(create(drawingType, parent));
    QAction *chosen = menu->exec(globalPos);
    return chosen ? degreeOf(chosen->text()) : -1;
}

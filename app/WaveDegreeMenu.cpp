/*
 * One table of names and degrees serves both the menu and the lookup, so the texts shown are the
 * very texts that degreeOf() can turn back into a number.
 */
#include "app/WaveDegreeMenu.h"

#include "workspace/DataRangeSettingsPage.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>

namespace {

// Built on first use and then shared by reference, so it does not depend on the order in which
// static objects are set up.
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
    // The match is exact and case-sensitive: "Minor" gives 5, "minor" gives -1.
    for (const auto &entry : entries())
        if (entry.first == entryText)
            return entry.second;
    return -1;
}

QStringList WaveDegreeMenu::entryTexts()
{
    QStringList texts;
    for (const auto &entry : entries())
        texts.append(entry.first);
    return texts;
}

QString WaveDegreeMenu::title(int drawingType)
{
    // Any type other than 26 gets the impulse title.
    return drawingType == 26 ? QCoreApplication::translate("VantorelMainWindow", "Elliott Corrective Wave")
                             : QCoreApplication::translate("VantorelMainWindow", "Elliott Impulse Wave");
}

int WaveDegreeMenu::choose(int drawingType, QWidget *parent)
{
    bool ok = false;
    const QString chosen = chooseFromMenu(parent, title(drawingType),
                                          QCoreApplication::translate("VantorelMainWindow", "Wave Size"), entryTexts(), &ok);
    // ok separates a closed menu from a choice, since degree 0 is a valid result.
    return ok ? degreeOf(chosen) : -1;
}

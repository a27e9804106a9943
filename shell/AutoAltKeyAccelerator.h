#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class QAction;
class QWidget;

// Gives every action of a menu (and of the menus below it) an Alt-key accelerator that is
// unique on its level. Menus built in code call this once they are filled; texts that
// already carry an accelerator keep it.
class AutoAltKeyAccelerator : public QObject
{
    Q_OBJECT
public:
    static void assignAccelerators(QWidget *widget);

    // The texts of one menu level with accelerators added; same length and order.
    static QStringList acceleratedTexts(const QStringList &texts);

private:
    static void assignToActions(const QList<QAction *> &actions);
    static QString alphabet();
};

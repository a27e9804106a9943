/*
 * Lets the user set how many bars a chart loads for each interval unit, and offers a menu picker
 * at the mouse cursor. The units 1 to 8 run from seconds to years and spinBox maps each to its
 * field, so the constructor, readSettings and writeSettings walk the same range. The bounds are
 * set in the constructor, before a value is read.
 */
#include "workspace/DataRangeSettingsPage.h"

#include "ui_DataRangeSettingsPage.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

QString chooseFromMenu(QWidget *parent, const QString &title, const QString &label, const QStringList &items, bool *ok)
{
    QMenu menu(parent);
    menu.setAccessibleName(title);
    menu.setAccessibleDescription(label);
    for (const QString &item : items)
        menu.addAction(item);
    const QAction *chosen = menu.exec(QCursor::pos());
    if (ok)
        *ok = chosen != nullptr;
    // The action belongs to the menu, which goes at the end of this function, so its text is
    // returned and not the action.
    return chosen ? chosen->text() : QString();
}

DataRangeSettingsPage::DataRangeSettingsPage(const std::function<int(int)> &maximum, QWidget *parent)
    : QWidget(parent), ui(new Ui::DataRangeSettingsPage)
{
    ui->setupUi(this);
    // Without a bound function every unit takes up to 99999. The spin box cuts a count above its
    // bound, and writeSettings then passes on the cut value.
    for (int unit = 1; unit <= 8; ++unit)
        spinBox(unit)->setMaximum(maximum ? maximum(unit) : 99999);
    for (QComboBox *box : {ui->secondDataRangeType, ui->minuteDataRangeType, ui->hourDataRangeType, ui->dayDataRangeType,
                           ui->weekDataRangeType, ui->monthDataRangeType, ui->quarterDataRangeType, ui->yearDataRangeType})
        box->addItem(tr("Bars"), 0);
}

DataRangeSettingsPage::~DataRangeSettingsPage()
{
    delete ui;
}

QSpinBox *DataRangeSettingsPage::spinBox(int unit) const
{
    // In unit order: 1 is seconds, 4 is days, 8 is years. A unit outside 1 to 8 gives null.
    QSpinBox *const boxes[] = {ui->secondBars, ui->minuteBars, ui->hourBars,    ui->dayBars,
                               ui->weekBars,   ui->monthBars,  ui->quarterBars, ui->yearBars};
    return unit >= 1 && unit <= 8 ? boxes[unit - 1] : nullptr;
}

void DataRangeSettingsPage::readSettings(const std::function<int(int)> &count)
{
    for (int unit = 1; unit <= 8; ++unit)
        spinBox(unit)->setValue(count(unit));
}

void DataRangeSettingsPage::writeSettings(const std::function<void(int, int)> &setCount) const
{
    for (int unit = 1; unit <= 8; ++unit)
        setCount(unit, spinBox(unit)->value());
}

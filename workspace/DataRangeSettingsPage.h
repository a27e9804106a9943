#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QSpinBox;

// Pops up a menu of the texts at the mouse cursor and waits for the user: the text chosen,
// or a null text when the menu was dismissed; `ok` tells which. The title and the label name
// the menu for assistive tools.
QString chooseFromMenu(QWidget *parent, const QString &title, const QString &label, const QStringList &items,
                       bool *ok = nullptr);

namespace Ui {
class DataRangeSettingsPage;
}

// Bars a chart loads per history request, for each interval unit from seconds (1) to years (8).
class DataRangeSettingsPage : public QWidget
{
    Q_OBJECT

public:
    // The bound of each unit: the most bars one request may ask for.
    explicit DataRangeSettingsPage(const std::function<int(int unit)> &maximum, QWidget *parent = nullptr);
    ~DataRangeSettingsPage() override;

    QSpinBox *spinBox(int unit) const;
    void readSettings(const std::function<int(int unit)> &count);
    void writeSettings(const std::function<void(int unit, int count)> &setCount) const;

private:
    Ui::DataRangeSettingsPage *ui;
};

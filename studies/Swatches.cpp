#include "studies/Swatches.h"

#include "shell/IniEdit.h"
#include "shell/SettingsFileCheck.h"
#include "studies/DefaultSwatches.h"

#include <QColor>
#include <QColorDialog>
#include <QSettings>

namespace {

void setSlots(const QStringList &names)
{
    const int count = QColorDialog::customCount();
    for (int i = 0; i < count; ++i) {
        // A name that is no colour is stored as black; slots are opaque.
        QColor color = i < names.size() ? QColor(names.at(i)) : QColor(Qt::white);
        if (!color.isValid())
            color = Qt::black;
        color.setAlpha(255);
        QColorDialog::setCustomColor(i, color);
    }
}

} // namespace

void applySwatches()
{
    setSlots(defaultSwatches());
}

QString loadSwatches(const QString &fileName)
{
    // Any file may be chosen, and Qt builds whatever a stored value describes (a list of 2^31
    // elements ends the program): the file is checked whole first.
    const QString problem = SettingsFileCheck::problem(fileName);
    if (!problem.isEmpty())
        return problem;
    QSettings settings(fileName, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("swatches"));
    QStringList keys = settings.childKeys();
    keys.sort();
    QStringList names;
    for (const QString &key : qAsConst(keys))
        names << settings.value(key).toString();
    settings.endGroup();
    setSlots(names);
    return QString();
}

FileWriteResult saveSwatches(const QString &fileName)
{
    IniEdit file(fileName);
    QSettings &settings = *file.settings();
    settings.beginGroup(QStringLiteral("swatches"));
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        settings.setValue(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), QColorDialog::customColor(i).name());
    settings.endGroup();
    return file.commit();
}

#include "chartwindow/PriceAlertFile.h"

#include "chartwindow/AtomicSettingsFile.h"
#include "chartwindow/ChartStudyRecord.h"
#include "chartwindow/PriceAlertItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace PriceAlertFile {

QString symbolText(const fx::ChartSymbol &symbol)
{
    if (symbol.dataFeed == fx::brokerDataFeed())
        return symbol.symbol;
    return symbol.dataFeed + QLatin1Char(':') + symbol.symbol;
}

fx::ChartSymbol symbolFromText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    fx::ChartSymbol symbol;
    if (parts.size() == 1) {
        symbol.symbol = parts.at(0);
    } else {
        symbol.dataFeed = parts.at(0);
        symbol.symbol = parts.at(1);
    }
    if (symbol.dataFeed.isEmpty())
        symbol.dataFeed = fx::brokerDataFeed();
    return symbol;
}

bool read(const QString &path, QVector<PriceAlertItem *> *alerts, QString *error)
{
    if (!QFileInfo::exists(path))
        return true;
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        if (error)
            *error = QCoreApplication::translate("PriceAlertModel", "Cannot read %1.")
                         .arg(QDir::toNativeSeparators(path));
        return false;
    }
    const QStringList groups = ChartStudyRecord::orderedChildGroups(file);
    alerts->reserve(alerts->size() + groups.size());
    for (const QString &group : groups) {
        file.beginGroup(group);
        auto *item = new PriceAlertItem;
        item->id = file.value(QStringLiteral("id")).toByteArray();
        if (item->id.isEmpty())
            item->id = newPriceAlertId();
        item->enabled = file.value(QStringLiteral("enabled"), false).toBool();
        item->y1 = qint16(file.value(QStringLiteral("y1"), 0).toInt());
        item->chartSymbol = symbolFromText(file.value(QStringLiteral("symbol")).toString());
        item->condition = file.value(QStringLiteral("condition"), 0).toInt();
        item->y2 = file.value(QStringLiteral("y2"), 0.0).toDouble();
        item->y3 = file.value(QStringLiteral("y3"), 0.0).toDouble();
        item->repeat = file.value(QStringLiteral("repeat"), 0).toInt();
        item->comment = file.value(QStringLiteral("comment")).toString();
        file.endGroup();
        alerts->append(item);
    }
    return true;
}

bool write(const QString &path, const QVector<PriceAlertItem *> &alerts, QString *error)
{
    AtomicSettingsFile target(path);
    QSettings *file = target.settings();
    if (file) {
        for (int row = 0; row < alerts.size(); ++row) {
            const PriceAlertItem *item = alerts.at(row);
            file->beginGroup(QString::number(row));
            file->setValue(QStringLiteral("id"), item->id);
            file->setValue(QStringLiteral("enabled"), item->enabled);
            file->setValue(QStringLiteral("y1"), int(item->y1));
            file->setValue(QStringLiteral("symbol"), symbolText(item->chartSymbol));
            file->setValue(QStringLiteral("condition"), item->condition);
            file->setValue(QStringLiteral("y2"), item->y2);
            file->setValue(QStringLiteral("y3"), item->y3);
            file->setValue(QStringLiteral("repeat"), item->repeat);
            file->setValue(QStringLiteral("comment"), item->comment);
            file->endGroup();
        }
    }
    return target.commit(error);
}

} // namespace PriceAlertFile

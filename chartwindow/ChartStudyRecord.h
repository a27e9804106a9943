#pragma once

#include "chart/IndicatorParameters.h"

#include <QPen>
#include <QString>
#include <QStringList>
#include <QVector>

class IndicatorPlot;
class QSettings;

// One study as a chart file or template keeps it: a group "000", "001", ... under
// [indicators] or [overlays] with its name, kind, applied price, levels, digits, fixed axis
// bounds, bar offset, parameters and pens.
struct ChartStudyRecord
{
    QString name;
    // "talib", "js" or "b"
    QString type;
    int priceSource = 0;
    QString levels;
    // Kept as text: empty keeps the study's own value (digits) or scales automatically (bounds).
    QString displayDigits;
    QString yMax;
    QString yMin;
    int barsOffset = 0;
    // Read back as text.
    hvta::IndicatorParameters parameters;
    QVector<QPen> pens;

    static ChartStudyRecord fromStudy(const IndicatorPlot *study);

    // Into and from the settings' current group.
    void write(QSettings &settings) const;
    static ChartStudyRecord read(QSettings &settings);

    // "000", "001", ...; four digits from 1000 on.
    static QString groupName(int index);
    // Decimal names are padded to three digits ("2" gives "002"); any other name is kept, with
    // "%", "/" and "\" escaped so that it stays one key.
    static QString parameterKey(const QString &name);
    static QString parameterName(const QString &key);
    // The child groups of the current group, numbered ones in numeric order, then the others
    // in name order.
    static QStringList orderedChildGroups(QSettings &settings);
    // A script study's file name may only name a file inside the indicator folders.
    static bool isBareFileName(const QString &name);
};

#pragma once

#include <QDataStream>
#include <QMap>
#include <QSettings>
#include <QString>
#include <QStringList>

// Every key of an INI file with its value as text; typed values (pens, brushes, fonts,
// points, maps) as the hex of their stored form, so they compare exactly.
inline QMap<QString, QString> keysOf(const QString &path)
{
    QSettings settings(path, QSettings::IniFormat);
    QMap<QString, QString> map;
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys) {
        const QVariant v = settings.value(key);
        QString text;
        if (v.type() == QVariant::ByteArray)
            text = QString::fromLatin1(v.toByteArray().toHex());
        else if (v.canConvert<QString>())
            text = v.toString();
        else {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << v;
            text = QString::fromLatin1(bytes.toHex());
        }
        map.insert(key, text);
    }
    return map;
}

// The first key in which a re-written chart file differs from the first one; empty when
// they are key for key the same. The bar width is recomputed from the canvas, so it only
// has to agree to a pixel's rounding.
inline QString firstDifference(QMap<QString, QString> again, QMap<QString, QString> expected)
{
    const QString barWidth = QStringLiteral("chart/barWidth");
    const double widthAgain = again.take(barWidth).toDouble();
    const double widthExpected = expected.take(barWidth).toDouble();
    if (!qFuzzyCompare(widthAgain, widthExpected))
        return QStringLiteral("%1: %2 != %3").arg(barWidth).arg(widthAgain).arg(widthExpected);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (!again.contains(it.key()) || again.value(it.key()) != it.value())
            return QStringLiteral("%1: %2 != %3").arg(it.key(), again.value(it.key()), it.value());
    for (auto it = again.cbegin(); it != again.cend(); ++it)
        if (!expected.contains(it.key()))
            return QStringLiteral("%1: not in the first file").arg(it.key());
    return QString();
}

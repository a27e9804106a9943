// Any text as the price alert file (alarms.ini): refused with a reason, no alerts and the file
// as it was; taken, its alerts are written and read again to the same file.

#include "FuzzSupport.h"

#include "chartwindow/PriceAlertFile.h"
#include "chartwindow/PriceAlertItem.h"

namespace {

QByteArray roundTrip(const QVector<PriceAlertItem *> &alerts, const QString &path)
{
    QString error;
    fuzz::check(PriceAlertFile::write(path, alerts, &error), "alerts read from a file cannot be written", error);
    // Written in place of the last input's: never the same file to Qt's cache of INI files.
    fuzz::newStamp(path);
    return fuzz::readFile(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray text = fuzz::bytes(data, size);
    const QString path = fuzz::inPlaceFile(QStringLiteral("alarms.ini"), text);
    const QString once = fuzz::inPlacePath(QStringLiteral("alarms-once.ini"));
    const QString twice = fuzz::inPlacePath(QStringLiteral("alarms-twice.ini"));

    QVector<PriceAlertItem *> alerts;
    QString error;
    if (!PriceAlertFile::read(path, &alerts, &error)) {
        fuzz::check(!error.isEmpty(), "an alert file refused without a reason");
        fuzz::check(alerts.isEmpty(), "a refused alert file gave alerts");
        fuzz::check(fuzz::readFile(path) == text, "a refused alert file was changed");
        return 0;
    }
    const QByteArray onceText = roundTrip(alerts, once);
    qDeleteAll(alerts);
    alerts.clear();
    fuzz::check(PriceAlertFile::read(once, &alerts, &error), "the program's own alert file is refused", error);
    const QByteArray twiceText = roundTrip(alerts, twice);
    qDeleteAll(alerts);
    fuzz::check(onceText == twiceText, "the program's own alert file reads to other alerts",
                [&] { return QString::fromUtf8(onceText + "\n----\n" + twiceText); });
    return 0;
}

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
    return fuzz::readFile(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray text = fuzz::bytes(data, size);
    const fuzz::InputFile input = fuzz::inputFile(QStringLiteral("alarms.ini"), text);
    const QString &folder = input.folder;
    const QString &path = input.path;

    QVector<PriceAlertItem *> alerts;
    QString error;
    if (!PriceAlertFile::read(path, &alerts, &error)) {
        fuzz::check(!error.isEmpty(), "an alert file refused without a reason");
        fuzz::check(alerts.isEmpty(), "a refused alert file gave alerts");
        fuzz::check(fuzz::readFile(path) == text, "a refused alert file was changed");
        return 0;
    }
    const QByteArray once = roundTrip(alerts, folder + QStringLiteral("/once.ini"));
    qDeleteAll(alerts);
    alerts.clear();
    fuzz::check(PriceAlertFile::read(folder + QStringLiteral("/once.ini"), &alerts, &error),
                "the program's own alert file is refused", error);
    const QByteArray twice = roundTrip(alerts, folder + QStringLiteral("/twice.ini"));
    qDeleteAll(alerts);
    fuzz::check(once == twice, "the program's own alert file reads to other alerts",
                QString::fromUtf8(once + "\n----\n" + twice));
    return 0;
}

/*
 * Turns the alert file into PriceAlertItem objects and back. read() checks each group before
 * building its item and hands the items over only when the whole file was good;
 * keepAsideIfUnreadable() wraps it for the start of the program, and write() fills a new file
 * through AtomicSettingsFile. The key names and the symbol text are the contract between read()
 * and write(): a new stored field needs a line in both and, if its value can be malformed, a row
 * in the table of notAnAlert().
 */
#include "chartwindow/PriceAlertFile.h"

#include "chartwindow/AtomicSettingsFile.h"
#include "chartwindow/ChartStudyRecord.h"
#include "chartwindow/PriceAlertItem.h"
#include "shell/SettingsFileCheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace {

// An unquoted "EUR,USD" arrives as a list of two and is refused; a list of one still converts to
// its single text.
bool convertsToText(const QVariant &value)
{
    // Qt reads an unquoted value with commas as a list: no symbol of ours has one.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().size() <= 1;
    return value.canConvert<QString>();
}

// QVariant::toBool() takes nearly any text as true, so "maybe" would switch an alert on. Only the
// four plain spellings pass, in upper or lower case.
bool convertsToBool(const QVariant &value)
{
    if (value.userType() == QMetaType::Bool)
        return true;
    const QString text = value.toString().trimmed().toLower();
    return value.userType() == QMetaType::QString
           && (text == QLatin1String("true") || text == QLatin1String("false") || text == QLatin1String("1")
               || text == QLatin1String("0"));
}

// The whole text must be a number: "2" passes, "1.5" and "2x" do not.
bool convertsToInt(const QVariant &value)
{
    bool ok = false;
    value.toInt(&ok);
    return ok;
}

bool convertsToDouble(const QVariant &value)
{
    bool ok = false;
    value.toDouble(&ok);
    return ok;
}

// Why the current group is no alert, or empty. Missing keys other than the symbol are allowed:
// they load with their defaults.
QString notAnAlert(const QSettings &file)
{
    if (!file.contains(QStringLiteral("symbol")))
        return QStringLiteral("it has no symbol");
    // Each row pairs a key with its test and the words for the message. The id is not listed, as
    // read() replaces an empty one.
    const struct
    {
        const char *key;
        bool (*converts)(const QVariant &);
        const char *kind;
    } checks[] = {{"symbol", convertsToText, "a text"},       {"comment", convertsToText, "a text"},
                  {"enabled", convertsToBool, "true or false"}, {"y1", convertsToInt, "a whole number"},
                  {"condition", convertsToInt, "a whole number"}, {"repeat", convertsToInt, "a whole number"},
                  {"y2", convertsToDouble, "a number"},          {"y3", convertsToDouble, "a number"}};
    for (const auto &check : checks) {
        const QString key = QLatin1String(check.key);
        // contains() goes first: a missing key gives an invalid variant, which would fail each of
        // the tests although it may be absent.
        if (file.contains(key) && !check.converts(file.value(key)))
            return QStringLiteral("its %1 is not %2").arg(key, QLatin1String(check.kind));
    }
    return QString();
}

} // namespace

namespace PriceAlertFile {

// The broker's feed is left out of the text, and symbolFromText() puts it back for a text without
// a feed.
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
    // split() gives at least one part even for an empty text, so at(0) exists. "Feed:EUR/USD"
    // gives two parts, "EUR/USD" one.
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
    // Checked whole on a scratch copy first: a stored value that cannot be built throws.
    QString problem = SettingsFileCheck::problem(path);
    // Collected apart from the caller's list, which stays untouched if a later group turns out
    // bad.
    QVector<PriceAlertItem *> read;
    if (problem.isEmpty()) {
        QSettings file(path, QSettings::IniFormat);
        if (file.status() != QSettings::NoError)
            problem = QStringLiteral("it is not in the INI form");
        else if (!file.childKeys().isEmpty())
            problem = QStringLiteral("it holds keys outside any alert");
        const QStringList groups = problem.isEmpty() ? ChartStudyRecord::orderedChildGroups(file) : QStringList();
        for (const QString &group : groups) {
            file.beginGroup(group);
            const QString why = notAnAlert(file);
            if (!why.isEmpty()) {
                problem = QStringLiteral("group [%1] is no alert: %2").arg(group, why);
                break;
            }
            auto *item = new PriceAlertItem;
            item->id = file.value(QStringLiteral("id")).toByteArray();
            if (item->id.isEmpty())
                item->id = newPriceAlertId();
            // These defaults are not those of a new PriceAlertItem: without its key "enabled" is
            // off and "repeat" is 0, and the model passes over such an alert when prices arrive.
            item->enabled = file.value(QStringLiteral("enabled"), false).toBool();
            item->y1 = qint16(file.value(QStringLiteral("y1"), 0).toInt());
            item->chartSymbol = symbolFromText(file.value(QStringLiteral("symbol")).toString());
            item->condition = file.value(QStringLiteral("condition"), 0).toInt();
            item->y2 = file.value(QStringLiteral("y2"), 0.0).toDouble();
            item->y3 = file.value(QStringLiteral("y3"), 0.0).toDouble();
            item->repeat = file.value(QStringLiteral("repeat"), 0).toInt();
            item->comment = file.value(QStringLiteral("comment")).toString();
            file.endGroup();
            read.append(item);
        }
    }
    // One bad group refuses the whole file. The items built so far have no parent, so they must be
    // deleted here.
    if (!problem.isEmpty()) {
        qDeleteAll(read);
        if (error)
            *error = problem;
        return false;
    }
    *alerts += read;
    return true;
}

QString keepAsideIfUnreadable(const QString &path, QVector<PriceAlertItem *> *alerts, bool *writable)
{
    SettingsFileCheck::dropByteOrderMark(path);
    QString problem;
    *writable = true;
    // A missing file counts as read, so a first start gives no message and stays writable.
    if (read(path, alerts, &problem))
        return QString();
    const QString name = QFileInfo(path).fileName();
    const QString aside = SettingsFileCheck::keepAside(path);
    if (aside.isEmpty()) {
        // Writing over it would lose the user's alerts.
        *writable = false;
        return QCoreApplication::translate("PriceAlertModel",
                                           "%1 cannot be read (%2) and could not be moved aside; the price alerts "
                                           "of this run are not saved")
            .arg(name, problem);
    }
    // The old file has left its path, so *writable stays true and the next save can create a new
    // one there.
    return QCoreApplication::translate("PriceAlertModel", "%1 cannot be read (%2); it was kept as %3 and the price "
                                                          "alerts start empty")
        .arg(name, problem, QFileInfo(aside).fileName());
}

bool write(const QString &path, const QVector<PriceAlertItem *> &alerts, QString *error)
{
    AtomicSettingsFile target(path);
    QSettings *file = target.settings();
    // Without settings nothing is filled in, and the result of commit() alone tells the caller how
    // it went.
    if (file) {
        for (int row = 0; row < alerts.size(); ++row) {
            const PriceAlertItem *item = alerts.at(row);
            // The row number as group name is what keeps the order of the list: read() takes the
            // groups back in numeric order.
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

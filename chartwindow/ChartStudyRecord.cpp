/*
 * Carries a study's settings between a plot, a plain record and a QSettings group. fromStudy()
 * takes the values from the plot, write() stores them in the settings' current group and read()
 * builds a record from such a group. Parameters and pens lie in subgroups: parameterKey() and
 * groupName() make their names, while parameterName() and orderedChildGroups() turn them back and
 * put them in order. Each beginGroup() in write() and read() has its endGroup(), so the caller's
 * current group is the same afterwards.
 */
#include "chartwindow/ChartStudyRecord.h"

#include "chart/IndicatorPlot.h"

#include <QDir>
#include <QSettings>
#include <qwt_scale_div.h>

#include <algorithm>

namespace {

// Only the digits 0 to 9 count, so "-1" or " 2" is a name and not a number. Empty text is refused
// first because all_of() is true for an empty range.
bool isDecimal(const QString &text)
{
    if (text.isEmpty())
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Style, cap and join are fixed here because a file holds only the colour and the width of a pen;
// a dashed pen therefore reads back solid.
QPen studyPen(const QColor &color, int width)
{
    return QPen(QBrush(color, Qt::SolidPattern), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

ChartStudyRecord ChartStudyRecord::fromStudy(const IndicatorPlot *study)
{
    ChartStudyRecord r;
    r.name = study->name();
    r.type = study->type();
    r.priceSource = int(study->priceSource());
    r.levels = study->levels();
    // Digits still waiting for the study's first values are none yet: stored, they would hold
    // the pane's default of 0 for good.
    if (!study->displayDigitsPending())
        r.displayDigits = QString::number(study->displayDigits());
    // A study that scales to its visible values gets no bounds, since stored ones would read back
    // as a fixed axis. 17 significant digits are enough for a double to survive the way through
    // text unchanged.
    if (!(study->flags() & IndicatorPlot::ScaleToVisible)) {
        const QwtScaleDiv &div = study->axisScaleDiv(QwtPlot::yRight);
        r.yMax = QString::number(div.upperBound(), 'g', 17);
        r.yMin = QString::number(div.lowerBound(), 'g', 17);
    }
    r.barsOffset = study->barsOffset();
    r.parameters = study->parameters();
    r.pens = study->pens();
    return r;
}

void ChartStudyRecord::write(QSettings &settings) const
{
    settings.setValue(QStringLiteral("name"), name);
    settings.setValue(QStringLiteral("type"), type);
    settings.setValue(QStringLiteral("priceSource"), priceSource);
    settings.setValue(QStringLiteral("levels"), levels);
    // Empty digits read back as none, so the study fits its own.
    settings.setValue(QStringLiteral("displayDigits"),
                      displayDigits.isEmpty() ? QVariant(QString()) : QVariant(displayDigits.toInt()));
    // Without bounds neither key is written, and read() then finds empty text for both.
    if (!yMax.isEmpty() || !yMin.isEmpty()) {
        settings.setValue(QStringLiteral("yMax"), yMax.toDouble());
        settings.setValue(QStringLiteral("yMin"), yMin.toDouble());
    }
    // 0 is also what read() assumes for a missing key, so it need not be stored.
    if (barsOffset != 0)
        settings.setValue(QStringLiteral("barsOffset"), barsOffset);
    settings.beginGroup(QStringLiteral("parameters"));
    for (const hvta::IndicatorParameter &p : parameters)
        settings.setValue(parameterKey(p.name), p.value);
    settings.endGroup();
    settings.beginGroup(QStringLiteral("pens"));
    for (int i = 0; i < pens.size(); ++i) {
        settings.beginGroup(groupName(i));
        settings.setValue(QStringLiteral("color"), pens.at(i).color().name());
        settings.setValue(QStringLiteral("width"), pens.at(i).width());
        settings.endGroup();
    }
    settings.endGroup();
}

ChartStudyRecord ChartStudyRecord::read(QSettings &settings)
{
    ChartStudyRecord r;
    r.name = settings.value(QStringLiteral("name")).toString();
    r.type = settings.value(QStringLiteral("type")).toString();
    r.priceSource = settings.value(QStringLiteral("priceSource"), 0).toInt();
    r.levels = settings.value(QStringLiteral("levels")).toString();
    r.displayDigits = settings.value(QStringLiteral("displayDigits")).toString();
    // Earlier builds stored a script pane's default of 0 decimals, which showed 0.03 as 0, for
    // every script study. As with the price pane's digits, 0 reads as none: the pane fits its
    // own (0 again for values in the thousands).
    if (r.type == QLatin1String("js") && r.displayDigits.trimmed() == QLatin1String("0"))
        r.displayDigits.clear();
    r.yMax = settings.value(QStringLiteral("yMax")).toString();
    r.yMin = settings.value(QStringLiteral("yMin")).toString();
    r.barsOffset = settings.value(QStringLiteral("barsOffset"), 0).toInt();
    settings.beginGroup(QStringLiteral("parameters"));
    QStringList keys = settings.childKeys();
    // Numbered parameters in number order, named ones after them.
    std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        const bool da = isDecimal(a), db = isDecimal(b);
        if (da != db)
            return da;
        // Numbers compare by value, so "999" comes before "1000", which text order would reverse.
        // Two names count as equal here, and the stable sort leaves them in the order childKeys()
        // gave.
        return da ? a.toLongLong() < b.toLongLong() : false;
    });
    // The list holds names without padding or escapes: key "002" becomes parameter "2".
    for (const QString &key : qAsConst(keys))
        r.parameters.append({parameterName(key), settings.value(key).toString()});
    settings.endGroup();
    settings.beginGroup(QStringLiteral("pens"));
    // A pen's place in the list comes from the order of the groups, not from their numbers: with
    // only "000" and "002" present, they become pens 0 and 1.
    const QStringList pens = orderedChildGroups(settings);
    for (const QString &group : pens) {
        settings.beginGroup(group);
        // A pen group that lacks a key still gives a pen, red or 2 wide, so the pens after it keep
        // their places.
        const QColor color(settings.value(QStringLiteral("color"), QStringLiteral("red")).toString());
        const int width = settings.value(QStringLiteral("width"), 2).toInt();
        r.pens.append(studyPen(color, width));
        settings.endGroup();
    }
    settings.endGroup();
    return r;
}

QString ChartStudyRecord::groupName(int index)
{
    return QStringLiteral("%1").arg(index, 3, 10, QLatin1Char('0'));
}

QString ChartStudyRecord::parameterKey(const QString &name)
{
    if (isDecimal(name))
        return name.rightJustified(3, QLatin1Char('0'));
    QString key = name;
    // "%" has to be escaped first. Done last, it would escape the "%" of the other two codes
    // again, and "a/b" would end as "a%252Fb" instead of "a%2Fb".
    key.replace(QLatin1Char('%'), QLatin1String("%25"));
    key.replace(QLatin1Char('/'), QLatin1String("%2F"));
    key.replace(QLatin1Char('\\'), QLatin1String("%5C"));
    return key;
}

QString ChartStudyRecord::parameterName(const QString &key)
{
    bool ok = false;
    // This undoes the padding of decimal names: "002" gives "2". Text that is no number, or one
    // too large for 64 bits, goes on to the unescaping below.
    const qlonglong number = key.toLongLong(&ok, 10);
    if (ok)
        return QString::number(number);
    QString name;
    name.reserve(key.size());
    for (int i = 0; i < key.size(); ++i) {
        // Two more characters must follow the "%"; otherwise, or with any code but the three that
        // parameterKey() writes, it is kept as it stands. One pass is enough and must stay one:
        // "%252F" gives "%2F", not "/".
        if (key.at(i) == QLatin1Char('%') && i + 2 < key.size()) {
            const QString code = key.mid(i + 1, 2).toUpper();
            if (code == QLatin1String("25") || code == QLatin1String("2F") || code == QLatin1String("5C")) {
                name.append(code == QLatin1String("25") ? QLatin1Char('%')
                                                        : code == QLatin1String("2F") ? QLatin1Char('/') : QLatin1Char('\\'));
                // Skips the two code characters; the loop's own step passes the "%". In "a%2Fb", i
                // goes from 1 to 3 and then to 4, the "b".
                i += 2;
                continue;
            }
        }
        name.append(key.at(i));
    }
    return name;
}

QStringList ChartStudyRecord::orderedChildGroups(QSettings &settings)
{
    QStringList groups = settings.childGroups();
    std::sort(groups.begin(), groups.end(), [](const QString &a, const QString &b) {
        const bool da = isDecimal(a), db = isDecimal(b);
        if (da != db)
            return da;
        if (da) {
            const qlonglong na = a.toLongLong(), nb = b.toLongLong();
            // Groups of equal value, such as "1" and "001", fall through to the text order below,
            // so the result does not depend on how the settings list them.
            if (na != nb)
                return na < nb;
        }
        return a < b;
    });
    return groups;
}

bool ChartStudyRecord::isBareFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Both separators are refused on every platform, as a file may come from another one. The
    // colon rules out drive names such as "C:x.js", which name a place without any separator.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        return false;
    return !QDir::isAbsolutePath(name);
}

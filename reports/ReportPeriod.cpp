/*
 * Turns a day count or a pair of calendar days into a start and an end time; the count comes from
 * the combo's item data.
 */
#include "reports/ReportPeriod.h"

#include <QComboBox>
#include <QCoreApplication>

void ReportPeriod::fillPresets(QComboBox *combo)
{
    auto tr = [](const char *text) { return QCoreApplication::translate("ReportPeriod", text); };
    combo->addItem(tr("All of Time"), 0);
    combo->addItem(tr("Last 1 Day"), 1);
    combo->addItem(tr("Last 7 Days"), 7);
    combo->addItem(tr("Last 30 Days"), 30);
    combo->addItem(tr("Last 90 Days"), 90);
    combo->addItem(tr("Last 180 Days"), 180);
    combo->addItem(tr("Last 360 Days"), 360);
}

ReportPeriod ReportPeriod::lastDays(int days, const QDateTime &nowUtc)
{
    ReportPeriod p;
    // For 0 or less both ends stay invalid, which means no bounds.
    if (days > 0) {
        p.start = nowUtc.addDays(-days);
        p.end = nowUtc;
    }
    return p;
}

ReportPeriod ReportPeriod::days(const QDate &first, const QDate &last)
{
    ReportPeriod p;
    // For 1 to 31 March the period runs from 1 March 00:00 to 1 April 00:00.
    p.start = QDateTime(first, QTime(0, 0), Qt::LocalTime);
    // The whole last day belongs to the period.
    p.end = QDateTime(last.addDays(1), QTime(0, 0), Qt::LocalTime);
    return p;
}

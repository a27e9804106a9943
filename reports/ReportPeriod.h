#pragma once

#include <QDateTime>

class QComboBox;

// The statement periods the report windows offer: "All of Time" (no bounds) and the last
// 1, 7, 30, 90, 180 and 360 days up to now.
class ReportPeriod
{
public:
    QDateTime start;   // invalid: no bound
    QDateTime end;

    // Fills the combo with the presets, the number of days as item data.
    static void fillPresets(QComboBox *combo);
    // The period of a preset: none for 0 days, else `days` before `nowUtc` up to it.
    static ReportPeriod lastDays(int days, const QDateTime &nowUtc);
    // From the start of the first day to the start of the day after the last, local time.
    static ReportPeriod days(const QDate &first, const QDate &last);
};

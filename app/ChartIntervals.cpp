/*
 * Builds the fixed list of 32 interval codes afresh on each call, so a caller may change its own
 * copy. Position sets the display order. Letter case carries meaning, as m1 and M1 are separate
 * entries, so codes must be compared case-sensitively.
 */
#include "app/ChartIntervals.h"

QStringList chartIntervalCodes()
{
    return {
        QStringLiteral("s1"),  QStringLiteral("s2"),  QStringLiteral("s3"),  QStringLiteral("s4"),
        QStringLiteral("s5"),  QStringLiteral("s6"),  QStringLiteral("s10"), QStringLiteral("s12"),
        QStringLiteral("s15"), QStringLiteral("s20"), QStringLiteral("s30"), QStringLiteral("m1"),
        QStringLiteral("m2"),  QStringLiteral("m3"),  QStringLiteral("m4"),  QStringLiteral("m5"),
        QStringLiteral("m6"),  QStringLiteral("m10"), QStringLiteral("m12"), QStringLiteral("m15"),
        QStringLiteral("m20"), QStringLiteral("m30"), QStringLiteral("H1"),  QStringLiteral("H2"),
        QStringLiteral("H3"),  QStringLiteral("H4"),  QStringLiteral("H6"),  QStringLiteral("H8"),
        QStringLiteral("H12"), QStringLiteral("D1"),  QStringLiteral("W1"),  QStringLiteral("M1"),
    };
}

#include "reports/ReportCells.h"

void registerReportMetaTypes()
{
    // Once: every parse asks, and each registration looks its names up again.
    static const bool registered = [] {
        qRegisterMetaType<VariantCell>("VariantCell");
        qRegisterMetaType<QList<VariantCell>>("QList<VariantCell>");
        qRegisterMetaType<StringCell>("StringCell");
        qRegisterMetaType<QList<StringCell>>("QList<StringCell>");
        return true;
    }();
    Q_UNUSED(registered);
}

#include "reports/ReportCells.h"

void registerReportMetaTypes()
{
    qRegisterMetaType<VariantCell>("VariantCell");
    qRegisterMetaType<QList<VariantCell>>("QList<VariantCell>");
    qRegisterMetaType<StringCell>("StringCell");
    qRegisterMetaType<QList<StringCell>>("QList<StringCell>");
}

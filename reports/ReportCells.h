#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

// One report row: column name to typed value (double, int, QDateTime or QString).
using VariantCell = QHash<QString, QVariant>;
// One column head ("name", "type", "description") or the report parameters (name to text).
using StringCell = QHash<QString, QString>;

// Registers the names "VariantCell", "QList<VariantCell>", "StringCell" and "QList<StringCell>"
// for queued connections; repeating it is harmless.
void registerReportMetaTypes();

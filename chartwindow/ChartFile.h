#pragma once

#include <QString>

class QSettings;
class QTAChartChart;

// The chart file (one per chart in a workspace folder) and the chart template (its look and
// studies only), both INI files. Files are written anew and replace the old one at once, so
// nothing removed from the chart comes back and a failed write leaves the old file whole.
namespace ChartFile {

// "<folder>/<prefix><symbol lower-cased without "/">-<interval>.chart"; a symbol or interval
// too long for a file name is shortened there, the same way on every save.
QString workspaceFileName(const QString &folder, const QString &prefix, const QString &symbol,
                          const QString &interval);
// A field as it goes into a file name: without "/" and "\\", and "_" for each character no file
// system takes (":*?\"<>|" and control characters). The symbol and the interval both pass it.
QString fileNamePart(const QString &field);

// Writes the whole chart file; false (with the reason) when it could not be written.
bool writeToWorkspace(QTAChartChart *chart, const QString &folder, const QString &prefix,
                      QString *error = nullptr);
// Writes a template file of the chart's look and studies.
bool writeTemplateFile(QTAChartChart *chart, const QString &path, QString *error = nullptr);

// The template part, into the settings' current group.
void writeTemplate(QTAChartChart *chart, QSettings &settings);
// What must be in place before the studies are attached (tabbed studies, sub-window, price
// axis and digits).
void readEarlySettings(QTAChartChart *chart, QSettings &settings);
// The rest of a chart file or template. Only the keys present are applied: a template leaves
// the chart's side, tool bar, left position and splitter alone.
void readSettings(QTAChartChart *chart, QSettings &settings);

void writeAxisFont(QTAChartChart *chart, QSettings &settings, const QString &group, int axisId);
void readAxisFont(QTAChartChart *chart, QSettings &settings, const QString &group, int axisId);

} // namespace ChartFile

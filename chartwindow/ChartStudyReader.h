#pragma once

#include "chartwindow/KeptChartStudy.h"

class ChartStudyFactory;
class QSettings;
class QTAChartChart;

// Reads the study groups of chart files and templates and attaches the studies to a chart: a
// study lands where it belongs (drawn over the prices or in a pane of its own), whichever
// group it was read from.
namespace ChartStudyReader {

// Every study group of the settings' current group (the file's list `section`), in number
// order; the number attached. A pane made from a group of [indicators] remembers the group's
// name, so its drawings find it. A named group that gives no study (its script file is missing)
// is kept by the chart as it was read, and written back at each save.
int readStudies(QSettings &settings, QTAChartChart *chart, const ChartStudyFactory &factory,
                KeptChartStudy::Section section);
// The studies of [indicators] and then of [overlays].
void readAllStudies(QSettings &settings, QTAChartChart *chart, const ChartStudyFactory &factory);
// A chart file into a chart made for its symbol and interval: the early settings, the studies,
// then the rest. The studies it keeps without making them are named in one line of the
// factory's log.
void readChartFile(QSettings &settings, QTAChartChart *chart, const ChartStudyFactory &factory);
// A template: the chart's studies (those it keeps too) are replaced by the template's, then
// its settings apply.
void applyTemplate(QSettings &settings, QTAChartChart *chart, const ChartStudyFactory &factory);

// The name of the dynamic property of a study pane that holds its study group.
const char *studyGroupProperty();

} // namespace ChartStudyReader

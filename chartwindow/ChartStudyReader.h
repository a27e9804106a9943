#pragma once

class ChartStudyFactory;
class QSettings;
class QTAChartChart;

// Reads the study groups of chart files and templates and attaches the studies to a chart: a
// study lands where it belongs (drawn over the prices or in a pane of its own), whichever
// group it was read from.
namespace ChartStudyReader {

// Every study group of the settings' current group, in number order; the number attached.
// A pane made from a group of [indicators] remembers the group's name, so its drawings find it.
int readStudies(QSettings &settings, QTAChartChart *chart, const ChartStudyFactory &factory);
// The studies of [indicators] and then of [overlays].
void readAllStudies(QSettings &settings, QTAChartChart *chart, const ChartStudyFactory &factory);
// A chart file into a chart made for its symbol and interval: the early settings, the studies,
// then the rest.
void readChartFile(QSettings &settings, QTAChartChart *chart, const ChartStudyFactory &factory);
// A template: the chart's studies are replaced by the template's, then its settings apply.
void applyTemplate(QSettings &settings, QTAChartChart *chart, const ChartStudyFactory &factory);

// The name of the dynamic property of a study pane that holds its study group.
const char *studyGroupProperty();

} // namespace ChartStudyReader

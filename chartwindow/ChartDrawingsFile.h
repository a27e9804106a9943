#pragma once

class QSettings;
class QTAChartChart;
class QTAChartPlot;

// The user's drawings in a chart file: [drawings] for the price pane and "drawings" inside each
// study pane's group of [indicators]. Item groups are numbered "000", "001", ... in drawing-list
// order; markers ("rtti" 4, horizontal and vertical lines included), drawing records (5, and 1100
// on reading), shapes (14) and canvas text labels (15) are kept.
namespace ChartDrawingsFile {

// A study the chart keeps without a pane (its script file is missing) writes back the drawings
// it was read with, in the group of its study.
void writeAllDrawings(QSettings &settings, QTAChartChart *chart);
void writeDrawings(QSettings &settings, QTAChartPlot *pane);

// A study pane's drawings are those of the group its study was read from (the study reader
// notes it on the pane), so a study that could not be attached takes only its own drawings
// with it; groups without a pane are skipped. Groups are read in number order, also from 1000 on.
void readAllDrawings(QSettings &settings, QTAChartChart *chart);
void readDrawings(QSettings &settings, QTAChartPlot *pane);

} // namespace ChartDrawingsFile

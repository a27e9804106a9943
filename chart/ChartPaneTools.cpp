/*
 * Gives each tool hook a default that does nothing, so a tool set overrides just the hooks it
 * supports. The queries have neutral answers: no item, not handled, and an empty symbol.
 */
#include "chart/ChartPaneTools.h"

ChartPaneTools::~ChartPaneTools() = default;

void ChartPaneTools::enableChartAction(Vantorel::ChartAction) {}
void ChartPaneTools::enableTool(Vantorel::ChartAction, bool) {}
void ChartPaneTools::disablePicker(bool) {}
void ChartPaneTools::setRubberBand(int) {}
void ChartPaneTools::setPointSize(double) {}
void ChartPaneTools::setDisplayDigits(int) {}
void ChartPaneTools::setColorScheme(const ColorScheme &) {}
void ChartPaneTools::setAutoScale(bool) {}
QwtPlotItem *ChartPaneTools::itemAt(const QPoint &) const { return nullptr; }
void ChartPaneTools::itemSelectionChanged(QwtPlotItem *, bool) {}
// False tells the caller that the item has not been re-anchored.
bool ChartPaneTools::reindexItem(QwtPlotItem *) { return false; }
QString ChartPaneTools::drawingChartSymbol(QwtPlotItem *) const { return QString(); }
void ChartPaneTools::scrollAxis(int, int) {}
void ChartPaneTools::filterEvent(QObject *, QEvent *) {}

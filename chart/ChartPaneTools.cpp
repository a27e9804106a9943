#include "chart/ChartPaneTools.h"

namespace {
ChartPaneTools::Factory &factory()
{
    static ChartPaneTools::Factory f;
    return f;
}
} // namespace

ChartPaneTools::~ChartPaneTools() = default;

void ChartPaneTools::setFactory(Factory f)
{
    factory() = std::move(f);
}

ChartPaneTools *ChartPaneTools::create(QTAChartPlot *pane)
{
    return factory() ? factory()(pane) : nullptr;
}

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
bool ChartPaneTools::reindexItem(QwtPlotItem *) { return false; }
QString ChartPaneTools::drawingChartSymbol(QwtPlotItem *) const { return QString(); }
void ChartPaneTools::scrollAxis(int, int) {}
void ChartPaneTools::filterEvent(QObject *, QEvent *) {}

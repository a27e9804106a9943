#pragma once

#include "app/ApplicationServices.h"
#include "chartwindow/ChartOutlinerWidget.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>

class FormatBarSync;
class IndicatorPlot;

namespace hvta {
class IndicatorAttributes;
}
namespace drawingobjects {
class ElliottWave;
}
class MainWindowToolBars;
class OfferWidget;
class QAction;
class QPrinter;
class QTAChartChart;
class QtaChartDataWindow;
class VantorelMainWindow;
class WorkspaceWidget;

namespace Ui {
class VantorelMainWindow;
}

// The chart side of one main window: new charts in the MDI area, joined to the window's link
// hub, tools, quotes pane and theme; the chart-type, interval, study, template, symbol,
// properties, reload and print commands on the active chart; the data window and the
// outliner that follow the charts.
class MainWindowCharts : public QObject
{
    Q_OBJECT

public:
    MainWindowCharts(VantorelMainWindow *window, Ui::VantorelMainWindow *ui, WorkspaceWidget *workspace,
                     MainWindowToolBars *toolBars, OfferWidget *offers, const ApplicationServices &services);
    ~MainWindowCharts() override;

    // The chart of the active pane, or null.
    QTAChartChart *activeChart() const;
    // A chart in the MDI area, shown ("m5" without an interval).
    QTAChartChart *createChart(const QString &symbol, const QString &interval = QString(), int symbolChannel = 0,
                               int intervalChannel = 0);

    QtaChartDataWindow *dataWindow() const { return m_dataWindow; }
    FormatBarSync *formatBar() const { return m_formatBar; }
    ChartOutlinerWidget *outliner() const { return m_outliner; }
    // The printer that Page Setup, Print and Print Preview share, made on first use.
    QPrinter *printer();
    // Replaces the wave-size menu (tests): returns the degree chosen, or -1 when dismissed.
    void setWaveDegreeChooser(std::function<int(int drawingType)> chooser);
    // The print commands print the whole MDI area; they are enabled while it holds a pane.
    bool hasPrintablePanes() const;
    void updatePrintActions();

public slots:
    void newChart();
    void openCharts(const QStringList &symbols);
    void replaceActiveInstrument(const QString &symbol);
    void replaceActiveInterval(const QString &interval);
    void setChartInterval(QAction *action);
    void changeChartType(int type);
    // The active pane changed: the chart commands follow it, and so does the outliner.
    void activePaneChanged();
    void createLineStudy();
    void onCrossHairMoved(QPoint globalPos);

    void toggleDataWindow();
    void deleteDataWindow();
    void positionDataWindow();
    void toggleOutliner();
    void syncOutlinerChart();
    void syncOutlinerChartNow();

    void rebuildTemplateMenu();
    void loadChartTemplate(const QString &fileName = QString());
    void saveChartTemplate();

    // The study browser; a picked function opens its settings dialog, whose OK attaches it.
    void insertStudy();
    void indicatorParameters(const QString &function);
    // A TA-Lib study on the chart (the active one without a chart): over the prices for overlap
    // and candlestick-pattern functions, in a pane of its own otherwise. Null without a chart.
    IndicatorPlot *attachFunctionByName(const QString &function, hvta::IndicatorAttributes *attributes,
                                        QTAChartChart *chart = nullptr);

    void changeSymbol();
    void editChart();
    void reloadData();
    void resetScales();
    void pageSetup();
    void print();
    void printPreview();
    // Draws every pane onto the shared printer's page.
    void printWorkspace();

private:
    void addStudy(IndicatorPlot *study, bool overlay);
    void setChartActionsEnabled(bool enabled);
    void askWaveDegree(drawingobjects::ElliottWave *wave, int drawingType);

    VantorelMainWindow *m_window;
    Ui::VantorelMainWindow *m_ui;
    WorkspaceWidget *m_workspace;
    MainWindowToolBars *m_toolBars;
    OfferWidget *m_offers;
    ApplicationServices m_services;
    QtaChartDataWindow *m_dataWindow = nullptr;
    QPointer<ChartOutlinerWidget> m_outliner;
    std::shared_ptr<QPrinter> m_printer;
    std::function<int(int drawingType)> m_chooseWaveDegree;
    FormatBarSync *m_formatBar = nullptr;
};

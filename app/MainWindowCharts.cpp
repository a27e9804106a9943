/*
 * Connects the main window's chart actions to the chart in the active pane and opens new charts.
 * Most commands ask activeChart() when they run and do nothing if it returns null, so no chart
 * pointer is kept between commands. createChart() joins each new chart to the shared tool bars,
 * the symbol and interval links, the offers and the theme. A change of active pane then brings the
 * actions, the format bar and the outliner into line with the chart. The data window, the outliner
 * and the printer are created when first needed, and page setup, printing and preview share that
 * one printer.
 */
#include "app/MainWindowCharts.h"

#include "app/ChartIntervals.h"
#include "app/DrawingToolOptions.h"
#include "app/ExportToImageDialog.h"
#include "app/FormatBarSync.h"
#include "app/MainWindowToolBars.h"
#include "app/VantorelApplication.h"
#include "app/VantorelMainWindow.h"
#include "app/VantorelMainWindowForm.h"
#include "app/VantorelSettings.h"
#include "app/WorkspacePane.h"
#include "app/WaveDegreeMenu.h"
#include "app/WorkspaceWidget.h"
#include "chart/QTAChartPlot.h"
#include "chart/drawings/ElliottWave.h"
#include "chart/IchimokuStudy.h"
#include "chart/MacdPlot.h"
#include "chart/MovingAveragePlot.h"
#include "chart/RelativeStrengthIndexPlot.h"
#include "chart/StochasticOscillatorPlot.h"
#include "chart/VolumeIndicator.h"
#include "chartwindow/ChartDrawingKinds.h"
#include "chartwindow/ChartFile.h"
#include "chartwindow/ChartOverlayKinds.h"
#include "chartwindow/IndicatorPlot2.h"
#include "chartwindow/ChartOutlinerWidget.h"
#include "chartwindow/ChartStudyFactory.h"
#include "chartwindow/ChartStudyReader.h"
#include "chartwindow/QTAChartChart.h"
#include "chartwindow/QtaChartDataWindow.h"
#include "chartwindow/QtaChartEditDialog.h"
#include "chartwindow/TextToolDialog.h"
#include "chartwindow/TextToolEditDialog.h"
#include "shell/AutoAltKeyAccelerator.h"
#include "shell/Folders.h"
#include "shell/PlainMessageBox.h"
#include "shell/SaveFileName.h"
#include "shell/LinkSymbol.h"
#include "studies/IndicatorAttributes.h"
#include "studies/IndicatorParameterDialog.h"
#include "studies/PenToolSet.h"
#include "studies/StudyDialog.h"
#include "studies/StudyTemplateSaveDialog.h"
#include "studies/TALib.h"
#include "studies/TaLibIndicatorPlot.h"
#include "trading/OfferWidget.h"
#include "trading/SymbolDialog.h"
#include "workspace/WorkspaceFolder.h"

#include <QAction>
#include <QDebug>
#include <QActionGroup>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QApplication>
#include <QPrinter>
#include <QSettings>
#include <QTimer>

#include <algorithm>

namespace {

// The chart-type actions and their ids.
QList<QPair<QAction *, int>> chartTypeActions(Ui::VantorelMainWindow *ui)
{
    // changeChartType() casts these ids to Vantorel::ChartType and activePaneChanged() compares
    // them with the chart's own type, so each id has to equal its enum value. The Renko action,
    // for example, sends 17 and is checked again when a chart reports 17.
    return {{ui->actionCandlestick_Chart, 0}, {ui->actionOHLC_Chart, 1},        {ui->actionArea_Chart, 2},
            {ui->actionLine_Chart, 3},        {ui->actionHLC_Chart, 4},         {ui->actionHL_Chart, 5},
            {ui->actionDot_Chart, 6},         {ui->actionInvisible_Chart, 7},   {ui->actionStepChart, 8},
            {ui->actionHeikinAshi_Chart, 9},  {ui->actionHollow_Candlestick_Chart, 10},
            {ui->actionCandle_Trend_Chart, 11}, {ui->actionHistogramChart, 12}, {ui->actionEquiVolume_Chart, 13},
            {ui->actionKagi_Chart, 14},       {ui->actionThreeLineBreak_Chart, 15},
            {ui->actionPointAndFigure_Chart, 16}, {ui->actionRenko_Chart, 17}};
}

// Names that become file names: no folder, no suffix, nothing a file system refuses.
} // namespace

// Fills in the services the caller left empty, then connects the actions. The defaults have to be
// in place before the first chart is made, because createChart() hands m_services.charts to its
// constructor.
MainWindowCharts::MainWindowCharts(VantorelMainWindow *window, Ui::VantorelMainWindow *ui, WorkspaceWidget *workspace,
                                   MainWindowToolBars *toolBars, OfferWidget *offers,
                                   const ApplicationServices &services)
    : QObject(window), m_window(window), m_ui(ui), m_workspace(workspace), m_toolBars(toolBars), m_offers(offers),
      m_services(services)
{
    // Without tool bars or their pen tool set there is no format bar, so other methods test
    // m_formatBar before using it. The function passed in looks up the active chart at the time of
    // each call.
    if (m_toolBars && m_toolBars->penToolSet())
        m_formatBar = new FormatBarSync(m_toolBars, [this] { return activeChart(); }, this);
    // Charts follow the application's theme. Windows made before the application's
    // initialisation (tools, tests) still get the intervals and the built-in studies.
    if (!m_services.charts.colorScheme)
        m_services.charts.colorScheme = [] {
            // The scheme is read each time the function is called, not once here, so a later theme
            // change is picked up.
            const ColorScheme scheme = VantorelApplication::colorScheme();
            return scheme.isEmpty() ? ColorScheme(2) : scheme;
        };
    // A text marker's text and font are edited in the text tool's own dialog.
    if (!m_services.charts.editDrawing)
        m_services.charts.editDrawing = &TextToolEditDialog::editItem;
    if (m_services.charts.intervals.isEmpty())
        m_services.charts.intervals = chartIntervalCodes();
    // loadChartTemplate() needs a factory to build a template's studies and gives up without one.
    if (!m_services.chartStudies)
        m_services.chartStudies = std::make_shared<ChartStudyFactory>();

    connect(ui->actionNewChart, &QAction::triggered, this, &MainWindowCharts::newChart);
    for (const auto &entry : chartTypeActions(ui)) {
        // Copied into the lambda by value, so each action keeps its own id after the loop has
        // moved on.
        const int type = entry.second;
        connect(entry.first, &QAction::triggered, this, [this, type] { changeChartType(type); });
    }
    // Connects an action to a function that builds a study. The function runs on every trigger,
    // giving each chart its own object, and only when a chart is active, so no study is built
    // without a place to go. The overlay flag is passed on to addStudy().
    auto study = [this](QAction *action, bool overlay, std::function<IndicatorPlot *()> create) {
        connect(action, &QAction::triggered, this, [this, overlay, create] {
            if (activeChart())
                addStudy(create(), overlay);
        });
    };
    study(ui->actionMoving_Average, true, [] { return new MovingAveragePlot; });
    study(ui->actionPlotIchimoku, true, [] { return new IchimokuStudy; });
    study(ui->actionMACD, false, [] { return new MacdPlot; });
    study(ui->actionRelativeStrengthIndex, false, [] { return new RelativeStrengthIndexPlot; });
    study(ui->actionStochastic_Oscillator, false, [] { return new StochasticOscillatorPlot; });
    study(ui->actionPlotVolume, false, [] { return new VolumeIndicator; });
    // The user's trading, the pivots and the price alerts over the active chart's prices.
    const QList<QPair<QAction *, QString>> overlays = {
        {ui->actionPlotTrades, QStringLiteral("Trades Plot")},
        {ui->actionPlotClosedTrades, QStringLiteral("Closed Trades Plot")},
        {ui->actionPlotOrders, QStringLiteral("Orders Plot")},
        {ui->actionPlotAlarms, QStringLiteral("Offer Alarm Plot")},
        {ui->actionPlotPivotPoints, QStringLiteral("PIVOTS")}};
    for (const auto &overlay : overlays) {
        const QString name = overlay.second;
        // The overlay services are read from m_services when the action is triggered, not when it
        // is connected.
        study(overlay.first, true, [this, name] { return ChartOverlayKinds::create(name, m_services.overlays); });
    }

    connect(ui->actionInsert_Study, &QAction::triggered, this, &MainWindowCharts::insertStudy);
    connect(ui->actionShowDataWindow, &QAction::triggered, this, &MainWindowCharts::toggleDataWindow);
    connect(ui->actionShowOutliner, &QAction::triggered, this, &MainWindowCharts::toggleOutliner);
    connect(ui->menuStudyTemplate, &QMenu::aboutToShow, this, &MainWindowCharts::rebuildTemplateMenu);
    connect(ui->actionSave_Template, &QAction::triggered, this, &MainWindowCharts::saveChartTemplate);
    connect(ui->actionLoad_Template, &QAction::triggered, this, [this] { loadChartTemplate(); });
    connect(ui->actionChangeChartSymbol, &QAction::triggered, this, &MainWindowCharts::changeSymbol);
    connect(ui->actionChartEdit, &QAction::triggered, this, &MainWindowCharts::editChart);
    connect(ui->actionReloadAllData, &QAction::triggered, this, &MainWindowCharts::reloadData);
    connect(ui->actionReset_Scales, &QAction::triggered, this, &MainWindowCharts::resetScales);
    connect(ui->actionPageSetup, &QAction::triggered, this, &MainWindowCharts::pageSetup);
    connect(ui->actionPrint, &QAction::triggered, this, &MainWindowCharts::print);
    connect(ui->actionPrintPreview, &QAction::triggered, this, &MainWindowCharts::printPreview);
    // A pane added or the last one closed changes the active pane.
    connect(m_workspace, &WorkspaceWidget::subWindowActivated, this, &MainWindowCharts::updatePrintActions);
    rebuildTemplateMenu();
}

MainWindowCharts::~MainWindowCharts() = default;

// Returns null both when no pane is active and when the active pane holds some other widget than a
// chart, so callers need only one test.
QTAChartChart *MainWindowCharts::activeChart() const
{
    WorkspacePane *pane = m_workspace->activePane();
    return pane ? qobject_cast<QTAChartChart *>(pane->widget()) : nullptr;
}

// Sets the chart up, puts it in a pane that is deleted on close, shows it and then connects it. An
// empty interval becomes m5, and a channel of 0 leaves the new chart's channel as it was
// constructed.
QTAChartChart *MainWindowCharts::createChart(const QString &symbol, const QString &interval, int symbolChannel,
                                             int intervalChannel)
{
    auto *chart = new QTAChartChart(m_services.charts, m_window);
    chart->setSymbol(symbol);
    chart->setInterval(interval.isEmpty() ? QStringLiteral("m5") : interval);
    chart->setDataFeed(fx::brokerDataFeed());
    if (symbolChannel != 0)
        chart->linkSymbol()->setChannel(symbolChannel);
    if (intervalChannel != 0)
        chart->setIntervalChannel(intervalChannel);
    QActionGroup *tools = m_toolBars ? m_toolBars->drawingToolGroup() : nullptr;
    // The connection made further down reports only later tool changes, so the tool already
    // checked has to be handed over here. The same goes for the pen below.
    if (tools && tools->checkedAction())
        chart->slotSelectedToolBoxAction(tools->checkedAction());
    PenToolSet *stroke = m_toolBars ? m_toolBars->penToolSet() : nullptr;
    if (stroke)
        chart->setRubberBandPen(stroke->pen());

    auto *pane = new WorkspacePane(m_window);
    pane->setAttribute(Qt::WA_DeleteOnClose);
    pane->setWidget(chart);
    m_workspace->addSubWindow(pane, Qt::WindowFlags())->show();

    if (tools)
        connect(tools, &QActionGroup::triggered, chart, &QTAChartChart::slotSelectedToolBoxAction);
    connect(chart, &QTAChartChart::selectionMade, this, &MainWindowCharts::createLineStudy);
    if (m_formatBar)
        m_formatBar->addChart(chart);
    if (stroke)
        connect(stroke, &PenToolSet::penSelected, chart, &QTAChartChart::setRubberBandPen);
    // The symbol, interval and channels were set above, before these connections, so nothing those
    // setters emit reaches the main window or the other charts. The links run both ways: a change
    // in this chart goes to the window, and the window's signal comes back to every connected
    // chart.
    connect(chart->linkSymbol(), &LinkSymbol::symbolChanged, m_window, &VantorelMainWindow::linkSymbol);
    connect(m_window, &VantorelMainWindow::linkSymbolChanged, chart->linkSymbol(), &LinkSymbol::changeSymbol);
    connect(chart, &QTAChartChart::linkIntervalChanged, m_window, &VantorelMainWindow::linkInterval);
    connect(m_window, &VantorelMainWindow::linkIntervalChanged, chart, &QTAChartChart::linkInterval);
    if (m_offers)
        connect(chart, &QTAChartChart::newEntryStopLimitOrder, m_offers, &OfferWidget::slotNewEntryStopLimitOrder);
    // The instance can be null when the window is used without the application object; the chart
    // then simply gets no theme changes.
    if (auto *app = VantorelApplication::instance())
        connect(app, &VantorelApplication::themeChanged, chart, &QTAChartChart::slotSetTheme);
    connect(chart, &QTAChartChart::crossHairMoved, this, &MainWindowCharts::onCrossHairMoved);
    connect(chart, &QTAChartChart::refused, m_window, &VantorelMainWindow::tellRefused);
    return chart;
}

void MainWindowCharts::newChart()
{
    createChart(QStringLiteral("EUR/USD"), QStringLiteral("m5"));
}

// Opens one pane per entry in list order. Charts already open are not looked for, so a symbol
// listed twice opens twice.
void MainWindowCharts::openCharts(const QStringList &symbols)
{
    for (const QString &symbol : symbols)
        createChart(symbol);
}

void MainWindowCharts::replaceActiveInstrument(const QString &symbol)
{
    if (QTAChartChart *chart = activeChart())
        chart->setSymbol(symbol);
}

void MainWindowCharts::replaceActiveInterval(const QString &interval)
{
    if (QTAChartChart *chart = activeChart())
        chart->setInterval(interval);
}

// The interval code is taken from the action's data, not from its visible text.
void MainWindowCharts::setChartInterval(QAction *action)
{
    if (QTAChartChart *chart = activeChart())
        chart->setInterval(action->data().toString());
}

void MainWindowCharts::changeChartType(int type)
{
    if (QTAChartChart *chart = activeChart())
        chart->setChartType(Vantorel::ChartType(type));
}

// Takes over the study: it goes to the active chart, or is deleted at once when there is none, so
// the caller must not use the pointer afterwards unless it knows a chart is active.
void MainWindowCharts::addStudy(IndicatorPlot *study, bool overlay)
{
    QTAChartChart *chart = activeChart();
    if (!chart) {
        delete study;
        return;
    }
    if (overlay)
        chart->addOverlayIndicator(study);
    else
        chart->addIndicator(study);
}

void MainWindowCharts::setChartActionsEnabled(bool enabled)
{
    for (QAction *action : {m_ui->actionMoving_Average, m_ui->actionPlotIchimoku, m_ui->actionMACD,
                            m_ui->actionRelativeStrengthIndex, m_ui->actionStochastic_Oscillator,
                            m_ui->actionPlotVolume, m_ui->actionPlotTrades, m_ui->actionPlotClosedTrades,
                            m_ui->actionPlotOrders, m_ui->actionPlotAlarms, m_ui->actionPlotPivotPoints,
                            m_ui->actionInsert_Study, m_ui->actionReset_Scales})
        action->setEnabled(enabled);
    // The print actions follow the panes rather than the chart, so they are worked out separately
    // and ignore the enabled argument.
    updatePrintActions();
}

// Brings the controls into line with the pane that is now active. Without a chart, only the
// enabled state changes here; the checked chart type and the format bar stay as they were.
void MainWindowCharts::activePaneChanged()
{
    QTAChartChart *chart = activeChart();
    m_window->setChartActionsEnabled(chart != nullptr);
    setChartActionsEnabled(chart != nullptr);
    if (chart) {
        // setChecked() emits toggled but not triggered, so marking the current type does not run
        // changeChartType() and set the type again.
        for (const auto &entry : chartTypeActions(m_ui))
            if (entry.second == int(chart->chartType()))
                entry.first->setChecked(true);
        syncOutlinerChart();
        if (m_formatBar)
            m_formatBar->updateControlPanelDisplay(chart);
    }
}

// Turns a finished pick on the chart into a drawing. The checked tool action decides what is made:
// its object name finds the tool's description and its data has to say it is a drawing tool. An
// action that fails either test creates nothing but still reaches the return to the hand tool at
// the end.
void MainWindowCharts::createLineStudy()
{
    QTAChartChart *chart = activeChart();
    QActionGroup *tools = m_toolBars ? m_toolBars->drawingToolGroup() : nullptr;
    QAction *action = tools ? tools->checkedAction() : nullptr;
    if (!chart || !action)
        return;
    const DrawingToolOptions::Tool *tool = DrawingToolOptions::tool(action->objectName());
    if (tool && action->data().toInt() == Vantorel::DrawingTool) {
        const QVariantMap options = DrawingToolOptions::build(*tool, m_toolBars->formatStyle());
        if (tool->drawingType == DrawingToolOptions::TextDialog) {
            // The dialog creates the text when accepted; the tool stays.
            auto *dialog = new TextToolDialog(chart);
            dialog->setOptions(options);
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
            return;
        }
        // Clearing first leaves the new drawing as the only selected one.
        chart->clearSelection();
        if (QwtPlotItem *item = chart->createDrawing(options)) {
            ChartDrawingKinds::setSelected(item, true);
            // A dismissed degree choice takes the wave off its pane again, so neither item nor
            // wave may be used after this call.
            if (auto *wave = dynamic_cast<drawingobjects::ElliottWave *>(item))
                askWaveDegree(wave, tool->drawingType);
        }
    }
    VantorelApplication *app = VantorelApplication::instance();
    // Runs unless the setting keeps the tool, and also when there is no application object to ask.
    // Triggering the action emits triggered, the kind of signal the charts listen to for tool
    // changes; setChecked() would not emit it.
    if (!(app && app->globalSettings()->stayInDrawingMode()))
        m_ui->actionHandTool->activate(QAction::Trigger);
}

void MainWindowCharts::askWaveDegree(drawingobjects::ElliottWave *wave, int drawingType)
{
    // A chooser set through setWaveDegreeChooser() takes the place of the menu and gets the same
    // drawing type.
    const int degree = m_chooseWaveDegree ? m_chooseWaveDegree(drawingType)
                                          : WaveDegreeMenu::choose(drawingType, m_window);
    // Zero is a valid degree; only a negative result means that the choice was dismissed.
    if (degree >= 0) {
        wave->setWaveSize(degree);
        if (QwtPlot *plot = wave->plot())
            plot->replot();
        return;
    }
    // A dismissed choice leaves nothing of the pick behind.
    if (auto *pane = qobject_cast<QTAChartPlot *>(wave->plot()))
        pane->removeDrawing(wave);
}

// Passing an empty function brings the menu back, because askWaveDegree() tests the stored one
// before calling it.
void MainWindowCharts::setWaveDegreeChooser(std::function<int(int drawingType)> chooser)
{
    m_chooseWaveDegree = std::move(chooser);
}

// Every chart is connected to this slot, so the sender tells which one the cursor is over; it need
// not be the active chart. A direct call has no sender and changes nothing. The values are looked
// up only while a data window exists.
void MainWindowCharts::onCrossHairMoved(QPoint globalPos)
{
    auto *chart = qobject_cast<QTAChartChart *>(sender());
    if (m_dataWindow && chart)
        m_dataWindow->setValues(chart->valuesAt(globalPos));
}

// ---- data window and outliner ----------------------------------------------------------

void MainWindowCharts::toggleDataWindow()
{
    if (!m_dataWindow)
        m_dataWindow = new QtaChartDataWindow(m_window);
    // A window created just above is not visible yet, so it passes this test and is shown below;
    // only one already on screen is closed.
    if (m_dataWindow->isVisible()) {
        // deleteLater() acts only when control is back in the event loop, so the window is hidden
        // first to vanish at once. hide() does not emit finished, which is why the pointer is
        // cleared here and not left to deleteDataWindow().
        m_dataWindow->hide();
        m_dataWindow->deleteLater();
        m_dataWindow = nullptr;
        return;
    }
    connect(m_dataWindow, &QDialog::finished, this, &MainWindowCharts::deleteDataWindow);
    positionDataWindow();
    m_dataWindow->show();
}

void MainWindowCharts::deleteDataWindow()
{
    if (!m_dataWindow)
        return;
    // This runs inside the dialog's own finished signal, so deleting it directly would destroy the
    // sender while it is still emitting.
    m_dataWindow->deleteLater();
    m_dataWindow = nullptr;
}

void MainWindowCharts::positionDataWindow()
{
    if (!m_dataWindow)
        return;
    const QPoint corner = m_workspace->mapToGlobal(QPoint(0, 0));
    // The offset from the workspace's top left corner is the window's own size: with the corner at
    // (100, 80) and a window of 200 by 300, it moves to (300, 380).
    m_dataWindow->move(corner + QPoint(m_dataWindow->width(), m_dataWindow->height()));
}

// Removes a visible outliner, and otherwise creates it if needed and brings it to the front.
// Clearing the pointer makes the next toggle build a new one without waiting for the deferred
// deletion.
void MainWindowCharts::toggleOutliner()
{
    if (m_outliner && m_outliner->isVisible()) {
        m_outliner->deleteLater();
        m_outliner = nullptr;
        return;
    }
    if (!m_outliner) {
        m_outliner = new ChartOutlinerWidget(m_window);
        m_outliner->setAttribute(Qt::WA_DeleteOnClose);
    }
    QTimer::singleShot(0, this, &MainWindowCharts::syncOutlinerChartNow);
    m_outliner->show();
    m_outliner->raise();
    m_outliner->activateWindow();
}

// The zero timer runs the update from the event loop, after the current change of pane has been
// handled. The active chart is looked up at that moment, so several queued calls all end on the
// same, current chart.
void MainWindowCharts::syncOutlinerChart()
{
    if (m_outliner)
        QTimer::singleShot(0, this, &MainWindowCharts::syncOutlinerChartNow);
}

void MainWindowCharts::syncOutlinerChartNow()
{
    // The outliner may have been closed between the request and the timer, so it is tested again.
    if (!m_outliner)
        return;
    // With no active chart the outliner is not given a new one.
    if (QTAChartChart *chart = activeChart())
        m_outliner->setChart(chart);
}

// ---- templates -------------------------------------------------------------------------

void MainWindowCharts::rebuildTemplateMenu()
{
    QMenu *menu = m_ui->menuStudyTemplate;
    // clear() deletes the template entries, which the menu itself owns. The Save and Load actions
    // come from the form and are added again below.
    menu->clear();
    for (const QString &folder : templatePaths()) {
        const QFileInfoList files =
            QDir(folder).entryInfoList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        // Templates with the same name in two folders get two entries, and each one loads its own
        // file because the absolute path is stored in its lambda.
        for (const QFileInfo &file : files) {
            QString text = file.fileName();
            // The suffix is taken from the file itself, so both Trend.ini and Trend.INI are listed
            // as Trend.
            text.remove(QLatin1Char('.') + file.suffix());
            QAction *action = menu->addAction(text);
            action->setData(file.absoluteFilePath());
            const QString path = file.absoluteFilePath();
            connect(action, &QAction::triggered, this, [this, path] { loadChartTemplate(path); });
        }
    }
    menu->addSeparator();
    menu->addAction(m_ui->actionSave_Template);
    menu->addAction(m_ui->actionLoad_Template);
    // Has to follow the last addAction(), so that the Save and Load entries are taken into account
    // too.
    AutoAltKeyAccelerator::assignAccelerators(menu);
    // A template can only be applied to or saved from a chart, so every entry, Save and Load
    // included, is disabled without one. The menu is rebuilt each time it is about to show, which
    // keeps this up to date.
    const bool enabled = activeChart() != nullptr;
    for (QAction *action : menu->actions())
        action->setEnabled(enabled);
}

// An empty name asks the user for a file, as the Load action does; the menu entries pass their
// path and skip the question. Cancelling leaves the path empty and ends the command.
void MainWindowCharts::loadChartTemplate(const QString &fileName)
{
    QString path = fileName;
    if (path.isEmpty())
        path = QFileDialog::getOpenFileName(m_window, tr("Open Template"), dataDir(QStringLiteral("templates")),
                                            tr("Chart Template (*.ini)"));
    // Looked up after the file dialog has closed, since the active chart can change while the
    // dialog is open.
    QTAChartChart *chart = activeChart();
    if (path.isEmpty() || !chart || !m_services.chartStudies)
        return;
    // A template replaces the chart's studies: one that cannot be read whole would leave the
    // chart without them, or hold values too large to build.
    const QString problem = WorkspaceFolder::unreadable(path);
    if (!problem.isEmpty()) {
        const QString text =
            tr("Cannot load the template %1: %2").arg(QDir::toNativeSeparators(path), problem);
        qWarning("MainWindowCharts: %s", qPrintable(text));
        m_window->logLabelMessageSet(text);
        return;
    }
    QSettings settings(path, QSettings::IniFormat);
    ChartStudyReader::applyTemplate(settings, chart, *m_services.chartStudies);
}

void MainWindowCharts::saveChartTemplate()
{
    QTAChartChart *chart = activeChart();
    if (!chart)
        return;
    StudyTemplateSaveDialog dialog(m_window);
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.nameDialogText().trimmed();
    // A name of nothing but spaces is empty after trimming and ends the command like a cancelled
    // dialog.
    if (name.isEmpty())
        return;
    QString path = dataDir(QStringLiteral("templates")) + QLatin1Char('/') + name;
    // A typed name of Trend is saved as Trend.ini, while Trend.ini stays as it is and gets no
    // second suffix.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".ini");
    if (!SaveFileName::mayReplace(m_window, tr("Save Study Template As"), path))
        return;
    QString error;
    // On failure the error text is shown and the menu is left alone, as there is no new file to
    // list.
    if (!ChartFile::writeTemplateFile(chart, path, &error)) {
        PlainMessageBox::warning(m_window, tr("Save Study Template As"), error);
        return;
    }
    rebuildTemplateMenu();
}

// ---- TA-Lib studies --------------------------------------------------------------------

void MainWindowCharts::insertStudy()
{
    // First of two steps: the chosen function name goes to indicatorParameters(), whose dialog
    // supplies the attributes for attachFunctionByName(). The dialog does not block, so the user
    // can change the active chart in between.
    auto *dialog = new StudyDialog(m_window);
    connect(dialog, &StudyDialog::indicatorSelected, this, &MainWindowCharts::indicatorParameters);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void MainWindowCharts::indicatorParameters(const QString &function)
{
    IndicatorParameterDialog *dialog = IndicatorParameterDialog::openInsertDialog(function, m_window);
    // accepted is overloaded: this picks the signal that carries the function name and attributes,
    // not the one without arguments from QDialog.
    connect(dialog, qOverload<const QString &, hvta::IndicatorAttributes *>(&IndicatorParameterDialog::accepted), this,
            [this](const QString &name, hvta::IndicatorAttributes *attributes) {
                attachFunctionByName(name, attributes);
            });
}

// Builds a TA-Lib study and hands it to the given chart, or to the active one when chart is null.
// Returns the study, or null when there is no chart to take it.
IndicatorPlot *MainWindowCharts::attachFunctionByName(const QString &function, hvta::IndicatorAttributes *attributes,
                                                      QTAChartChart *chart)
{
    if (!TALib::hasFunction(function))
        qWarning() << "TALib:" << function << "not available";
    if (!chart)
        chart = activeChart();
    if (!chart)
        return nullptr;
    auto *study = new TaLibIndicatorPlot(function, attributes);
    // The study itself knows whether it belongs over the prices or in a pane of its own, so
    // callers pass no overlay flag as they do for addStudy().
    if (study->drawsOnPricePane())
        chart->addOverlayIndicator(study);
    else
        chart->addIndicator(study);
    return study;
}

// ---- chart commands --------------------------------------------------------------------

void MainWindowCharts::changeSymbol()
{
    QTAChartChart *chart = activeChart();
    if (!chart)
        return;
    auto *dialog = new SymbolDialog(m_window->session(), m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setDataFeeds(m_services.dataFeeds);
    // Bound to the chart that was active when the dialog opened, so activating another pane
    // meanwhile does not redirect the choice. If that chart is destroyed, the connection below
    // closes the dialog.
    connect(dialog, &SymbolDialog::symbolSelected, chart, &QTAChartChart::setChartSymbol);
    connect(chart, &QObject::destroyed, dialog, &QDialog::reject);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void MainWindowCharts::editChart()
{
    if (QTAChartChart *chart = activeChart()) {
        auto *dialog = new QtaChartEditDialog(chart);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    }
}

void MainWindowCharts::reloadData()
{
    if (QTAChartChart *chart = activeChart())
        chart->reload();
}

void MainWindowCharts::resetScales()
{
    if (QTAChartChart *chart = activeChart())
        chart->resetScales();
}

// ---- printing --------------------------------------------------------------------------

QPrinter *MainWindowCharts::printer()
{
    // Created on first use and then kept, so that a page layout chosen in one print command holds
    // for the next.
    if (!m_printer) {
        m_printer = std::make_shared<QPrinter>(QPrinter::ScreenResolution);
        // Landscape is only the starting value: it is set once, at creation, and does not override
        // a later choice in the page setup. A printer that is not valid is left with its own
        // layout.
        if (m_printer->isValid())
            m_printer->setPageOrientation(QPageLayout::Landscape);
    }
    return m_printer.get();
}

void MainWindowCharts::pageSetup()
{
    if (!hasPrintablePanes())
        return;
    // Print and Print Preview use the shared printer's page. Qt copies the dialog's choice to
    // the printer only inside exec(), not when the dialog is opened with open().
    QPointer<QPageSetupDialog> dialog = new QPageSetupDialog(printer(), m_window);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->exec();
    // The dialog's parent can be destroyed while exec() runs its event loop, taking the dialog
    // with it. The QPointer is then null, and deleting null does nothing.
    delete dialog;
}

bool MainWindowCharts::hasPrintablePanes() const
{
    // A pane being closed is hidden before it goes.
    const QList<WorkspacePane *> panes = m_workspace->paneList();
    // No panes at all gives false. With two panes, closing one still leaves true; closing the last
    // gives false even while it is in the list. isHidden() reports only a pane hidden itself, so a
    // main window that is not on screen does not count against its panes.
    return std::any_of(panes.begin(), panes.end(), [](WorkspacePane *pane) { return !pane->isHidden(); });
}

void MainWindowCharts::updatePrintActions()
{
    const bool printable = hasPrintablePanes();
    m_ui->actionPageSetup->setEnabled(printable);
    m_ui->actionPrint->setEnabled(printable);
    m_ui->actionPrintPreview->setEnabled(printable);
}

void MainWindowCharts::print()
{
    if (!hasPrintablePanes())
        return;
    // The dialog does not block. Its choices go into the shared printer, and printWorkspace()
    // draws to that same printer once the dialog is accepted.
    auto *dialog = new QPrintDialog(printer(), m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, &MainWindowCharts::printWorkspace);
    dialog->show();
}

void MainWindowCharts::printWorkspace()
{
    // The image export draws every pane where it lies; this one is never shown.
    ExportToImageDialog renderer;
    renderer.setWorkspace(m_workspace);
    renderer.renderWorkspace(printer());
}

void MainWindowCharts::printPreview()
{
    if (!hasPrintablePanes())
        return;
    auto *dialog = new QPrintPreviewDialog(printer(), m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Lives as long as the preview, which asks it for the pages again on every change.
    auto *renderer = new ExportToImageDialog(dialog);
    renderer->setWorkspace(m_workspace);
    // Connected before the preview is shown, so that the first request for pages already finds the
    // renderer. The overload is named because renderWorkspace has more than one form.
    connect(dialog, &QPrintPreviewDialog::paintRequested, renderer,
            qOverload<QPrinter *>(&ExportToImageDialog::renderWorkspace));
    dialog->show();
}

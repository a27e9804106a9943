/*
 * Runs one chart: a candle pane, study panes stacked below it or held in tabs, and hidden overlay
 * studies that draw into the candle pane, fed by a single candle stream. Setters for symbol,
 * interval and price side tell the stream, and titles, combo boxes, countdown and drawings follow
 * from its signals. Arriving bars go through onSamplesChanged, which hands the shared series to
 * panes and overlays with replots suspended, recalculates the studies and settles the scroll
 * position. A changed time scale in one pane is copied to the others by scaleDivChanged, which
 * also tracks whether the view has reached either end of the data and so drives the paging of
 * older bars. The price pane holds the reference state (grid, legend, fonts, time zone) that new
 * study panes copy. Stream, selection and sync picker must exist before the price pane is built,
 * since its tools are connected to them.
 */
#include "chartwindow/QTAChartChart.h"

#include "chart/BarTime.h"
#include "chart/CandlePlot.h"
#include "chart/IndicatorPlot.h"
#include "chart/NumberFormat.h"
#include "chart/PictureAxes.h"
#include "chart/PlotCurve.h"
#include "chart/PlotDisplayName.h"
#include "chart/PlotItemTypes.h"
#include "chart/PlotMarker.h"
#include "chart/ScaleDraw.h"
#include "chart/TimeScaleDraw.h"
#include "chart/drawings/DrawingFactory.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chart/interaction/ChartSelection.h"
#include "chart/interaction/CrossHairPlotPicker.h"
#include "chart/interaction/PlotItemEditor.h"
#include "chart/interaction/PlotPanner.h"
#include "chart/interaction/PlotPicker.h"
#include "chartwindow/ActivityIndicatorView.h"
#include "chart/AutoReplotGuard.h"
#include "chartwindow/ChartAlertService.h"
#include "chartwindow/ChartContextMenu.h"
#include "chartwindow/ChartDrawingKinds.h"
#include "chartwindow/ChartPaneEditor.h"
#include "chartwindow/ChartDropText.h"
#include "chartwindow/ChartFile.h"
#include "chartwindow/ChartHistoryPager.h"
#include "chartwindow/ChartSession.h"
#include "chartwindow/ChartSplitter.h"
#include "chartwindow/ChartTitles.h"
#include "chartwindow/DataTipWidget.h"
#include "chartwindow/QtaChartEditDialog.h"
#include "chartwindow/QtaChartExportImage.h"
#include "chartwindow/SyncPlotPicker.h"
#include "marketdata/CandlePeriods.h"
#include "marketdata/CandleStream.h"
#include "marketdata/IPriceHistoryMediator.h"
#include "marketdata/SymbolPrecision.h"
#include "shell/LinkSymbol.h"
#include "studies/IndicatorAttributes.h"
#include "studies/IndicatorParameterDialog.h"
#include "studies/TaLibIndicatorPlot.h"
#include "shell/LinkSymbolComboBox.h"
#include "shell/PlainMessageBox.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTimerEvent>
#include <QToolBar>
#include <QVBoxLayout>
#include <qwt_plot_canvas.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_renderer.h>
#include <qwt_scale_widget.h>
#include <qwt_text_label.h>

#include <algorithm>
#include <cmath>

using hvdata::marketdata::PriceUpdateReason;

namespace {

// The whole bar beyond a bound: 99.2 gives 100, -0.5 gives -1.
double awayFromZero(double v)
{
    return v < 0 ? std::floor(v) : std::ceil(v);
}

constexpr int kCountdownPeriodMs = 1000;
// Floor in pixels for the width of the price axis. Panes with short and long price labels then
// start from the same width, and their canvases stay aligned until a label needs more room.
constexpr double kMinimumPriceAxisExtent = 60;

QFont defaultAxisFont()
{
    QFont font;
    font.setPointSize(10);
    return font;
}

// Climbs from the widget through its parents, so a pane counts when it holds the focus itself or
// through a child at any depth. A null widget, meaning nothing has the focus, gives false.
bool isStudyOnFocusPath(QWidget *w, IndicatorPlot *pane)
{
    for (; w; w = w->parentWidget())
        if (w == pane)
            return true;
    return false;
}

} // namespace

// ---- construction ----------------------------------------------------------------------

QTAChartChart::QTAChartChart(const ChartServices &services, QWidget *parent)
    : QWidget(parent), m_services(services)
{
    // Registered by name so that these types can travel in queued signals and in QVariant values.
    qRegisterMetaType<VisibilityMode>("VisibilityMode");
    qRegisterMetaType<IndicatorPlot *>("IndicatorPlot*");
    qRegisterMetaType<QTAChartPlot *>("QTAChartPlot*");
    qRegisterMetaType<QTAChartChart *>("QTAChartChart*");
    m_candleStream = new CandleStream(m_services.mediator, m_services.barsToLoad, this);
    // The lambda reads m_pricePane when it is called, not when it is made. The pane does not exist
    // yet at this point, so the pager may ask for the left edge only after buildPricePane() has
    // run.
    m_pager = new ChartHistoryPager(
        m_candleStream, [this] { return m_pricePane->axisScaleDiv(QwtPlot::xBottom).lowerBound(); }, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_askAction = new QAction(tr("Ask"), this);
    m_bidAction = new QAction(tr("Bid"), this);
    m_midAction = new QAction(tr("Mid"), this);
    m_askAction->setToolTip(tr("Plot Ask Prices"));
    m_bidAction->setToolTip(tr("Plot Bid Prices"));
    m_midAction->setToolTip(tr("Plot Mid Prices"));
    m_sideGroup = new QActionGroup(this);
    m_sideGroup->setExclusive(true);
    for (QAction *a : {m_askAction, m_bidAction, m_midAction}) {
        a->setCheckable(true);
        m_sideGroup->addAction(a);
    }
    // Moves the check mark and nothing else: setChecked() does not emit triggered, the signal
    // connectSignals() uses to tell the stream which side to plot.
    m_bidAction->setChecked(true);

    // Needed before buildPricePane(), because connectPaneTools() adds each pane's cross hair
    // picker to it.
    m_syncPicker = new SyncPlotPicker(this);
    // Made before the price pane, whose drawing picker it follows.
    m_selection = new ChartSelection(this);

    // The link channels: "-" for none, then 1 to 4.
    m_symbolLinkCombo = new LinkSymbolComboBox(this);
    m_intervalLinkCombo = new QComboBox(this);
    m_intervalLinkCombo->setToolTip(tr("Linking Charts Interval by Channel"));
    for (const char *text : {"-", "1", "2", "3", "4"})
        m_intervalLinkCombo->addItem(QString::fromLatin1(text));

    m_toolBar = new QToolBar(this);
    // Made without a parent, as is the interval combo: the tool bar takes ownership in
    // addWidget().
    m_symbolCombo = new QComboBox;
    m_symbolCombo->setToolTip(tr("Chart Symbol"));
    m_symbolCombo->setMinimumContentsLength(10);
    m_intervalCombo = new QComboBox;
    m_intervalCombo->setToolTip(tr("Chart Interval"));
    m_intervalCombo->setMinimumContentsLength(3);
    m_toolBar->addWidget(m_symbolCombo);
    m_toolBar->addWidget(m_symbolLinkCombo);
    m_toolBar->addWidget(m_intervalCombo);
    m_toolBar->addWidget(m_intervalLinkCombo);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_bidAction);
    m_toolBar->addAction(m_askAction);
    m_toolBar->addAction(m_midAction);
    layout->addWidget(m_toolBar);
    m_toolBar->hide();

    // Fetched before the price pane and the data tip are made, since both are given this series
    // during construction.
    m_candles = m_candleStream->samples();

    buildPricePane();

    // Works through allPanes(), so the price pane must already be there. Study panes added later
    // copy these fonts from it in addIndicator().
    setAxisFont(QwtPlot::xBottom, defaultAxisFont());
    setAxisFont(QwtPlot::yRight, defaultAxisFont());

    // Why the chart has no prices, across its top until they come: the log is seldom in view.
    m_loadProblem = new QLabel(this);
    m_loadProblem->setObjectName(QStringLiteral("loadProblem"));
    m_loadProblem->setWordWrap(true);
    m_loadProblem->setTextFormat(Qt::PlainText);
    m_loadProblem->setAutoFillBackground(true);
    m_loadProblem->setMargin(4);
    m_loadProblem->hide();
    layout->addWidget(m_loadProblem);

    m_splitter = new ChartSplitter(this);
    m_splitter->setHandleWidth(1);
    m_splitter->addWidget(m_pricePane);
    m_splitter->setStretchFactor(0, 3);
    layout->addWidget(m_splitter);

    m_dataTipWidget = new DataTipWidget(this);
    m_dataTipWidget->hide();
    m_dataTipWidget->setCandles(m_candles);
    m_dataTipWidget->setChart(this);
    m_dataTipWidget->setVisibilityMode(1);

    m_activityIndicator = new ActivityIndicatorView(m_splitter, this);

    // Comes after the tool bar, splitter, activity indicator and data tip are made, because
    // applyColorScheme() recolours all of them without checking for null.
    applyColorScheme(m_services.colorScheme ? m_services.colorScheme() : ColorScheme(0));

    // Has to exist before connectSignals(), which connects its triggered signal to setInterval().
    m_timeFrameGroup = new QActionGroup(this);

    m_deleteAction = new QAction(tr("&Delete"), this);
    m_deleteAction->setShortcut(QKeySequence::Delete);
    m_deleteAction->setStatusTip(tr("Delete selection"));
    // The keys work anywhere in this chart, and only there: with several charts in one
    // window a window-wide key would be ambiguous and do nothing.
    m_deleteAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_deleteAction, &QAction::triggered, this, &QTAChartChart::removeSelectedItems);
    addAction(m_deleteAction);
    m_removeStudyAction = new QAction(tr("Remove Study"), this);
    connect(m_removeStudyAction, &QAction::triggered, this, qOverload<>(&QTAChartChart::removeIndicator));
    m_exportImageAction = new QAction(tr("Export as Image..."), this);
    connect(m_exportImageAction, &QAction::triggered, this, &QTAChartChart::exportPlots);
    m_showToolbarAction = new QAction(tr("Show Toolbar"), this);
    m_showToolbarAction->setCheckable(true);
    // isVisibleTo() asks whether the tool bar would show if the chart did. The chart itself is not
    // on screen yet, so isVisible() would answer false whatever the tool bar's own state.
    m_showToolbarAction->setChecked(m_toolBar->isVisibleTo(this));
    m_showToolbarAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    m_showToolbarAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_showToolbarAction, &QAction::toggled, m_toolBar, &QToolBar::setVisible);
    addAction(m_showToolbarAction);
    m_reloadAction = new QAction(tr("Reload"), this);
    connect(m_reloadAction, &QAction::triggered, m_candleStream, &CandleStream::reloadData);

    // Uses the stream, the price pane, the combo boxes, the side actions and the time frame group,
    // so it can run only once they have all been made.
    connectSignals();
    connect(m_selection, &ChartSelection::selectionMade, this, &QTAChartChart::selectionMade);

    m_chartTool = Vantorel::DrawingTool;
    setAcceptDrops(true);
    m_rubberBand = 0;
    m_titlePressSize = 0;

    if (m_services.session) {
        // The model goes in before tablesLoaded() is called below, because that call looks up the
        // chart's symbol among the combo's rows.
        m_symbolCombo->setModel(m_services.session->sortedOffers());
        m_symbolCombo->setModelColumn(1);
    }
    connect(m_symbolCombo, &QComboBox::textActivated, this, &QTAChartChart::setSymbol);
    // Tables that were loaded before this chart was made would be missed by the connection further
    // down, so they are handled here at once.
    if (m_services.session && m_services.session->areTablesLoaded())
        tablesLoaded();
    updateAvailableIntervals();
    if (m_services.session)
        connect(m_services.session, &ChartSession::tablesLoaded, this, &QTAChartChart::tablesLoaded);

    // Recalculates the time axis ticks one second after the last change of width. resizeEvent()
    // restarts it at each step of a drag, and updateXAxisMaxMajor() stops it, so a repeating timer
    // works as a single shot.
    m_axisTimer = new QTimer(this);
    m_axisTimer->setInterval(1000);
    connect(m_axisTimer, &QTimer::timeout, this, &QTAChartChart::updateXAxisMaxMajor);

    connect(m_candleStream, &CandleStream::dataFeedChanged, this, &QTAChartChart::dataFeedChanged);
    connect(m_candleStream, &CandleStream::symbolChanged, this, &QTAChartChart::symbolChanged);
    // Qt calls the slots of a signal in the order they were connected. onSamplesLoaded() was
    // connected in connectSignals(), so it has already restored the scroll position when these
    // run.
    connect(m_candleStream, &CandleStream::samplesLoaded, this, qOverload<>(&QTAChartChart::setStudiesDirty));
    connect(m_candleStream, &CandleStream::samplesLoaded, this, &QTAChartChart::syncYAxisMinimumExtent);
    connect(m_candleStream, &CandleStream::symbolChanged, this, &QTAChartChart::onSymbolChanged);
    connect(m_candleStream, &CandleStream::samplesReset, m_activityIndicator, &ActivityIndicatorView::startAnimating);
    connect(m_candleStream, &CandleStream::samplesLoaded, m_activityIndicator, &ActivityIndicatorView::stopAnimating);
    // A failed load is handled apart from samplesLoaded, so the busy animation is stopped here as
    // well. The three texts are filled in by one arg() call, so a percent sign followed by a digit
    // in the symbol or in the error text is not taken for a placeholder.
    connect(m_candleStream, &CandleStream::loadFailed, this, [this](const QString &error) {
        m_activityIndicator->stopAnimating();
        m_loadProblem->setText(tr("No prices for %1 %2: %3").arg(m_candleStream->symbol(), m_candleStream->interval(), error));
        m_loadProblem->setToolTip(m_loadProblem->text());
        m_loadProblem->show();
    });
    // The message is outdated as soon as bars come, a new load begins, or the chart turns to
    // another symbol or interval, so each of these signals hides it.
    connect(m_candleStream, &CandleStream::samplesLoaded, m_loadProblem, &QWidget::hide);
    connect(m_candleStream, &CandleStream::samplesReset, m_loadProblem, &QWidget::hide);
    connect(m_candleStream, &CandleStream::intervalChanged, m_loadProblem, &QWidget::hide);
    connect(m_candleStream, &CandleStream::symbolChanged, m_loadProblem, &QWidget::hide);

    // The panes' placeholder scale of the construction says nothing about bars: a new chart
    // starts before its (absent) first bar.
    m_atXBeginning = true;
    m_atXEnd = false;
    m_rightEdgeTime = 0;
}

QTAChartChart::~QTAChartChart()
{
    // The panes go with the splitter; they must not call back into a half-destroyed chart.
    for (QTAChartPlot *pane : allPanes())
        pane->disconnect(this);
    // Overlays are not part of allPanes() and need a loop of their own.
    for (IndicatorPlot *overlay : qAsConst(m_overlayIndicators))
        overlay->disconnect(this);
    if (m_pricePane)
        m_pricePane->axisWidget(QwtPlot::xBottom)->disconnect(this);
}

void QTAChartChart::buildPricePane()
{
    m_pricePane = new CandlePlot(this);
    // The tool set must be attached before connectPaneTools() is called, which looks it up on the
    // pane and returns without connecting anything when there is none.
    ChartPaneToolSet::attach(m_pricePane);
    m_pricePane->setTimeSpec(Qt::LocalTime);
    connect(m_pricePane->axisWidget(QwtPlot::xBottom), &QwtScaleWidget::scaleDivChanged, this,
            &QTAChartChart::scaleDivChanged);
    connect(m_pricePane, &QTAChartPlot::cursorLocationChanged, this, &QTAChartChart::cursorLocationChanged);
    connect(m_pricePane, &QTAChartPlot::removingOverlayIndicator, this, &QTAChartChart::removeOverlayIndicator);
    connect(m_pricePane, &QTAChartPlot::yAxisWidgetWidthChanged, this, &QTAChartChart::syncYAxisMinimumExtent);
    connectPaneTools(m_pricePane);
    if (ScaleDraw *sd = m_pricePane->priceScaleDraw())
        sd->setMinimumExtent(kMinimumPriceAxisExtent);
    connect(m_pricePane, &CandlePlot::scrollToEndButtonClicked, this, &QTAChartChart::scrollToEnd);
    m_pricePane->setCandles(m_candles);
    // Watched for the first show (the zoom fits the shown canvas) and for button releases.
    m_pricePane->installEventFilter(this);
    m_pricePane->canvas()->installEventFilter(this);
}

// Wires one pane's tools to the chart, for the price pane and for every study pane alike. The
// handlers tell the panes apart by sender(), because the signals themselves do not say which pane
// they come from.
void QTAChartChart::connectPaneTools(QTAChartPlot *pane)
{
    ChartPaneToolSet *tools = ChartPaneToolSet::of(pane);
    if (!tools)
        return;
    // These two work as a pair: moved sets m_panning, which keeps scaleDivChanged() quiet during
    // the drag, and panned shifts the other panes and clears the flag again.
    connect(tools->panner(), &QwtPanner::moved, this, &QTAChartChart::pannerMoved);
    connect(tools->panner(), &QwtPanner::panned, this, &QTAChartChart::pannerPanned);
    // The cross hair is switched off in every pane while the panner is active and comes back when
    // it ends.
    connect(tools->panner(), &PlotPanner::activated, this, &QTAChartChart::setCrosshairDisabled);
    m_syncPicker->addPicker(tools->crossHairPicker());
    connect(tools->crossHairPicker(), qOverload<const QPoint &>(&QwtPicker::moved), this,
            &QTAChartChart::onCrossHairMoved);
    connect(tools->plotItemEditor(), &PlotItemEditor::selectionChanged, this, &QTAChartChart::onSelectionChanged);
    connect(tools->plotItemEditor(), &PlotItemEditor::editAttributes, this, &QTAChartChart::onEditDrawingAttributes);
    m_selection->connectPicker(tools->picker());
}

void QTAChartChart::connectSignals()
{
    // Only the price pane is connected here. Study panes get the same connections for rubber band
    // and interval type in addIndicator(), together with the values in force at that moment.
    connect(this, &QTAChartChart::rubberBandChanged, m_pricePane, &QTAChartPlot::setRubberBand);
    connect(m_candleStream, &CandleStream::timeFrameUnitChanged, m_pricePane, &QTAChartPlot::setIntervalType);
    connect(this, &QTAChartChart::showSessionBreaksChanged, this, &QTAChartChart::onShowSessionBreaksChanged);
    connect(this, &QTAChartChart::showCountdownChanged, this, &QTAChartChart::onShowCountdownChanged);
    connect(m_candleStream, &CandleStream::displayDigitsChanged, m_pricePane, &QTAChartPlot::setDisplayDigits);
    connect(m_candleStream, &CandleStream::pointSizeChanged, m_pricePane, &QTAChartPlot::setPointSize);
    connect(m_candleStream, &CandleStream::symbolChanged, this, &QTAChartChart::updateSymbolComboSelection);
    connect(m_candleStream, &CandleStream::intervalChanged, this, &QTAChartChart::updateIntervalComboSelection);
    connect(m_candleStream, &CandleStream::dataFeedChanged, this, &QTAChartChart::updateWindowTitle);
    connect(m_candleStream, &CandleStream::symbolChanged, this, &QTAChartChart::updateWindowTitle);
    connect(m_candleStream, &CandleStream::intervalChanged, this, &QTAChartChart::updateWindowTitle);
    connect(m_candleStream, &CandleStream::bidAskSideChanged, this, &QTAChartChart::updateWindowTitle);
    connect(this, &QTAChartChart::showWatermarkChanged, this, &QTAChartChart::updateWatermark);
    connect(m_candleStream, &CandleStream::dataFeedChanged, this, &QTAChartChart::updateCountdownText);
    connect(m_candleStream, &CandleStream::symbolChanged, this, &QTAChartChart::updateCountdownText);
    connect(m_candleStream, &CandleStream::intervalChanged, this, &QTAChartChart::updateCountdownText);
    connect(m_candleStream, &CandleStream::symbolChanged, this, &QTAChartChart::updateChartTitleCache);
    connect(m_candleStream, &CandleStream::intervalChanged, this, &QTAChartChart::updateChartTitleCache);
    // The caption and the watermark are made again once the tables are there, in addition to the
    // updates on a change of symbol or interval.
    if (m_services.session)
        connect(m_services.session, &ChartSession::tablesLoaded, this, &QTAChartChart::updateChartTitleCache);
    connect(m_candleStream, &CandleStream::symbolNameChanged, this, &QTAChartChart::updateWatermark);
    connect(m_timeFrameGroup, &QActionGroup::triggered, this, qOverload<QAction *>(&QTAChartChart::setInterval));
    // textActivated comes only from a choice made by the user. updateIntervalComboSelection() can
    // therefore move the combo to follow the stream without causing another setInterval().
    connect(m_intervalCombo, &QComboBox::textActivated, this,
            qOverload<QString>(&QTAChartChart::setInterval));
    connect(m_askAction, &QAction::triggered, this, &QTAChartChart::setPlotAskSide);
    connect(m_bidAction, &QAction::triggered, this, &QTAChartChart::setPlotBidSide);
    connect(m_midAction, &QAction::triggered, this, &QTAChartChart::setPlotMidSide);
    connect(this, &QTAChartChart::showStudiesTabbedChanged, this, &QTAChartChart::onShowStudiesTabbedChanged);
    connect(m_candleStream, &CandleStream::samplesLoaded, this, &QTAChartChart::onSamplesLoaded);
    // The link runs both ways: a symbol set on this chart is passed to its link channel, and a
    // symbol activated on the channel is passed to the stream.
    connect(m_candleStream, &CandleStream::chartSymbolChanged, linkSymbol(), &LinkSymbol::setSymbol);
    connect(linkSymbol(), &LinkSymbol::activate, m_candleStream, &CandleStream::setChartSymbol);
    connect(m_candleStream, &CandleStream::samplesChanged, this, &QTAChartChart::onSamplesChanged);
    // Carries the flag in both directions, so the pager hears when the view reaches the first bar
    // and also when it leaves it.
    connect(this, &QTAChartChart::atXBeginningChanged, this, &QTAChartChart::fetchMoreLater);
}

QString QTAChartChart::formatNumber(const QLocale &locale, double value, int decimals)
{
    // The leading colons pick the free function from NumberFormat.h. Without them the method would
    // call itself without end.
    return ::formatNumber(locale, value, decimals);
}

// ---- accessors -------------------------------------------------------------------------

fx::DataFeed QTAChartChart::dataFeed() const { return m_candleStream->dataFeed(); }
QString QTAChartChart::symbol() const { return m_candleStream->symbol(); }
QString QTAChartChart::interval() const { return m_candleStream->interval(); }
bool QTAChartChart::showGrid() const { return m_pricePane->showGrid(); }
bool QTAChartChart::showLegend() const { return m_pricePane->showLegend(); }
bool QTAChartChart::showWatermark() const { return m_pricePane->showWatermark(); }
Vantorel::ChartType QTAChartChart::chartType() const { return Vantorel::ChartType(m_pricePane->chartType()); }
VisibilityMode QTAChartChart::showDataTips() const { return m_dataTipWidget->visibilityMode(); }
QFont QTAChartChart::axisFont(int axisId) const { return m_pricePane->axisFont(axisId); }
LinkSymbol *QTAChartChart::linkSymbol() const { return m_symbolLinkCombo->linkSymbol(); }
QTAChartPlot *QTAChartChart::pricePane() const { return m_pricePane; }

void QTAChartChart::setLinkingDisabled(bool disabled)
{
    m_symbolLinkCombo->setEnabled(!disabled);
    m_intervalLinkCombo->setEnabled(!disabled);
}

int QTAChartChart::barCount() const
{
    // Zero stands both for a missing series and for an empty one, so callers need no separate null
    // check before they compare with the bar count.
    return m_candles ? m_candles->size() : 0;
}

double QTAChartChart::timeAtBar(double index) const
{
    // The conversion cuts toward zero: 7.9 reads bar 7 and -0.5 reads bar 0. Callers that want
    // another rounding do it first, as leftPos() does with std::round and scaleDivChanged() with
    // awayFromZero().
    return barTimeAt(m_candles.data(), int(index));
}

int QTAChartChart::indexOfTime(double time) const
{
    return m_candles ? barIndexOf(m_candles->timestamp, time, true) : -1;
}

// Lists the price pane first and then the study panes in the order they were added. The result is
// a new vector, so a caller may loop over it while m_indicatorPanes changes. Overlays are left
// out, because they have no place of their own on screen; code that must reach them loops over
// m_overlayIndicators as well.
QVector<QTAChartPlot *> QTAChartChart::allPanes() const
{
    QVector<QTAChartPlot *> panes;
    panes.reserve(m_indicatorPanes.size() + 1);
    if (m_pricePane)
        panes.append(m_pricePane);
    for (IndicatorPlot *pane : m_indicatorPanes)
        panes.append(pane);
    return panes;
}

// Finds the pane whose time axis the user sees. In tabbed mode that is the current page and not
// the last study added; with no studies it is the price pane.
QTAChartPlot *QTAChartChart::bottomPane() const
{
    if (m_indicatorPanes.isEmpty())
        return m_pricePane;
    if (m_showStudiesTabbed && m_studyTabs)
        if (auto *current = qobject_cast<QTAChartPlot *>(m_studyTabs->currentWidget()))
            return current;
    return m_indicatorPanes.last();
}

double QTAChartChart::lastPrice() const
{
    return m_candleStream->lastPrice();
}

// ---- symbol, interval and link channels ------------------------------------------------

void QTAChartChart::setDataFeed(fx::DataFeed arg)
{
    m_candleStream->setDataFeed(arg);
}

void QTAChartChart::setSymbol(QString symbol)
{
    // sender() tells a choice in the combo box from any other call. A symbol picked there is
    // paired with the mediator's default feed, or with the chart's present feed when there is no
    // mediator; other callers hand over the symbol alone.
    if (sender() && sender() == m_symbolCombo) {
        const fx::DataFeed feed = m_services.mediator ? m_services.mediator->defaultDataFeed() : dataFeed();
        m_candleStream->setChartSymbol(fx::ChartSymbol(symbol, feed));
        return;
    }
    m_candleStream->setSymbol(symbol);
}

void QTAChartChart::setChartSymbol(fx::ChartSymbol symbol)
{
    m_candleStream->setChartSymbol(symbol);
}

// Switches the interval and keeps the place on the time axis. A bar index means another time in
// another interval, so the time of the left edge is stored in m_leftPos before the switch, and
// onSamplesLoaded() scrolls back to it when the new bars are in.
void QTAChartChart::setInterval(QString timeFrame)
{
    // Ignoring the present interval also ends the round between linked charts, where each change
    // is announced again by the chart that took it over.
    if (timeFrame.isEmpty() || timeFrame == m_candleStream->interval())
        return;
    // leftPos() returns a stored time if there is one. A second switch before the first load has
    // finished therefore keeps the original place and does not read a scale that is still in
    // transition.
    const double left = leftPos();
    if (left != m_leftPos) {
        m_leftPos = left;
        emit leftPosChanged(left);
    }
    m_candleStream->setInterval(timeFrame);
    emit intervalChanged(timeFrame);
    // The combo's index is the channel number. Index 0 is the entry "-", so an unlinked chart
    // announces nothing.
    const int channel = m_intervalLinkCombo->currentIndex();
    if (channel > 0)
        emit linkIntervalChanged(channel, timeFrame);
}

void QTAChartChart::setInterval(QAction *timeFrame)
{
    if (timeFrame)
        setInterval(timeFrame->data().toString());
}

void QTAChartChart::linkInterval(int channel, QString timeFrame)
{
    // Charts on another channel, or already on this interval, do nothing. setInterval() announces
    // the change again, and this test is what stops it from travelling back and forth.
    if (channel == m_intervalLinkCombo->currentIndex() && timeFrame != m_candleStream->interval())
        setInterval(timeFrame);
}

void QTAChartChart::setIntervalChannel(int channel)
{
    // Valid channels are 0 to 4, the rows of the combo box. A number outside that range, for
    // instance from stored settings, leaves the channel as it was.
    if (channel != m_intervalLinkCombo->currentIndex() && channel >= 0 && channel < m_intervalLinkCombo->count())
        m_intervalLinkCombo->setCurrentIndex(channel);
}

void QTAChartChart::tablesLoaded()
{
    updateSymbolComboSelection(m_candleStream->symbol());
}

void QTAChartChart::updateSymbolComboSelection(QString arg)
{
    // The match is exact and case sensitive. A symbol missing from the list leaves the combo on
    // its old row; the chart still shows the symbol it was given.
    const int row = m_symbolCombo->findText(arg, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row >= 0)
        m_symbolCombo->setCurrentIndex(row);
}

void QTAChartChart::updateIntervalComboSelection(QString arg)
{
    const int row = m_intervalCombo->findText(arg, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row >= 0)
        m_intervalCombo->setCurrentIndex(row);
}

void QTAChartChart::updateAvailableIntervals()
{
    // Takes a copy of the list, since removeAction() changes the group while the loop runs. The
    // actions belong to the chart, so leaving the group would not free them; they are deleted
    // here.
    const auto actions = m_timeFrameGroup->actions();
    for (QAction *a : actions) {
        m_timeFrameGroup->removeAction(a);
        delete a;
    }
    m_intervalCombo->clear();
    fillTimeFrameActionGroup();
    // Filling an empty combo box makes its first row current, so the chart's own interval has to
    // be selected again afterwards.
    updateIntervalComboSelection(m_candleStream->interval());
}

void QTAChartChart::fillTimeFrameActionGroup()
{
    for (const QString &code : qAsConst(m_services.intervals)) {
        auto *action = new QAction(code, this);
        // setInterval(QAction *) reads the interval code back from this data, not from the text of
        // the action.
        action->setData(code);
        action->setCheckable(true);
        m_timeFrameGroup->addAction(action);
        m_intervalCombo->addItem(QIcon(), code);
    }
}

void QTAChartChart::onSymbolChanged(QString)
{
    // Prices of another symbol can lie in a quite different range, so a scale the user had fixed
    // gives way to automatic scaling. An empty symbol leaves the setting alone.
    if (!m_candleStream->symbol().isEmpty())
        m_pricePane->setAutoScale(true);
    showDrawingsForSymbol(m_candleStream->symbol());
}

void QTAChartChart::setPlotBidSide() { m_candleStream->setBidAskSide(BidSide); }
void QTAChartChart::setPlotAskSide() { m_candleStream->setBidAskSide(AskSide); }
void QTAChartChart::setPlotMidSide() { m_candleStream->setBidAskSide(MidSide); }

// ---- titles, watermark and countdown ---------------------------------------------------

void QTAChartChart::updateWindowTitle()
{
    setWindowTitle(ChartTitles::windowTitle(m_candleStream->symbol(), m_candleStream->interval(),
                                            int(m_candleStream->bidAskSide()), m_candleStream->dataFeed()));
}

// Keeps the caption in m_chartTitle, because onSamplesChanged() compares it with what the pane
// shows on every price update and should not have to build the text each time.
void QTAChartChart::updateChartTitleCache()
{
    m_chartTitle = ChartTitles::caption(m_candleStream->symbol(), m_candleStream->interval());
    updateBriefTitle();
    updateWatermark();
}

void QTAChartChart::updateBriefTitle()
{
    if (!m_chartTitle.isEmpty())
        m_pricePane->setDisplayName(m_chartTitle, false);
}

void QTAChartChart::slotSteamStatus(QString text)
{
    // The status takes the place of the caption for the moment. The next onSamplesChanged() finds
    // a text that differs from m_chartTitle and puts the caption back.
    m_pricePane->setDisplayName(text, true);
}

void QTAChartChart::updateWatermark()
{
    const QString text = ChartTitles::watermark(m_candleStream->symbol(), m_candleStream->interval(),
                                                m_candleStream->symbolName());
    m_pricePane->setWatermark(text, barCount() == 0);
}

void QTAChartChart::setShowCountdown(bool arg)
{
    if (arg == m_showCountdown)
        return;
    m_showCountdown = arg;
    emit showCountdownChanged(arg);
}

void QTAChartChart::onShowCountdownChanged(bool arg)
{
    // A timer id of 0 means that no timer runs, which keeps a repeated call from starting a second
    // one. The update at the end makes the countdown appear at once instead of a second later, and
    // removes it when it is switched off.
    if (arg) {
        if (m_countdownTimerId == 0)
            m_countdownTimerId = startTimer(kCountdownPeriodMs, Qt::CoarseTimer);
    } else if (m_countdownTimerId != 0) {
        killTimer(m_countdownTimerId);
        m_countdownTimerId = 0;
    }
    updateCountdownText();
}

// Gives the end of the newest bar's period, or an invalid time when there are no bars or the
// period cannot be worked out. The result is kept together with the bar time and interval it was
// made for, because the countdown asks every second while both usually stay the same. Both must
// match: after a switch of interval, the newest bar of the new series may start at the same time
// but end at another.
QDateTime QTAChartChart::currentBarEnd() const
{
    if (barCount() == 0)
        return QDateTime();
    const double last = m_candles->timestamp.constLast();
    const QString code = m_candleStream->interval();
    if (last != m_barEndOf || code != m_barEndInterval) {
        m_barEndOf = last;
        m_barEndInterval = code;
        qint64 start = 0;
        qint64 end = 0;
        m_barEnd = periodBoundsAt(qint64(last), start, end, code)
                       ? QDateTime::fromMSecsSinceEpoch(end, Qt::UTC)
                       : QDateTime();
    }
    return m_barEnd;
}

QString QTAChartChart::countdownText() const
{
    return countdownText(QDateTime::currentDateTimeUtc());
}

QString QTAChartChart::countdownText(const QDateTime &nowUtc) const
{
    return ChartTitles::countdown(currentBarEnd(), nowUtc);
}

void QTAChartChart::updateCountdownText()
{
    // An empty text is what removes the countdown from the pane, so switching it off passes
    // through here as well.
    m_pricePane->setCountdownText(m_showCountdown ? countdownText() : QString());
}

// ---- data arrival and paging -----------------------------------------------------------

QList<double> QTAChartChart::sessionBreakTimes(qint64 from, qint64 to, const QString &interval)
{
    return m_sessionBreakCache.breakTimes(from, to, interval);
}

// Takes every change of the price series. The order is: suspend replots, take the series and its
// session breaks, hand them to panes and overlays, drop cached labels and indexes, recalculate the
// studies, place the scale, and replot last. A live price that changes only the newest bar takes a
// shorter way that leaves breaks, labels and scroll position alone.
void QTAChartChart::onSamplesChanged(PriceUpdateReason reason)
{
    // Every pane and overlay takes the change with its replot suspended and replots once.
    std::vector<AutoReplotGuard> guards;
    // The count is exact: one price pane, the study panes and the overlays. The vector never has
    // to grow, so no guard is moved once it has suspended its plot.
    guards.reserve(size_t(1 + m_indicatorPanes.size() + m_overlayIndicators.size()));
    for (QTAChartPlot *pane : allPanes())
        guards.emplace_back(pane);
    for (IndicatorPlot *overlay : qAsConst(m_overlayIndicators))
        guards.emplace_back(overlay);

    // Copied now, because the calls below can change the time scale, and scaleDivChanged() then
    // overwrites m_rightEdgeTime with a time read from the new series.
    const double rightEdge = m_rightEdgeTime;
    // The stream's own series: nothing is copied, and the panes see its changes in place.
    m_candles = m_candleStream->samples();

    // A live price that only updates the newest bar moves no bar time, so no session break.
    QList<double> breaks = m_sessionBreakIndexes;
    const int n = barCount();
    // Breaks are stored as bar indexes, not as times, so they must be worked out anew when bars
    // come in. If 300 older bars are put in front, a break at index 20 moves to 320 although its
    // time is unchanged. An empty series leaves the list empty.
    if (reason != hvdata::marketdata::LastBarUpdated) {
        breaks.clear();
        if (n > 0) {
            const QList<double> times = sessionBreakTimes(qint64(m_candles->timestamp.constFirst()),
                                                          qint64(m_candles->timestamp.constLast()),
                                                          m_candleStream->interval());
            breaks.reserve(times.size());
            for (double t : times)
                breaks.append(double(barIndexOf(m_candles->timestamp, t, true)));
        }
    }
    if (breaks != m_sessionBreakIndexes) {
        m_sessionBreakIndexes = breaks;
        for (QTAChartPlot *pane : allPanes())
            pane->setSessionBreaks(breaks);
    }

    if (!m_chartTitle.isEmpty()) {
        const QwtText caption = m_pricePane->displayName()->text();
        // Restores the caption after slotSteamStatus() has shown a status in its place. The font
        // is checked too, because a status with the same words would differ only in its capitals.
        if (caption.text() != m_chartTitle || caption.font().capitalization() == QFont::AllUppercase)
            m_pricePane->setDisplayName(m_chartTitle, false);
    }

    m_pricePane->setCandles(m_candles);
    m_pricePane->setSamples(m_candles);
    for (IndicatorPlot *pane : qAsConst(m_indicatorPanes)) {
        pane->setCandles(m_candles);
        pane->setSamples(m_candles);
    }
    for (IndicatorPlot *overlay : qAsConst(m_overlayIndicators)) {
        overlay->setCandles(m_candles);
        overlay->setSamples(m_candles);
    }
    m_dataTipWidget->setCandles(m_candles);

    // Bars replaced in place may keep their count and both ends: the time labels are made anew.
    if (reason != hvdata::marketdata::LastBarUpdated)
        for (QTAChartPlot *pane : allPanes())
            if (TimeScaleDraw *axis = pane->timeScaleDraw())
                axis->invalidateLabels();

    // Added bars can shift the index of those already there, so lookups from before the change are
    // dropped before the studies are recalculated below.
    if (reason == hvdata::marketdata::BarsAdded) {
        m_pricePane->invalidateIndexCache();
        for (IndicatorPlot *pane : qAsConst(m_indicatorPanes))
            pane->invalidateIndexCache();
        for (IndicatorPlot *overlay : qAsConst(m_overlayIndicators))
            overlay->invalidateIndexCache();
    }

    if (reason != hvdata::marketdata::LastBarUpdated) {
        // The dirty mark must be set before updateIndicators(), so that the studies take the whole
        // series as changed.
        setStudiesDirty(true);
        updateIndicators();
        const double first = n > 0 ? m_candles->timestamp.constFirst() : 0;
        const double last = n > 0 ? m_candles->timestamp.constLast() : 0;
        // Older bars have come in while the user looks at the start of the chart, so the view must
        // stay on the same times. With 100 bars and a view from -20 to 80, the right edge is the
        // time of bar 80. After 300 bars are put in front, that time is at index 380 and the view
        // becomes 280 to 380. In other cases the pane decides whether to follow the newest bar.
        if (m_atXBeginning && !m_atXEnd && n > 0 && rightEdge >= first && rightEdge <= last)
            scrollToBarUpper(indexOfTime(rightEdge));
        else
            m_pricePane->autoScrollToEnd();
        // While the flag stays set, atXBeginningChanged is not emitted again, so the pager has to
        // be started from here if more bars are to be fetched.
        if (m_atXBeginning)
            m_pager->restart();
        m_pricePane->updateYAxisScaleToVisibleSamples();
    } else {
        // No bar was added, so indexes and scroll position hold. The studies refresh their newest
        // value, and the price scale changes only as far as the new price needs it.
        updateIndicatorsIntraBar();
        m_pricePane->ensureYSampleVisible();
    }

    m_dataTipWidget->onSamplesChanged();
    // A pointer resting over the chart may now be over another bar (the first page came, or
    // bars were added): once the panes have their new scales, the tip reads the bar under it.
    if (reason != hvdata::marketdata::LastBarUpdated && !m_crossHairRereadQueued) {
        // Several updates can come before the event loop runs again. The flag lets the first of
        // them queue the reading, and rereadCrossHair() clears it.
        m_crossHairRereadQueued = true;
        QMetaObject::invokeMethod(this, &QTAChartChart::rereadCrossHair, Qt::QueuedConnection);
    }

    // The replots of a live price may redraw only the strip of the newest bar; each pane
    // checks that nothing else changed.
    const bool tail = reason == hvdata::marketdata::LastBarUpdated;
    const QVector<QTAChartPlot *> panes = allPanes();
    if (tail)
        for (QTAChartPlot *pane : panes)
            pane->setTailReplotAllowed(true);
    // Destroying the guards is what sets off the replots, so permission for the partial redraw has
    // to be given just before this line and withdrawn right after it. A replot that comes later
    // for another reason then draws the pane in full.
    guards.clear();
    if (tail)
        for (QTAChartPlot *pane : panes)
            pane->setTailReplotAllowed(false);
}

void QTAChartChart::onSamplesLoaded()
{
    // If the pane does not settle on the newest bar, the view goes back to the time stored by
    // setInterval(). Without a stored time, leftPos() gives the present left edge and the view
    // stays about where it is.
    if (!m_pricePane->ensureLastVisible())
        scrollToBar(indexOfTime(leftPos()));
    // The stored time serves for one load. It is cleared after the scroll above has read it; left
    // in place, it would pin leftPos() to the old time while the user scrolls on.
    if (m_leftPos != 0) {
        m_leftPos = 0;
        emit leftPosChanged(0);
    }
    if (!m_pricePane->showWatermark())
        updateWatermark();
}

void QTAChartChart::reload()
{
    m_candleStream->reloadData();
}

bool QTAChartChart::isFetchMorePending() const
{
    return m_pager->isWaiting();
}

void QTAChartChart::fetchMoreLater()
{
    m_pager->setAtBeginning(m_atXBeginning);
}

void QTAChartChart::fetchMoreNow()
{
    m_pager->fetchNow();
}

void QTAChartChart::timerEvent(QTimerEvent *event)
{
    // An id of 0 means that the countdown is off. Other timers go to the base class.
    if (event->timerId() == m_countdownTimerId && m_countdownTimerId != 0) {
        updateCountdownText();
        return;
    }
    QWidget::timerEvent(event);
}

// ---- pane synchronisation, scrolling and axes ------------------------------------------

void QTAChartChart::scaleDivChanged()
{
    // Copying the scale makes the other axes emit this same signal, and m_updatingScales keeps
    // those answers from starting the sync again. During a drag the panes are moved by pixels in
    // pannerPanned(), so the scales are left alone here.
    if (m_updatingScales || m_panning)
        return;
    m_updatingScales = true;

    QTAChartPlot *source = nullptr;
    // The signal comes from the pane's axis widget and not from the pane, so the source is found
    // by comparing axis widgets.
    if (sender() == m_pricePane->axisWidget(QwtPlot::xBottom)) {
        source = m_pricePane;
    } else {
        for (IndicatorPlot *pane : qAsConst(m_indicatorPanes))
            if (sender() == pane->axisWidget(QwtPlot::xBottom)) {
                source = pane;
                break;
            }
    }
    // A sender that is no longer in the list is ignored, for example a pane just removed. The flag
    // must be cleared on this way out too, or the panes would stop following each other for good.
    if (!source) {
        m_updatingScales = false;
        return;
    }

    const QwtScaleDiv div = source->axisScaleDiv(QwtPlot::xBottom);
    std::vector<AutoReplotGuard> guards;
    QVector<QTAChartPlot *> changed;
    for (IndicatorPlot *pane : qAsConst(m_indicatorPanes)) {
        if (pane == source)
            continue;
        // The queued updatePlot() replots the pane; restoring needs no refresh of its own.
        guards.emplace_back(pane, false);
        pane->setAxisScaleDiv(QwtPlot::xBottom, div);
        changed.append(pane);
        queueUpdatePlot(pane);
    }
    // Overlays are hidden and draw through the price pane. They take the new range for their
    // calculation and a queued refresh, but need neither a guard nor updateAxes().
    for (IndicatorPlot *overlay : qAsConst(m_overlayIndicators)) {
        if (overlay == source)
            continue;
        overlay->setAxisScaleDiv(QwtPlot::xBottom, div);
        queueUpdatePlot(overlay);
    }
    if (source != m_pricePane) {
        guards.emplace_back(m_pricePane);
        m_pricePane->setAxisScaleDiv(QwtPlot::xBottom, div);
        changed.append(m_pricePane);
    }
    // With replots suspended, Qwt does not apply the new division by itself; updateAxes() brings
    // it to the axis widgets, so that the border distances measured next belong to the new labels.
    for (QTAChartPlot *pane : qAsConst(changed))
        pane->updateAxes();
    syncScaleBorderDist(QwtPlot::xBottom);

    const double upper = div.upperBound();
    const double lower = div.lowerBound();
    // Remembered as a time and not as an index, so that onSamplesChanged() can find the same place
    // after bars have been put in front.
    m_rightEdgeTime = timeAtBar(awayFromZero(upper));
    // The view counts as at the beginning from one whole bar before the first: a lower bound of
    // -1.2 gives -1 and sets the flag, while -0.5 gives 0 and does not.
    setAtXBeginning(std::trunc(lower) < 0);
    // With 100 bars, an upper bound of 99.2 rounds up to 100 and counts as the end; 99.0 stays 99
    // and does not.
    setAtXEnd(awayFromZero(upper) >= barCount());

    // The guards may replot as they go, so they are released while m_updatingScales still blocks
    // this method. The flag is cleared last.
    guards.clear();
    m_updatingScales = false;
}

void QTAChartChart::queueUpdatePlot(IndicatorPlot *study)
{
    // Several scale changes in one pass refresh each study once, on the next pass.
    if (m_pendingUpdatePlot.isEmpty())
        QMetaObject::invokeMethod(this, &QTAChartChart::flushUpdatePlot, Qt::QueuedConnection);
    // An empty list means that no flush is queued, so the list serves as the flag as well. A study
    // already waiting is not entered twice.
    if (!m_pendingUpdatePlot.contains(study))
        m_pendingUpdatePlot.append(study);
}

void QTAChartChart::flushUpdatePlot()
{
    // The list is copied and emptied before any study is refreshed. If a refresh changes a scale
    // and queues studies again, the empty list makes queueUpdatePlot() schedule a new pass.
    // Studies deleted while they waited have turned null and are skipped.
    const auto pending = m_pendingUpdatePlot;
    m_pendingUpdatePlot.clear();
    for (const QPointer<IndicatorPlot> &study : pending)
        if (study)
            study->updatePlot();
}

void QTAChartChart::pannerMoved(int, int)
{
    // Stays set until pannerPanned(), or until the button release seen by eventFilter() when the
    // drag ends without a movement.
    m_panning = true;
}

// Finishes a drag. The sender is the panner, so the dragged pane is found through its tool set,
// and the other panes are then shifted by the same number of pixels.
void QTAChartChart::pannerPanned(int dx, int dy)
{
    QTAChartPlot *source = nullptr;
    for (QTAChartPlot *pane : allPanes()) {
        ChartPaneToolSet *tools = ChartPaneToolSet::of(pane);
        if (tools && sender() == tools->panner()) {
            source = pane;
            break;
        }
    }
    if (source) {
        // The pane that was dragged has moved its own canvas; the others follow by as many pixels.
        for (QTAChartPlot *pane : allPanes()) {
            if (pane == source)
                continue;
            if (ChartPaneToolSet *tools = ChartPaneToolSet::of(pane))
                tools->panner()->slotMoveCanvas(dx, dy);
        }
    }
    // Cleared after the other panes have moved, so that the scale changes they signal on the way
    // are not copied from pane to pane on top of the shift.
    m_panning = false;
}

void QTAChartChart::scrollToBar(double bar)
{
    // Moves the view without zooming: the width of the present range is kept and the given bar
    // becomes the left edge. A view from 20 to 80 scrolled to bar 5 becomes 5 to 65.
    const QwtScaleDiv div = m_pricePane->axisScaleDiv(QwtPlot::xBottom);
    const double w = div.upperBound() - div.lowerBound();
    m_pricePane->setAxisScale(QwtPlot::xBottom, bar, bar + w);
}

void QTAChartChart::scrollToBarUpper(double bar)
{
    // The counterpart of scrollToBar() for the right edge: a view from 20 to 80 scrolled to bar
    // 100 becomes 40 to 100. onSamplesChanged() uses it to hold the view when older bars arrive.
    const QwtScaleDiv div = m_pricePane->axisScaleDiv(QwtPlot::xBottom);
    const double w = div.upperBound() - div.lowerBound();
    m_pricePane->setAxisScale(QwtPlot::xBottom, bar - w, bar);
}

void QTAChartChart::scrollToDate(double lowerBound)
{
    scrollToBar(std::trunc(double(indexOfTime(lowerBound))));
}

void QTAChartChart::scrollToDateUpper(double upperBound)
{
    scrollToBarUpper(std::trunc(double(indexOfTime(upperBound))));
}

void QTAChartChart::scrollToEnd()
{
    m_pricePane->scrollToEnd();
    // Other bars are in view after the scroll, so the price range is fitted to them.
    m_pricePane->updateYAxisScaleToVisibleSamples();
}

void QTAChartChart::resetTimeScale()
{
    AutoReplotGuard guard(m_pricePane);
    m_pricePane->resetTimeScale();
    // With replots suspended, Qwt turns new axis settings into a scale division only in
    // updateAxes(). It is called between the steps so that the scroll to the end starts from the
    // reset scale, and again afterwards to apply the scroll itself.
    m_pricePane->updateAxes();
    m_pricePane->autoScrollToEnd();
    m_pricePane->updateAxes();
}

void QTAChartChart::resetPriceScale()
{
    AutoReplotGuard guard(m_pricePane);
    m_pricePane->resetPriceScale();
    m_pricePane->updateAxes();
    // Automatic scaling comes back on here, so a range the user had set by hand does not outlive
    // the reset.
    m_pricePane->setAutoScale(true);
}

void QTAChartChart::resetScales()
{
    AutoReplotGuard guard(m_pricePane);
    resetTimeScale();
    m_pricePane->updateAxes();
    m_pricePane->autoScrollToEnd();
    m_pricePane->updateAxes();
    resetPriceScale();
    m_pricePane->updateAxes();
    m_pricePane->setAutoScale(true);
}

void QTAChartChart::fitDataRange()
{
    const int n = m_pricePane->samples() ? barCount() : 1;
    const QwtScaleDiv div = m_pricePane->axisScaleDiv(QwtPlot::xBottom);
    // A lower bound above the upper one means that the time axis is drawn reversed. The bounds are
    // then given in the same order, for example 100 to 0, so that fitting does not turn the chart
    // round.
    if (div.lowerBound() > div.upperBound())
        m_pricePane->setAxisScale(QwtPlot::xBottom, n, 0);
    else
        m_pricePane->setAxisScale(QwtPlot::xBottom, 0, n);
    if (m_pricePane->autoScale())
        m_pricePane->updateYAxisScaleToVisibleSamples();
}

void QTAChartChart::updateXAxisMaxMajor()
{
    // Makes the repeating timer fire once for each resize. settleAxes() also calls this method
    // directly while the timer runs, and the recalculation is then not done a second time.
    m_axisTimer->stop();
    m_pricePane->updateAxisMaxMajor(QwtPlot::xBottom, true);
}

// Gives the time at the left edge. A time stored by setInterval() or setLeftPos() wins over the
// scale until onSamplesLoaded() clears it; 0 means that none is stored.
double QTAChartChart::leftPos() const
{
    if (m_leftPos != 0)
        return m_leftPos;
    const double lower = m_pricePane->axisScaleDiv(QwtPlot::xBottom).lowerBound();
    // The nearest whole bar, halves away from zero.
    return timeAtBar(std::round(lower));
}

void QTAChartChart::setLeftPos(double arg)
{
    if (arg == m_leftPos)
        return;
    m_leftPos = arg;
    emit leftPosChanged(arg);
}

void QTAChartChart::setAtXBeginning(bool arg)
{
    if (arg == m_atXBeginning)
        return;
    m_atXBeginning = arg;
    // Emitted on a change only, and this is what reaches the pager through fetchMoreLater().
    // Scrolling on within the empty space before the first bar does not emit it again.
    emit atXBeginningChanged(arg);
}

void QTAChartChart::setAtXEnd(bool arg)
{
    if (arg == m_atXEnd)
        return;
    m_atXEnd = arg;
    // The button that leads back to the newest bar is offered just when that bar is out of view.
    m_pricePane->setScrollToEndButtonVisible(!arg);
    emit atXEndChanged(arg);
}

void QTAChartChart::setAxisFont(int axisId, QFont font)
{
    // The room the new font needs is worked out first and then the font is set on the panes. The
    // tick count follows at the end, because wider labels leave space for fewer of them.
    setAxisMinimumExtent(axisId, font);
    for (QTAChartPlot *pane : allPanes())
        pane->setAxisFont(axisId, font);
    m_pricePane->updateAxisMaxMajor(QwtPlot::xBottom, true);
}

void QTAChartChart::setAxisMinimumExtent(int axisId, QFont font)
{
    if (axisId < 0 || axisId >= QwtPlot::axisCnt)
        return;
    // Price axes have a floor of 60 pixels and time axes have none. If the widest labels need 52
    // pixels the price axes get 60; if one pane needs 72, every pane gets 72.
    const double floor = (axisId == QwtPlot::yLeft || axisId == QwtPlot::yRight) ? kMinimumPriceAxisExtent : 0;
    double extent = floor;
    for (QTAChartPlot *pane : allPanes()) {
        auto *sd = const_cast<QwtScaleDraw *>(pane->axisScaleDraw(axisId));
        if (!sd)
            continue;
        // QwtScaleDraw::extent() never returns less than the minimum extent. The old minimum is
        // taken away before measuring, otherwise an axis could not become narrower after a change
        // to a smaller font.
        sd->setMinimumExtent(0);
        extent = std::max(extent, sd->extent(font));
    }
    setMinimumExtent(axisId, extent);
}

void QTAChartChart::setMinimumExtent(int axisId, double extent)
{
    if (axisId < 0 || axisId >= QwtPlot::axisCnt)
        return;
    for (QTAChartPlot *pane : allPanes()) {
        if (auto *sd = const_cast<QwtScaleDraw *>(pane->axisScaleDraw(axisId)))
            sd->setMinimumExtent(extent);
        // Tells the layout that the size hint of the axis has changed; the new minimum does not
        // move the canvas by itself.
        pane->axisWidget(axisId)->updateGeometry();
    }
}

void QTAChartChart::syncYAxisMinimumExtent()
{
    // Brings the price axes of all panes to the width of the widest, so that equal bar positions
    // lie under each other. The measured extent includes the minimum now in force, so this method
    // widens the axes or leaves them, while setAxisMinimumExtent() can also narrow them.
    double extent = kMinimumPriceAxisExtent;
    for (QTAChartPlot *pane : allPanes())
        if (const QwtScaleDraw *sd = pane->axisScaleDraw(QwtPlot::yRight))
            extent = std::max(extent, sd->extent(pane->axisWidget(QwtPlot::yRight)->font()));
    if (extent != kMinimumPriceAxisExtent)
        setMinimumExtent(QwtPlot::yRight, extent);
}

// The last time label can reach past the right end of the canvas. The price axis beside it takes
// up that overhang, and what is left becomes a canvas margin in every pane, so that the canvases
// end at the same place. An overhang of 30 next to an axis of 62 pixels needs no margin; without a
// price axis the margin is 30.
void QTAChartChart::syncScaleBorderDist(int axisId)
{
    if (axisId != QwtPlot::xBottom)
        return;
    QTAChartPlot *bottom = bottomPane();
    int start = 0;
    int end = 0;
    bottom->axisWidget(QwtPlot::xBottom)->getBorderDistHint(start, end);
    const int yWidth = bottom->axisEnabled(QwtPlot::yRight) ? bottom->axisWidget(QwtPlot::yRight)->width() : 0;
    const int margin = std::max(0, end - yWidth);
    // Set only where it differs, since this runs with every change of the time scale.
    for (QTAChartPlot *pane : allPanes())
        if (pane->plotLayout()->canvasMargin(QwtPlot::yRight) != margin)
            pane->plotLayout()->setCanvasMargin(margin, QwtPlot::yRight);
}

void QTAChartChart::cursorLocationChanged(double dx, double)
{
    QObject *source = sender();
    // The pane under the pointer is left out, as the signal comes from it. The others get the same
    // position for their time axes, because the visible time axis may belong to another pane.
    for (QTAChartPlot *pane : allPanes())
        if (pane != source)
            if (TimeScaleDraw *tsd = pane->timeScaleDraw())
                tsd->setCursorValue(dx);
    if (m_pricePane->axisEnabled(QwtPlot::xBottom))
        m_pricePane->axisWidget(QwtPlot::xBottom)->update();
    if (!m_indicatorPanes.isEmpty())
        bottomPane()->axisWidget(QwtPlot::xBottom)->update();
}

void QTAChartChart::enterEvent(QEvent *event)
{
    m_dataTipWidget->setPointerInside(true);
    QWidget::enterEvent(event);
}

void QTAChartChart::leaveEvent(QEvent *event)
{
    m_dataTipWidget->setPointerInside(false);
    if (m_pricePane->axisEnabled(QwtPlot::xBottom)) {
        if (TimeScaleDraw *tsd = m_pricePane->timeScaleDraw())
            tsd->setCursorValue(0);
        m_pricePane->axisWidget(QwtPlot::xBottom)->update();
    }
    if (!m_indicatorPanes.isEmpty()) {
        IndicatorPlot *last = m_indicatorPanes.last();
        if (TimeScaleDraw *tsd = last->timeScaleDraw())
            tsd->setCursorValue(0);
        last->axisWidget(QwtPlot::xBottom)->update();
    }
    QWidget::leaveEvent(event);
}

void QTAChartChart::resizeEvent(QResizeEvent *event)
{
    // A change of height does not affect the number of time labels. Starting a running timer
    // begins its second again, so the ticks are recalculated after the window has come to rest.
    if (event->size().width() != event->oldSize().width())
        m_axisTimer->start();
    // Keeps the data tip 10 pixels right of and 50 below the corner of the price canvas, wherever
    // the tool bar or the load message have pushed it.
    const QPoint corner = m_pricePane->canvas()->mapTo(this, QPoint(0, 0));
    m_dataTipWidget->move(corner + QPoint(10, 50));
    QWidget::resizeEvent(event);
}

double QTAChartChart::barWidth() const
{
    // Before the first show the pane's own bar width belongs to a layout without its real size, so
    // the width meant for it is returned. A value that is not finite or lies outside 0.5 to 200
    // gives the default.
    if (m_pricePaneShown)
        return m_pricePane->barWidth();
    const double w = m_initialBarWidth;
    return std::isfinite(w) && w >= 0.5 && w <= 200 ? w : CandlePlot::DefaultBarWidth;
}

void QTAChartChart::setInitialBarWidth(double width)
{
    // Kept for the first show, when eventFilter() applies it. Once the pane has been shown the
    // width takes effect straight away.
    m_initialBarWidth = width;
    if (m_pricePaneShown)
        m_pricePane->setBarWidth(width);
}

// Serves three kinds of watched object: the price pane for its first show, the canvases for the
// end of a drag, and the study titles, which act as handles for changing a pane's height. It takes
// no event for itself and passes each to the base class.
bool QTAChartChart::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pricePane && event->type() == QEvent::Show && !m_pricePaneShown) {
        // A chart made hidden (a background tab) zoomed against the hidden layout: fit the bar
        // width now that the canvas has its real size.
        m_pricePaneShown = true;
        // Waits for the next pass of the event loop, when the layout has given the canvas its
        // size. The bar width is set first, since it decides how many bars fit before the newest
        // one.
        QTimer::singleShot(0, this, [this] {
            m_pricePane->setBarWidth(m_initialBarWidth > 0 ? m_initialBarWidth : CandlePlot::DefaultBarWidth);
            m_pricePane->autoScrollToEnd();
        });
    }
    // Cleared on the next pass and not at once, so that a panned signal caused by this same
    // release is still handled while the flag is set.
    if (event->type() == QEvent::MouseButtonRelease && m_panning) {
        // A drag that ends where it started sends no "panned": the sync must not stay off.
        QTimer::singleShot(0, this, [this] { m_panning = false; });
    }
    if (auto *label = qobject_cast<QwtTextLabel *>(watched)) {
        if (label->objectName() == QLatin1String("QwtPlotTitle")) {
            auto *pane = qobject_cast<QWidget *>(label->parent());
            // A pane that sits in a tab is not a direct child of the splitter. Its index is then
            // -1 and dragging its title does nothing.
            const int index = pane ? m_splitter->indexOf(pane) : -1;
            if (event->type() == QEvent::MouseButtonPress && index >= 0) {
                auto *me = static_cast<QMouseEvent *>(event);
                // The position is taken relative to the splitter, because the title itself moves
                // as the pane changes height and its own coordinates would shift under the
                // pointer.
                m_titlePressPos = m_splitter->mapFromGlobal(me->globalPos());
                m_titlePressSize = m_splitter->sizes().value(index);
            } else if (event->type() == QEvent::MouseMove && index >= 0) {
                auto *me = static_cast<QMouseEvent *>(event);
                const QPoint p = m_splitter->mapFromGlobal(me->globalPos());
                QList<int> sizes = m_splitter->sizes();
                // Dragging up makes the pane higher. A press at y 400 on a pane 120 high, moved to
                // y 370, gives 120 + 400 - 370 = 150. Measuring from the press and not from the
                // last move keeps rounding from adding up.
                sizes[index] = m_titlePressSize + m_titlePressPos.y() - p.y();
                m_splitter->setSizes(sizes);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Collects the rows for one bar: the price pane's values first, then for each study a header with
// its name and its values. A study without a value at this bar is left out together with its
// header.
DataTipData QTAChartChart::dataTipData(int index) const
{
    DataTipData data;
    data.setTime(qint64(timeAtBar(index)));
    data.setTimeSpec(m_pricePane->timeSpec());
    QVector<DataTipValue> rows = m_pricePane->dataTipValues(index);
    for (IndicatorPlot *pane : m_indicatorPanes) {
        const QVector<DataTipValue> more = pane->dataTipValues(index);
        if (more.isEmpty())
            continue;
        DataTipValue header;
        header.setName(pane->name());
        header.setHeader(true);
        rows.append(header);
        rows += more;
    }
    data.setRows(rows);
    return data;
}

// ---- view options, colour scheme, time zone and tools ----------------------------------

void QTAChartChart::setShowGrid(bool b)
{
    // The price pane's own setting stands for the whole chart, and applyOptionsToPane() copies it
    // to new studies. The panes must therefore be switched together, or this test would hide a
    // difference. setShowLegend() follows the same rule.
    if (b == m_pricePane->showGrid())
        return;
    for (QTAChartPlot *pane : allPanes())
        pane->setShowGrid(b);
    emit showGridChanged(b);
}

void QTAChartChart::setShowLegend(bool b)
{
    if (b == m_pricePane->showLegend())
        return;
    for (QTAChartPlot *pane : allPanes())
        pane->setShowLegend(b);
    emit showLegendChanged(b);
}

void QTAChartChart::setShowWatermark(bool arg)
{
    if (arg == m_pricePane->showWatermark())
        return;
    // The watermark is drawn on the price pane alone. The signal sent next leads to
    // updateWatermark(), which supplies its text.
    m_pricePane->setShowWatermark(arg);
    emit showWatermarkChanged(arg);
}

void QTAChartChart::setShowSessionBreaks(bool arg)
{
    if (arg == m_showSessionBreaks)
        return;
    m_showSessionBreaks = arg;
    emit showSessionBreaksChanged(arg);
}

void QTAChartChart::onShowSessionBreaksChanged(bool arg)
{
    for (QTAChartPlot *pane : allPanes())
        pane->setShowSessionBreaks(arg);
}

void QTAChartChart::slotSetTheme()
{
    // Called from a theme action, the slot takes the scheme from the action's "style" property and
    // does nothing if that is not a number. Called from elsewhere, it asks the services for the
    // present scheme.
    if (auto *action = qobject_cast<QAction *>(sender())) {
        bool ok = false;
        const int id = action->property("style").toInt(&ok);
        if (ok)
            applyColorScheme(ColorScheme(id));
        return;
    }
    if (m_services.colorScheme)
        applyColorScheme(m_services.colorScheme());
}

void QTAChartChart::applyColorScheme(const ColorScheme &scheme)
{
    // An equal scheme stops here. Study panes added later are not affected by this shortcut,
    // because addIndicator() gives them m_colorScheme directly.
    if (scheme == m_colorScheme)
        return;
    m_colorScheme = scheme;
    const QColor c = scheme.color(ColorScheme::PlotBackground);
    const QColor t = scheme.color(ColorScheme::AxisText);

    // A palette colour shows on a plain widget only if it fills its background; the tool bar below
    // needs the same.
    m_splitter->setAutoFillBackground(true);
    QPalette sp = m_splitter->palette();
    sp.setColor(QPalette::Window, c);
    m_splitter->setPalette(sp);

    QPalette tp = m_toolBar->palette();
    tp.setBrush(QPalette::WindowText, QBrush(t));
    tp.setBrush(QPalette::Window, QBrush(c));
    // The edge shades are derived from the plot background, so that the tool bar fits a dark
    // scheme as well as a light one. The figures are percentages of brightness: lighter(150) is
    // half as bright again, and darker(150) divides the brightness by 1.5.
    tp.setBrush(QPalette::Light, QBrush(c.lighter(150)));
    tp.setBrush(QPalette::Dark, QBrush(c.darker(150)));
    tp.setBrush(QPalette::Mid, QBrush(c.darker(130)));
    tp.setBrush(QPalette::Midlight, QBrush(c.darker(130).lighter(110)));
    tp.setBrush(QPalette::Text, QBrush(t));
    tp.setBrush(QPalette::Base, QBrush(c));
    tp.setBrush(QPalette::Button, QBrush(c));
    tp.setBrush(QPalette::Shadow, QBrush(c.darker(150).darker(135)));
    tp.setBrush(QPalette::ButtonText, QBrush(t));
    m_toolBar->setPalette(tp);
    m_toolBar->setAutoFillBackground(true);

    for (QTAChartPlot *pane : allPanes())
        pane->setColorScheme(ColorScheme(scheme.id()));
    m_activityIndicator->setColor(c.darker(200));
    m_dataTipWidget->setColorScheme(scheme);
}

void QTAChartChart::slotSetTimeZoneId()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        applyTimeZoneId(action->data().toByteArray());
}

void QTAChartChart::applyTimeZoneId(const QByteArray &id)
{
    // The choice is between local time and UTC: any id other than "Local" gives UTC, including the
    // name of a particular zone.
    const Qt::TimeSpec spec = id == "Local" ? Qt::LocalTime : Qt::UTC;
    if (m_pricePane->timeSpec() == spec)
        return;
    for (QTAChartPlot *pane : allPanes())
        pane->setTimeSpec(spec);
    // The bars keep their places and only the labels change, so repainting the time axes in view
    // is enough.
    for (QTAChartPlot *pane : allPanes())
        if (pane->axisEnabled(QwtPlot::xBottom))
            pane->axisWidget(QwtPlot::xBottom)->update();
}

void QTAChartChart::setChartType(Vantorel::ChartType chartType)
{
    m_pricePane->setChartType(int(chartType));
}

void QTAChartChart::slotSelectedToolBoxAction(QAction *action)
{
    if (!action)
        return;
    bool ok = false;
    const int tool = action->data().toInt(&ok);
    // An action without a number selects the drawing tool. The tool and the rubber band are both
    // remembered, so that applyOptionsToPane() can give them to a study pane added later.
    m_chartTool = ok ? tool : int(Vantorel::DrawingTool);
    activateChartTool(Vantorel::ChartAction(m_chartTool));
    const QVariant band = action->property("rubberBand");
    // An action that names no rubber band leaves the present one in use.
    if (band.isValid()) {
        m_rubberBand = band.toInt();
        emit rubberBandChanged(m_rubberBand);
    }
}

void QTAChartChart::activateChartTool(Vantorel::ChartAction tool)
{
    for (QTAChartPlot *pane : allPanes())
        pane->enableChartAction(tool);
}

void QTAChartChart::forEachToolSet(const std::function<void(ChartPaneToolSet *)> &apply)
{
    for (QTAChartPlot *pane : allPanes())
        if (ChartPaneToolSet *tools = ChartPaneToolSet::of(pane))
            apply(tools);
}

// The price pane first, then every study pane, each through its own tool slot.
void QTAChartChart::handTool(bool enabled)
{
    for (QTAChartPlot *pane : allPanes())
        pane->enableHandTool(enabled);
}

void QTAChartChart::zoomTool(bool enabled)
{
    for (QTAChartPlot *pane : allPanes())
        pane->enableZoomTool(enabled);
}

void QTAChartChart::selectionTool(bool enabled)
{
    for (QTAChartPlot *pane : allPanes())
        pane->enableSelectionTool(enabled);
}

void QTAChartChart::moveTool(bool enabled)
{
    for (QTAChartPlot *pane : allPanes())
        pane->enableMoveTool(enabled);
}

void QTAChartChart::setRubberBandPen(QPen pen)
{
    // A fully transparent pen would make the preview of a drawing invisible, so it is ignored.
    if (pen.color().alpha() == 0)
        return;
    forEachToolSet([&pen](ChartPaneToolSet *tools) { tools->picker()->setRubberBandPen(pen); });
}

void QTAChartChart::setCrosshairDisabled(bool arg)
{
    forEachToolSet([arg](ChartPaneToolSet *tools) { tools->crossHairPicker()->setEnabled(!arg); });
}

void QTAChartChart::slotWindowStateChanged(Qt::WindowStates, Qt::WindowStates)
{
    emit windowIsActive(windowState().testFlag(Qt::WindowActive));
}

// ---- studies ---------------------------------------------------------------------------

void QTAChartChart::applyOptionsToPane(IndicatorPlot *pane)
{
    // Brings a new study pane up to the state the others have reached. They got these settings
    // through signals sent before this pane was connected, so each has to be passed on by hand.
    pane->setCandles(m_candles);
    pane->setSamples(m_candles);
    pane->setIntervalType(m_candleStream->intervalType());
    pane->enableChartAction(Vantorel::ChartAction(m_chartTool));
    pane->setRubberBand(m_rubberBand);
    // A new pane previews a drawing in the stroke the other panes already use.
    if (ChartPaneToolSet *priceTools = ChartPaneToolSet::of(m_pricePane))
        if (ChartPaneToolSet *tools = ChartPaneToolSet::of(pane))
            tools->picker()->setRubberBandPen(priceTools->picker()->rubberBandPen());
    pane->setShowGrid(m_pricePane->showGrid());
    pane->setShowLegend(m_pricePane->showLegend());
    pane->setShowSessionBreaks(m_showSessionBreaks);
    pane->setSessionBreaks(m_showSessionBreaks ? m_pricePane->sessionBreaks() : m_sessionBreakIndexes);
}

// Takes over a study as a pane of its own. A null pointer or a pane already in the list is
// ignored, since a second round would connect its signals twice. The pane is placed and given the
// chart's scale, fonts and options before plotAdded is emitted, so listeners see it complete apart
// from its first calculation.
void QTAChartChart::addIndicator(IndicatorPlot *indicator)
{
    if (!indicator || m_indicatorPanes.contains(indicator))
        return;
    indicator->setParent(this);
    ChartPaneToolSet::attach(indicator);
    // Counted before the pane is appended, so n - 1 is further down the index of the pane that was
    // last until now.
    const int n = m_indicatorPanes.size();
    m_indicatorPanes.append(indicator);

    if (m_showStudiesTabbed && m_studyTabs) {
        m_studyTabs->addTab(indicator, indicator->displayName()->text().text());
        showStudyTabs();
    } else {
        m_splitter->addPane(indicator);
    }
    if (QwtTextLabel *title = indicator->titleLabel()) {
        // Makes the title a handle for the pane's height; eventFilter() does the resizing.
        title->installEventFilter(this);
        title->setCursor(Qt::SizeVerCursor);
    }
    // Starts with the same minimum axis width as the price pane, so that the canvases line up from
    // the first layout.
    if (const QwtScaleDraw *priceDraw = m_pricePane->axisScaleDraw(QwtPlot::yRight))
        if (auto *sd = const_cast<QwtScaleDraw *>(indicator->axisScaleDraw(QwtPlot::yRight)))
            sd->setMinimumExtent(priceDraw->minimumExtent());
    connect(indicator, &QTAChartPlot::yAxisWidgetWidthChanged, this, &QTAChartChart::syncYAxisMinimumExtent);

    indicator->enableAxis(QwtPlot::xBottom, true);
    // The pane takes the shared range before its axis is connected to scaleDivChanged(). Connected
    // earlier, it could pass its own starting range on to the other panes.
    indicator->setAxisScaleDiv(QwtPlot::xBottom, m_pricePane->axisScaleDiv(QwtPlot::xBottom));
    indicator->plotLayout()->setCanvasMargin(m_pricePane->plotLayout()->canvasMargin(QwtPlot::yRight),
                                             QwtPlot::yRight);
    indicator->setAxisFont(QwtPlot::xBottom, axisFont(QwtPlot::xBottom));
    indicator->setAxisFont(QwtPlot::yRight, axisFont(QwtPlot::yRight));

    applyOptionsToPane(indicator);

    connect(indicator->axisWidget(QwtPlot::xBottom), &QwtScaleWidget::scaleDivChanged, this,
            &QTAChartChart::scaleDivChanged);
    connect(indicator, &QTAChartPlot::cursorLocationChanged, this, &QTAChartChart::cursorLocationChanged);
    indicator->canvas()->installEventFilter(this);

    // In the stacked layout only the lowest pane shows the time axis, so the one that was lowest
    // hides its own: the price pane for the first study, the previous study after that. In tabs
    // every page keeps its axis, since one page is seen at a time.
    if (n == 0)
        m_pricePane->enableAxis(QwtPlot::xBottom, false);
    else if (!m_showStudiesTabbed)
        m_indicatorPanes.at(n - 1)->enableAxis(QwtPlot::xBottom, false);

    connect(this, &QTAChartChart::rubberBandChanged, indicator, &QTAChartPlot::setRubberBand);
    connect(m_candleStream, &CandleStream::timeFrameUnitChanged, indicator, &QTAChartPlot::setIntervalType);

    indicator->setColorScheme(ColorScheme(m_colorScheme.id()));
    indicator->setTimeSpec(m_pricePane->timeSpec());

    connectPaneTools(indicator);

    emit plotAdded(indicator);
    // The first calculation waits for the event loop, so the caller can finish setting up the
    // study. The pane is the timer's context object, so the call is dropped if the pane is deleted
    // before then.
    QTimer::singleShot(0, indicator, [indicator] { indicator->updateAll(); });
}

void QTAChartChart::addOverlayIndicator(IndicatorPlot *indicator)
{
    if (!indicator || m_overlayIndicators.contains(indicator))
        return;
    indicator->setParent(this);
    // An overlay is a plot that is never shown. It does the calculation, and its curves are handed
    // to the price pane through the four item signals connected below.
    indicator->hide();
    m_overlayIndicators.append(indicator);
    indicator->setCandles(m_candles);
    indicator->setSamples(m_candles);
    indicator->setDisplayDigits(m_pricePane->displayDigits());
    m_pricePane->addOverlayIndicator(indicator);
    connect(indicator, &IndicatorPlot::indicatorPlotItemAdded, m_pricePane, &QTAChartPlot::addPlotItem);
    connect(indicator, &IndicatorPlot::indicatorPlotItemRemoved, m_pricePane, &QTAChartPlot::removePlotItem);
    connect(indicator, &IndicatorPlot::indicatorPlotItemsAdded, m_pricePane, &QTAChartPlot::addPlotItems);
    connect(indicator, &IndicatorPlot::indicatorPlotItemsRemoved, m_pricePane, &QTAChartPlot::removePlotItems);
    emit overlayIndicatorAdded(indicator);
    QTimer::singleShot(0, indicator, [indicator] { indicator->updateAll(); });
}

void QTAChartChart::removeIndicator(IndicatorPlot *indicator)
{
    const int index = m_indicatorPanes.indexOf(indicator);
    // A pane that is not ours is neither announced nor deleted.
    if (!indicator || index < 0)
        return;
    // Both signals go out while the pane is still in the list, so that listeners can look up its
    // position and settings.
    emit removingIndicator(indicator);
    emit plotAboutToBeRemoved(indicator);
    m_indicatorPanes.remove(index);
    // After the removal, an index equal to the new size means that the lowest pane has gone. With
    // three panes and index 2 removed, two are left and 2 equals 2. The pane above, or the price
    // pane, then takes over the time axis.
    if (index == m_indicatorPanes.size()) {
        QTAChartPlot *bottom = m_indicatorPanes.isEmpty() ? static_cast<QTAChartPlot *>(m_pricePane)
                                                          : m_indicatorPanes.last();
        bottom->enableAxis(QwtPlot::xBottom, true);
    }
    indicator->disconnect(this);
    // Out of the splitter now: a chart saved before the pane is deleted holds the panes left.
    if (indicator->parentWidget() == m_splitter)
        m_splitter->takePane(indicator);
    // Deleted later and not at once, because removeTabbedStudy() still removes the tab by its
    // number. A page deleted immediately would take its tab along, and the number would then mean
    // the next study.
    indicator->deleteLater();
}

// Finds the study a command is meant for. The index stored in the sending action comes first; an
// action without one, such as m_removeStudyAction, falls back to the pane that holds the focus.
// The result is null if neither leads to a study of this chart.
IndicatorPlot *QTAChartChart::studyPaneFor(QObject *source) const
{
    if (auto *action = qobject_cast<QAction *>(source)) {
        bool ok = false;
        const int i = action->data().toInt(&ok);
        if (ok && i >= 0 && i < m_indicatorPanes.size())
            return m_indicatorPanes.at(i);
    }
    QWidget *focus = focusWidget();
    if (focus)
        if (auto *pane = qobject_cast<IndicatorPlot *>(focus->parentWidget()))
            if (m_indicatorPanes.contains(pane))
                return pane;
    for (IndicatorPlot *pane : m_indicatorPanes)
        if (isStudyOnFocusPath(focus, pane))
            return pane;
    return nullptr;
}

void QTAChartChart::removeIndicator()
{
    if (IndicatorPlot *pane = studyPaneFor(sender()))
        removeIndicator(pane);
}

void QTAChartChart::removeTabbedStudy(int i)
{
    if (!m_studyTabs)
        return;
    if (auto *pane = qobject_cast<IndicatorPlot *>(m_studyTabs->widget(i))) {
        removeIndicator(pane);
        m_studyTabs->removeTab(i);
    }
    // Without pages the tab widget would leave an empty strip below the prices. showStudyTabs()
    // brings it back with the next study.
    if (m_studyTabs->count() == 0)
        m_studyTabs->hide();
}

void QTAChartChart::removeOverlayIndicator(IndicatorPlot *indicator)
{
    // Only overlays of this chart are announced and deleted; the pane's answer to a removal
    // started here (its removingOverlayIndicator) finds the overlay being removed and stops.
    if (!indicator || indicator == m_overlayBeingRemoved || !m_overlayIndicators.contains(indicator))
        return;
    m_overlayBeingRemoved = indicator;
    emit overlayIndicatorAboutToBeRemoved(indicator);
    emit removingIndicator(indicator);
    // When the price pane itself reported the removal it is already letting go of the overlay, so
    // it is not asked again.
    if (sender() != m_pricePane)
        m_pricePane->removeOverlayIndicator(indicator);
    m_overlayBeingRemoved = nullptr;
    m_overlayIndicators.removeAll(indicator);
    // The item signals lead from the overlay to the price pane, not to this chart, so the next
    // line would not cover them. Both are cut before the delayed deletion, so that an overlay on
    // its way out changes nothing more.
    disconnect(indicator, nullptr, m_pricePane, nullptr);
    indicator->disconnect(this);
    indicator->deleteLater();
}

void QTAChartChart::removeAllIndicators()
{
    // Works on copies, because each removal takes an entry out of the member list.
    const QVector<IndicatorPlot *> overlays = m_overlayIndicators;
    for (IndicatorPlot *overlay : overlays)
        removeOverlayIndicator(overlay);
    const QVector<IndicatorPlot *> panes = m_indicatorPanes;
    for (IndicatorPlot *pane : panes)
        removeIndicator(pane);
    m_keptStudies.clear();
    m_pricePane->enableAxis(QwtPlot::xBottom, true);
}

void QTAChartChart::setShowStudiesTabbed(bool arg)
{
    if (arg == m_showStudiesTabbed)
        return;
    m_showStudiesTabbed = arg;
    emit showStudiesTabbedChanged(arg);
}

void QTAChartChart::onShowStudiesTabbedChanged(bool b)
{
    if (b) {
        if (!m_studyTabs) {
            m_studyTabs = new QTabWidget;
            m_studyTabs->setTabsClosable(true);
            m_studyTabs->setMovable(true);
            m_studyTabs->setDocumentMode(true);
            m_studyTabs->hide();
            // Index 1 is the place directly below the price pane, which is always the first widget
            // in the splitter.
            m_splitter->insertWidget(1, m_studyTabs);
            connect(m_studyTabs, &QTabWidget::tabCloseRequested, this, &QTAChartChart::removeTabbedStudy);
        }
        setStudyTabSizes();
        // addTab() takes the panes out of the splitter by giving them a new parent. Each gets its
        // own time axis, as the page in front is then the lowest pane on screen.
        for (IndicatorPlot *pane : qAsConst(m_indicatorPanes)) {
            pane->enableAxis(QwtPlot::xBottom, true);
            m_studyTabs->addTab(pane, pane->displayName()->text().text());
        }
        if (m_studyTabs->count() > 0)
            showStudyTabs();
        return;
    }
    // The panes go back to the splitter before the tab widget is deleted, because it would delete
    // the pages still in it. The axes are switched off one by one, and the last pane gets its own
    // back.
    for (IndicatorPlot *pane : qAsConst(m_indicatorPanes)) {
        pane->enableAxis(QwtPlot::xBottom, false);
        m_splitter->addPane(pane);
    }
    if (!m_indicatorPanes.isEmpty())
        m_indicatorPanes.last()->enableAxis(QwtPlot::xBottom, true);
    delete m_studyTabs;
    m_studyTabs = nullptr;
}

void QTAChartChart::setStudyTabSizes()
{
    const int h = height();
    // Shares the height between the prices and the tabs: a chart 600 pixels high gives 420 and
    // 180.
    m_splitter->setSizes({int(h * 0.7), int(h * 0.3)});
}

void QTAChartChart::showStudyTabs()
{
    // isHidden() asks whether the tabs themselves were hidden. isVisible() would also be false
    // while the whole chart is not on screen yet, and the sizes would then be looked at for no
    // reason.
    if (!m_studyTabs->isHidden())
        return;
    m_studyTabs->show();
    // A hidden splitter widget keeps no size: the tabs shown later would open 0 pixels high.
    const int index = m_splitter->indexOf(m_studyTabs);
    if (index >= 0 && m_splitter->sizes().value(index) == 0)
        setStudyTabSizes();
}

void QTAChartChart::setStudiesDirty(bool arg)
{
    for (IndicatorPlot *pane : qAsConst(m_indicatorPanes))
        pane->setDirty(arg);
    for (IndicatorPlot *overlay : qAsConst(m_overlayIndicators))
        overlay->setDirty(arg);
}

void QTAChartChart::setStudiesDirty()
{
    // An overload without an argument, so that the samplesLoaded signal can be connected to it.
    setStudiesDirty(true);
}

void QTAChartChart::updateIndicators()
{
    for (IndicatorPlot *pane : qAsConst(m_indicatorPanes))
        pane->updateAll();
    for (IndicatorPlot *overlay : qAsConst(m_overlayIndicators))
        overlay->updateAll();
}

void QTAChartChart::updateIndicatorsIntraBar()
{
    for (IndicatorPlot *pane : qAsConst(m_indicatorPanes))
        pane->updateIntraBar();
    for (IndicatorPlot *overlay : qAsConst(m_overlayIndicators))
        overlay->updateIntraBar();
}

void QTAChartChart::editStudy(IndicatorPlot *study)
{
    if (!study)
        return;
    // TA-Lib studies have a dialog of their own. Other studies are offered to the editStudy
    // service, whose answer true means that it has dealt with them; the message is for studies
    // nobody can edit.
    if (auto *taLib = qobject_cast<TaLibIndicatorPlot *>(study)) {
        IndicatorParameterDialog::openEditDialog(taLib, this);
        return;
    }
    if (m_services.editStudy && m_services.editStudy(study, this))
        return;
    QMessageBox box(QMessageBox::Information, tr("Edit Study"), tr("This study does not have any editable properties."),
                    QMessageBox::Close, this);
    PlainMessageBox::keepPlain(&box);
    box.exec();
}

void QTAChartChart::editIndicatorAttributes()
{
    editStudy(studyPaneFor(sender()));
}

void QTAChartChart::editOverlayAttributes()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    bool ok = false;
    const int i = action->data().toInt(&ok);
    // The list may have become shorter since the action was given its index, so the range is
    // checked before use.
    if (ok && i >= 0 && i < m_overlayIndicators.size())
        editStudy(m_overlayIndicators.at(i));
}

// ---- order and alarm commands ----------------------------------------------------------

double QTAChartChart::actionRate(QObject *source, bool *ok) const
{
    *ok = false;
    auto *action = qobject_cast<QAction *>(source);
    if (!action)
        return 0;
    return action->property("rate").toDouble(ok);
}

void QTAChartChart::emitOrder(int orderType, double rate, int side)
{
    emit newEntryStopLimitOrder(m_candleStream->symbol(), rate, hvdata::trading::OrderType(orderType),
                                hvdata::trading::BuySell(side));
}

void QTAChartChart::createEntryLimitOrder()
{
    bool ok = false;
    const double rate = actionRate(sender(), &ok);
    // An entry order makes no sense without a price, so a missing rate and a rate of 0 both end
    // here.
    if (!ok || rate == 0)
        return;
    // A limit order waits for a better price than the present one. With a last price of 1.2000, a
    // rate of 1.2050 becomes a sell and 1.1950 a buy; an equal rate also becomes a buy.
    emitOrder(hvdata::trading::LimitEntry, rate, rate > lastPrice() ? hvdata::trading::Sell : hvdata::trading::Buy);
}

void QTAChartChart::createEntryStopOrder()
{
    bool ok = false;
    const double rate = actionRate(sender(), &ok);
    if (!ok || rate == 0)
        return;
    // The sides are the reverse of a limit order, because a stop follows the market: with a last
    // price of 1.2000, a rate of 1.1950 becomes a sell and 1.2050 a buy. An equal rate counts as a
    // buy.
    emitOrder(hvdata::trading::StopEntry, rate, rate < lastPrice() ? hvdata::trading::Sell : hvdata::trading::Buy);
}

void QTAChartChart::createEntryAtMarketOrder()
{
    bool ok = false;
    double rate = actionRate(sender(), &ok);
    // Unlike the entry orders, a market order is sent on without a rate, with 0 in its place.
    if (!ok)
        rate = 0;
    emitOrder(hvdata::trading::Market, rate, 0);
}

void QTAChartChart::createAlarm()
{
    bool ok = false;
    double rate = actionRate(sender(), &ok);
    if (!ok)
        rate = lastPrice();
    ChartAlertRequest request;
    request.symbol = m_candleStream->chartSymbol();
    // The direction follows from where the level lies now: above the last price the alert waits
    // for a rise, otherwise for a fall. A level equal to the last price, as when the action
    // carries no rate, counts as below.
    request.condition = rate > lastPrice() ? ChartAlertRequest::Above : ChartAlertRequest::Below;
    // The alert watches the side of the price that the chart plots; anything other than ask or mid
    // is taken as bid.
    switch (m_candleStream->bidAskSide()) {
    case AskSide: request.side = ChartAlertRequest::Ask; break;
    case MidSide: request.side = ChartAlertRequest::Mid; break;
    default: request.side = ChartAlertRequest::Bid; break;
    }
    request.level = rate;
    if (m_services.alerts)
        m_services.alerts->addAlert(request);
}

// ---- context menu and drop -------------------------------------------------------------

void QTAChartChart::contextMenuEvent(QContextMenuEvent *event)
{
    ChartContextMenu menu(this);
    menu.exec(event->globalPos());
}

void QTAChartChart::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/plain")))
        event->acceptProposedAction();
}

void QTAChartChart::dropEvent(QDropEvent *event)
{
    // The drop is accepted only if the text led to a known symbol, so the source of the drag
    // learns whether it was used.
    if (dropText(event->mimeData()->text()))
        event->acceptProposedAction();
}

bool QTAChartChart::dropText(const QString &text)
{
    const ChartDropText drop = ChartDropText::parse(text);
    if (drop.symbol.isEmpty())
        return false;
    bool known = false;
    // Text without a feed is checked against the session's instruments, text with a feed by asking
    // the mediator for that pair. If the service needed is absent, the symbol counts as unknown
    // and the chart stays as it is.
    if (drop.dataFeed.isEmpty()) {
        known = m_services.session && m_services.session->isValidInstrument(drop.symbol);
    } else if (m_services.mediator) {
        hvdata::marketdata::SymbolPrecision precision;
        known = m_services.mediator->symbolInfo(drop.dataFeed, drop.symbol, precision);
    }
    // Feed and symbol change together, and only for a symbol the feed serves: a dropped link
    // must not leave the chart on a feed without its symbol.
    if (!known)
        return false;
    if (drop.dataFeed.isEmpty())
        setSymbol(drop.symbol);
    else
        m_candleStream->setChartSymbol(fx::ChartSymbol(drop.symbol, drop.dataFeed));
    return true;
}

// ---- drawings --------------------------------------------------------------------------

QwtPlotItem *QTAChartChart::createDrawing(QVariantMap options)
{
    // Replaces any "points" the caller has passed: the drawing goes where the user has just marked
    // it, on the pane that holds the selection.
    options.insert(QStringLiteral("points"), m_selection->pointsMap());
    return createDrawingOn(qobject_cast<QTAChartPlot *>(m_selection->plot()), options);
}

QwtPlotItem *QTAChartChart::createDrawingOn(QTAChartPlot *pane, const QVariantMap &options)
{
    DrawingFactory *factory = pane ? DrawingFactory::of(pane) : nullptr;
    if (!factory)
        return nullptr;
    AutoReplotGuard guard(pane);
    QwtPlotItem *item = factory->createDrawing(options);
    if (!item)
        return nullptr;
    // Marked with the symbol before it joins the pane. showDrawingsForSymbol() uses the mark to
    // hide the drawing while the chart shows something else.
    ChartDrawingKinds::setChartSymbol(item, m_candleStream->symbol());
    pane->addDrawing(item);
    return item;
}

void QTAChartChart::clearSelection()
{
    for (QTAChartPlot *pane : allPanes())
        ChartPaneEditor::clearSelection(pane);
}

void QTAChartChart::forEachSelection(const std::function<void(QTAChartPlot *)> &apply)
{
    // Panes without a selection are left alone; each of the others replots once.
    for (QTAChartPlot *pane : allPanes()) {
        if (!ChartPaneEditor::hasSelection(pane))
            continue;
        AutoReplotGuard guard(pane);
        apply(pane);
    }
}

void QTAChartChart::removeSelectedItems()
{
    forEachSelection([](QTAChartPlot *pane) { ChartPaneEditor::eraseSelectedItems(pane); });
}

void QTAChartChart::setItemBrush(QBrush brush)
{
    forEachSelection([&brush](QTAChartPlot *pane) { ChartPaneEditor::setSelectedItemsBrush(pane, brush); });
}

void QTAChartChart::setItemPen(QPen pen)
{
    forEachSelection([&pen](QTAChartPlot *pane) { ChartPaneEditor::setSelectedItemsPen(pane, pen); });
}

QTAChartPlot *QTAChartChart::selectedPlot() const
{
    return m_selectedPlot.data();
}

void QTAChartChart::onSelectionChanged()
{
    // The signal does not say where the selection is, so the pane is taken from the editor that
    // sent it and kept for selectedPlot().
    if (auto *editor = qobject_cast<PlotItemEditor *>(sender()))
        m_selectedPlot = qobject_cast<QTAChartPlot *>(editor->plot());
    emit selectionChanged();
}

void QTAChartChart::onEditDrawingAttributes(QwtPlotItem *item)
{
    // The service answers true when it has opened an editor for the item. The message follows when
    // there is no item, no service, or no editor for this kind of drawing.
    if (item && m_services.editDrawing && m_services.editDrawing(item, this))
        return;
    QMessageBox box(QMessageBox::Information, tr("Edit Drawing Attributes"),
                    tr("This drawing does not have any editable attributes."), QMessageBox::Close, this);
    PlainMessageBox::keepPlain(&box);
    box.exec();
}

void QTAChartChart::showDrawingsForSymbol(QString symbol)
{
    for (QTAChartPlot *pane : allPanes())
        showDrawingsForSymbol(pane, symbol);
}

void QTAChartChart::showDrawingsForSymbol(QTAChartPlot *plot, QString symbol)
{
    if (!plot)
        return;
    AutoReplotGuard guard(plot);
    const QList<QwtPlotItem *> items = plot->drawings();
    for (QwtPlotItem *item : items) {
        // Items that carry no symbol mark are not touched, so their visibility stays under the
        // control of whoever set it.
        if (!ChartDrawingKinds::hasChartSymbol(item))
            continue;
        const QString itemSymbol = ChartDrawingKinds::chartSymbol(item);
        // A mark with an empty symbol shows on every chart. A drawing made on EUR/USD is hidden
        // while the chart shows GBP/USD and comes back unchanged, since it is never removed from
        // the pane.
        item->setVisible(itemSymbol.isEmpty() || itemSymbol == symbol);
    }
}

// ---- chart files -----------------------------------------------------------------------

void QTAChartChart::writeToWorkspace(QString workspacePath, QString prefix)
{
    ChartFile::writeToWorkspace(this, workspacePath, prefix);
}

void QTAChartChart::writeToWorkspace(QString workspacePath)
{
    writeToWorkspace(workspacePath, QString());
}

void QTAChartChart::saveChartTemplate(QSettings &settings)
{
    ChartFile::writeTemplate(this, settings);
}

void QTAChartChart::readEarlySettings(QSettings &settings)
{
    ChartFile::readEarlySettings(this, settings);
}

void QTAChartChart::readSettings(QSettings &settings)
{
    ChartFile::readSettings(this, settings);
}

void QTAChartChart::readTimeScaleSettings(QSettings &settings)
{
    ChartFile::readAxisFont(this, settings, QStringLiteral("timeScale"), QwtPlot::xBottom);
}

void QTAChartChart::writeTimeScaleSettings(QSettings &settings)
{
    ChartFile::writeAxisFont(this, settings, QStringLiteral("timeScale"), QwtPlot::xBottom);
}

void QTAChartChart::readPriceScaleSettings(QSettings &settings)
{
    ChartFile::readAxisFont(this, settings, QStringLiteral("priceScale"), QwtPlot::yRight);
}

void QTAChartChart::writePriceScaleSettings(QSettings &settings)
{
    ChartFile::writeAxisFont(this, settings, QStringLiteral("priceScale"), QwtPlot::yRight);
}

// ---- rendering and export --------------------------------------------------------------

void QTAChartChart::settleAxes()
{
    // A running timer means that the width has changed and the ticks still belong to the old one.
    // The work is done now and not up to a second later.
    if (m_axisTimer->isActive())
        updateXAxisMaxMajor();
    // A new time scale reaches the study panes here; their own scales follow it on the
    // queued pass, which is run now.
    m_pricePane->updateAxes();
    flushUpdatePlot();
    // New ticks change the axes' extents and border distances; the layout requests they post
    // would place the canvases on a later pass.
    for (QTAChartPlot *pane : allPanes()) {
        // The first layout gives the canvas its present size, from which the number of price ticks
        // follows. New ticks can change the width of the labels, so a second layout places the
        // canvas again afterwards.
        pane->updateLayout();
        pane->updateAxisMaxMajor(QwtPlot::yRight);
        pane->updateAxes();
        pane->updateLayout();
    }
}

// Draws the chart into a picture of the given size. Pane positions are taken from the screen and
// scaled by the ratio of the picture to the whole frame. The price pane comes first, then the
// current tab or the stacked studies.
void QTAChartChart::renderPlots(QPainter *painter, const QSize &size, const QPoint &origin)
{
    // A picture taken right after a resize (a pane restored from maximized as a print
    // starts) must not show the ticks worked out for the old size.
    settleAxes();
    // Measures the frame around the chart and not the chart alone, so that its border and title
    // bar count towards the scale.
    QWidget *frame = parentWidget() ? parentWidget() : this;
    const QSize decoration = frame == this ? QSize(0, 0) : frame->frameSize() - this->size();
    const int dW = decoration.width();
    const int dH = decoration.height();
    const int tb = m_toolBar->isVisible() ? m_toolBar->height() : 0;
    // The height on screen that holds no plot: splitter handles, decoration and tool bar. Three
    // widgets with handles of 1 pixel, a decoration of 20 and no tool bar give 23.
    const int extra = m_splitter->count() * m_splitter->handleWidth() + dH + tb;
    const QSize f = frame->frameSize();
    double sx = 1;
    double sy = 1;
    // A frame 800 pixels wide drawn 1600 wide gives a factor of 2. An empty size leaves the
    // factors at 1, which also avoids dividing by a frame without extent.
    if (!size.isEmpty() && f.width() > 0 && f.height() > 0) {
        sx = double(size.width()) / f.width();
        sy = double(size.height()) / f.height();
    }
    QwtPlotRenderer renderer;
    auto renderPane = [&](QTAChartPlot *pane, double top, int width, int height) {
        // The renderer leaves the canvas margins it works out for the picture on the pane: the
        // pane gets its own back, so that the screen and the next picture start from them.
        int margins[QwtPlot::axisCnt];
        for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
            margins[axis] = pane->plotLayout()->canvasMargin(axis);
        // The name is made visible for the picture alone and hidden again after it.
        pane->displayName()->setVisible(true);
        const QRectF target(origin.x(), qRound(top), qRound((width + dW) * sx), qRound(height * sy));
        {
            // The screen's ticks drawn on a narrower page would run into each other.
            const PictureAxes axes(pane, painter, target);
            renderer.render(pane, painter, target);
        }
        pane->displayName()->setVisible(false);
        for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
            pane->plotLayout()->setCanvasMargin(margins[axis], axis);
        pane->updateLayout();
    };
    // The price pane is drawn higher by the extra height, and the studies below are moved down by
    // the same amount, so no gap appears between them. With a pane 400 high and 23 extra, the
    // prices end at 423, and a study that starts at 401 on screen is drawn from 424, before
    // scaling.
    renderPane(m_pricePane, origin.y(), m_pricePane->frameGeometry().width(),
               m_pricePane->frameGeometry().height() + extra);
    if (m_showStudiesTabbed && m_studyTabs) {
        // Only the page in front is drawn. Its place comes from the tab widget, because the
        // geometry of the page is relative to its tabs and not to the splitter.
        if (auto *page = qobject_cast<IndicatorPlot *>(m_studyTabs->currentWidget())) {
            const QPoint t = m_studyTabs->frameGeometry().topLeft();
            renderPane(page, origin.y() + (extra + t.y()) * sy, m_studyTabs->frameGeometry().width(),
                       m_studyTabs->frameGeometry().height());
        }
        return;
    }
    for (IndicatorPlot *pane : qAsConst(m_indicatorPanes)) {
        const QPoint t = pane->frameGeometry().topLeft();
        renderPane(pane, origin.y() + (extra + t.y()) * sy, pane->frameGeometry().width(),
                   pane->frameGeometry().height());
    }
}

QColor QTAChartChart::backgroundColor() const
{
    QWidget *axis = m_pricePane->axisWidget(QwtPlot::xBottom);
    return axis->palette().color(axis->backgroundRole());
}

QColor QTAChartChart::foregroundColor() const
{
    QWidget *axis = m_pricePane->axisWidget(QwtPlot::xBottom);
    return axis->palette().color(axis->foregroundRole());
}

void QTAChartChart::exportPlots()
{
    auto *exporter = new QtaChartExportImage(this);
    exporter->exportPlots();
    exporter->deleteLater();
}

void QTAChartChart::onEditChart()
{
    auto *dialog = new QtaChartEditDialog(this);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// ---- data tips -------------------------------------------------------------------------

void QTAChartChart::setShowDataTips(VisibilityMode showDataTips)
{
    if (showDataTips == m_dataTipWidget->visibilityMode())
        return;
    m_dataTipWidget->setVisibilityMode(showDataTips);
    emit showDataTipsChanged(showDataTips);
}

void QTAChartChart::onCrossHairMoved(QPoint pos)
{
    QObject *source = sender();
    if (!source)
        return;
    // The position is relative to the widget the picker belongs to. It is turned into a global
    // one, so that the data tip and the listeners need not know which pane the pointer is over.
    auto *widget = qobject_cast<QWidget *>(source->parent());
    if (!widget)
        return;
    const QPoint g = widget->mapToGlobal(pos);
    m_dataTipWidget->setBarIndex(dataTipBarAt(g));
    emit crossHairMoved(g);
}

int QTAChartChart::dataTipBarAt(const QPoint &globalPos) const
{
    const QPoint p = m_pricePane->mapFromGlobal(globalPos);
    return qRound(m_pricePane->invTransform(QwtPlot::xBottom, p.x()));
}

void QTAChartChart::rereadCrossHair()
{
    // Cleared before anything else, so that a change of the bars from here on can queue a new
    // reading.
    m_crossHairRereadQueued = false;
    for (QTAChartPlot *pane : allPanes()) {
        ChartPaneToolSet *tools = ChartPaneToolSet::of(pane);
        CrossHairPlotPicker *cross = tools ? tools->crossHairPicker() : nullptr;
        // Skips panes whose cross hair is off, idle or without a point. The first pane that
        // remains supplies the position, and the last point of its selection is where the pointer
        // is now.
        if (!cross || !cross->isEnabled() || !cross->isActive() || cross->selection().isEmpty())
            continue;
        m_dataTipWidget->setBarIndex(dataTipBarAt(pane->canvas()->mapToGlobal(cross->selection().last())));
        return;
    }
}

QVariantMap QTAChartChart::valuesAt(const QPoint &globalPos) const
{
    // Turns the position into a bar for each pane by that pane's own canvas and scale, rounded to
    // the nearest bar, so the result does not depend on the panes being aligned.
    auto indexIn = [&](QTAChartPlot *pane) {
        const QPoint p = pane->canvas()->mapFromGlobal(globalPos);
        return qRound(pane->invTransform(QwtPlot::xBottom, p.x()));
    };
    // Starts with the price pane's values and adds those of the studies. unite() does not
    // overwrite: a key found in two panes is in the result twice.
    QVariantMap result = m_pricePane->valuesAt(indexIn(m_pricePane));
    // Qt marks unite() on a map as deprecated, so the warning is switched off for this loop alone.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    for (IndicatorPlot *pane : m_indicatorPanes)
        result.unite(pane->valuesAt(indexIn(pane)));
    QT_WARNING_POP
    return result;
}

#pragma once

#include "chart/ChartEnums.h"
#include "chart/ColorScheme.h"
#include "chart/DataTipData.h"
#include "chartwindow/ChartServices.h"
#include "chartwindow/ChartSplitter.h"
#include "chartwindow/KeptChartStudy.h"
#include "chartwindow/SessionBreakCache.h"
#include "marketdata/ChartSymbol.h"
#include "marketdata/DataFeed.h"
#include "marketdata/DataIntervalType.h"
#include "marketdata/PriceUpdateReason.h"
#include "marketdata/QuotationSide.h"
#include "marketdata/TACandles.h"
#include "tables/TradingTypes.h"

#include <QDateTime>
#include <QFont>
#include <QMap>
#include <QPointer>
#include <QSharedPointer>
#include <QVariantMap>
#include <QVector>
#include <QWidget>

class ActivityIndicatorView;
class ChartPaneToolSet;
class ChartSelection;
class SyncPlotPicker;
class CandlePlot;
class CandleStream;
class QLabel;
class ChartHistoryPager;
class DataTipWidget;
class IndicatorPlot;
class LinkSymbol;
class LinkSymbolComboBox;
class QAction;
class QActionGroup;
class QComboBox;
class QPainter;
class QSettings;
class QTabWidget;
class QTAChartPlot;
class QTimer;
class QToolBar;
class QwtPlotItem;

// Visibility of the data tip: 0 never, 1 while the pointer is over the chart, 2 from the
// first time the pointer enters the chart on.
using VisibilityMode = int;

// One chart document: the bars of one symbol at one interval from one data feed, in a price
// pane with overlays and indicator panes below it, all in step; a toolbar with the symbol,
// interval, link-channel and side choosers; the data tip, the busy tint and the countdown.
// GUI thread only.
class QTAChartChart : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(fx::DataFeed dataFeed READ dataFeed WRITE setDataFeed NOTIFY dataFeedChanged)
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol NOTIFY symbolChanged)
    Q_PROPERTY(QString interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(bool showGrid READ showGrid WRITE setShowGrid NOTIFY showGridChanged)
    Q_PROPERTY(bool showSessionBreaks READ showSessionBreaks WRITE setShowSessionBreaks NOTIFY showSessionBreaksChanged)
    Q_PROPERTY(bool showLegend READ showLegend WRITE setShowLegend NOTIFY showLegendChanged)
    Q_PROPERTY(bool showWatermark READ showWatermark WRITE setShowWatermark NOTIFY showWatermarkChanged)
    Q_PROPERTY(bool showCountdown READ showCountdown WRITE setShowCountdown NOTIFY showCountdownChanged)
    Q_PROPERTY(bool showStudiesTabbed READ showStudiesTabbed WRITE setShowStudiesTabbed NOTIFY showStudiesTabbedChanged)
    Q_PROPERTY(double leftPos READ leftPos WRITE setLeftPos NOTIFY leftPosChanged)

public:
    QTAChartChart(const ChartServices &services, QWidget *parent = nullptr);
    ~QTAChartChart() override;

    // A chart opens at a size that shows its bars, not at its toolbar's.
    QSize sizeHint() const override { return QSize(640, 480); }

    // Fixed notation with `decimals`; below 0: 4 decimals under 10, 1 above 1000, else 2.
    static QString formatNumber(const QLocale &locale, double value, int decimals);

    fx::DataFeed dataFeed() const;
    QString symbol() const;
    QString interval() const;
    bool showGrid() const;
    bool showLegend() const;
    bool showWatermark() const;
    bool showSessionBreaks() const { return m_showSessionBreaks; }
    bool showCountdown() const { return m_showCountdown; }
    bool showStudiesTabbed() const { return m_showStudiesTabbed; }
    double leftPos() const;
    Vantorel::ChartType chartType() const;
    VisibilityMode showDataTips() const;
    QFont axisFont(int axisId) const;
    LinkSymbol *linkSymbol() const;
    void setLinkingDisabled(bool disabled);

    // The parts the chart's tools, files, menus and tests work with.
    const ChartServices &services() const { return m_services; }
    CandleStream *candleStream() const { return m_candleStream; }
    // The line across the chart that says why it has no prices; hidden while it has them.
    QLabel *loadProblem() const { return m_loadProblem; }
    QSharedPointer<TACandles> candles() const { return m_candles; }
    QTAChartPlot *pricePane() const;
    CandlePlot *candlePlot() const { return m_pricePane; }
    QVector<IndicatorPlot *> indicatorPanes() const { return m_indicatorPanes; }
    QVector<IndicatorPlot *> overlayIndicators() const { return m_overlayIndicators; }
    // Studies of the chart's file that it could not make (their script file is missing): kept
    // as read and written back at each save, until all studies are removed.
    const QVector<KeptChartStudy> &keptStudies() const { return m_keptStudies; }
    void keepStudy(const KeptChartStudy &study) { m_keptStudies.append(study); }
    void setKeptStudies(const QVector<KeptChartStudy> &studies) { m_keptStudies = studies; }
    ChartSplitter *splitter() const { return m_splitter; }
    QTabWidget *studyTabs() const { return m_studyTabs; }
    QToolBar *toolBar() const { return m_toolBar; }
    QComboBox *symbolCombo() const { return m_symbolCombo; }
    QComboBox *intervalCombo() const { return m_intervalCombo; }
    LinkSymbolComboBox *symbolLinkCombo() const { return m_symbolLinkCombo; }
    QComboBox *intervalLinkCombo() const { return m_intervalLinkCombo; }
    QActionGroup *timeFrameGroup() const { return m_timeFrameGroup; }
    QAction *askAction() const { return m_askAction; }
    QAction *bidAction() const { return m_bidAction; }
    QAction *midAction() const { return m_midAction; }
    QAction *deleteAction() const { return m_deleteAction; }
    QAction *removeStudyAction() const { return m_removeStudyAction; }
    QAction *exportImageAction() const { return m_exportImageAction; }
    QAction *showToolbarAction() const { return m_showToolbarAction; }
    QAction *reloadAction() const { return m_reloadAction; }
    DataTipWidget *dataTipWidget() const { return m_dataTipWidget; }
    ActivityIndicatorView *activityIndicator() const { return m_activityIndicator; }
    ChartSelection *chartSelection() const { return m_selection; }
    SyncPlotPicker *syncPicker() const { return m_syncPicker; }
    ColorScheme colorScheme() const { return m_colorScheme; }
    int chartTool() const { return m_chartTool; }
    int rubberBand() const { return m_rubberBand; }
    bool atXBeginning() const { return m_atXBeginning; }
    bool atXEnd() const { return m_atXEnd; }
    double rightEdgeTime() const { return m_rightEdgeTime; }
    bool isPanning() const { return m_panning; }
    bool isFetchMorePending() const;
    ChartHistoryPager *historyPager() const { return m_pager; }
    QString chartTitle() const { return m_chartTitle; }

    // Titles, countdown and session breaks.
    QString countdownText() const;
    QString countdownText(const QDateTime &nowUtc) const;
    // The end of the current (newest) bar, UTC; invalid without bars.
    QDateTime currentBarEnd() const;
    QList<double> sessionBreakTimes(qint64 from, qint64 to, const QString &interval);
    SessionBreakCache &sessionBreakCache() { return m_sessionBreakCache; }

    // The bar under a position of the pointer, the rows of the data tip and the named values
    // of every pane there.
    DataTipData dataTipData(int index) const;
    QVariantMap valuesAt(const QPoint &globalPos) const;

    // The colour scheme and the time zone of every pane.
    void applyColorScheme(const ColorScheme &scheme);
    void applyTimeZoneId(const QByteArray &id);

    // Draws the panes laid out as on screen (price pane on top) into `painter`, scaled to
    // `size` (empty: natural size) with the picture's top-left corner at `origin`.
    void renderPlots(QPainter *painter, const QSize &size, const QPoint &origin);
    // Lays the panes' scales out for their current size at once: the label density, the study
    // scales and the price-axis ticks that a resize otherwise leaves to later passes.
    void settleAxes();
    QColor backgroundColor() const;
    QColor foregroundColor() const;

    // The study pane a menu action or the focus names: the action's int data when it is in
    // range, else the pane holding the focus widget; null when none.
    IndicatorPlot *studyPaneFor(QObject *sender) const;
    void removeIndicator(IndicatorPlot *indicator);
    void editStudy(IndicatorPlot *study);

    // The pane of the current drawing selection while it exists.
    QTAChartPlot *selectedPlot() const;

    // The bar width the price pane gets when it is first shown (a chart file's, or the
    // default); fitting it only then keeps a chart created hidden at the right zoom.
    void setInitialBarWidth(double width);
    // The bar width to keep in the chart's file: the one it was given until it is first shown,
    // for the hidden layout it was zoomed against is no measure of it.
    double barWidth() const;

public slots:
    void setDataFeed(fx::DataFeed arg);
    void setSymbol(QString symbol);
    void setChartSymbol(fx::ChartSymbol symbol);
    void setInterval(QString timeFrame);
    void linkInterval(int channel, QString timeFrame);
    void setIntervalChannel(int channel);

    void setShowCountdown(bool arg);

    void reload();

    void scrollToBar(double bar);
    void scrollToBarUpper(double bar);
    void scrollToDate(double lowerBound);
    void scrollToDateUpper(double upperBound);
    void scrollToEnd();
    void resetTimeScale();
    void resetPriceScale();
    void resetScales();
    void fitDataRange();
    void updateXAxisMaxMajor();
    void setLeftPos(double arg);
    void setAxisFont(int axisId, QFont font);

    void slotSelectedToolBoxAction(QAction *action);
    void activateChartTool(Vantorel::ChartAction tool);
    void setChartType(Vantorel::ChartType chartType);
    void handTool(bool enabled);
    void zoomTool(bool enabled);
    void selectionTool(bool enabled);
    void moveTool(bool enabled);
    void setRubberBandPen(QPen pen);
    void slotSetTheme();
    void setShowGrid(bool b);
    void setShowSessionBreaks(bool arg);
    void setShowLegend(bool b);
    void setShowWatermark(bool arg);

    void addOverlayIndicator(IndicatorPlot *indicator);
    void addIndicator(IndicatorPlot *indicator);
    void removeOverlayIndicator(IndicatorPlot *indicator);
    void removeAllIndicators();
    void setStudiesDirty(bool arg);
    void setStudiesDirty();
    void updateIndicators();
    void updateIndicatorsIntraBar();
    void onShowStudiesTabbedChanged(bool b);
    void setShowStudiesTabbed(bool arg);

    QwtPlotItem *createDrawing(QVariantMap options);
    // The same on a given pane with the points already in the options (taken at an earlier pick).
    QwtPlotItem *createDrawingOn(QTAChartPlot *pane, const QVariantMap &options);
    void clearSelection();
    void removeSelectedItems();
    void setItemBrush(QBrush brush);
    void setItemPen(QPen pen);
    // Shows the drawings of the symbol (and those of no symbol), hides the others.
    void showDrawingsForSymbol(QString symbol);
    void showDrawingsForSymbol(QTAChartPlot *plot, QString symbol);

    void writeToWorkspace(QString workspacePath, QString prefix);
    void writeToWorkspace(QString workspacePath);
    void saveChartTemplate(QSettings &settings);
    void readEarlySettings(QSettings &settings);
    void readSettings(QSettings &settings);
    // Says what of a read was not used, through refused().
    void tellRefused(const QString &notice) { emit refused(notice); }
    void readTimeScaleSettings(QSettings &settings);
    void writeTimeScaleSettings(QSettings &settings);
    void readPriceScaleSettings(QSettings &settings);
    void writePriceScaleSettings(QSettings &settings);

    void exportPlots();

    void setShowDataTips(VisibilityMode showDataTips);

signals:
    void rubberBandChanged(int);
    void selectionMade();
    void plotItemSelected(QwtPlotItem *item);
    void selectionChanged();
    void windowIsActive(bool);
    void replot();
    // Something of the chart's file that was not used (a damaged pane layout), in words.
    void refused(QString notice);
    void plotAdded(QTAChartPlot *plot);
    void plotAboutToBeRemoved(QTAChartPlot *plot);
    void overlayIndicatorAdded(IndicatorPlot *overlay);
    void overlayIndicatorAboutToBeRemoved(IndicatorPlot *overlay);
    void linkIntervalChanged(int channel, QString interval);
    void newEntryStopLimitOrder(QString symbol, double rate, hvdata::trading::OrderType orderType,
                                hvdata::trading::BuySell buySell);
    void removingIndicator(IndicatorPlot *indicator);
    void dataFeedChanged(fx::DataFeed);
    void symbolChanged(QString);
    void intervalChanged(QString);
    void crossHairMoved(QPoint globalPos);
    void showDataTipsChanged(VisibilityMode mode);
    void showGridChanged(bool);
    void showSessionBreaksChanged(bool);
    void showLegendChanged(bool);
    void showWatermarkChanged(bool);
    void showCountdownChanged(bool);
    void showStudiesTabbedChanged(bool);
    void leftPosChanged(double);
    void atXBeginningChanged(bool);
    void atXEndChanged(bool);

private slots:
    void connectSignals();
    void tablesLoaded();
    void updateAvailableIntervals();
    void fillTimeFrameActionGroup();
    void setInterval(QAction *timeFrame);
    void onSymbolChanged(QString symbol);
    void updateSymbolComboSelection(QString arg);
    void updateIntervalComboSelection(QString arg);
    void setPlotBidSide();
    void setPlotAskSide();
    void setPlotMidSide();

    void slotSteamStatus(QString text);
    void updateBriefTitle();
    void updateWindowTitle();
    void updateCountdownText();
    void updateChartTitleCache();
    void updateWatermark();
    void onShowCountdownChanged(bool arg);

    void onSamplesLoaded();
    void fetchMoreLater();
    void fetchMoreNow();
    void onSamplesChanged(hvdata::marketdata::PriceUpdateReason reason);

    void scaleDivChanged();
    void cursorLocationChanged(double dx, double dy);
    void pannerPanned(int dx, int dy);
    void pannerMoved(int dx, int dy);
    void setMinimumExtent(int axisId, double extent);
    void setAxisMinimumExtent(int axisId, QFont font);
    void syncYAxisMinimumExtent();
    void syncScaleBorderDist(int axisId);
    void setAtXBeginning(bool arg);
    void setAtXEnd(bool arg);

    void slotWindowStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState);
    void setCrosshairDisabled(bool arg);
    void onShowSessionBreaksChanged(bool arg);
    void slotSetTimeZoneId();

    void removeIndicator();
    void editIndicatorAttributes();
    void editOverlayAttributes();
    void removeTabbedStudy(int i);

    void createEntryLimitOrder();
    void createEntryStopOrder();
    void createEntryAtMarketOrder();
    void createAlarm();

    void onSelectionChanged();
    void onEditDrawingAttributes(QwtPlotItem *item);

    void onEditChart();

    void onCrossHairMoved(QPoint pos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend class ChartContextMenu;

    void buildPricePane();
    void queueUpdatePlot(IndicatorPlot *study);
    void setStudyTabSizes();
    void showStudyTabs();
    void flushUpdatePlot();
    void connectPaneTools(QTAChartPlot *pane);
    void forEachToolSet(const std::function<void(ChartPaneToolSet *)> &apply);
    void forEachSelection(const std::function<void(QTAChartPlot *)> &apply);
    void applyOptionsToPane(IndicatorPlot *pane);
    int barCount() const;
    // The bar under a screen point as the data tip reads it.
    int dataTipBarAt(const QPoint &globalPos) const;
    // Gives the data tip the bar now under a resting crosshair (the bars moved under it).
    void rereadCrossHair();
    double timeAtBar(double index) const;
    int indexOfTime(double time) const;
    QVector<QTAChartPlot *> allPanes() const;
    QTAChartPlot *bottomPane() const;
    double lastPrice() const;
    double actionRate(QObject *sender, bool *ok) const;
    void emitOrder(int orderType, double rate, int side);
    bool dropText(const QString &text);

    ChartServices m_services;
    QSharedPointer<TACandles> m_candles;
    CandleStream *m_candleStream = nullptr;
    // The reason its history was refused, shown across the chart until prices come.
    QLabel *m_loadProblem = nullptr;
    bool m_updatingScales = false;
    bool m_panning = false;
    SyncPlotPicker *m_syncPicker = nullptr;
    ChartSelection *m_selection = nullptr;
    CandlePlot *m_pricePane = nullptr;
    QVector<IndicatorPlot *> m_indicatorPanes;
    QVector<IndicatorPlot *> m_overlayIndicators;
    QVector<KeptChartStudy> m_keptStudies;
    QPointer<QTAChartPlot> m_selectedPlot;
    QAction *m_reloadAction = nullptr;
    QTimer *m_axisTimer = nullptr;
    QActionGroup *m_timeFrameGroup = nullptr;
    ChartSplitter *m_splitter = nullptr;
    QComboBox *m_symbolCombo = nullptr;
    QComboBox *m_intervalCombo = nullptr;
    LinkSymbolComboBox *m_symbolLinkCombo = nullptr;
    QComboBox *m_intervalLinkCombo = nullptr;
    QAction *m_askAction = nullptr;
    QAction *m_bidAction = nullptr;
    QAction *m_midAction = nullptr;
    QActionGroup *m_sideGroup = nullptr;
    DataTipWidget *m_dataTipWidget = nullptr;
    ActivityIndicatorView *m_activityIndicator = nullptr;
    QString m_chartTitle;
    int m_chartTool = Vantorel::DrawingTool;
    int m_rubberBand = 0;
    QAction *m_deleteAction = nullptr;
    QAction *m_removeStudyAction = nullptr;
    QAction *m_exportImageAction = nullptr;
    QAction *m_showToolbarAction = nullptr;
    QToolBar *m_toolBar = nullptr;
    QPoint m_titlePressPos;
    int m_titlePressSize = 0;
    ColorScheme m_colorScheme;
    int m_countdownTimerId = 0;
    ChartHistoryPager *m_pager = nullptr;
    bool m_showSessionBreaks = false;
    bool m_showCountdown = false;
    bool m_showStudiesTabbed = false;
    QTabWidget *m_studyTabs = nullptr;
    double m_leftPos = 0;
    double m_rightEdgeTime = 0;
    bool m_atXBeginning = true;
    bool m_atXEnd = false;
    SessionBreakCache m_sessionBreakCache;
    // Not in the document's list of fields: the last session breaks handed to the panes,
    // so a tick that changes none of them touches no pane.
    QList<double> m_sessionBreakIndexes;
    // The bar end of the newest bar, kept for the countdown until the bars change.
    mutable double m_barEndOf = -1;
    mutable QString m_barEndInterval;
    mutable QDateTime m_barEnd;
    double m_initialBarWidth = 0;
    QVector<QPointer<IndicatorPlot>> m_pendingUpdatePlot;
    QPointer<IndicatorPlot> m_overlayBeingRemoved;
    bool m_pricePaneShown = false;
    bool m_crossHairRereadQueued = false;
};

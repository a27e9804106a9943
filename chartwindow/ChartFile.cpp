/*
 * Saves a chart into settings files and applies them to a chart again. A save opens an
 * AtomicSettingsFile, fills its settings if it has any, and lets commit() decide the result. The
 * full file is the template part plus the stream, window, axis range, splitter, tool bar and
 * drawings, so readSettings() can take either kind. Loading has two halves: readEarlySettings()
 * before the studies are attached and readSettings() after them, because its last step hands
 * drawings to the study panes. The group names and number scalings used by the writers and the
 * readers must stay the same.
 */
#include "chartwindow/ChartFile.h"

#include "chart/CandlePlot.h"
#include "chart/IndicatorPlot.h"
#include "chartwindow/AtomicSettingsFile.h"
#include "chartwindow/ChartDrawingsFile.h"
#include "chartwindow/ChartStudyRecord.h"
#include "chartwindow/DataTipWidget.h"
#include "chartwindow/KeptChartStudy.h"
#include "chartwindow/QTAChartChart.h"
#include "marketdata/CandleStream.h"
#include "shell/FileNameValidator.h"
#include "shell/LinkSymbol.h"
#include "shell/StoredStateCheck.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QSplitter>
#include <QToolBar>
#include <qwt_scale_div.h>

namespace ChartFile {

namespace {

const QString kChart = QStringLiteral("chart");
const QString kWindow = QStringLiteral("window");
const QString kPlot = QStringLiteral("plot");
const QString kDisplay = QStringLiteral("display");
// The longest symbol and interval parts of a chart file's name, in UTF-8 bytes.
constexpr int kSymbolNameBytes = 96;
// With both parts at their limits the name has 96 + 24 bytes, plus 7 for "-" and ".chart": 127,
// which leaves 16 of the smallest limit of 143 for the prefixes.
constexpr int kIntervalNameBytes = 24;

// The chart's studies of one list, with those it keeps without a study in their places.
void writeStudies(QSettings &settings, const QVector<IndicatorPlot *> &studies, const QVector<KeptChartStudy> &kept,
                  KeptChartStudy::Section section)
{
    // The group number is the place in the merged list, not in `studies`: a kept study before an
    // attached one takes "000" and moves the attached one to "001".
    const QVector<KeptChartStudy::Entry> entries = KeptChartStudy::fileOrder(studies, kept, section);
    for (int i = 0; i < entries.size(); ++i) {
        settings.beginGroup(ChartStudyRecord::groupName(i));
        // An entry without a study is a kept one, which writes its own record.
        if (entries.at(i).study)
            ChartStudyRecord::fromStudy(entries.at(i).study).write(settings);
        else
            entries.at(i).kept->writeStudy(settings);
        settings.endGroup();
    }
}

// Writes the whole file from the settings' root: each group is closed before the next opens, since
// an unclosed one would become the prefix of all that follows.
bool writeChartFile(QTAChartChart *chart, QSettings &settings)
{
    CandleStream *stream = chart->candleStream();
    QTAChartPlot *price = chart->pricePane();
    settings.beginGroup(kChart);
    settings.setValue(QStringLiteral("dataFeed"), stream->dataFeed());
    settings.setValue(QStringLiteral("symbol"), stream->symbol());
    settings.setValue(QStringLiteral("interval"), stream->interval());
    // The number matters to readSettings(), which checks the bid action for 0, the mid action for
    // 2 and the ask action otherwise.
    settings.setValue(QStringLiteral("bidAskSide"), int(stream->bidAskSide()));
    settings.setValue(QStringLiteral("showWeekendData"), stream->showWeekendData() ? 1 : 0);
    settings.setValue(QStringLiteral("symbolLink"), chart->linkSymbol()->channel());
    settings.setValue(QStringLiteral("intervalLink"), chart->intervalLinkCombo()->currentIndex());
    chart->writeTimeScaleSettings(settings);
    chart->writePriceScaleSettings(settings);
    settings.endGroup();

    // A chart without a parent widget has no sub-window, so the file then gets no window group.
    if (QWidget *window = chart->parentWidget()) {
        settings.beginGroup(kWindow);
        settings.setValue(QStringLiteral("pos"), window->pos());
        settings.setValue(QStringLiteral("size"), window->size());
        settings.endGroup();
    }

    // Must be called with no group open, as it opens "chart" itself; within that group its keys
    // would land in "chart/chart". It adds its keys to the "chart" group begun above.
    writeTemplate(chart, settings);

    settings.beginGroup(kPlot);
    // These are the bounds the axis has now, written with auto scale on as well, so
    // readEarlySettings() has a range to start from in both cases.
    const QwtScaleDiv &div = price->axisScaleDiv(QwtPlot::yRight);
    settings.setValue(QStringLiteral("autoScale"), price->autoScale());
    settings.setValue(QStringLiteral("lower"), div.lowerBound());
    settings.setValue(QStringLiteral("upper"), div.upperBound());
    settings.setValue(QStringLiteral("displayDigits"), stream->displayDigits());
    // Stored divided by 1000 and multiplied again in readSettings(): 1500 is written as 1.5 and
    // comes back as 1500.
    settings.setValue(QStringLiteral("leftPos"), chart->leftPos() / 1000.0);
    settings.endGroup();

    settings.setValue(QStringLiteral("splitterSizes"), chart->splitter()->paneState());
    // isVisibleTo() tells whether the tool bar would show if the chart did. With isVisible() a
    // chart saved while hidden would lose its tool bar on the next load.
    settings.setValue(QStringLiteral("toolbar"), chart->toolBar()->isVisibleTo(chart));

    ChartDrawingsFile::writeAllDrawings(settings, chart);
    // The panes of kept studies keep their heights, so the panes after them keep theirs.
    if (!chart->showStudiesTabbed() && !chart->keptStudies().isEmpty()) {
        const QString sizes = QStringLiteral("splitterSizes");
        // Reads back the pane state stored above and replaces it with one that also has the
        // heights of the kept studies' panes, so this must come after the first write of the key.
        settings.setValue(sizes, KeptChartStudy::withPaneHeights(settings.value(sizes).toByteArray(),
                                                                 chart->indicatorPanes(), chart->keptStudies(),
                                                                 chart->splitter()->handleWidth()));
    }
    return true;
}

// A bool key that may be stored as a word or a number.
bool boolValue(QSettings &settings, const QString &key, bool fallback)
{
    // A missing key gives the fallback. Numbers are tried first, so "1" and "2" are true and "0"
    // and "00" false; text that is no integer goes to QVariant's own rule, under which "false" and
    // an empty text are false and other words true.
    const QVariant v = settings.value(key);
    if (!v.isValid())
        return fallback;
    const QString text = v.toString();
    bool ok = false;
    const int number = text.toInt(&ok);
    if (ok)
        return number != 0;
    return v.toBool();
}

} // namespace

// Folder "w", prefix "c_", symbol "EUR/USD" and interval "m5" give "w/c_eurusd-m5.chart". Only the
// symbol is lower-cased; the interval keeps its case. The parts are cleaned first and shortened
// afterwards, so the byte limits apply to what really goes into the name. The arg() call with
// several arguments fills all places in one pass, so a "%2" inside a symbol is not taken for a
// place to fill.
QString workspaceFileName(const QString &folder, const QString &prefix, const QString &symbol, const QString &interval)
{
    // File systems take names of 255 bytes or fewer (some 143), with room for the scratch
    // file's prefix: a symbol or interval of any length still gives a name that can be written.
    return QStringLiteral("%1/%2%3-%4.chart")
        .arg(folder, prefix, FileNameValidator::boundedName(fileNamePart(symbol.toLower()), kSymbolNameBytes),
             FileNameValidator::boundedName(fileNamePart(interval), kIntervalNameBytes));
}

// Works on one field, not on a path, whose separators it would remove: "A:B/C" becomes "A_BC".
QString fileNamePart(const QString &field)
{
    // Every field of a chart that goes into its file name: a separator would send the file into
    // a folder that is not there (and every save would fail), so the slashes go, as they always
    // went from a symbol ("EUR/USD" is "eurusd"); what no file system takes becomes "_".
    QString part = field;
    part.remove(QLatin1Char('/'));
    part.remove(QLatin1Char('\\'));
    // The loop runs over references, so each replacement changes `part` in place and its length
    // stays the same.
    for (QChar &c : part) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral(":*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    return part;
}

// The name is built from the chart's present symbol and interval, so a chart whose symbol has
// changed is saved under another name.
bool writeToWorkspace(QTAChartChart *chart, const QString &folder, const QString &prefix, QString *error)
{
    AtomicSettingsFile file(workspaceFileName(folder, prefix, chart->symbol(), chart->interval()));
    if (QSettings *settings = file.settings())
        writeChartFile(chart, *settings);
    // Called even when there were no settings to fill, so the caller gets its result and `error`
    // in both cases.
    return file.commit(error);
}

// Starts at the root of the file, which puts the template's groups where a chart file has them;
// that lets readSettings() read both alike.
bool writeTemplateFile(QTAChartChart *chart, const QString &path, QString *error)
{
    AtomicSettingsFile file(path);
    if (QSettings *settings = file.settings())
        writeTemplate(chart, *settings);
    return file.commit(error);
}

// Closes each group it opens, so the caller's current group is the same on return.
void writeTemplate(QTAChartChart *chart, QSettings &settings)
{
    QTAChartPlot *price = chart->pricePane();
    settings.beginGroup(kChart);
    settings.setValue(QStringLiteral("chartType"), int(chart->chartType()));
    settings.setValue(QStringLiteral("stackStudies"), chart->showStudiesTabbed());
    settings.setValue(QStringLiteral("shift"), price->chartShiftEnabled());
    // Bar width exists only with a candle plot; readSettings() asks for the plot in the same way
    // before it applies the key.
    if (chart->candlePlot())
        settings.setValue(QStringLiteral("barWidth"), chart->barWidth());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("scaling"));
    settings.setValue(QStringLiteral("type"), int(price->axisScaleType()));
    settings.endGroup();
    settings.beginGroup(QStringLiteral("margins"));
    settings.setValue(QStringLiteral("right"), price->chartShiftAmount());
    settings.endGroup();

    settings.beginGroup(kDisplay);
    // The chart keeps a number here, but only whether it is zero is stored; reading gives back 1
    // or 0.
    settings.setValue(QStringLiteral("dataTips"), chart->showDataTips() != 0);
    settings.setValue(QStringLiteral("grid"), chart->showGrid());
    settings.setValue(QStringLiteral("sessionBreak"), chart->showSessionBreaks() ? 1 : 0);
    settings.setValue(QStringLiteral("countdown"), chart->showCountdown() ? 1 : 0);
    settings.setValue(QStringLiteral("legend"), chart->showLegend());
    settings.setValue(QStringLiteral("watermark"), chart->showWatermark());
    settings.setValue(QStringLiteral("style"), chart->colorScheme().id());
    // Any other time spec leaves the key out, which readSettings() takes as "Local". The other
    // display keys are written regardless, so the group is not empty and that reading applies.
    if (price->timeSpec() == Qt::UTC)
        settings.setValue(QStringLiteral("timeZone"), QStringLiteral("UTC"));
    settings.endGroup();

    settings.beginGroup(QStringLiteral("behavior"));
    settings.setValue(QStringLiteral("trackRight"), price->ensureLastVisible());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("indicators"));
    // Both lists get the same kept studies; the section argument selects those that belong in this
    // group.
    writeStudies(settings, chart->indicatorPanes(), chart->keptStudies(), KeptChartStudy::Panes);
    settings.endGroup();
    settings.beginGroup(QStringLiteral("overlays"));
    writeStudies(settings, chart->overlayIndicators(), chart->keptStudies(), KeptChartStudy::Overlays);
    settings.endGroup();
}

// The caller names the group, so each axis needs one of its own: a second axis written to the same
// group would replace the first one's font.
void writeAxisFont(QTAChartChart *chart, QSettings &settings, const QString &group, int axisId)
{
    settings.beginGroup(group);
    settings.setValue(QStringLiteral("font"), chart->axisFont(axisId).toString());
    settings.endGroup();
}

void readAxisFont(QTAChartChart *chart, QSettings &settings, const QString &group, int axisId)
{
    settings.beginGroup(group);
    const QVariant text = settings.value(QStringLiteral("font"));
    settings.endGroup();
    QFont font;
    // A missing key or a text QFont cannot parse leaves the axis font as it was.
    if (text.isValid() && font.fromString(text.toString()))
        chart->setAxisFont(axisId, font);
}

// Unlike readSettings(), this applies defaults for missing keys: untabbed studies, a 640 by 480
// window at 0,0, auto scale on and an axis from 0 to 100. Running it on a chart already in use
// therefore resets what the file does not name.
void readEarlySettings(QTAChartChart *chart, QSettings &settings)
{
    settings.beginGroup(kChart);
    const bool tabbed = boolValue(settings, QStringLiteral("stackStudies"), false);
    settings.endGroup();
    chart->setShowStudiesTabbed(tabbed);

    if (QWidget *window = chart->parentWidget()) {
        settings.beginGroup(kWindow);
        window->move(settings.value(QStringLiteral("pos"), QPoint(0, 0)).toPoint());
        window->resize(settings.value(QStringLiteral("size"), QSize(640, 480)).toSize());
        settings.endGroup();
    }

    QTAChartPlot *price = chart->pricePane();
    settings.beginGroup(kPlot);
    price->setAutoScale(boolValue(settings, QStringLiteral("autoScale"), true));
    price->setAxisScale(QwtPlot::yRight, settings.value(QStringLiteral("lower"), 0).toDouble(),
                        settings.value(QStringLiteral("upper"), 100).toDouble());
    bool ok = false;
    // A missing key or one that is no number leaves `ok` false, and the digits in place are kept.
    const int digits = settings.value(QStringLiteral("displayDigits")).toInt(&ok);
    // Only a symbol's real precision: 1 to 5 decimals.
    if (ok && digits >= 1 && digits <= 5) {
        // The pane and the stream each hold the digits, and writeChartFile() saves the stream's,
        // so both must be set together.
        price->setDisplayDigits(digits);
        chart->candleStream()->setDisplayDigits(digits);
    }
    settings.endGroup();
}

// Call it with no group open and after the studies are attached. Most keys are tested with
// contains() first, so that a template without them changes nothing.
void readSettings(QTAChartChart *chart, QSettings &settings)
{
    QTAChartPlot *price = chart->pricePane();
    CandleStream *stream = chart->candleStream();

    if (settings.contains(QStringLiteral("splitterSizes"))) {
        const QByteArray state = settings.value(QStringLiteral("splitterSizes")).toByteArray();
        const QString where = QCoreApplication::translate("ChartFile", "\"splitterSizes\" of %1")
                                  .arg(QDir::toNativeSeparators(settings.fileName()));
        const QString notice = StoredStateCheck::notice(StoredStateCheck::Splitter, where, state);
        // An empty notice means the stored state was accepted. Otherwise the splitter stays as it
        // is and the chart is told which key of which file was refused; the rest of the settings
        // are still read.
        if (notice.isEmpty())
            chart->splitter()->restorePanes(state);
        else
            chart->tellRefused(notice);
    }
    // Set after the restore and in each case, so the handles end up 1 pixel wide whether or not a
    // state was applied.
    chart->splitter()->setHandleWidth(1);
    if (settings.contains(QStringLiteral("toolbar"))) {
        const bool visible = boolValue(settings, QStringLiteral("toolbar"), false);
        // The menu action is checked along with the tool bar, so the two show the same state after
        // loading.
        chart->toolBar()->setVisible(visible);
        chart->showToolbarAction()->setChecked(visible);
    }

    settings.beginGroup(kChart);
    if (settings.contains(QStringLiteral("bidAskSide"))) {
        const int side = settings.value(QStringLiteral("bidAskSide")).toInt();
        // A value that is no number reads as 0 and so selects the bid side.
        QAction *checked = side == 0 ? chart->bidAction() : side == 2 ? chart->midAction() : chart->askAction();
        checked->setChecked(true);
        stream->setBidAskSide(QuotationSide(side));
    }
    if (settings.contains(QStringLiteral("showWeekendData")))
        stream->setShowWeekendData(boolValue(settings, QStringLiteral("showWeekendData"), false));
    bool ok = false;
    // No contains() is needed: toInt() on a missing value clears `ok`, and the chart type stays.
    const int type = settings.value(QStringLiteral("chartType")).toInt(&ok);
    if (ok)
        price->setChartType(type);
    if (settings.contains(QStringLiteral("shift")))
        price->setChartShiftEnabled(boolValue(settings, QStringLiteral("shift"), price->chartShiftEnabled()));
    // Here a missing candle plot means the stored width is passed over, for the plot and for the
    // chart's initial width alike.
    if (settings.contains(QStringLiteral("barWidth")) && chart->candlePlot()) {
        const double width = settings.value(QStringLiteral("barWidth")).toDouble();
        chart->candlePlot()->setBarWidth(width);
        chart->setInitialBarWidth(width);
    }
    chart->readTimeScaleSettings(settings);
    chart->readPriceScaleSettings(settings);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("scaling"));
    if (settings.contains(QStringLiteral("type")))
        price->setAxisScaleType(Vantorel::AxisScaleType(settings.value(QStringLiteral("type")).toInt()));
    settings.endGroup();

    settings.beginGroup(QStringLiteral("margins"));
    if (settings.contains(QStringLiteral("right")))
        price->setChartShiftAmount(settings.value(QStringLiteral("right")).toInt());
    settings.endGroup();

    settings.beginGroup(kDisplay);
    // Looks at the keys directly in this group. A file with only "grid" in it sets local time,
    // while a file without display keys leaves the chart's time zone alone.
    const bool hasDisplay = !settings.childKeys().isEmpty();
    if (settings.contains(QStringLiteral("dataTips")))
        chart->setShowDataTips(boolValue(settings, QStringLiteral("dataTips"), true) ? 1 : 0);
    if (settings.contains(QStringLiteral("grid")))
        chart->setShowGrid(boolValue(settings, QStringLiteral("grid"), true));
    if (settings.contains(QStringLiteral("sessionBreak")))
        chart->setShowSessionBreaks(boolValue(settings, QStringLiteral("sessionBreak"), false));
    if (settings.contains(QStringLiteral("countdown")))
        chart->setShowCountdown(boolValue(settings, QStringLiteral("countdown"), false));
    if (settings.contains(QStringLiteral("legend")))
        chart->setShowLegend(boolValue(settings, QStringLiteral("legend"), false));
    if (settings.contains(QStringLiteral("watermark")))
        chart->setShowWatermark(boolValue(settings, QStringLiteral("watermark"), false));
    // Local time is written as no key: a display group without it means local time.
    if (hasDisplay)
        chart->applyTimeZoneId(settings.value(QStringLiteral("timeZone"), QStringLiteral("Local")).toString().toLatin1());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("behavior"));
    if (settings.contains(QStringLiteral("trackRight")))
        price->setEnsureLastVisible(boolValue(settings, QStringLiteral("trackRight"), price->ensureLastVisible()));
    settings.endGroup();

    settings.beginGroup(kPlot);
    // Restores the factor of 1000 taken out in writeChartFile(); a template has no such key, so
    // the view does not move.
    if (settings.contains(QStringLiteral("leftPos")))
        chart->setLeftPos(settings.value(QStringLiteral("leftPos")).toDouble() * 1000.0);
    settings.endGroup();

    // Each study pane takes drawings from the group its study was read from, so panes attached
    // later than this would get none here.
    ChartDrawingsFile::readAllDrawings(settings, chart);
    // Comes after the reading so that the drawings just loaded are covered too.
    chart->showDrawingsForSymbol(chart->symbol());
}

} // namespace ChartFile

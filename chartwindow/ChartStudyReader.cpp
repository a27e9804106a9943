#include "chartwindow/ChartStudyReader.h"

#include "chart/IndicatorPlot.h"
#include "chartwindow/ChartSplitter.h"
#include "chartwindow/ChartStudyFactory.h"
#include "chartwindow/ChartStudyRecord.h"
#include "chartwindow/QTAChartChart.h"
#include "log/Log.h"
#include "shell/StoredStateCheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace ChartStudyReader {

namespace {

// Overlap studies (0x1) and candlestick patterns (0x8) are drawn over the prices.
constexpr uint kDrawnOverPrices = 0x1 | 0x8;

QString translated(const char *text)
{
    return QCoreApplication::translate("QTAChartChart", text);
}

// One line in the program's log for a chart read without studies it keeps (those of
// `chart->keptStudies()` from `from` on): the chart shows no sign of them.
void logKept(const QSettings &settings, QTAChartChart *chart, const ChartStudyFactory &factory, int from)
{
    const std::shared_ptr<yarlow::Log> log = factory.log();
    const QVector<KeptChartStudy> &kept = chart->keptStudies();
    if (!log || kept.size() <= from)
        return;
    QStringList studies;
    for (int i = from; i < kept.size(); ++i) {
        const KeptChartStudy &study = kept.at(i);
        studies << (study.type() == QLatin1String("js") ? translated("\"%1\", whose script is in no indicators folder")
                                                        : translated("\"%1\", unknown here"))
                       .arg(study.name());
    }
    QString name = chart->symbol() + QLatin1Char(' ') + chart->interval();
    const QString file = QFileInfo(settings.fileName()).fileName();
    if (!file.isEmpty())
        name += QStringLiteral(" (%1)").arg(file);
    const int count = kept.size() - from;
    log->error(count == 1 ? translated("Chart %1 opens without a study it keeps in its file: %2. It is on the chart "
                                       "again once it can be made.")
                                .arg(name, studies.first())
                          : translated("Chart %1 opens without %2 studies it keeps in its file: %3. They are on the "
                                       "chart again once they can be made.")
                                .arg(name, QString::number(count), studies.join(QStringLiteral("; "))));
}

} // namespace

const char *studyGroupProperty()
{
    return "chartFileStudyGroup";
}

int readStudies(QSettings &settings, QTAChartChart *chart, const ChartStudyFactory &factory,
                KeptChartStudy::Section section)
{
    int attached = 0;
    const QStringList groups = ChartStudyRecord::orderedChildGroups(settings);
    for (const QString &group : groups) {
        settings.beginGroup(group);
        const ChartStudyRecord record = ChartStudyRecord::read(settings);
        IndicatorPlot *study = factory.create(record);
        // Dropped, it would be gone from the file at the next save, with its settings and
        // drawings, although its script may be back tomorrow.
        if (!study && !record.name.isEmpty()) {
            const int position = section == KeptChartStudy::Panes ? chart->indicatorPanes().size()
                                                                  : chart->overlayIndicators().size();
            chart->keepStudy(KeptChartStudy::read(settings, section, position));
        }
        settings.endGroup();
        if (!study)
            continue;
        study->setProperty(studyGroupProperty(), group);
        if (study->flags() & kDrawnOverPrices)
            chart->addOverlayIndicator(study);
        else
            chart->addIndicator(study);
        ++attached;
    }
    return attached;
}

void readAllStudies(QSettings &settings, QTAChartChart *chart, const ChartStudyFactory &factory)
{
    settings.beginGroup(QStringLiteral("indicators"));
    readStudies(settings, chart, factory, KeptChartStudy::Panes);
    settings.endGroup();
    settings.beginGroup(QStringLiteral("overlays"));
    const int first = chart->indicatorPanes().size();
    readStudies(settings, chart, factory, KeptChartStudy::Overlays);
    settings.endGroup();
    // Groups of [overlays] name no drawings: a pane that came from one has none to find.
    const QVector<IndicatorPlot *> panes = chart->indicatorPanes();
    for (int i = first; i < panes.size(); ++i)
        panes.at(i)->setProperty(studyGroupProperty(), QVariant());
}

void readChartFile(QSettings &settings, QTAChartChart *chart, const ChartStudyFactory &factory)
{
    chart->readEarlySettings(settings);
    const int keptBefore = chart->keptStudies().size();
    readAllStudies(settings, chart, factory);
    logKept(settings, chart, factory, keptBefore);
    chart->readSettings(settings);
    // The splitter state has heights for the panes of kept studies too: the chart's panes take
    // their own, and the kept ones hold theirs for the next save.
    const QString splitterSizes = QStringLiteral("splitterSizes");
    if (!chart->showStudiesTabbed() && settings.contains(splitterSizes)) {
        QVector<KeptChartStudy> kept = chart->keptStudies();
        const QByteArray state = settings.value(splitterSizes).toByteArray();
        // One that cannot be used was said by the chart's read above and left for the default.
        if (!StoredStateCheck::problem(StoredStateCheck::Splitter, state).isEmpty())
            return;
        const int handleWidth = chart->splitter()->handleWidth();
        const QByteArray own = KeptChartStudy::withoutPaneHeights(state, chart->indicatorPanes(), &kept, handleWidth);
        if (own != state) {
            chart->setKeptStudies(kept);
            // A state brings its handle width along; the chart's stays.
            chart->splitter()->restorePanes(own);
            chart->splitter()->setHandleWidth(handleWidth);
        }
    }
}

void applyTemplate(QSettings &settings, QTAChartChart *chart, const ChartStudyFactory &factory)
{
    chart->removeAllIndicators();
    readAllStudies(settings, chart, factory);
    chart->readSettings(settings);
}

} // namespace ChartStudyReader

// The corpus of chartfile through the whole chart window, as a start reads a workspace's chart
// file: the check the workspace read runs first, then the chart read (its studies, the study
// groups it keeps without a study, the drawings of every pane), laid out and drawn once. A file
// the check refuses is left as it was with a reason; a file it takes is written back, and what
// is written is taken too and reads to a chart that writes the same file again. A replay only:
// a chart window per input is far too slow to fuzz with, so the fuzz target chartfile takes the
// same read short of the window, and whatever it adds to the corpus comes through here too.

#include "FuzzSupport.h"

#include "chartwindow/ChartFixture.h"

#include "chartwindow/ChartFile.h"
#include "chartwindow/ChartStudyFactory.h"
#include "chartwindow/ChartStudyReader.h"
#include "chartwindow/QTAChartChart.h"
#include "workspace/WorkspaceFolder.h"

#include <QDir>
#include <QSettings>

namespace {

ChartFixture &fixture()
{
    static ChartFixture *f = new ChartFixture;
    return *f;
}

// The chart of a file, made as the workspace read makes it.
std::unique_ptr<QTAChartChart> readChart(const QString &path)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("chart"));
    const QString symbol = settings.value(QStringLiteral("symbol")).toString();
    const QString interval = settings.value(QStringLiteral("interval")).toString();
    settings.endGroup();
    std::unique_ptr<QTAChartChart> chart = fixture().makeChart(symbol, interval.isEmpty() ? QStringLiteral("m5") : interval);
    static const ChartStudyFactory factory;
    ChartStudyReader::readChartFile(settings, chart.get(), factory);
    return chart;
}

QString onlyFile(const QString &folder)
{
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.chart")}, QDir::Files);
    fuzz::check(files.size() == 1, "a chart write left no single file", files.join(QLatin1Char(' ')));
    return folder + QLatin1Char('/') + files.first();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QByteArray text = fuzz::bytes(data, size);
    const fuzz::InputFile input = fuzz::inputFile(QStringLiteral("001eur-usd-m5.chart"), text);
    const QString &folder = input.folder;
    const QString &path = input.path;

    const QString problem = WorkspaceFolder::unreadable(path);
    if (!problem.isEmpty()) {
        fuzz::check(fuzz::readFile(path) == text, "a refused chart file was changed", problem);
        return 0;
    }

    QString error;
    const QString once = folder + QStringLiteral("/once");
    const QString twice = folder + QStringLiteral("/twice");
    QDir().mkpath(once);
    QDir().mkpath(twice);
    {
        std::unique_ptr<QTAChartChart> chart = readChart(path);
        chart->resize(320, 240);
        chart->grab();
        fuzz::check(ChartFile::writeToWorkspace(chart.get(), once, QStringLiteral("001"), &error),
                    "a chart read from a file cannot be written", error);
    }
    const QString written = onlyFile(once);
    const QString again = WorkspaceFolder::unreadable(written);
    fuzz::check(again.isEmpty(), "the chart's own file is refused", again);
    {
        std::unique_ptr<QTAChartChart> chart = readChart(written);
        fuzz::check(ChartFile::writeToWorkspace(chart.get(), twice, QStringLiteral("001"), &error),
                    "a chart read from its own file cannot be written", error);
    }
    const QByteArray first = fuzz::readFile(written);
    const QByteArray second = fuzz::readFile(onlyFile(twice));
    fuzz::check(first == second, "the chart's own file reads to another chart",
                QString::fromUtf8(first + "\n----\n" + second));
    return 0;
}

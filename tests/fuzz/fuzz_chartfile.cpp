// Any text as a chart file of a workspace, through what the chart read makes of it short of the
// chart window: the check the workspace read runs first, then each study group (the record a
// study is made from, or the group the chart keeps when it cannot make one), the check of the
// splitter state, and the drawings of the price pane and of every study pane's group, placed on
// a pane as the read places them. What is taken is written back as a save writes it; what is
// written reads again to the same and writes the same file again. The pane lives for the
// process and is never drawn: each input pays for its own text, not for a chart's widgets. The
// whole chart window on the same files is the replay of chartfile_window.

#include "FuzzSupport.h"

#include "chart/QTAChartPlot.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chartwindow/AtomicSettingsFile.h"
#include "chartwindow/ChartDrawingsFile.h"
#include "chartwindow/ChartStudyRecord.h"
#include "chartwindow/KeptChartStudy.h"
#include "shell/StoredStateCheck.h"
#include "workspace/WorkspaceFolder.h"

#include <QCryptographicHash>
#include <QSet>
#include <QSettings>

namespace {

QTAChartPlot &pane()
{
    static QTAChartPlot *p = [] {
        fuzz::application();
        auto *plot = new QTAChartPlot;
        ChartPaneToolSet::attach(plot);
        return plot;
    }();
    return *p;
}

// The drawings of the current group, placed on the pane and written back from it.
void copyDrawings(QSettings &from, QSettings &to)
{
    ChartDrawingsFile::readDrawings(from, &pane());
    ChartDrawingsFile::writeDrawings(to, &pane());
    pane().removeAllDrawingTools();
}

// The study groups of one section: a script study (none can be made here) is kept as the chart
// keeps it, drawings and all; any other is written from its record, its pane's drawings with it.
void copyStudies(QSettings &from, QSettings &to, const QString &section)
{
    const KeptChartStudy::Section kind = section == QLatin1String("indicators") ? KeptChartStudy::Panes
                                                                                : KeptChartStudy::Overlays;
    from.beginGroup(section);
    to.beginGroup(section);
    const QStringList groups = ChartStudyRecord::orderedChildGroups(from);
    for (int i = 0; i < groups.size(); ++i) {
        from.beginGroup(groups.at(i));
        to.beginGroup(ChartStudyRecord::groupName(i));
        const ChartStudyRecord record = ChartStudyRecord::read(from);
        if (record.type == QLatin1String("js")) {
            const KeptChartStudy kept = KeptChartStudy::read(from, kind, i);
            kept.writeStudy(to);
            if (kind == KeptChartStudy::Panes)
                kept.writeDrawings(to);
        } else {
            record.write(to);
            if (kind == KeptChartStudy::Panes)
                copyDrawings(from, to);
        }
        to.endGroup();
        from.endGroup();
    }
    to.endGroup();
    from.endGroup();
}

// What the read takes of the file at `from`, written to the file at `to` by the save's writer.
void copyChartFile(const QString &from, const QString &to)
{
    QSettings in(from, QSettings::IniFormat);
    AtomicSettingsFile file(to);
    QSettings &out = *file.settings();
    const QString sizes = QStringLiteral("splitterSizes");
    if (in.contains(sizes)) {
        const QByteArray state = in.value(sizes).toByteArray();
        if (StoredStateCheck::problem(StoredStateCheck::Splitter, state).isEmpty())
            out.setValue(sizes, state);
        else
            fuzz::check(!StoredStateCheck::notice(StoredStateCheck::Splitter, sizes, state).isEmpty(),
                        "a refused splitter state is refused without a word");
    }
    copyStudies(in, out, QStringLiteral("indicators"));
    copyStudies(in, out, QStringLiteral("overlays"));
    copyDrawings(in, out);
    QString error;
    fuzz::check(file.commit(&error), "what a chart file gave cannot be written", error);
}

// Whether `text` is new to the process. Many inputs differ only in what the read leaves out and
// give the same text: what is done with that text (its check, its read again) gives the same
// at every input, and is done once.
bool unseen(const QByteArray &text)
{
    static QSet<QByteArray> seen;
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha1);
    if (seen.contains(digest))
        return false;
    if (seen.size() < 1000000)
        seen.insert(digest);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    pane();
    const QByteArray text = fuzz::bytes(data, size);
    if (!WorkspaceFolder::unreadableText(text).isEmpty())
        return 0;
    // Qt reads settings from files only.
    const fuzz::InputFile input = fuzz::inputFile(QStringLiteral("001eur-usd-m5.chart"), text);
    const QString once = input.folder + QStringLiteral("/once.chart");
    const QString twice = input.folder + QStringLiteral("/twice.chart");
    copyChartFile(input.path, once);
    const QByteArray first = fuzz::readFile(once);
    if (!unseen(first))
        return 0;
    const QString again = WorkspaceFolder::unreadableText(first);
    fuzz::check(again.isEmpty() || first.isEmpty(), "what a chart file gave is refused", again);
    copyChartFile(once, twice);
    const QByteArray second = fuzz::readFile(twice);
    fuzz::check(first == second, "what a chart file gave reads to another chart",
                [&] { return QString::fromUtf8(first + "\n----\n" + second); });
    return 0;
}

#include "chartwindow/KeptChartStudy.h"

#include "chartwindow/ChartSplitter.h"
#include "shell/IniEdit.h"
#include "shell/StoredStateCheck.h"

#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QSettings>
#include <QWidget>

#include <algorithm>

namespace {

const QString kDrawingsPrefix = QStringLiteral("drawings/");

// A splitter state's heights, and what comes before and after them, as QSplitter writes it.
struct SplitterState {
    qint32 magic = 0;
    qint32 version = 0;
    QList<int> heights;
    QByteArray rest;
};

bool parse(const QByteArray &state, SplitterState *parsed)
{
    if (!StoredStateCheck::problem(StoredStateCheck::Splitter, state).isEmpty())
        return false;
    QDataStream in(state);
    in >> parsed->magic >> parsed->version >> parsed->heights;
    if (in.status() != QDataStream::Ok || parsed->heights.isEmpty())
        return false;
    // A file may say anything: each height one a widget can have, so that the sums below
    // fit in one.
    for (int &height : parsed->heights)
        height = std::max(0, std::min(height, QWIDGETSIZE_MAX));
    parsed->rest = state.mid(int(in.device()->pos()));
    return true;
}

QByteArray written(const SplitterState &state)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << state.magic << state.version << state.heights;
    return bytes + state.rest;
}

// The height the kept panes take in the splitter, their handles included.
qint64 keptRoom(const QList<int> &heights, int handleWidth)
{
    qint64 room = 0;
    for (int height : heights)
        room += std::max(0, height) + std::max(0, handleWidth);
    return room;
}

} // namespace

KeptChartStudy KeptChartStudy::read(QSettings &settings, Section section, int position)
{
    KeptChartStudy kept;
    kept.m_section = section;
    kept.m_position = position;
    kept.m_name = settings.value(QStringLiteral("name")).toString();
    kept.m_type = settings.value(QStringLiteral("type")).toString();
    // Only the keys Qt can look up again: one it lists but reads nothing under ("a//b", "/")
    // would be written back as a line that no key names.
    const QMap<QString, QVariant> values = IniEdit::values(settings);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // The drawings of a pane go last in a chart file, and never into a template.
        const bool drawing = section == Panes && it.key().startsWith(kDrawingsPrefix);
        (drawing ? kept.m_drawings : kept.m_study).append({it.key(), it.value()});
    }
    return kept;
}

void KeptChartStudy::writeKeys(QSettings &settings, const Keys &keys)
{
    for (const auto &key : keys)
        settings.setValue(key.first, key.second);
}

void KeptChartStudy::writeStudy(QSettings &settings) const
{
    writeKeys(settings, m_study);
}

void KeptChartStudy::writeDrawings(QSettings &settings) const
{
    writeKeys(settings, m_drawings);
}

QVector<KeptChartStudy::Entry> KeptChartStudy::fileOrder(const QVector<IndicatorPlot *> &studies,
                                                         const QVector<KeptChartStudy> &kept, Section section)
{
    // Kept studies are read in file order, so their positions only grow.
    QVector<const KeptChartStudy *> ours;
    for (const KeptChartStudy &study : kept)
        if (study.m_section == section)
            ours.append(&study);
    QVector<Entry> entries;
    entries.reserve(studies.size() + ours.size());
    int k = 0;
    for (int i = 0; i < studies.size(); ++i) {
        while (k < ours.size() && ours.at(k)->m_position <= i)
            entries.append({nullptr, ours.at(k++)});
        entries.append({studies.at(i), nullptr});
    }
    while (k < ours.size())
        entries.append({nullptr, ours.at(k++)});
    return entries;
}

QByteArray KeptChartStudy::withoutPaneHeights(const QByteArray &state, const QVector<IndicatorPlot *> &panes,
                                              QVector<KeptChartStudy> *kept, int handleWidth)
{
    SplitterState parsed;
    const QVector<Entry> entries = fileOrder(panes, *kept, Panes);
    if (entries.size() == panes.size() || !parse(state, &parsed) || parsed.heights.size() != 1 + entries.size())
        return state;
    // The entries point into `*kept`, which shares its data with the chart's list: the first
    // write to it detaches, so the heights are collected first and handed out in list order.
    QList<int> heights{parsed.heights.first()};
    QList<int> keptHeights;
    for (int i = 0; i < entries.size(); ++i) {
        const int height = parsed.heights.at(1 + i);
        (entries.at(i).study ? heights : keptHeights).append(height);
    }
    int k = 0;
    for (KeptChartStudy &study : *kept) {
        if (study.m_section == Panes)
            study.m_paneHeight = keptHeights.at(k++);
    }
    // The price pane takes the kept panes' room while they are away, as it would when they were
    // removed: the chart's own panes are shown at their heights, not scaled up to fill it.
    heights[0] = int(std::min<qint64>(heights.first() + keptRoom(keptHeights, handleWidth), QWIDGETSIZE_MAX));
    parsed.heights = heights;
    return written(parsed);
}

QByteArray KeptChartStudy::withPaneHeights(const QByteArray &state, const QVector<IndicatorPlot *> &panes,
                                           const QVector<KeptChartStudy> &kept, int handleWidth)
{
    SplitterState parsed;
    const QVector<Entry> entries = fileOrder(panes, kept, Panes);
    if (entries.size() == panes.size() || !parse(state, &parsed) || parsed.heights.size() != 1 + panes.size())
        return state;
    // A kept pane the file gave no height (it had no state) takes the study panes' mean, or a
    // third of the price pane's when there are none: a pane with none would not show.
    int mean = parsed.heights.first() / 3;
    if (!panes.isEmpty()) {
        qint64 sum = 0;
        for (int i = 1; i < parsed.heights.size(); ++i)
            sum += parsed.heights.at(i);
        mean = int(sum / panes.size());
    }
    QList<int> heights{parsed.heights.first()};
    QList<int> keptHeights;
    int pane = 0;
    for (const Entry &entry : entries) {
        if (entry.study) {
            heights.append(parsed.heights.at(1 + pane++));
        } else {
            keptHeights.append(entry.kept->m_paneHeight >= 0 ? entry.kept->m_paneHeight : mean);
            heights.append(keptHeights.last());
        }
    }
    // The kept panes' room comes out of the price pane, which had it while they were away:
    // added on top, it would make the state taller than the chart at each save, and the
    // restored shares would shrink every pane below it. A price pane too short for that
    // leaves them all their shares of the chart's height.
    qint64 chart = 0;
    for (int height : qAsConst(parsed.heights))
        chart += height;
    qint64 studies = 0;
    for (int i = 1; i < heights.size(); ++i)
        studies += heights.at(i);
    const qint64 room = keptRoom(keptHeights, handleWidth);
    const qint64 price = heights.first() - room;
    if (price > 0 && 2 * price >= studies) {
        heights[0] = int(price);
    } else {
        const qint64 total = chart - qint64(keptHeights.size()) * handleWidth;
        const QList<int> shared = ChartSplitter::sharedSizes(heights, int(std::min<qint64>(total, QWIDGETSIZE_MAX)));
        if (!shared.isEmpty())
            heights = shared;
    }
    parsed.heights = heights;
    return written(parsed);
}

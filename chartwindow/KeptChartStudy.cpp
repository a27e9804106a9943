#include "chartwindow/KeptChartStudy.h"

#include <QSettings>

namespace {

const QString kDrawingsPrefix = QStringLiteral("drawings/");

} // namespace

KeptChartStudy KeptChartStudy::read(QSettings &settings, Section section, int position)
{
    KeptChartStudy kept;
    kept.m_section = section;
    kept.m_position = position;
    kept.m_name = settings.value(QStringLiteral("name")).toString();
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys) {
        // The drawings of a pane go last in a chart file, and never into a template.
        const bool drawing = section == Panes && key.startsWith(kDrawingsPrefix);
        (drawing ? kept.m_drawings : kept.m_study).append({key, settings.value(key)});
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

#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

class IndicatorPlot;
class QSettings;

// A study group of a chart file or template that the chart could make no study of: its script
// file is missing (set aside after a crash, moved away for a moment) or its kind is unknown
// here. The chart goes on without it but keeps the group as it was read, key by key, and each
// save writes it back in its place among the chart's studies, a pane's drawings with it: once
// the file is back, the chart has the study again, settings and drawings included.
class KeptChartStudy
{
public:
    // The file's list the group came from: [indicators] or [overlays].
    enum Section { Panes, Overlays };

    // The current group of `settings`, a study group of `section`; `position` is the number of
    // the chart's studies of that section's list made before it.
    static KeptChartStudy read(QSettings &settings, Section section, int position);

    Section section() const { return m_section; }
    int position() const { return m_position; }
    QString name() const { return m_name; }
    // The study's kind as the group gives it: "js" for a script study.
    QString type() const { return m_type; }

    // Into the current group (a study group): the study's keys, without its pane's drawings.
    void writeStudy(QSettings &settings) const;
    // Into the current group (the same study group of [indicators]): the pane's drawings.
    void writeDrawings(QSettings &settings) const;

    // One study group of a file: a study of the chart or a kept one.
    struct Entry {
        IndicatorPlot *study = nullptr;
        const KeptChartStudy *kept = nullptr;
    };
    // A section's study groups in file order: the chart's own studies in their order, each
    // kept one of the section before the study that held its position when it was read (after
    // the last when there are fewer now), so that a pane's drawings stay with their study.
    static QVector<Entry> fileOrder(const QVector<IndicatorPlot *> &studies, const QVector<KeptChartStudy> &kept,
                                    Section section);

    // A chart file's splitter state (QSplitter::saveState: the price pane's height, then one per
    // study pane) holds a height for the pane of each kept study of [indicators] too; without
    // it the panes after a kept one would take the heights of the ones before them once it is
    // back, and the last one none. The state of a file read into a chart with `panes` study
    // panes, less the kept panes' heights, which `kept` then holds; the price pane has their
    // room (each with its handle of `handleWidth`), so the chart's other panes keep their
    // heights. Unchanged when the heights do not match the panes.
    static QByteArray withoutPaneHeights(const QByteArray &state, const QVector<IndicatorPlot *> &panes,
                                         QVector<KeptChartStudy> *kept, int handleWidth);
    // The chart's state with the kept panes' heights back in their places (one the file gave no
    // height takes the study panes' mean), their room taken from the price pane again, so that
    // the heights add up to the chart's; unchanged when the heights do not match `panes`.
    static QByteArray withPaneHeights(const QByteArray &state, const QVector<IndicatorPlot *> &panes,
                                      const QVector<KeptChartStudy> &kept, int handleWidth);

private:
    using Keys = QList<QPair<QString, QVariant>>;

    static void writeKeys(QSettings &settings, const Keys &keys);

    Section m_section = Panes;
    // The height of its pane as the file's splitter state gave it; -1 when it gave none.
    int m_paneHeight = -1;
    int m_position = 0;
    QString m_name;
    QString m_type;
    // Paths below the study group, as read.
    Keys m_study;
    Keys m_drawings;
};
